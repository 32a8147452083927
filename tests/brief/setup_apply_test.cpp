// Applying an imported setup: the catalog and its dated copy, the settings
// that lie in range, the login item, the name, the brief and the summary.

#include "brief_day.h"
#include "brief/setup/setup_apply.h"
#include "platform/autostart/xdg_autostart.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Applies a setup import to a fresh BriefDay and reads the outcome back through the brain's
// getters, the files in its folder, the stored defaults or the login item. The helper here builds
// an import with one activity and takes its settings as JSON text, so a test varies just the part
// it is about. The third argument of apply carries a login item and a callback that receives the
// name, and {} leaves both out.
AISetup::Imported imported(const QByteArray &settings = "{}") {
    AISetup::Imported m;
    Activity a;
    a.id = "walk";
    a.emoji = "🚶";
    a.name = "Walk";
    a.category = "outdoors";
    a.how = "Out.";
    m.catalog.activities = {a};
    m.catalog.categories.insert("outdoors", CategoryRule{1, 3});
    m.settings = QJsonDocument::fromJson(settings).object();
    m.summary = "1 activities in 1 categories, 0 rooms";
    return m;
}

// A settings text and what the brain must report after it is applied. A missing or refused key
// shows as the brain's starting value.
struct SettingsCase {
    const char *settings;
    qint64 work, brk, end, cap;
    bool weekendsOff, eveningLock;
};

void check(const SettingsCase &c) {
    BriefDay day;
    AISetup::apply(imported(c.settings), *day.brain, {});
    EXPECT_EQ(day.brain->workMin(), c.work) << c.settings;
    EXPECT_EQ(day.brain->breakMin(), c.brk) << c.settings;
    EXPECT_EQ(day.brain->workEnd(), c.end) << c.settings;
    EXPECT_EQ(day.brain->cap(), c.cap) << c.settings;
    EXPECT_EQ(day.brain->weekendsOff(), c.weekendsOff) << c.settings;
    EXPECT_EQ(day.brain->eveningLock(), c.eveningLock) << c.settings;
}

// The starting values are 5, 25, 17 and 14 with both switches on. The first two rows lie one step
// outside each range and the next two on its ends: 1 to 60, 5 to 90, 12 to 23 and 2 to 24. A
// number out of range is dropped, not moved to the nearest end, so 61 gives 5 and not 60.
// Fractions are cut, and true counts as 1, which fits workMinutes but is too low for workdayEnds.
const SettingsCase kBounds[] = {
    SettingsCase{R"({"workMinutes": 0, "breakMinutes": 4, "workdayEnds": 11, "dailyBlocks": 1})", 5, 25, 17, 14, true,
                 true},
    SettingsCase{R"({"workMinutes": 61, "breakMinutes": 91, "workdayEnds": 24, "dailyBlocks": 25})", 5, 25, 17, 14,
                 true, true},
    SettingsCase{R"({"workMinutes": 1, "breakMinutes": 5, "workdayEnds": 12, "dailyBlocks": 2})", 1, 5, 12, 2, true,
                 true},
    SettingsCase{R"({"workMinutes": 60, "breakMinutes": 90, "workdayEnds": 23, "dailyBlocks": 24})", 60, 90, 23, 24,
                 true, true},
    SettingsCase{R"({"workMinutes": 7.9, "breakMinutes": "30", "workdayEnds": true})", 7, 25, 17, 14, true, true},
    SettingsCase{R"({"workMinutes": true, "workdayEnds": 13.9, "dailyBlocks": 7.9})", 1, 25, 13, 7, true, true},
    SettingsCase{R"({"workMinutes": 1e300, "workdayEnds": -1e300})", 5, 25, 17, 14, true, true},
    SettingsCase{R"({"weekendsOff": 0, "eveningLock": false})", 5, 25, 17, 14, false, false},
    SettingsCase{R"({"weekendsOff": "no", "eveningLock": 2})", 5, 25, 17, 14, true, true}};

TEST(SetupApply, SettingsAreTakenWhenInRange) {
    for (const SettingsCase &c : kBounds) {
        SCOPED_TRACE(c.settings);
        check(c);
    }
}

TEST(SetupApply, CatalogBackupNameBriefSummaryAndChange) {
    BriefDay day;
    day.put("brief-style.md", "old style");
    day.brain->catalog();  // writes the starter catalog
    const QByteArray before = day.read("activities.json");
    QString named;
    int changed = 0;
    QObject::connect(day.brain.get(), &Brain::changed, [&] { ++changed; });
    AISetup::Imported m = imported();
    m.name = " \tSam ";
    AISetup::apply(m, *day.brain, {nullptr, [&](const QString &n) { named = n; }});

    // The file name carries the time to the second, which is why the second apply below meets the
    // same name.
    EXPECT_EQ(day.read("activities.before-20261214-100000.json"), before);
    EXPECT_EQ(day.brain->catalog().activities.size(), 1);
    EXPECT_EQ(named, "Sam");
    EXPECT_EQ(day.defaults.string("personName").valueOr({}), "Sam");
    EXPECT_EQ(day.read("brief-style.md"), "old style") << "no brief leaves the style";
    EXPECT_EQ(day.defaults.string("setupImported").valueOr({}), m.summary);
    EXPECT_EQ(changed, 1);

    // Again in the same second: the copy is kept, the catalog written again.
    m.catalog.activities[0].name = "Stroll";
    m.name = "  ";
    // An empty brief differs from none: the first apply had none and kept the style file, this one
    // empties it.
    m.brief = "";
    AISetup::apply(m, *day.brain, {nullptr, [&](const QString &n) { named = n; }});
    // By now activities.json holds the first import, so copying it again under this name would
    // lose the starter catalog.
    EXPECT_EQ(day.read("activities.before-20261214-100000.json"), before);
    EXPECT_EQ(day.brain->catalog().activities[0].name, "Stroll");
    EXPECT_EQ(named, "Sam") << "a blank name changes nothing";
    EXPECT_EQ(day.read("brief-style.md"), "");
}

TEST(SetupApply, NoCatalogNoBackup) {
    BriefDay day;
    QFile::remove(day.path("activities.json"));
    AISetup::apply(imported(), *day.brain, {});
    EXPECT_TRUE(day.has("activities.json"));
    EXPECT_TRUE(QDir(day.dir.path()).entryList({"activities.before-*"}).isEmpty());
}

// The order of the applies matters: the entry must be absent for the first two checks, and the
// last one needs the entry that the third apply wrote.
TEST(SetupApply, LoginItemOnlyWhenAskedAndNotInASandbox) {
    QTemporaryDir config;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    // Sends the desktop entry to a temporary directory, so the test leaves the user's own login
    // items alone.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    XdgAutostart item("/opt/wren field/wrenfield");
    const QString entry = config.path() + "/autostart/wrenfield.desktop";
    {
        BriefDay day;
        AISetup::apply(imported(R"({"openAtLogin": false})"), *day.brain, {&item, {}});
        EXPECT_FALSE(QFile::exists(entry));
        AISetup::apply(imported(R"({"openAtLogin": true})"), *day.brain, {nullptr, {}});
        EXPECT_FALSE(QFile::exists(entry)) << "sandbox: no login item";
        AISetup::apply(imported(R"({"openAtLogin": true})"), *day.brain, {&item, {}});
        ASSERT_TRUE(item.enabled());
        QFile f(entry);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The program path contains a space, at which a desktop entry would split an unquoted Exec
        // value, so the quotes must be written too.
        EXPECT_TRUE(f.readAll().contains("Exec=\"/opt/wren field/wrenfield\"\n"));
        AISetup::apply(imported(R"({"openAtLogin": false})"), *day.brain, {&item, {}});
        EXPECT_TRUE(item.enabled()) << "false leaves it registered";
    }
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so isNull tells which state to restore.
    if (old.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old);
}

// Only an answer that reads as true turns the start at login on, and only
// when it is off: a missing or false answer (or one of another type) never
// does, nor does one without a login item (a sandbox).
TEST(SetupApply, LoginStartTurnsOnOnlyForTrue) {
    // Keeps its state in memory and counts the calls, which exposes a needless second switch-on
    // that the flag alone would hide.
    struct Item final : LoginItem {
        bool on = false;
        int sets = 0;
        bool enabled() const override { return on; }
        bool setEnabled(bool v) override {
            ++sets;
            on = v;
            return true;
        }
    };
    struct Case {
        const char *settings;
        bool wasOn, sandbox;
        bool on;   // after the apply
        int sets;  // how often it was turned on or off
    };
    // The number 1 reads as true, but the text "true" does not. An item that is already on gets no
    // call, hence 0 sets in the row that has both true and wasOn.
    const Case cases[] = {
        {"{}", false, false, false, 0},
        {R"({"openAtLogin": null})", false, false, false, 0},
        {R"({"openAtLogin": false})", false, false, false, 0},
        {R"({"openAtLogin": false})", true, false, true, 0},
        {R"({"openAtLogin": 0})", false, false, false, 0},
        {R"({"openAtLogin": "true"})", false, false, false, 0},
        {R"({"openAtLogin": true})", false, false, true, 1},
        {R"({"openAtLogin": 1})", false, false, true, 1},
        {R"({"openAtLogin": true})", true, false, true, 0},
        {R"({"openAtLogin": true})", false, true, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.settings) + (c.wasOn ? ", was on" : "") + (c.sandbox ? ", sandbox" : ""));
        BriefDay day;
        Item item;
        item.on = c.wasOn;
        AISetup::apply(imported(c.settings), *day.brain, {c.sandbox ? nullptr : &item, {}});
        EXPECT_EQ(item.on, c.on);
        EXPECT_EQ(item.sets, c.sets);
    }
}

}  // namespace
