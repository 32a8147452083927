/*
 * Puts queries to a PlaceSearch, runs an event loop until the answers are in, and compares them
 * with what was asked. The same helper drives OfflinePlaceSearch on its built-in tables,
 * OfflinePlaceSearch on tables it can't read, and the FixedPlaceSearch fake, so the real search
 * and the fake are held to one contract: answers come later and in order. An answer without a
 * place has two forms, told apart by whether its unavailable text is empty.
 */
#include "fake_place_search.h"
#include "platform/places/offline_place_search.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

void ensureApplication() {
    if (QCoreApplication::instance()) return;
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // are static like the application itself.
    static int argc = 1;
    static char name[] = "places_search_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Asks every query at once and runs the event loop until all are answered
// (the long safety timeout only turns a hang into a failure). The answers are
// returned in the order they arrived, each with the position of its query.
std::vector<std::pair<int, PlaceAnswer>> askAll(PlaceSearch &search, const QStringList &queries) {
    ensureApplication();
    std::vector<std::pair<int, PlaceAnswer>> answers;
    QEventLoop loop;
    for (int i = 0; i < queries.size(); ++i) {
        // The index is captured by value because the loop variable has moved on by the time the
        // answer arrives.
        search.search(queries[i], [&, i](PlaceAnswer answer) {
            answers.emplace_back(i, std::move(answer));
            if (answers.size() == size_t(queries.size())) loop.quit();
        });
    }
    // quit() has no effect on a loop that isn't running yet, so answers given inside search()
    // would leave exec() waiting for the timeout; this check names that cause.
    EXPECT_TRUE(answers.empty()) << "an answer came before the event loop ran";
    // The loop is the timer's context object, so a timer still pending when askAll returns is
    // dropped with it.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    return answers;
}

TEST(OfflinePlaceSearch, FindsPlacesInTheBuiltInTableAndAnswersInTheOrderAsked) {
    const struct {
        QString typed;
        QString name;  // empty: no place
        double latitude;
        double longitude;
    } cases[] = {
        {"Portland", "Portland, Oregon, United States", 45.52345, -122.67621},
        {"portland, maine", "Portland, Maine, United States", 43.65737, -70.2589},
        {"ZÜRICH, ch", "Zürich, Switzerland", 47.36667, 8.55},
        {"sao paulo", "São Paulo, Brazil", -23.5475, -46.63611},
        {"Paris, Texas", "Paris, Texas, United States", 33.66094, -95.55551},
        {"London, UK", "London, England, Britain (UK)", 51.50853, -0.12574},
        {"Frankfurt", "Frankfurt am Main, Hesse, Germany", 50.11552, 8.68417},
        {"", "", 0, 0},
        {",", "", 0, 0},
        {QString(10000, 'a'), "", 0, 0},
        {"Xyzzy", "", 0, 0},
    };
    QStringList queries;
    for (const auto &c : cases) queries << c.typed;

    OfflinePlaceSearch search;
    const auto answers = askAll(search, queries);

    // This has to stop the test on a mismatch, since a timeout could leave fewer answers than
    // cases.
    ASSERT_EQ(answers.size(), std::size(cases));
    for (size_t i = 0; i < answers.size(); ++i) {
        const auto &[asked, answer] = answers[i];
        EXPECT_EQ(asked, int(i)) << "answers out of order";
        const auto &c = cases[asked];
        // Shortened so that a failure on the 10,000-letter query stays readable.
        const std::string what = c.typed.left(40).toStdString();
        EXPECT_TRUE(answer.unavailable.isEmpty()) << what << ": " << answer.unavailable.toStdString();
        if (c.name.isEmpty()) {
            // The streamed text is evaluated only when the expectation fails, which is when there
            // is a place to dereference.
            EXPECT_FALSE(answer.place) << what << " found " << answer.place->name.toStdString();
            continue;
        }
        ASSERT_TRUE(answer.place) << what;
        EXPECT_EQ(answer.place->name, c.name) << what;
        EXPECT_DOUBLE_EQ(answer.place->latitude, c.latitude) << what;
        EXPECT_DOUBLE_EQ(answer.place->longitude, c.longitude) << what;
    }
}

TEST(OfflinePlaceSearch, ATableThatCannotBeReadMakesTheSearchUnavailable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString garbled = dir.filePath("garbled.tsv.gz");
    {
        QFile file(garbled);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The row itself is well formed and would match "Portland", so the missing compression is
        // what has to make the table unreadable.
        file.write("Portland\tOregon\tOR\tUS\t632309\t45.52345\t-122.67621\n");  // not compressed
    }
    const struct {
        QString places;
        QString countries;
    } tables[] = {
        {dir.filePath("missing.tsv.gz"), kBuiltInCountries},
        {garbled, kBuiltInCountries},
        {kBuiltInPlaces, dir.filePath("missing.tsv")},
    };
    // Each round breaks one table and leaves the other built in: the places file missing, then
    // garbled, then the countries file missing.
    for (const auto &t : tables) {
        OfflinePlaceSearch search(t.places, t.countries);
        const auto answers = askAll(search, {"Portland", "  "});
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_FALSE(answers[0].second.place);
        EXPECT_FALSE(answers[0].second.unavailable.isEmpty()) << t.places.toStdString();
        // A blank query is answered without the table: nothing to search for.
        EXPECT_FALSE(answers[1].second.place);
        EXPECT_TRUE(answers[1].second.unavailable.isEmpty());
    }
}

// The fake the settings tests use keeps the real search's promise: later, in order.
TEST(FixedPlaceSearch, AnswersFromItsTableLaterAndInOrder) {
    FixedPlaceSearch search;
    search.places.insert("Portland", PlaceMatch{"Portland, Oregon, United States", 45.52345, -122.67621});
    const auto answers = askAll(search, {"Xyzzy", "Portland"});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].first, 0);
    EXPECT_FALSE(answers[0].second.place);
    ASSERT_TRUE(answers[1].second.place);
    EXPECT_EQ(answers[1].second.place->name, "Portland, Oregon, United States");
    EXPECT_EQ(search.asked, (QStringList{"Xyzzy", "Portland"}));

    // From here the fake must report the failure even for "Portland", which is still in its table.
    search.unavailable = "no table";
    const auto down = askAll(search, {"Portland"});
    ASSERT_EQ(down.size(), 1u);
    EXPECT_FALSE(down[0].second.place);
    EXPECT_EQ(down[0].second.unavailable, "no table");
}

}  // namespace
