#pragma once
// A settings model on a temporary app folder: the day model with in-memory
// defaults, a fake clock, a recording controller and opener, a place search
// that finds nothing.

#include "platform/opener/recording_opener.h"
#include "platform/places/place_search.h"
#include "settings/settings_model.h"
#include "settings/window/settings_view.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/fake_clipboard.h"

#include <QDir>
#include <gtest/gtest.h>
#include <QFile>
#include <memory>

struct NoPlaces final : PlaceSearch {
    void search(const QString &, std::function<void(PlaceAnswer)> done) override { done({}); }
};

struct SettingsFixture : ScreenFixture {
    FakeClipboard clipboard;
    NoPlaces places;
    RecordingOpener opener;
    int changedRuns = 0;
    std::unique_ptr<SettingsModel> model;

    explicit SettingsFixture(const std::optional<Catalog> &catalog = std::nullopt) : ScreenFixture(catalog) {
        b().d().setBool(QStringLiteral("setupDone"), true);
        SettingsModelServices services{clipboard,
                                       places,
                                       {},
                                       [] { return AISetup::ParseServices{}; },
                                       [] { return QStringLiteral("ABCDEF12-0000-0000-0000-000000000000"); }};
        model = std::make_unique<SettingsModel>(b(), std::move(services), [this] { ++changedRuns; });
    }
    SettingsModel &m() { return *model; }
    SettingsPorts ports() { return SettingsPorts{&opener}; }

    QString catalogPath() const { return dir.filePath(QStringLiteral("activities.json")); }
    QByteArray fileBytes() const {
        QFile f(catalogPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    Catalog fileCatalog() const { return decodeCatalog(fileBytes()).value_or(Catalog{}); }
    // Replaces the app folder with a plain file, so every write fails, for root too.
    void breakFolder() {
        ASSERT_TRUE(QDir().rename(dir.path(), dir.path() + QStringLiteral("-away")));
        QFile f(dir.path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a plain file");
    }
    void mendFolder() {
        ASSERT_TRUE(QFile::remove(dir.path()));
        ASSERT_TRUE(QDir().rename(dir.path() + QStringLiteral("-away"), dir.path()));
    }
};

// A small catalog: "rest" and "move" declared, activities in both and one in an undeclared "social".
inline Catalog smallCatalog() {
    Catalog c;
    c.categories.insert(QStringLiteral("rest"), CategoryRule{1, 3});
    c.categories.insert(QStringLiteral("move"), CategoryRule{2, 4});
    c.categories.insert(QStringLiteral("garden"), CategoryRule{1, 2});
    c.activities = {activity(QStringLiteral("nap"), QStringLiteral("rest")),
                    activity(QStringLiteral("walk"), QStringLiteral("move")),
                    activity(QStringLiteral("call"), QStringLiteral("social")),
                    activity(QStringLiteral("tea"), QStringLiteral("rest"))};
    return c;
}
