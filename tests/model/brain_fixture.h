/*
 * Gives tests a Brain to run over files, settings and time that they control. A test writes its
 * files, calls make() and then works through the returned reference, while the clock, the ding
 * port and the store stay reachable as members. The constructor clears failing saves left in
 * SaveReports, which outlives a single test.
 */
#pragma once

#include "engine/records_json.h"
#include "fake_manual_clock.h"
#include "fake_ding_port.h"
#include "model/brain.h"
#include "platform/stores/memory_defaults.h"
#include "platform/defaults/safe_files.h"
#include "platform/defaults/save_reports.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>

// A day model over a temporary app folder, an in-memory store and a fake clock
// standing at Monday 9 March 2026, 10:00 in Berlin.
class BrainTest : public ::testing::Test {
protected:
    // Saves that failed in an earlier test (of folders now gone) are not this test's.
    BrainTest() {
        for (const QString &p : SaveReports::failingPaths()) SaveReports::forget(p);
    }

    static QDateTime berlin(int y, int mo, int d, int h, int mi = 0, int s = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone("Europe/Berlin")).toUTC();
    }
    static QDateTime monday10() { return berlin(2026, 3, 9, 10); }

    QString path(const QString &name) const { return QDir(tmp.path()).filePath(name); }
    // A failed assertion here leaves this helper, not the test that called it.
    void write(const QString &name, const QByteArray &bytes) { ASSERT_TRUE(SafeFiles::writeAtomic(path(name), bytes)); }
    // The marker keeps a file that cannot be read apart from an empty one.
    QByteArray read(const QString &name) const { return SafeFiles::readAll(path(name)).value_or("<missing>"); }
    bool exists(const QString &name) const { return QFileInfo::exists(path(name)); }

    Brain &make() {
        // On a second call the new Brain is built before the old one is destroyed; references from
        // the first call are then dangling.
        brain = std::make_unique<Brain>(store, tmp.path(), clock, ding, 60.0, Cal::current());
        return *brain;
    }

    static Activity activity(const QString &id, const QString &category, QStringList groups = {}) {
        Activity a;
        a.id = id;
        a.emoji = QStringLiteral("🧹");
        a.name = id;
        a.category = category;
        a.how = QStringLiteral("Do it.");
        // No groups means the field stays unset, which does not compare equal to an empty list.
        if (!groups.isEmpty()) a.groups = groups;
        return a;
    }
    // The catalog must be encodable: with a NaN or infinite number there are no bytes to
    // dereference.
    void writeCatalog(const Catalog &c) { write("activities.json", *encodeCatalog(c)); }

    static Done done(const QString &id, const QDateTime &at, std::optional<bool> completed,
                     std::optional<double> mins = std::nullopt, std::optional<qint64> mess = std::nullopt) {
        Done d;
        d.id = id;
        d.category = QStringLiteral("move");
        d.at = at;
        d.completed = completed;
        d.mins = mins;
        d.mess = mess;
        return d;
    }

    QTemporaryDir tmp;
    MemoryDefaults store;
    ManualClock clock{monday10()};
    FakeDingPort ding;
    // Declared last and so destroyed first, while the store, clock, ding port and folder it was
    // given still exist.
    std::unique_ptr<Brain> brain;
};
