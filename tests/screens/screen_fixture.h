#pragma once
// A day model on a temporary app folder, a fake clock and a recording controller.

#include "engine/records_json.h"
#include "engine/starter.h"
#include "model/brain.h"
#include "platform/opener/recording_opener.h"
#include "platform/stores/memory_defaults.h"
#include "tests/support/fake_app_actions.h"
#include "tests/support/fake_ding_port.h"
#include "tests/screens/test_clock.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

struct ScreenFixture {
    QTemporaryDir dir;
    MemoryDefaults defaults;
    TestClock clock{QDateTime(QDate(2026, 3, 11), QTime(10, 0), Qt::UTC)};
    FakeDingPort ding;
    RecordingOpener opener;  // where the brief cards' links would open
    std::unique_ptr<Brain> brain;
    std::unique_ptr<FakeAppActions> app;

    // `catalog` is written to the app folder first when given.
    explicit ScreenFixture(const std::optional<Catalog> &catalog = std::nullopt) {
        if (catalog) writeCatalog(*catalog);
        brain = std::make_unique<Brain>(defaults, dir.path(), clock, ding, 60.0);
        app = std::make_unique<FakeAppActions>(brain.get());
    }
    void writeCatalog(const Catalog &c) {
        QFile f(dir.filePath(QStringLiteral("activities.json")));
        f.open(QIODevice::WriteOnly);
        f.write(*encodeCatalog(c));
    }
    Brain &b() { return *brain; }
};

inline Activity activity(const QString &id, const QString &category, double weight = 3.0,
                         std::optional<QStringList> groups = std::nullopt) {
    Activity a;
    a.id = id;
    a.emoji = QStringLiteral("🙂");
    a.name = id;
    a.category = category;
    a.how = QStringLiteral("How to ") + id;
    a.weight = weight;
    a.groups = groups;
    return a;
}
