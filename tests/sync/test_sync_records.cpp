/*
 * Hand-written JSON and hand-filled records go through the sync wire types, and the results are
 * compared field by field, with no network involved. Decoding answers with a value or with
 * nothing, so the tests separate a field that falls back to a default from one whose absence
 * refuses the record. Encoding is checked from the other side, by which keys appear. The tests
 * share no state and can run in any order; the two helpers below build times and objects for them.
 */
#include "sync/wire_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// UTC keeps the expected times apart from the machine's own zone. For example, at(1772446200) is
// 2026-03-02T10:10:00Z.
QDateTime at(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc()); }

// Text that does not parse gives an empty object and no error, so a slip in a literal shows up as
// missing fields.
QJsonObject object(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

TEST(SyncDirectiveCoding, MissingOrMistypedFieldsTakeTheirDefaultsOnlyTheRequiredOnesFail) {
    // The required id and the two times are good, so the decode succeeds however wrong the rest
    // is: a number for kind, null for headline, an array for emoji, and no subline at all.
    const auto d = SyncDirective::fromJson(object(R"({"id":"x","startedAt":"2026-03-02T10:00:00Z",
        "endsAt":"2026-03-02T10:10:00.5Z","kind":7,"headline":null,"emoji":[],"bucket":3,"targetLat":"n",
        "completed":"yes","mess":2.5,"note":"ok"})"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->kind, "mission");
    EXPECT_EQ(d->headline, "Break");
    EXPECT_EQ(d->subline, "");
    EXPECT_EQ(d->emoji, "☕");
    EXPECT_EQ(d->source, "remote");  // a peer's record without a source
    // These are optionals, so the test is for presence and not for value: a completed that had
    // decoded to false would still count as present. A mess of 2.5 is dropped, not rounded.
    EXPECT_FALSE(d->bucket || d->targetLat || d->completed || d->mess);
    EXPECT_EQ(d->note, "ok");
    EXPECT_EQ(d->endsAt, at(1772446200).addMSecs(500));

    // Each text has one flaw: no id, a start that is not a date, no end.
    for (const char *bad : {R"({"startedAt":"2026-03-02T10:00:00Z","endsAt":"2026-03-02T10:10:00Z"})",
                            R"({"id":"x","startedAt":"yesterday","endsAt":"2026-03-02T10:10:00Z"})",
                            R"({"id":"x","startedAt":"2026-03-02T10:00:00Z"})"})
        EXPECT_FALSE(SyncDirective::fromJson(object(bad))) << bad;
}

TEST(SyncDirectiveCoding, OutsideTextsAreCutAtTheDoorAndOverlongIdsRefused) {
    const QString huge(900000, QLatin1Char('h'));
    QJsonObject o = object(R"({"startedAt":"2026-03-02T10:00:00Z","endsAt":"2026-03-02T10:10:00Z"})");
    o.insert("id", "d1");
    for (const char *key : {"headline", "subline", "note", "emoji", "kind", "source", "bucket"}) o.insert(key, huge);
    // One character over the longest id that is kept.
    o.insert("activityID", QString(257, QLatin1Char('a')));
    const auto d = SyncDirective::fromJson(o);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->headline.size(), 300);
    EXPECT_EQ(d->subline.size(), 4096);
    EXPECT_EQ(d->note->size(), 4096);
    EXPECT_EQ(d->emoji, "h") << "one symbol";
    // The sum alone is bounded here, as 300 for each of the three; their single limits are not
    // pinned down.
    EXPECT_LE(d->kind.size() + d->source.size() + d->bucket->size(), 900);
    EXPECT_FALSE(d->activityID) << "an id too long to keep is no id";
    // The limit of 256 is inclusive. An overlong id refuses the whole record and is not cut like
    // the other texts, since two cut ids could become equal.
    for (const int length : {256, 257}) {
        o.insert("id", QString(length, QLatin1Char('i')));
        EXPECT_EQ(SyncDirective::fromJson(o).has_value(), length == 256) << length;
        QJsonObject a{{"id", QString(length, QLatin1Char('i'))}, {"headline", huge}, {"detail", huge}};
        const auto mission = SyncAudible::fromJson(a, at(0));
        EXPECT_EQ(mission.has_value(), length == 256) << length;
        if (mission) EXPECT_EQ(mission->headline.size() + mission->detail.size(), 300 + 4096);
    }
    const auto ritual = MacMorningRitualWire::fromJson(QJsonObject{
        {"updatedAt", 1.0},
        {"checklist", QJsonArray{huge}},
        {"todos", QJsonArray{QJsonObject{
                      {"id", "t"}, {"title", huge}, {"isDone", false}, {"isPinned", false}, {"createdAt", 1.0}}}}});
    ASSERT_TRUE(ritual);
    EXPECT_EQ(ritual->checklist->first().size(), 300);
    EXPECT_EQ(ritual->todos->first().title.size(), 300);
}

TEST(SyncDirectiveCoding, RoundTripsEveryFieldAndLeavesAbsentOnesOut) {
    SyncDirective d;
    d.id = "wf-1-walk";
    d.bucket = "run";
    d.startedAt = at(100);
    d.endsAt = at(700);
    d.targetLat = 52.5;
    // False is set on purpose: it has to come back as present and false, not be taken for absent.
    d.completed = false;
    d.mess = 3;
    const QJsonObject o = d.toJson();
    EXPECT_FALSE(o.contains("note"));
    EXPECT_FALSE(o.contains("targetLon"));
    // 100 seconds are 1 minute 40, written without a fraction and with Z for UTC.
    EXPECT_EQ(o.value("startedAt").toString(), "1970-01-01T00:01:40Z");
    EXPECT_EQ(SyncDirective::fromJson(o), d);
    // Equal records must hash alike, or a lookup in a QSet or QHash would miss them.
    EXPECT_EQ(qHash(*SyncDirective::fromJson(o)), qHash(d));
}

TEST(SyncAudibleCoding, DefaultsAndLiveness) {
    const QDateTime decodedAt = at(5000);
    // An empty emoji counts as missing, an unreadable createdAt takes the time of decoding, and
    // the number 1 is not accepted as true. The expiry is second 3600.
    const auto a = SyncAudible::fromJson(object(R"({"id":"m1","emoji":"","createdAt":"bad","dismissed":1,
        "expiresAt":"1970-01-01T01:00:00Z"})"),
                                         decodedAt);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->emoji, "✨");
    EXPECT_EQ(a->createdAt, decodedAt);
    EXPECT_FALSE(a->dismissed);
    EXPECT_TRUE(a->isLive(at(3599)));
    EXPECT_FALSE(a->isLive(at(3600)));  // an expiry equal to now has passed
    // Without an expiry the record stays live even at a far later time, until it is dismissed.
    SyncAudible never = *a;
    never.expiresAt.reset();
    EXPECT_TRUE(never.isLive(at(1'000'000'000)));
    never.dismissed = true;
    EXPECT_FALSE(never.isLive(at(0)));
    EXPECT_FALSE(SyncAudible::fromJson(object(R"({"headline":"x"})"), decodedAt));
}

TEST(RitualSignature, PiecesSeparatorsAndRounding) {
    const QString gs(QChar(0x1D));
    EXPECT_EQ(MacMorningRitualWire{}.contentSig(), gs + gs + gs);

    MacMorningRitualWire r;
    r.updatedAt = 99;
    r.checklist = QStringList{"Water", "Plan"};
    r.checksDay = "2026-03-02";
    r.checks = QList<qint64>{2, 0};
    // Times go into the signature as whole milliseconds, so 0.25 becomes 250, and a missing
    // completion is written as -1.
    MacFocusTodoWire t{"a1", "Call", false, true, 0.25, std::nullopt};
    r.todos = QList<MacFocusTodoWire>{t};
    EXPECT_EQ(r.contentSig(), "Water" + QString(QChar(0x1F)) + "Plan" + gs + "2026-03-02" + gs + "2,0" + gs +
                                  "a1|Call|false|true|250|-1");
    // The update time is no part of the signature: saving the same contents later gives the same
    // one.
    MacMorningRitualWire later = r;
    later.updatedAt = 1000;
    EXPECT_EQ(later.contentSig(), r.contentSig());

    struct Case {
        double created;
        std::optional<double> completed;
        const char *tail;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Halves round away from zero: 1.0005 s is 1000.5 ms and gives 1001, and -0.5 ms gives -1. A
    // time that is not a number becomes 0, even for the completion, where absence would give -1.
    // Huge values stop at 2^53 on either side, the range in which a double holds whole numbers
    // exactly.
    for (const Case &c : {Case{0.2504, 1.0005, "|250|1001"}, Case{-0.0005, std::nullopt, "|-1|-1"},
                          Case{nan, nan, "|0|0"}, Case{1e300, -1e300, "|9007199254740992|-9007199254740992"}}) {
        MacMorningRitualWire one;
        one.todos = QList<MacFocusTodoWire>{{"i", "t", true, false, c.created, c.completed}};
        EXPECT_TRUE(one.contentSig().endsWith(QLatin1String(c.tail))) << one.contentSig().toStdString();
        EXPECT_EQ(one.contentSig().count(gs), 3);
    }
}

TEST(SyncReplies, OneBadElementIsDroppedTheRestKept) {
    // The three dropped elements are directive b with its bad date, the bare 17 and the audible
    // without an id. The count runs over both lists.
    const auto r = SyncPullResponse::fromJson(R"({"ok":true,"seq":9,"directives":[
        {"id":"a","startedAt":"2026-03-02T10:00:00Z","endsAt":"2026-03-02T10:10:00Z"},
        {"id":"b","startedAt":"not a date","endsAt":"2026-03-02T10:10:00Z"}, 17],
        "audibles":[{"id":"m"},{"headline":"no id"}]})",
                                              at(0));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok);
    EXPECT_EQ(r->seq, 9);
    ASSERT_EQ(r->directives->size(), 1);
    EXPECT_EQ(r->directives->first().id, "a");
    EXPECT_EQ(r->audibles->size(), 1);
    EXPECT_EQ(r->droppedElements, 3);

    // Tolerance ends at list elements. A reply that is not JSON, an ok that is missing or not a
    // boolean, a list that is not an array, or a ritual with nothing but a checklist refuses the
    // whole reply.
    for (const char *bad : {"<html>", R"({"seq":1})", R"({"ok":"true"})", R"({"ok":true,"directives":{}})",
                            R"({"ok":true,"morningRitual":{"checklist":[]}})"})
        EXPECT_FALSE(SyncPullResponse::fromJson(bad, at(0))) << bad;

    // The head reply needs its seq, and as a whole number: 1.5 is refused and not rounded.
    EXPECT_EQ(SyncHeadResponse::fromJson(R"({"ok":true,"seq":4})")->seq, 4);
    EXPECT_FALSE(SyncHeadResponse::fromJson(R"({"ok":true})"));
    EXPECT_FALSE(SyncHeadResponse::fromJson(R"({"ok":true,"seq":1.5})"));
}

TEST(SyncRequests, PushBodyCarriesOnlyWhatIsPresent) {
    SyncPushRequest req;
    req.sinceSeq = 12;
    QJsonObject o = req.toJson();
    // QJsonObject gives its keys in sorted order, so the expected lists are alphabetical and do
    // not follow the order of the fields.
    EXPECT_EQ(o.keys(), (QStringList{"device", "sinceSeq"}));
    EXPECT_EQ(o.value("device").toString(), "wrenfield-mac");
    // The middle field is absent, and its key must be missing from the nested object too.
    req.byoaiConfig = MacBYOAIConfigWire{true, std::nullopt, QString("tok")};
    req.briefTitle = "Today";
    o = req.toJson();
    EXPECT_EQ(o.value("byoaiConfig").toObject().keys(), (QStringList{"bearerToken", "enabled"}));
    EXPECT_EQ(o.value("briefTitle").toString(), "Today");

    const QJsonObject push = phonePushRequestJson(PhonePushAlert{"T", "B", std::nullopt});
    EXPECT_EQ(push.value("sender").toString(), "wrenfield-mac");
    EXPECT_FALSE(push.value("alert").toObject().contains("route"));
}

TEST(WorkModeCoding, AsItsText) {
    EXPECT_EQ(workModeToJson(WorkMode::classic), QJsonValue("classic"));
    EXPECT_EQ(workModeFromJson(QJsonValue("elastic")), WorkMode::elastic);
    // Unlike a directive's kind, a bad mode has no default: wrong case, a number and null all give
    // nothing.
    for (const QJsonValue &bad : {QJsonValue("Classic"), QJsonValue(1), QJsonValue()})
        EXPECT_FALSE(workModeFromJson(bad));
}

}  // namespace
