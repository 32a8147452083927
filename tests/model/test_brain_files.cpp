// The catalog, history, work, to-do and allow-list files.
#include "brain_fixture.h"

#include "engine/starter.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <limits>

namespace {

Catalog oneRoom() {
    Catalog c;
    Activity a;
    a.id = "kitchen";
    a.emoji = "🍳";
    a.name = "Kitchen";
    a.category = "home";
    a.how = "Wipe.";
    c.activities = {a};
    c.categories.insert("home", CategoryRule{2, 4});
    return c;
}

TEST_F(BrainTest, MissingCatalogIsWrittenWithTheStarterCatalog) {
    int argc = 1;
    char name[] = "wrenfield";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);  // the change is announced after the current event
    Brain &b = make();
    QSignalSpy announced(&b, &Brain::catalogChanged);
    const Brain::CatalogRead r = b.catalogRead();
    EXPECT_FALSE(r.fallback);
    EXPECT_EQ(r.catalog, Engine::starterCatalog(clock.now()));
    EXPECT_EQ(decodeCatalog(read("activities.json")), Engine::starterCatalog(clock.now()));
    EXPECT_TRUE(read("activities.json").contains("\n"));
    // The file just written is the user's from now on: an edit is seen and announced.
    writeCatalog(oneRoom());
    EXPECT_EQ(b.catalog(), oneRoom());
    QCoreApplication::sendPostedEvents(&b, QEvent::MetaCall);
    EXPECT_EQ(announced.count(), 1);
}

TEST_F(BrainTest, EditsOfTheCatalogFileAreSeen) {
    int argc = 1;
    char name[] = "wrenfield";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);  // the change is announced after the current event
    writeCatalog(oneRoom());
    Brain &b = make();
    QSignalSpy announced(&b, &Brain::catalogChanged);
    const auto announcedSoFar = [&] {
        QCoreApplication::sendPostedEvents(&b, QEvent::MetaCall);
        return announced.count();
    };
    EXPECT_EQ(b.catalog(), oneRoom());
    EXPECT_EQ(announcedSoFar(), 0);
    Catalog edited = oneRoom();
    edited.activities[0].name = "Galley";
    ASSERT_TRUE(b.writeCatalog(edited));
    EXPECT_EQ(b.catalog().activities[0].name, QStringLiteral("Galley"));
    ASSERT_TRUE(b.writeCatalog(edited));
    EXPECT_EQ(announcedSoFar(), 1) << "once, and not again for the same catalog";
    // One that cannot be written as JSON leaves the file as it is, and says why.
    Catalog unwritable = edited;
    unwritable.latitude = std::numeric_limits<double>::quiet_NaN();
    QString why;
    const QByteArray before = read("activities.json");
    EXPECT_FALSE(b.writeCatalog(unwritable, &why));
    EXPECT_EQ(why, QStringLiteral("the activities could not be encoded"));
    EXPECT_EQ(read("activities.json"), before);
    // Broken by hand: the starter catalog, not the last good one.
    write("activities.json", "{ not json");
    EXPECT_EQ(b.catalog(), Engine::starterCatalog(clock.now()));
    EXPECT_EQ(announcedSoFar(), 2);
}

TEST_F(BrainTest, UnusableCatalogIsVisibleToWritersAndKeptOnEveryBreakage) {
    Catalog empty = oneRoom();
    empty.activities.clear();
    writeCatalog(empty);
    const QByteArray first = read("activities.json");
    Brain &b = make();
    Brain::CatalogRead r = b.catalogRead();
    EXPECT_TRUE(r.fallback);
    EXPECT_EQ(r.catalog, Engine::starterCatalog(clock.now()));
    EXPECT_EQ(read("activities.json"), first);  // left as it is
    EXPECT_EQ(read("activities.broken.json"), first);
    b.catalogRead();  // the same broken file is not copied twice
    EXPECT_EQ(QDir(tmp.path()).entryList({"activities.broken*"}).size(), 1);

    // Fixed, then broken differently: that version is kept as well.
    writeCatalog(oneRoom());
    EXPECT_FALSE(b.catalogRead().fallback);
    write("activities.json", "{\"activities\": 3}");
    EXPECT_TRUE(b.catalogRead().fallback);
    const QStringList copies = QDir(tmp.path()).entryList({"activities.broken-*.json"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(read(copies[0]), QByteArray("{\"activities\": 3}"));
    EXPECT_EQ(read("activities.broken.json"), first);

    // A writer replacing the unusable file keeps a copy of it first.
    write("activities.json", "{\"third\": true}");
    ASSERT_TRUE(b.writeCatalog(oneRoom()));
    EXPECT_EQ(b.catalog(), oneRoom());
    bool kept = false;
    for (const QString &f : QDir(tmp.path()).entryList({"activities.broken*"})) kept |= read(f) == "{\"third\": true}";
    EXPECT_TRUE(kept);
}

TEST_F(BrainTest, HistoryKeeps45Days) {
    write("history.json", *encodeHistory({done("old", monday10().addSecs(-46 * 86400), true),
                                          done("edge", monday10().addSecs(-45 * 86400), true),
                                          done("recent", monday10().addSecs(-44 * 86400), false)}));
    Brain &b = make();
    EXPECT_EQ(b.history().size(), 3);  // nothing pruned at load
    b.saveHistory();
    const auto saved = decodeHistory(read("history.json"));
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 2);
    EXPECT_EQ((*saved)[0].id, QStringLiteral("edge"));
    EXPECT_EQ(b.history(), *saved);
}

TEST_F(BrainTest, UndecodableListFilesAreSetAsideBeforeTheFirstSave) {
    // One bad record made the whole file unreadable; the first save must not
    // destroy the rest of what the user had.
    const QByteArray history = R"([{"id":"walk","category":"move","at":"2026-03-08T10:00:00Z","completed":true},
                                   {"id":"bad","category":"move"}])";
    const QByteArray work = R"([{"start":"2026-03-08T08:00:00Z","planned":25}])";
    const QByteArray todos = R"([{"id":"a","title":"x","isDone":false,"createdAt":"yesterday","isPinned":false}])";
    write("history.json", history);
    write("work.json", work);
    write("todos.json", todos);
    write("history.broken.json", "an older copy");
    Brain &b = make();
    EXPECT_TRUE(b.history().isEmpty() && b.work().isEmpty() && b.todos().isEmpty());

    b.setHistory({done("walk", monday10(), true)});
    b.saveHistory();
    b.setWork({WorkSession{monday10(), std::nullopt, 5, 0, std::nullopt}});
    b.saveWork();
    b.addTodo("new", false);
    b.saveHistory();  // a second save makes no second copy

    EXPECT_EQ(read("history.broken.json"), QByteArray("an older copy"));
    const QStringList historyCopies = QDir(tmp.path()).entryList({"history.broken-*.json"});
    ASSERT_EQ(historyCopies.size(), 1);
    EXPECT_EQ(read(historyCopies[0]), history);
    EXPECT_EQ(read("work.broken.json"), work);
    EXPECT_EQ(read("todos.broken.json"), todos);
    EXPECT_EQ(decodeHistory(read("history.json"))->size(), 1);
    EXPECT_EQ(decodeTodos(read("todos.json"))->size(), 1);
}

TEST_F(BrainTest, WorkSessionsKeep60DaysAndTodosDropYesterdaysDone) {
    QList<WorkSession> sessions = {{monday10().addSecs(-61 * 86400), monday10().addSecs(-61 * 86400 + 600), 5, 0, {}},
                                   {monday10().addSecs(-60 * 86400), monday10().addSecs(-60 * 86400 + 600), 5, 0, {}},
                                   {monday10().addSecs(-59 * 86400), std::nullopt, 5, 1, QString("E")}};
    write("work.json", *encodeWorkSessions(sessions));
    DailyTodo openOld, doneYesterday, doneToday;
    openOld.title = "open from last week";
    openOld.createdAt = monday10().addSecs(-7 * 86400);
    doneYesterday.title = "done yesterday";
    doneYesterday.isDone = true;
    doneYesterday.createdAt = monday10().addSecs(-86400);
    doneYesterday.completedAt = berlin(2026, 3, 8, 23, 30);
    doneToday = doneYesterday;
    doneToday.title = "done today";
    doneToday.completedAt = berlin(2026, 3, 9, 0, 10);
    write("todos.json", *encodeTodos({openOld, doneYesterday, doneToday}));

    Brain &b = make();
    EXPECT_EQ(b.work().size(), 3);
    b.saveWork();
    // Only what started strictly before 60 days ago goes.
    EXPECT_EQ(decodeWorkSessions(read("work.json")), sessions.mid(1));
    ASSERT_EQ(b.todos().size(), 2);
    EXPECT_EQ(b.todos()[0].title, QStringLiteral("open from last week"));
    EXPECT_EQ(b.todos()[1].title, QStringLiteral("done today"));
    EXPECT_EQ(decodeTodos(read("todos.json"))->size(), 3);  // not written back at load
}

TEST_F(BrainTest, AllowList) {
    Brain &b = make();
    EXPECT_EQ(b.allowlist(), Brain::builtInAllowlist());
    EXPECT_TRUE(read("allowlist.json").contains("\n"));
    write("allowlist.json", R"(["kitty", "code*"])");
    EXPECT_EQ(b.allowlist(), (QStringList{"kitty", "code*"}));
    // An unreadable list must not mean "allow nothing": the built-in list
    // stands in, the failure shows, and the user's file is left alone.
    for (const QByteArray &bad : {QByteArray(R"({"kitty": true})"), QByteArray(R"(["kitty", 3])"), QByteArray("[")}) {
        write("allowlist.json", bad);
        const Brain::AllowRead r = b.allowlistRead();
        EXPECT_TRUE(r.failed) << bad.constData();
        EXPECT_EQ(r.ids, Brain::builtInAllowlist());
        EXPECT_EQ(read("allowlist.json"), bad);
    }
    QFile::remove(path("allowlist.json"));
    EXPECT_FALSE(b.allowlistRead().failed);
    EXPECT_TRUE(exists("allowlist.json"));
}

}  // namespace
