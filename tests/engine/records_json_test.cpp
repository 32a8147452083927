/*
 * Checks how catalogs and history records are written to JSON and read back, and how the record
 * types compare and hash. Encoding and decoding give an optional-like result, so one bad value
 * leaves no document at all rather than a partial one. The helpers supply a valid JSON text and a
 * filled activity; the tests take a struct through encode, decode and comparison, or spoil one
 * spot in a valid input and expect refusal. The round trips therefore rest on the equality that
 * the later tests check: an absent list differs from an empty one, while one instant in two zones
 * is equal.
 */
#include "engine/records_json.h"

#include <QJsonDocument>
#include <QSet>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// A history file keeps whole seconds, so ms stays 0 except where a test looks at what becomes of
// the fraction.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

// A minimal valid activity object with every required key.
const char *kActivity = R"({"id":"walk","emoji":"🚶","name":"Walk","category":"outdoors",
  "how":"Go.","maxPerDay":2,"from":8,"to":22.5,"weight":4})";

// Both fragments are spliced in as raw text, unchecked, so a broken one sits in an otherwise valid
// catalog. The groups argument has to be a whole JSON value; the activity lands between the list
// brackets.
QByteArray catalogWith(const QByteArray &activity, const QByteArray &groups = R"({"ex":{"cap":3,"gap":90}})") {
    return R"({"latitude":40,"longitude":-75.5,"dayStart":8,"dayEnd":22,"groups":)" + groups +
           R"(,"categories":{"outdoors":{"target":3,"cap":5}},"activities":[)" + activity + "]}";
}

// Flags set to false and the empty months list count as present values here. A codec that treated
// false or empty as absent would lose them, and the round trip would no longer compare equal.
Activity fullActivity() {
    Activity a;
    a.id = "walk";
    a.emoji = QString::fromUtf8("🏋️");
    a.name = "Walk";
    a.category = "outdoors";
    a.how = "Go.";
    a.maxPerDay = 2;
    a.minGap = 120;
    a.from = 8.25;
    a.to = 22;
    a.weight = 0.5;
    a.groups = QStringList{"ex", "clean"};
    a.anchor = "sun";
    a.soft = "12:30-14:00";
    a.next = "lunch";
    a.daylight = true;
    a.notFirst = false;
    a.seated = true;
    a.weeklyMax = 3;
    a.months = QList<qint64>{};
    a.endsDay = false;
    a.afterDay = true;
    a.days = QList<qint64>{2, 3, 4};
    a.off = false;
    return a;
}

}  // namespace

TEST(RecordsJson, CatalogRoundTripKeepsEveryFieldAndSortsKeys) {
    Catalog c;
    c.latitude = 51.5;
    c.longitude = -0.25;
    c.horizon = QList<double>{};  // present but empty stays present
    c.groups = {{"ex", GroupRule{3, 90}}, {"vig", GroupRule{1, std::nullopt}}};
    c.categories = {{"outdoors", CategoryRule{3, 5}}};
    // The counterpart of fullActivity: its optional fields stay unset, so the same round trip also
    // shows that absent fields are left out and read back absent.
    Activity bare;
    bare.id = "b";
    bare.emoji = "x";
    bare.name = "B";
    bare.category = "rest";
    bare.how = "h";
    c.activities = {fullActivity(), bare};
    c.checklist = QStringList{QString::fromUtf8("💧 Water")};

    const auto bytes = encodeCatalog(c);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->contains("\n    \"activities\""));  // indented, one member per line
    // Keys are sorted by character: "activities" comes before "categories", and in "dayEnd" and
    // "dayStart" the first difference is E before S.
    EXPECT_LT(bytes->indexOf("\"activities\""), bytes->indexOf("\"categories\""));
    EXPECT_LT(bytes->indexOf("\"dayEnd\""), bytes->indexOf("\"dayStart\""));
    EXPECT_FALSE(bytes->contains("null"));
    EXPECT_FALSE(bytes->contains("\"minGap\": null"));

    const auto back = decodeCatalog(*bytes);
    ASSERT_TRUE(back);
    // Exact comparison of the doubles is sound here, as values like 51.5, -0.25 and 8.25 have
    // exact binary forms.
    EXPECT_EQ(*back, c);
    ASSERT_TRUE(back->horizon);
    EXPECT_TRUE(back->horizon->isEmpty());
    EXPECT_FALSE(back->activities[1].groups);  // absent stays absent
}

TEST(RecordsJson, CatalogDecodeFailsAsAWhole) {
    const QByteArray good = catalogWith(kActivity);
    // The unedited catalog has to decode first; otherwise the refusals below would prove nothing
    // about the edits.
    ASSERT_TRUE(decodeCatalog(good));

    struct Case {
        const char *what;
        QByteArray json;
    };
    // The catalog with one piece of the activity replaced.
    auto edited = [](const char *from, const char *to) { return catalogWith(QByteArray(kActivity).replace(from, to)); };
    // Each row spoils one thing. An edit whose search text no longer occurs in kActivity changes
    // nothing, so the catalog stays valid and its row fails; keep the search texts in step with
    // kActivity. The "categoriez" row is refused for the missing key, since an unknown key by
    // itself is ignored.
    const Case cases[] = {
        {"not JSON", "{\"latitude\":"},
        {"top level array", "[]"},
        {"activity without weight", edited(",\"weight\":4", "")},
        {"null in required field", edited("\"from\":8", "\"from\":null")},
        {"string where a number belongs", edited("\"to\":22.5", "\"to\":\"22.5\"")},
        {"fraction in an Int", edited("\"maxPerDay\":2", "\"maxPerDay\":2.5")},
        {"number where a Bool belongs", edited("\"weight\":4", "\"weight\":4,\"daylight\":1")},
        {"wrong element type in a list", edited("\"weight\":4", "\"weight\":4,\"groups\":[\"ex\",3]")},
        {"group rule without cap", catalogWith(kActivity, R"({"ex":{"gap":90}})")},
        {"group rules as a list", catalogWith(kActivity, R"([{"cap":3,"gap":90}])")},
        {"missing categories", QByteArray(good).replace("\"categories\"", "\"categoriez\"")},
    };
    for (const Case &c : cases) EXPECT_FALSE(decodeCatalog(c.json)) << c.what;
}

TEST(RecordsJson, OptionalNullReadsAbsentAndUnknownKeysAreIgnored) {
    QByteArray act = kActivity;
    // Adds two optional keys holding null and one key the catalog does not know. Null is accepted
    // here because the fields are optional; the same null in "from" is refused in the test above.
    act.replace("\"weight\":4", "\"weight\":4,\"minGap\":null,\"groups\":null,\"colour\":\"red\"");
    const auto c = decodeCatalog(catalogWith(act));
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->activities[0].minGap);
    EXPECT_FALSE(c->activities[0].groups);
    // Encoding starts from the struct, which has no place for the unknown key, so reading and
    // writing a file drops it.
    EXPECT_FALSE(encodeCatalog(*c)->contains("colour"));
}

TEST(RecordsJson, HistoryDatesAreWholeSecondsUtcWithZ) {
    // The 750 milliseconds show whether the fraction is cut or rounded: 26.750 has to become 26,
    // not 27.
    Done d{"walk", "outdoors", utc(2025, 3, 14, 15, 9, 26, 750), std::nullopt, std::nullopt, std::nullopt, 12.5, 3};
    const auto bytes = encodeHistory({d});
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(bytes->contains('\n'));  // compact
    EXPECT_TRUE(bytes->contains("\"at\":\"2025-03-14T15:09:26Z\""));
    EXPECT_FALSE(bytes->contains("completed"));

    const auto back = decodeHistory(*bytes);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 1);
    EXPECT_EQ(back->at(0).at, utc(2025, 3, 14, 15, 9, 26));
    // The written text has lost the fraction, so the expected record must lose it too before the
    // two can be equal.
    d.at = utc(2025, 3, 14, 15, 9, 26);
    EXPECT_EQ(back->at(0), d);

    // A date in another zone's offset is the same instant; the last second of a
    // day and the largest offsets read.
    EXPECT_EQ(parseIsoDate("2025-03-14T16:09:26+01:00"), utc(2025, 3, 14, 15, 9, 26));
    EXPECT_EQ(parseIsoDate("2025-03-14T23:59:59Z"), utc(2025, 3, 14, 23, 59, 59));
    // Taking 23:59 off 23:59:59 leaves 00:00:59 on the same day.
    EXPECT_EQ(parseIsoDate("2025-03-14T23:59:59+23:59"), utc(2025, 3, 14, 0, 0, 59));
    // Years 1 to 9999 in UTC: the ones a history file can write back.
    EXPECT_EQ(parseIsoDate("0001-01-01T00:00:00Z"), utc(1, 1, 1, 0, 0, 0));
    EXPECT_EQ(parseIsoDate("9999-12-31T23:59:59Z"), utc(9999, 12, 31, 23, 59, 59));
    // The range is checked after the offset is applied. One minute ahead of UTC, the start of year
    // 1 falls in the year before it; in the next line, one minute behind, the end of 9999 becomes
    // 00:00:59 in year 10000.
    EXPECT_FALSE(parseIsoDate("0001-01-01T00:00:00+00:01"));
    EXPECT_FALSE(parseIsoDate("9999-12-31T23:59:59-00:01"));
    // Before 1970 the fraction is dropped toward the past too.
    EXPECT_EQ(isoDate(utc(1969, 12, 31, 23, 59, 59, 500)), "1969-12-31T23:59:59Z");
}

TEST(RecordsJson, HistoryNullOptionalReadsAbsentAndBadRecordsFailTheFile) {
    // The accepted record has the same shape as most rows below, so what a row changes is what
    // gets it refused.
    const auto ok = decodeHistory(R"([{"id":"a","category":"c","at":"2025-03-14T15:09:26Z","completed":null}])");
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->at(0).completed);
    EXPECT_FALSE(encodeHistory(*ok)->contains("completed"));

    // One bad record refuses the whole list, as the row with a valid record followed by 5 shows.
    // The other rows spoil the date's form, leave out the category, give "mess" as a string or put
    // an object where the list belongs.
    const char *bad[] = {
        R"([{"id":"a","category":"c","at":"2025-03-14T15:09:26.5Z"}])",  // fraction
        R"([{"id":"a","category":"c","at":"2025-03-14 15:09:26Z"}])",
        R"([{"id":"a","category":"c","at":"2025-02-30T15:09:26Z"}])",
        R"([{"id":"a","category":"c","at":"2025-03-14T15:09:26"}])",        // no zone
        R"([{"id":"a","category":"c","at":"2025-03-14T15:09:26+24:00"}])",  // no such offset
        R"([{"id":"a","category":"c","at":1710428966}])",
        R"([{"id":"a","at":"2025-03-14T15:09:26Z"}])",
        R"([{"id":"a","category":"c","at":"2025-03-14T15:09:26Z","mess":"3"}])",
        R"([{"id":"a","category":"c","at":"2025-03-14T15:09:26Z"}, 5])",
        R"({"id":"a"})",
    };
    for (const char *json : bad) EXPECT_FALSE(decodeHistory(json)) << json;
}

TEST(RecordsJson, NonFiniteDoubleFailsEncoding) {
    // The NaN sits in mins. JSON has no way to write NaN or infinity, so encoding has to give up
    // rather than write something that reads back differently.
    Done d{"a",
           "c",
           utc(2025, 1, 1, 0, 0, 0),
           true,
           std::nullopt,
           std::nullopt,
           std::numeric_limits<double>::quiet_NaN(),
           std::nullopt};
    EXPECT_FALSE(encodeHistory({d}));
    Catalog c;
    c.horizon = QList<double>{0, std::numeric_limits<double>::infinity()};
    EXPECT_FALSE(encodeCatalog(c));
    // The control: the same list with a finite number encodes, so the infinity alone caused the
    // refusal above.
    c.horizon = QList<double>{0, 2.5};
    EXPECT_TRUE(encodeCatalog(c));
    Activity a = fullActivity();
    a.weight = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(encodeActivity(a));
    // Clears the horizon so that the activity's infinite weight is the one thing left that can
    // stop the catalog.
    c.horizon.reset();
    c.activities = {a};
    EXPECT_FALSE(encodeCatalog(c));
}

TEST(RecordsJson, UnwritableDateFailsEncoding) {
    // A date the file format cannot hold is no record written as an empty "at".
    Done d{"a", "c", QDateTime(), true, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_FALSE(encodeDone(d));
    EXPECT_FALSE(encodeHistory({d}));
    // Year 10000 needs a fifth digit and is refused; the last second of 9999, tried next, is still
    // written.
    d.at = utc(10000, 1, 1, 0, 0, 0);
    EXPECT_FALSE(encodeHistory({d}));
    d.at = utc(9999, 12, 31, 23, 59, 59);
    EXPECT_TRUE(encodeHistory({d}));
}

TEST(Records, EqualityAndHashing) {
    Activity a = fullActivity(), b = fullActivity();
    // fullActivity has weight 0.5, so the two now differ in this field alone. Equality has to look
    // past the id.
    b.weight = 4;
    EXPECT_NE(a, b);  // same id, different weight
    b.weight = a.weight;
    b.from = a.from;
    EXPECT_EQ(a, b);
    // Equal values must hash alike, or a QSet or QHash could hold the same record twice or fail to
    // find it.
    EXPECT_EQ(qHash(a), qHash(b));

    Activity noGroups = a, emptyGroups = a;
    noGroups.groups.reset();
    emptyGroups.groups = QStringList{};
    EXPECT_NE(noGroups, emptyGroups);

    Done z{"a", "c", utc(2025, 1, 1, 0, 0, 0), true, std::nullopt, std::nullopt, 0.0, std::nullopt};
    Done negZ = z;
    // Negative zero equals zero but has a different bit pattern, so a hash taken over the raw bits
    // would break the rule for equal values.
    negZ.mins = -0.0;
    EXPECT_EQ(z, negZ);
    EXPECT_EQ(qHash(z), qHash(negZ));
    // Same instant in another zone is equal and hashes alike.
    Done shifted = z;
    // Midnight UTC is 09:00 in Tokyo: other clock fields, same instant.
    shifted.at = z.at.toTimeZone(QTimeZone("Asia/Tokyo"));
    EXPECT_EQ(z, shifted);
    EXPECT_EQ(qHash(z), qHash(shifted));

    EXPECT_EQ(DayLock::capacity(12), DayLock::capacity(12));
    // The number carried by a capacity lock takes part in the comparison; the next line compares
    // two different kinds of lock.
    EXPECT_NE(DayLock::capacity(12), DayLock::capacity(13));
    EXPECT_NE(DayLock::reset(), DayLock::evening());
}

TEST(Records, TitleChoreAndRoom) {
    Activity a = fullActivity();
    // Without groups, the answers below depend on the category alone.
    a.groups.reset();
    a.category = "outdoors";
    EXPECT_FALSE(Engine::isRoom(a));
    EXPECT_FALSE(a.isChore());
    // The category is matched with its case: "Home" is no chore, "home" is.
    a.category = "Home";
    EXPECT_FALSE(a.isChore());
    a.category = "home";
    EXPECT_TRUE(a.isChore());
    // Neither "outdoors" nor "rest" makes a chore by itself, so here the groups alone make the
    // activity both a chore and a room.
    a.category = "rest";
    a.groups = QStringList{"clean", "ex"};
    EXPECT_TRUE(Engine::isRoom(a));
    EXPECT_TRUE(a.isChore());
    EXPECT_EQ(a.title(), QString::fromUtf8("🏋️ Walk"));
}
