// The setup answer parser: what it finds in a reply, how it mends it, what it
// makes of each activity, and its messages.

#include "brief/setup/setup_numbers.h"
#include "brief/setup/setup_parse.h"
#include "engine/records_json.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs AISetup::parse on whole reply texts, and the number and slug helpers on single values. Each
// row of the main table goes through check, which expects either an exact error message or an
// import whose catalog survives encoding and decoding, and then runs the row's own checks. The
// services made here give parse a fixed position and a fixed id source, so results do not change
// from run to run.
AISetup::ParseServices services() {
    return {Engine::LatLon{40.0, 15.0}, [] { return QStringLiteral("ABCD1234-0000"); }};
}

// An answer with the given activities (JSON text) and optional extra top-level members.
QString answer(const QString &activities, const QString &extra = {}) {
    // Giving arg both texts at once fills the places in one pass, so a percent sign and digit
    // inside the activities stay as they are.
    return QStringLiteral("{\"activities\": [%1]%2}").arg(activities, extra.isEmpty() ? QString() : ", " + extra);
}

// Must stand above kFenced and kAnswers, which read it while they are being built: globals of one
// file are initialised from top to bottom.
const QString kWalk = QStringLiteral(R"({"name": "Walk", "category": "outdoors", "how": "Out."})");

struct ParseCase {
    const char *what;
    QString text;
    QString error;  // empty: must parse
    std::function<void(const AISetup::Imported &)> check = {};
};

// Returns a reference into m, so m must outlive it. The list must not be empty, and further
// activities go unnoticed.
const Activity &only(const AISetup::Imported &m) { return m.catalog.activities.first(); }

// A failed ASSERT returns from this function alone, so the loop over the table goes on with the
// next row.
void check(const ParseCase &c) {
    const auto result = AISetup::parse(c.text, services());
    if (!c.error.isEmpty()) {
        ASSERT_TRUE(std::holds_alternative<AISetup::ImportError>(result)) << c.what;
        EXPECT_EQ(std::get<AISetup::ImportError>(result).msg.toStdString(), c.error.toStdString()) << c.what;
        return;
    }
    // The text after << is evaluated only on failure, when the result holds an ImportError, so
    // std::get finds what it asks for.
    ASSERT_TRUE(std::holds_alternative<AISetup::Imported>(result))
        << c.what << ": " << std::get<AISetup::ImportError>(result).msg.toStdString();
    const auto &m = std::get<AISetup::Imported>(result);
    // Whatever the parser mended or filled in, the catalog must still be readable from its encoded
    // form. The decoded copy is only tested for existence, not compared.
    const auto round = decodeCatalog(*encodeCatalog(m.catalog));
    ASSERT_TRUE(round) << c.what;
    if (c.check) c.check(m);
}

const QString kFenced = QStringLiteral("Here you go:\n```json\n") + answer(kWalk) + QStringLiteral("\n```\nEnjoy!");

// The rows follow the parser's work from finding the object to the other answers. A closed fence
// decides where the object ends, so {anything} after it must not be drawn in. Text without braces
// gets the no-JSON message, while braces in the wrong order already count as JSON that does not
// parse. An activity with a blank name is skipped and counted, but a bare 3 in the list rejects
// the whole answer. In the last row the list under "catalog" wins over a top-level "activities"
// that is a number.
const ParseCase kAnswers[] = {
    // Finding the object.
    ParseCase{"fenced json block in prose", kFenced, {}, [](auto &m) { EXPECT_EQ(only(m).id, "walk"); }},
    ParseCase{"bare fence", "Sure\n```\n" + answer(kWalk) + "\n```", {}}, ParseCase{"bare object", answer(kWalk), {}},
    ParseCase{"a fenced block at the very start, braces after it",
              "```json\n" + answer(kWalk) + "\n```\nChange {anything} later.",
              {}},
    ParseCase{"a bare fence at the very start, braces after it", "```\n" + answer(kWalk) + "\n```\n{}", {}},
    ParseCase{"a sentence only", "I will write it tomorrow.", AISetup::noJsonMessage()},
    ParseCase{"reversed braces", "} nothing here {", AISetup::notParsingMessage()},
    ParseCase{"garbage between braces", "{ not json at all }", AISetup::notParsingMessage()},
    // Repairs.
    ParseCase{"comment, trailing commas, typographic keys",
              QStringLiteral("{“activities”: [{\"name\": \"Walk\", // out\n \"how\": \"See https://x.org/a\", "
                             "\"category\": \"o\",},\n],}"),
              {},
              [](auto &m) { EXPECT_EQ(only(m).how, "See https://x.org/a"); }},
    ParseCase{"a comment right after a comma, a trailing comma before a comment",
              QStringLiteral("{\"activities\": [{\"name\": \"Walk\",// a walk\n \"maxPerDay\": 2, // twice\n}]}"),
              {},
              [](auto &m) { EXPECT_EQ(only(m).maxPerDay, 2); }},
    ParseCase{"curly-quoted value with a trailing comma elsewhere",
              QStringLiteral("{\"activities\": [{\"name\": \"Read\", \"how\": \"Read “Dune”\", \"category\": "
                             "\"x\",}]}"),
              {},
              [](auto &m) { EXPECT_EQ(only(m).how, "Read “Dune”"); }},
    ParseCase{"', ]' inside a string",
              answer(R"({"name": "A, ]", "how": "x, }", "category": "x",})"),
              {},
              [](auto &m) {
                  // The trailing comma outside the strings is what needs mending. The same signs
                  // inside name and how must survive, so the repair has to know when it is within
                  // a string.
                  EXPECT_EQ(only(m).name, "A, ]");
                  EXPECT_EQ(only(m).how, "x, }");
              }},
    ParseCase{"escaped backslash closes the string before a comment",
              QStringLiteral("{\"activities\": [{\"name\": \"C:\\\\\", // a comment\n\"how\": \"h\", "
                             "\"category\": \"x\",}]}"),
              {},
              [](auto &m) { EXPECT_EQ(only(m).name, "C:\\"); }},
    ParseCase{"an escaped quote keeps the string open over a comment mark, a comma and a bracket",
              QStringLiteral("{\"activities\": [{\"name\": \"Say \\\"hi, ]\\\" // twice\", \"how\": \"h\", "
                             "\"category\": \"x\",}]}"),
              {},
              [](auto &m) { EXPECT_EQ(only(m).name, "Say \"hi, ]\" // twice"); }},
    // The activity list.
    ParseCase{"empty activity list", answer(""), AISetup::noActivitiesMessage()},
    ParseCase{"no activity list", "{\"name\": \"Sam\"}", AISetup::noActivitiesMessage()},
    ParseCase{"a number among the activities", answer(kWalk + ", 3"), AISetup::noActivitiesMessage()},
    ParseCase{"no readable activity", answer(R"({"name": "  "})"), AISetup::noReadableActivityMessage()},
    // Each activity.
    ParseCase{"three walks",
              answer(kWalk + "," + kWalk + "," + kWalk),
              {},
              [](auto &m) {
                  QStringList ids;
                  for (const auto &a : m.catalog.activities) ids << a.id;
                  // A taken id gets -2 added until it is free: the third walk finds walk and then
                  // walk-2 taken, and ends as walk-2-2, not walk-3.
                  EXPECT_EQ(ids, QStringList({"walk", "walk-2", "walk-2-2"}));
              }},
    ParseCase{"a room by its id",
              answer(R"({"id": "Clean Kitchen!", "name": "Kitchen", "category": "home", "how": "h"})"),
              {},
              [](auto &m) {
                  EXPECT_EQ(only(m).id, "clean-kitchen");
                  // The answer names no group, so the parser supplies this one along with its cap
                  // of 2 and gap of 120.
                  EXPECT_EQ(only(m).groups, QStringList{"clean"});
                  EXPECT_EQ(m.catalog.groups.value("clean").cap, 2);
                  EXPECT_EQ(m.catalog.groups.value("clean").gap, 120);
                  EXPECT_EQ(m.summary, "1 activities in 1 categories, 1 room");
              }},
    ParseCase{"from after to, and from equal to to",
              answer(R"({"name": "W", "from": 18, "to": 9}, {"name": "V", "from": 9, "to": 9})"),
              {},
              [](auto &m) {
                  ASSERT_EQ(m.catalog.activities.size(), 2);
                  for (const Activity &a : m.catalog.activities) {
                      // A reversed or empty span loses both its ends: 18 to 9 becomes 8 to 22, not
                      // 9 to 18.
                      EXPECT_EQ(a.from, 8) << a.name.toStdString();
                      EXPECT_EQ(a.to, 22) << a.name.toStdString();
                  }
              }},
    ParseCase{"from as a decimal text",
              answer(R"({"name": "W", "from": "12.5"})"),
              {},
              [](auto &m) { EXPECT_EQ(only(m).from, 12.5); }},
    ParseCase{"from as a time of day",
              answer(kWalk + R"(, {"name": "W", "from": "12:30"})"),
              {},
              [](auto &m) { EXPECT_TRUE(m.summary.endsWith("(1 unreadable item left out)")); }},
    ParseCase{"from as nan, inf or an exponent",
              answer(kWalk + R"(, {"name": "A", "from": "nan"}, {"name": "B", "to": "inf"},
                                     {"name": "C", "from": "1e5"})"),
              {},
              [](auto &m) {
                  // An hour that is no plain decimal costs the whole activity instead of falling
                  // back to 8 or 22, so only the walk is left of four entries.
                  EXPECT_EQ(m.catalog.activities.size(), 1);
                  EXPECT_TRUE(m.summary.endsWith("(3 unreadable items left out)"));
              }},
    ParseCase{"bounds of weight and maxPerDay",
              answer(R"({"name": "A", "weight": 0.1, "maxPerDay": 0}, {"name": "B", "weight": 40})"),
              {},
              [](auto &m) {
                  // Here a value out of range moves to the nearest bound: 0.1 becomes 0.5, 40
                  // becomes 10, and a maxPerDay of 0 becomes 1.
                  EXPECT_EQ(m.catalog.activities[0].weight, 0.5);
                  EXPECT_EQ(m.catalog.activities[0].maxPerDay, 1);
                  EXPECT_EQ(m.catalog.activities[1].weight, 10);
              }},
    ParseCase{"next to a dropped activity",
              answer(R"({"name": "A", "next": "B"}, {"name": "C", "next": "A"}, {"name": ""})"),
              {},
              [](auto &m) {
                  // next arrives as a name and is kept as an id: "A" turns into a, while "B"
                  // matches no activity in the catalog and is left unset.
                  EXPECT_FALSE(m.catalog.activities[0].next);
                  EXPECT_EQ(m.catalog.activities[1].next, "a");
              }},
    ParseCase{"category keys",
              answer(R"({"name": "A", "category": "Outdoors & Nature"}, {"name": "B", "category": "misc"})",
                     R"("categories": {"outdoors & nature": {"target": 2}})"),
              {},
              [](auto &m) {
                  EXPECT_EQ(m.catalog.categories.size(), 2);
                  // The activity and the categories object write this key in different case. Both
                  // must end as outdoors-nature, or the target of 2 would not reach the activity's
                  // category.
                  EXPECT_EQ(m.catalog.categories.value("outdoors-nature").target, 2);
                  EXPECT_EQ(m.catalog.categories.value("outdoors-nature").cap, 3);
                  EXPECT_EQ(m.catalog.categories.value("misc").target, 1);
                  EXPECT_EQ(m.catalog.categories.value("misc").cap, 3);
              }},
    ParseCase{"1e300 as target, cap and gap",
              answer(kWalk, R"("categories": {"outdoors": {"target": 1e300, "cap": -1e300}},
                                   "groups": {"g": {"cap": 1e300, "gap": 1e300}})"),
              {},
              [](auto &m) {
                  // 1e300 fits no integer type. Such values count as missing, so target 1, cap 3
                  // and group cap 2 apply, and the gap stays unset.
                  EXPECT_EQ(m.catalog.categories.value("outdoors").target, 1);
                  EXPECT_EQ(m.catalog.categories.value("outdoors").cap, 3);
                  EXPECT_EQ(m.catalog.groups.value("g").cap, 2);
                  EXPECT_FALSE(m.catalog.groups.value("g").gap);
              }},
    ParseCase{
        "two unreadable entries",
        answer(kWalk + R"(, {"name": ""}, {"name": 5})"),
        {},
        [](auto &m) { EXPECT_EQ(m.summary, "1 activities in 1 categories, 0 rooms (2 unreadable items left out)"); }},
    ParseCase{"the other answers",
              answer(kWalk, R"("name": " Sam ", "place": "Graz", "brief": "", "settings": {"workMinutes": 7},
                                   "checklist": ["💧 Water", "  ", "Bed"])"),
              {},
              [](auto &m) {
                  // The name keeps its spaces at this stage; apply trims it before it is stored.
                  EXPECT_EQ(m.name, " Sam ");
                  EXPECT_EQ(m.place, "Graz");
                  // An empty brief still counts as given, so the summary below mentions the brief
                  // instructions.
                  EXPECT_EQ(m.brief, "");
                  EXPECT_EQ(m.settings.value("workMinutes").toInt(), 7);
                  EXPECT_EQ(m.catalog.checklist, QStringList({"💧 Water", "Bed"}));
                  EXPECT_EQ(m.catalog.longitude, 15.0);
                  EXPECT_EQ(m.summary,
                            "1 activities in 1 categories, 0 rooms, a 2-item morning checklist, your brief "
                            "instructions");
              }},
    ParseCase{"a wrapped catalog", QStringLiteral("{\"catalog\": ") + answer(kWalk) + ", \"activities\": 3}", {}}};

TEST(SetupParse, Table) {
    for (const ParseCase &c : kAnswers) {
        SCOPED_TRACE(c.what);
        check(c);
    }
}

TEST(SetupParse, SummaryOfAFullAnswer) {
    QStringList acts;
    // The ids run from clean-0 to clean-5 and then from a-6 to a-30, which makes 6 rooms, and i %
    // 8 spreads the activities over c0 to c7.
    for (int i = 0; i < 31; ++i)
        acts << QStringLiteral(R"({"id": "%1-%2", "name": "N", "category": "c%3", "how": "h"})")
                    .arg(i < 6 ? "clean" : "a")
                    .arg(i)
                    .arg(i % 8);
    acts << R"({"name": ""})";
    const auto r =
        AISetup::parse(answer(acts.join(","), R"("brief": "b", "checklist": ["1","2","3","4","5","6"])"), services());
    ASSERT_TRUE(std::holds_alternative<AISetup::Imported>(r));
    EXPECT_EQ(std::get<AISetup::Imported>(r).summary,
              "31 activities in 8 categories, 6 rooms, a 6-item morning checklist, your brief instructions (1 "
              "unreadable item left out)");
}

TEST(SetupParse, TooLongAnAnswerIsRefused) {
    const QString big = answer(kWalk) + QString(AISetup::maxAnswerBytes, QLatin1Char(' '));
    EXPECT_TRUE(std::holds_alternative<AISetup::ImportError>(AISetup::parse(big, services())));
    // The text is plain ASCII, so characters and UTF-8 bytes are equal in number. JSON allows
    // spaces after the object, so only the size can decide: the limit itself passes, one more
    // space does not.
    const QString full = answer(kWalk).leftJustified(AISetup::maxAnswerBytes, QLatin1Char(' '));
    EXPECT_TRUE(std::holds_alternative<AISetup::Imported>(AISetup::parse(full, services()))) << "exactly the limit";
    EXPECT_TRUE(std::holds_alternative<AISetup::ImportError>(AISetup::parse(full + ' ', services())));
}

// The loose numbers of an answer: hours written as texts, counts as JSON numbers.
TEST(SetupNumbers, Table) {
    // Blanks around the number and a plus sign are accepted, an exponent is not. Thirty digits
    // pass and thirty-one are refused.
    const std::pair<QString, std::optional<double>> decimals[] = {
        // clang-format off
        {"9", 9}, {"10", 10}, {"+3", 3}, {" -2.5\t", -2.5}, {".5", 0.5},
        {"-", {}}, {" ", {}}, {"1.2.3", {}}, {"1e5", {}},
        {QString(30, '1'), 111111111111111111111111111111.0}, {QString(31, '1'), {}},
        // clang-format on
    };
    for (const auto &[text, x] : decimals) EXPECT_EQ(SetupNumbers::plainDecimal(text), x) << text.toStdString();
    // Both ends of the range belong to it, and a number beyond is refused, not clipped. Fractions
    // are cut towards zero, so -7.9 gives -7 and not -8.
    const std::pair<double, std::optional<qint64>> integers[] = {
        {1e9, 1000000000}, {-1e9, -1000000000}, {1e9 + 1, {}}, {-7.9, -7}};
    for (const auto &[x, n] : integers) EXPECT_EQ(SetupNumbers::integer(QJsonValue(x)), n) << x;
}

TEST(SetupSlug, Table) {
    // Needed when no usable character is left: "!!!" becomes item- plus the first four characters
    // of this id in lower case, 9f3e.
    const auto uuid = [] { return QStringLiteral("9F3EABCD"); };
    const std::pair<QString, QString> cases[] = {
        {"  Morning--Walk  ", "morning-walk"},
        {"!!!", "item-9f3e"},
        {"Café Über", "café-über"},
        {"½ hour", "½-hour"},
        {"Clean Kitchen!", "clean-kitchen"},
        {"日本 語", "日本-語"},
        // A decomposed accent (e + U+0301) is the letter its precomposed form is.
        {QString::fromUtf8("Cafe\u0301 U\u0308ber"), "café-über"},
        {QString::fromUtf8("Cafe\u0301"), "café"},
        {QString::fromUtf8("CAFE\u0301-walk"), "café-walk"},
    };
    // QString compares code units, so an accent left decomposed would not equal the composed
    // letter expected here.
    for (const auto &[in, out] : cases) EXPECT_EQ(AISetup::slug(in, uuid), out) << in.toStdString();
}

}  // namespace
