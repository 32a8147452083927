// The settings model: its opening state, reloading (and never overwriting an
// unusable catalog file), adding and removing activities, the activity
// accessor, the place search, and the paste-and-confirm setup import.

#include "platform/places/unavailable_place_search.h"
#include "settings/held_settings_model.h"
#include "settings_fixture.h"
#include "tests/brief/event_loop.h"

#include <QDir>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// The id doubles as the name, so one string identifies an activity in a test. The fields not set
// here keep the defaults of Activity; `next` names the id of another activity and stays empty
// unless given.
Activity activity(const QString &id, const QString &category, std::optional<QString> next = std::nullopt) {
    Activity a;
    a.id = id;
    a.emoji = QStringLiteral("🚶");
    a.name = id;
    a.category = category;
    a.how = QStringLiteral("Do it.");
    a.next = next;
    return a;
}

// Each name gets the same rule {1, 2}, and nothing checks that the activities' own categories are
// among the names. The add test relies on that: its "walk" sits in "outdoors", which none of its
// cases declares.
Catalog catalogWith(QList<Activity> acts, QStringList categories) {
    Catalog c;
    c.activities = std::move(acts);
    for (const QString &name : categories) c.categories.insert(name, CategoryRule{1, 2});
    return c;
}

// The bytes of every file in the folder whose name starts with "activities.broken".
QList<QByteArray> brokenCopies(const BriefDay &day) {
    // Returns contents and not names, because a test cares that the user's bytes survived, not
    // what the copy is called. Callers use `contains`, so the order of the files does not matter.
    QList<QByteArray> copies;
    for (const QString &name : QDir(day.dir.path()).entryList({"activities.broken*"}, QDir::Files))
        copies << day.read(name);
    return copies;
}

// %1 sits after the activities array and inside the outer object, so an extra member has to bring
// its own leading comma: `, "place": "Atlantis"` gives an object with two members, and an empty
// string leaves valid JSON. The sentence and the code fence around it make the parser find the
// JSON within prose.
const QString kAnswer = QStringLiteral(
    "Here it is:\n```json\n{\"activities\": [{\"name\": \"Walk\", \"category\": \"outdoors\", \"how\": \"Out.\"}]%1}\n"
    "```");

TEST(SettingsModel, OpensOnTheAiTabBeforeSetupAndReadsThePlace) {
    for (const bool done : {false, true}) {
        SettingsRig rig(done);
        if (done) rig.day.defaults.setString("placeName", "Leipzig, Germany");
        // The day model loads the catalog before the snapshot is taken, so a file written by that
        // load is already in place. The comparison at the end then sees only what making the
        // settings model would write.
        rig.day.brain->catalog();  // the starter file
        const QByteArray before = rig.day.read("activities.json");
        SettingsModel &m = rig.make();
        EXPECT_EQ(m.tab(), done ? 0 : 4);
        EXPECT_EQ(m.place(), done ? "Leipzig, Germany" : "");
        EXPECT_FALSE(m.sel());
        EXPECT_TRUE(m.importMsg().isEmpty());
        EXPECT_FALSE(m.pending());
        EXPECT_EQ(rig.changed, 0) << "making the model runs nothing";
        EXPECT_EQ(rig.day.read("activities.json"), before) << "making the model writes nothing";
    }
}

// A reload has two separate effects: the `changed` callback runs each time, while the catChanged
// signal depends on whether the new catalog differs from the one held.
TEST(SettingsModel, ReloadRewritesAGoodFileInItsOwnEncodingAndRunsChangedOnce) {
    SettingsRig rig;
    const Catalog c = catalogWith({activity("walk", "outdoors")}, {"outdoors"});
    // Encoded, parsed and printed again without whitespace: the content equals `c` but the bytes
    // differ from the encoder's own. Without that difference a rewrite of the same catalog could
    // not be told from no write at all.
    const QByteArray compact = QJsonDocument::fromJson(*encodeCatalog(c)).toJson(QJsonDocument::Compact);
    rig.day.put("activities.json", compact);
    SettingsModel &m = rig.make();
    int catSignals = 0;
    QObject::connect(&m, &SettingsModel::catChanged, [&] { ++catSignals; });
    EXPECT_EQ(m.cat(), c);

    m.reload();
    EXPECT_EQ(rig.changed, 1);
    EXPECT_EQ(catSignals, 0) << "the same catalog announces no change";
    EXPECT_NE(rig.day.read("activities.json"), compact) << "rewritten";
    EXPECT_EQ(rig.onDisk(), c);

    // A file changed behind the model's back is taken on reload.
    const Catalog other = catalogWith({activity("run", "outdoors")}, {"outdoors"});
    rig.day.clock.advance(5);
    rig.day.put("activities.json", *encodeCatalog(other) + "\n\n");
    m.reload();
    EXPECT_EQ(m.cat(), other);
    EXPECT_EQ(catSignals, 1);
    EXPECT_EQ(rig.changed, 2);
}

TEST(SettingsModel, AnUnusableCatalogFileIsNeverOverwrittenByLoadingOnlyByAnEdit) {
    // The second round already has a file named activities.broken.json, so setting the user's file
    // aside has to pick another name. Reusing the name would lose the older copy, which the checks
    // below look for.
    for (const bool olderCopy : {false, true}) {
        SCOPED_TRACE(olderCopy ? "with an older broken copy" : "first broken copy");
        SettingsRig rig;
        // Cut off in the middle of a string, so it cannot be parsed as JSON. The exact bytes are
        // kept for comparing, since the promise is that the user's text survives byte for byte.
        const QByteArray mine = "{\"activities\": [ {\"id\": \"half-written";
        rig.day.put("activities.json", mine);
        if (olderCopy) rig.day.put("activities.broken.json", "an older copy");
        SettingsModel &m = rig.make();
        EXPECT_FALSE(m.cat().activities.isEmpty()) << "the starter catalog stands in";

        m.save();  // before any reload: the stand-in is known from the model's first read
        EXPECT_EQ(rig.day.read("activities.json"), mine);
        m.reload();
        m.reload();
        EXPECT_EQ(rig.day.read("activities.json"), mine);
        // One save and two reloads make three. The callback tells that the operation ran, not that
        // the file was written, as the unchanged bytes above show.
        EXPECT_EQ(rig.changed, 3) << "each save and reload still says it ran";
        if (olderCopy) EXPECT_TRUE(brokenCopies(rig.day).contains("an older copy"));

        // The first real edit writes the model's copy, once the user's file is set aside.
        m.add();
        ASSERT_TRUE(m.sel());
        const Catalog written = rig.onDisk();
        // Finding the selected id on disk shows that the edit itself was written, not just the
        // starter catalog. Together with the next check it covers both halves of the exchange: the
        // new list is in the file and the user's text is in a broken copy.
        EXPECT_TRUE(std::any_of(written.activities.begin(), written.activities.end(),
                                [&](const Activity &a) { return a.id == *m.sel(); }));
        EXPECT_TRUE(brokenCopies(rig.day).contains(mine));
        if (olderCopy) EXPECT_TRUE(brokenCopies(rig.day).contains("an older copy"));
    }
}

// When the window comes back: an edit made in the file meanwhile is read back, a
// deleted file is written again, an emptied one is left for the user to mend.
TEST(SettingsModel, TheFileIsReadBackOnlyWhenItChangedOnDisk) {
    SettingsRig rig;
    const Catalog mine = catalogWith({activity("walk", "outdoors")}, {"outdoors"});
    rig.day.put("activities.json", *encodeCatalog(mine));
    SettingsModel &m = rig.make();

    m.reloadIfChangedOnDisk();
    EXPECT_EQ(rig.changed, 0) << "unchanged: nothing read, nothing written";

    const Catalog edited = catalogWith({activity("walk", "outdoors"), activity("swim", "outdoors")}, {"outdoors"});
    rig.day.put("activities.json", *encodeCatalog(edited));
    m.reloadIfChangedOnDisk();
    EXPECT_EQ(m.cat(), edited);

    // With the file gone there is nothing to read back, so the model writes the catalog it holds.
    // That is still `edited`, taken in the step before, which shows that the deletion did not make
    // it fall back to a starter list.
    ASSERT_TRUE(QFile::remove(rig.day.path("activities.json")));
    m.reloadIfChangedOnDisk();
    EXPECT_EQ(rig.onDisk(), edited);

    rig.day.put("activities.json", "");
    m.reloadIfChangedOnDisk();
    EXPECT_EQ(rig.day.read("activities.json"), QByteArray()) << "an emptied file is not overwritten";
    // Counted after the emptied file has been handled once. What matters is that a second look
    // adds nothing: the model remembers the state of an unusable file as well as of a good one.
    int seen = rig.changed;
    m.reloadIfChangedOnDisk();
    EXPECT_EQ(rig.changed, seen) << "an unusable file once read is not read again";

    // A write that fails is kept as the reason; the next one that works clears it.
    const QString folder = rig.day.dir.path();
    // To make a write fail, the folder is moved away and a plain file takes its name. No file can
    // be created beneath a plain file, and the name is taken, so the folder cannot simply be made
    // again either.
    ASSERT_TRUE(QDir().rename(folder, folder + "-away"));
    {
        // The inner block closes the file before the test goes on; only its presence on disk is
        // needed until it is removed below.
        QFile plain(folder);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    m.setCat(mine);
    EXPECT_FALSE(m.saveError().isEmpty());
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + "-away", folder));
    // The folder is back, but its activities.json is still the emptied one from before. Reading
    // `mine` from disk afterwards therefore proves that this call wrote it, and the error text
    // must be gone by then.
    m.setCat(mine);
    EXPECT_EQ(m.saveError(), QString());
    EXPECT_EQ(rig.onDisk(), mine);
    seen = rig.changed;
    m.reloadIfChangedOnDisk();
    EXPECT_EQ(rig.changed, seen) << "the model's own write is not read back as an edit";
}

// The window's own fields: a new value is kept and announced once, the same value again is not announced.
TEST(SettingsModel, EachWindowFieldAnnouncesOnlyARealChange) {
    SettingsRig rig;
    SettingsModel &m = rig.make();
    // A pointer to the signal and two closures per field let one loop drive the four setters.
    // `holds` is checked after the first set, so a setter that announces without storing the value
    // fails too.
    struct Case {
        const char *what;
        void (SettingsModel::*signal)();
        std::function<void()> set;
        std::function<bool()> holds;
    } cases[] = {
        {"selection", &SettingsModel::selChanged, [&] { m.setSel(QStringLiteral("walk")); },
         [&] { return m.sel() == QStringLiteral("walk"); }},
        {"place", &SettingsModel::placeChanged, [&] { m.setPlace(QStringLiteral("Leipzig")); },
         [&] { return m.place() == QStringLiteral("Leipzig"); }},
        {"tab", &SettingsModel::tabChanged, [&] { m.setTab(2); }, [&] { return m.tab() == 2; }},
        {"import line", &SettingsModel::importMsgChanged, [&] { m.setImportMsg(QStringLiteral("hello")); },
         [&] { return m.importMsg() == QStringLiteral("hello"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int announced = 0;
        // The connection is kept so that it can be cut at the end of the round. The lambda holds a
        // reference to `announced`, which dies with the round; a later signal would otherwise
        // write to a variable that is gone.
        const auto link = QObject::connect(&m, c.signal, [&] { ++announced; });
        c.set();
        EXPECT_TRUE(c.holds());
        EXPECT_EQ(announced, 1);
        c.set();
        EXPECT_EQ(announced, 1) << "the same value again";
        QObject::disconnect(link);
    }
}

// The category comes from what the catalog declares: "rest" if it is there, otherwise the first
// name in sorted order, not in the order given, so {"social", "creative"} yields "creative". With
// no categories, "rest" is declared in a write of its own before the activity is added, hence two
// saves.
TEST(SettingsModel, AddFilesTheNewActivityAndSelectsIt) {
    struct Case {
        const char *what;
        QStringList categories;
        QString expected;
        int saves;
    } cases[] = {
        {"rest is there", {"home", "rest"}, "rest", 1},
        {"no rest: the first name", {"social", "creative"}, "creative", 1},
        {"no categories: rest is declared first", {}, "rest", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SettingsRig rig;
        rig.day.put("activities.json", *encodeCatalog(catalogWith({activity("walk", "outdoors")}, c.categories)));
        SettingsModel &m = rig.make();
        int catSignals = 0;
        QObject::connect(&m, &SettingsModel::catChanged, [&] { ++catSignals; });
        m.add();
        EXPECT_EQ(rig.changed, c.saves);
        EXPECT_EQ(catSignals, c.saves) << "each write here is a change";
        const Activity &a = m.cat().activities.last();
        // Built from the id source in the fixture: the first six characters of "ABCDEF12-3456-…"
        // in lower case, after "my-". The fixed source is what makes this id predictable.
        EXPECT_EQ(a.id, "my-abcdef");
        EXPECT_EQ(a.category, c.expected);
        EXPECT_EQ(a.emoji, "⭐️");
        EXPECT_EQ(a.name, "New activity");
        EXPECT_EQ(a.how, "What exactly to do, in a sentence you'd want to read mid-break.");
        EXPECT_EQ(a.maxPerDay, 1);
        EXPECT_EQ(a.from, 8);
        EXPECT_EQ(a.to, 22);
        EXPECT_EQ(a.weight, 3);
        EXPECT_EQ(m.sel(), "my-abcdef");
        EXPECT_EQ(rig.onDisk(), m.cat()) << "saved";
        // The rule {1, 3} differs from the {1, 2} that catalogWith hands out, so it can only come
        // from the model's own declaration of "rest".
        if (c.categories.isEmpty()) EXPECT_EQ(m.cat().categories.value("rest"), (CategoryRule{1, 3}));
    }
}

// "walk" and "run" both name "tea" as next, and removing it saves three times, against once for an
// id nobody has: one more save for each link that is cleared. A link left behind would name an
// activity that no longer exists.
TEST(SettingsModel, RemoveDropsTheActivityAndEveryLinkToItAndClearsTheSelection) {
    struct Case {
        const char *what;
        QString id;
        QStringList left;
        int saves;
    } cases[] = {
        {"named as next by two others", "tea", {"walk", "run"}, 3},
        {"an id nobody has", "nothing", {"walk", "tea", "run"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SettingsRig rig;
        rig.day.put(
            "activities.json",
            *encodeCatalog(catalogWith(
                {activity("walk", "rest", "tea"), activity("tea", "rest"), activity("run", "rest", "tea")}, {"rest"})));
        SettingsModel &m = rig.make();
        // The selected activity is not the one removed in either case, yet the selection is
        // expected to be empty afterwards. Removing clears it whatever it was, even when the id
        // matches nothing.
        m.setSel(QStringLiteral("walk"));
        m.remove(c.id);
        QStringList ids;
        for (const Activity &a : m.cat().activities) ids << a.id;
        EXPECT_EQ(ids, c.left);
        if (c.id == "tea")
            for (const Activity &a : m.cat().activities) EXPECT_FALSE(a.next) << a.id.toStdString();
        EXPECT_EQ(rig.changed, c.saves);
        EXPECT_FALSE(m.sel());
        EXPECT_EQ(rig.onDisk(), m.cat());
    }
}

TEST(SettingsModel, AnAccessorReadsTheFreeChoiceAndDropsWritesOnceItsActivityIsGone) {
    SettingsRig rig;
    rig.day.put("activities.json",
                *encodeCatalog(catalogWith({activity("walk", "rest"), activity("tea", "rest")}, {"rest"})));
    SettingsModel &m = rig.make();
    EXPECT_FALSE(m.binding("nobody"));
    auto access = m.binding("tea");
    ASSERT_TRUE(access);
    // A copy: renaming it leaves the catalog alone until `set` hands it back. The same copy, still
    // with the id "tea", serves below as the late write to an activity that has been removed.
    Activity renamed = access->get();
    renamed.name = "Green tea";
    access->set(renamed);
    EXPECT_EQ(m.cat().activities[1].name, "Green tea");
    EXPECT_EQ(rig.changed, 1);

    m.remove("tea");
    const int saves = rig.changed;
    // An editor may still read through its accessor after the removal, so `get` has to return
    // something usable. It falls back to the free choice instead of failing.
    EXPECT_EQ(access->get().id, Engine::freeChoice().id);
    access->set(renamed);
    EXPECT_EQ(rig.changed, saves) << "a write to a removed activity saves nothing";
    EXPECT_EQ(m.cat().activities.size(), 1);

    // The window closed (the model gone) while an editor still holds an accessor.
    auto walk = m.binding("walk");
    ASSERT_TRUE(walk);
    const Catalog before = rig.onDisk();
    // Only the settings model is destroyed; the day model and its folder live on in the rig, so
    // the file can still be compared. Both calls below must notice that the model is gone before
    // touching it.
    rig.model.reset();
    EXPECT_EQ(walk->get().id, Engine::freeChoice().id);
    walk->set(renamed);
    EXPECT_EQ(rig.onDisk(), before) << "nothing written for a model that is gone";
}

// The second round has a match without a name; what the user typed is then kept as the place. The
// coordinates are rounded, not cut: 12.34567 becomes 12.3457, and -98.76543 becomes -98.7654.
TEST(SettingsModel, AFoundPlaceSetsTheCentreToFourPlacesAndDropsTheHorizon) {
    for (const QString name : {QStringLiteral("Mexico City, Mexico"), QString()}) {
        SettingsRig rig;
        Catalog c = catalogWith({activity("walk", "rest")}, {"rest"});
        // Given a value so that its disappearance can be seen. These heights go with the old
        // centre, and a found place moves the centre.
        c.horizon = QList<double>{1, 2, 3};
        rig.day.put("activities.json", *encodeCatalog(c));
        SettingsModel &m = rig.make();
        rig.places.answer.place = PlaceMatch{name, 12.34567, -98.76543};
        m.setPlace("mexico city");
        // The outer optional tells whether the callback ran at all, the inner one carries the
        // message. Success is a callback with no message, which a single optional could not tell
        // from a callback that never came.
        std::optional<std::optional<QString>> result;
        m.findPlace([&](std::optional<QString> msg) { result = msg; });
        ASSERT_TRUE(result);
        EXPECT_FALSE(*result);
        EXPECT_EQ(rig.places.queries, QStringList{"mexico city"});
        EXPECT_DOUBLE_EQ(m.cat().latitude, 12.3457);
        EXPECT_DOUBLE_EQ(m.cat().longitude, -98.7654);
        EXPECT_FALSE(m.cat().horizon);
        EXPECT_EQ(rig.changed, 3);
        const QString expected = name.isEmpty() ? QStringLiteral("mexico city") : name;
        EXPECT_EQ(m.place(), expected);
        EXPECT_EQ(rig.day.defaults.string("placeName").valueOr({}), expected);
    }
}

// The window closed (the model gone) before the place search answers: the answer is dropped.
TEST(SettingsModel, APlaceFoundAfterTheModelIsGoneIsDropped) {
    // Keeps the callback instead of answering, so the test can destroy the model between question
    // and answer. It is declared before the rig and so outlives it, since the model is given this
    // object to search with.
    struct LaterPlaceSearch final : PlaceSearch {
        void search(const QString &, std::function<void(PlaceAnswer)> done) override { pending = std::move(done); }
        std::function<void(PlaceAnswer)> pending;
    } search;
    SettingsRig rig;
    SettingsModel &m = rig.make(&search);
    const Catalog before = m.cat();
    m.setPlace(QStringLiteral("Leipzig"));
    bool doneRan = false;
    m.findPlace([&](std::optional<QString>) { doneRan = true; });
    ASSERT_TRUE(search.pending);
    rig.model.reset();
    PlaceAnswer found;
    found.place = PlaceMatch{QStringLiteral("Leipzig, Germany"), 51.34, 12.37};
    search.pending(found);
    // The caller's own callback is dropped along with the result. It belongs to a window that has
    // closed, so code that passes one to findPlace cannot count on it being run.
    EXPECT_FALSE(doneRan);
    EXPECT_EQ(rig.onDisk(), before) << "nothing written for a model that is gone";
}

// Each case starts from the same state, with an import pending and no message, reached by way of a
// broken answer. Cases that fail must therefore clear the pending import, or a later confirm would
// apply an answer that is no longer on the clipboard.
TEST(SettingsModel, PastePreviewSetsPendingOrSaysWhy) {
    struct Case {
        const char *what;
        std::optional<QString> clipboard;
        bool pending;
        QString msg;
    } cases[] = {
        {"no text", std::nullopt, false, SettingsModel::emptyClipboardMessage()},
        {"empty text", QString(), false, SettingsModel::emptyClipboardMessage()},
        {"only spaces go to the parser", QStringLiteral("   "), false, "⚠️ " + AISetup::noJsonMessage()},
        {"broken answer", QStringLiteral("```json\n{\"activities\": 3}\n```"), false,
         "⚠️ " + AISetup::noActivitiesMessage()},
        {"good answer", kAnswer.arg(QString()), true, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SettingsRig rig;
        SettingsModel &m = rig.make();
        rig.clipboard.content = QStringLiteral("```json\n{\"activities\": 3}\n```");
        m.previewPaste();
        ASSERT_FALSE(m.importMsg().isEmpty()) << "a broken answer from before";
        rig.clipboard.content = kAnswer.arg(QString());
        m.previewPaste();
        ASSERT_TRUE(m.pending()) << "a pending import from before";
        EXPECT_EQ(m.importMsg(), QString()) << "a good answer takes back what was said of a broken one";
        rig.clipboard.content = c.clipboard;
        m.previewPaste();
        EXPECT_EQ(bool(m.pending()), c.pending);
        EXPECT_EQ(m.importMsg(), c.msg);
        // The answer gives only the name "Walk", so the id "walk" is made by the parser.
        if (c.pending) EXPECT_EQ(m.pending()->catalog.activities.first().id, "walk");
        EXPECT_EQ(rig.changed, 0) << "a preview changes nothing";
    }
}

// The counts in the message follow from kAnswer: one activity, whose "outdoors" is the single
// category although the answer has no separate list of categories, and no rooms. The scripted
// search answers at once, so the full message is there when confirmImport returns.
TEST(SettingsModel, ConfirmAppliesThenSearchesOnlyAGivenPlaceAndAppendsAFailure) {
    const QString done = QStringLiteral(
        "✅ Set up: 1 activities in 1 categories, 0 rooms. Your old list was backed "
        "up in the Wrenfield folder.");
    struct Case {
        const char *what;
        QString extra;
        QStringList searched;
        QString msg;
    } cases[] = {
        {"no place", QString(), {}, done},
        {"empty place", QStringLiteral(", \"place\": \"\""), {}, done},
        {"a place not found",
         QStringLiteral(", \"place\": \"Atlantis\""),
         {"Atlantis"},
         done + " " + SettingsModel::notFoundMessage()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SettingsRig rig(false);
        SettingsModel &m = rig.make();
        // Called with nothing previewed, it has to return without reloading or saving; otherwise
        // the count of two at the end of the case would be off as well.
        m.confirmImport();
        EXPECT_EQ(rig.changed, 0) << "nothing pending: nothing happens";

        rig.clipboard.content = kAnswer.arg(c.extra);
        m.previewPaste();
        ASSERT_TRUE(m.pending());
        m.confirmImport();
        EXPECT_FALSE(m.pending());
        EXPECT_EQ(m.cat().activities.size(), 1);
        EXPECT_EQ(rig.onDisk(), m.cat());
        EXPECT_TRUE(rig.day.defaults.string("setupImported").found());
        EXPECT_EQ(rig.places.queries, c.searched);
        EXPECT_EQ(m.importMsg(), c.msg);
        // The count is the same for "Atlantis": a search that finds nothing adds its sentence to
        // the message but no further save.
        EXPECT_EQ(rig.changed, 2) << "the reload's save, then the import's own";
    }
}

// This search answers later, from the event loop, so an application object must exist and the test
// has to run the loop until the message arrives.
TEST(SettingsModel, WithoutAPlaceSearchTheImportSaysSoAndChangesNothingElse) {
    ensureApplication();
    SettingsRig rig(false);
    UnavailablePlaceSearch unavailable;
    SettingsModel &m = rig.make(&unavailable);
    rig.clipboard.content = kAnswer.arg(QStringLiteral(", \"place\": \"Leipzig\""));
    m.previewPaste();
    m.confirmImport();
    // Taken after the import but before the search has answered, so the comparison below shows
    // that the failed search itself leaves the catalog alone.
    const Catalog imported = m.cat();
    ASSERT_TRUE(runUntil([&] { return m.importMsg().endsWith(UnavailablePlaceSearch::message()); }));
    EXPECT_TRUE(m.importMsg().startsWith("✅ Set up: "));
    EXPECT_EQ(m.cat(), imported);
    // The field shows the place from the answer, so the user can see it and try again, while the
    // stored placeName stays unset: it is written for a place that was found.
    EXPECT_EQ(m.place(), "Leipzig");
    EXPECT_FALSE(rig.day.defaults.contains("placeName"));
}

}  // namespace

namespace {

// The program's one settings model: made from the day model at its first use
// (so it reads what the store holds then), kept, and each change runs the
// callback it was given.
TEST(HeldSettingsModel, IsMadeAtItsFirstUseAndKeptAndEachChangeRunsTheCallback) {
    SettingsRig rig;
    // Its own counter, because rig.changed is only fed by a model that comes from rig.make(), and
    // here the holder makes the model.
    int changed = 0;
    HeldSettingsModel held(*rig.day.brain, SettingsModelServices{rig.clipboard, rig.places, {}, {}, {}},
                           [&] { ++changed; });
    rig.day.defaults.setString("placeName", "Leipzig, Germany");  // after the holder, before the first use
    SettingsModel &m = held.model();
    EXPECT_EQ(m.place(), "Leipzig, Germany");
    EXPECT_EQ(&held.model(), &m);
    EXPECT_EQ(changed, 0);
    held.reload();
    EXPECT_EQ(changed, 1);
    // Setting the very same catalog still runs the callback. Unlike the catChanged signal on a
    // reload, it does not wait for a difference.
    m.setCat(m.cat());
    EXPECT_EQ(changed, 2);
}

}  // namespace
