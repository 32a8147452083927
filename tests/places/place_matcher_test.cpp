/*
 * Checks place matching on small tables held in memory. Typed text goes through readPlaceQuery,
 * which folds it and splits it at commas, and then through bestPlace, which weighs the table's
 * rows against the query and the country names. The tests pin down the folding, which texts give
 * no query, which row wins, and that a search can be carried on from one chunk of the table to the
 * next through its PlaceCandidate.
 */
#include "platform/places/place_matcher.h"

#include <gtest/gtest.h>

namespace {

// Two countries carry "(UK)", so typing UK can fit rows of either and the place name has to
// decide.
const QByteArray kCountries =
    "# code\tname\n"
    "CH\tSwitzerland\n"
    "DE\tGermany\n"
    "GB\tBritain (UK)\n"
    "US\tUnited States\n"
    "VG\tVirgin Islands (UK)\n";

// name, region, region code, country, population, latitude, longitude
const QByteArray kPlaces =
    "# a small table\n"
    "Zürich\tZurich\tZH\tCH\t341730\t47.36667\t8.55\n"
    "Frankfurt am Main\tHesse\t05\tDE\t650000\t50.11552\t8.68417\n"
    "Frankfurt (Oder)\tBrandenburg\t11\tDE\t51691\t52.34714\t14.55062\n"
    "Frankfurter Tor\tBerlin\t16\tDE\t900000\t52.5\t13.45\n"
    "London\tEngland\tENG\tGB\t7556900\t51.50853\t-0.12574\n"
    "Road Town\t\t\tVG\t12603\t18.42693\t-64.62079\n"
    "Portland\tMaine\tME\tUS\t66881\t43.65737\t-70.2589\n"
    "Portland\tOregon\tOR\tUS\t632309\t45.52345\t-122.67621\n"
    "Portlandia\tOregon\tOR\tUS\t9000000\t45\t-122\n"
    "South Portland\tMaine\tME\tUS\t25000\t43.64147\t-70.24088\n"
    "broken row without its fields\n"
    "Portland\tOregon\tOR\tUS\tmany\t45\t-122\n"
    "Springfield\tIllinois\tIL\tUS\t116250\t39.80172\t-89.64371\n"
    "Springfield\tMassachusetts\tMA\tUS\t116250\t42.10148\t-72.58981\n"
    "Washington, D.C.\tDistrict of Columbia\tDC\tUS\t601723\t38.89511\t-77.03637\n"
    "Washington\tEngland\tENG\tGB\t53526\t54.9\t-1.51667\n";

// Gives nullopt both when the text makes no query and when no row fits, so an empty expected name
// below covers either outcome.
std::optional<PlaceMatch> find(const QString &typed, const QByteArray &places = kPlaces) {
    const auto query = readPlaceQuery(typed);
    if (!query) return std::nullopt;
    const PlaceCandidate best = bestPlace(*query, CountryNames(kCountries), places);
    if (!best.found()) return std::nullopt;
    return best.place;
}

TEST(PlaceFold, FoldsCaseMarksWidthAndSpaces) {
    // The cases cover separate steps: case and accents, runs of blanks including a tab, and
    // full-width letters turned into plain ones, while brackets stay.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"ZÜRICH", "zurich"},
        {"  São   Paulo\t", "sao paulo"},
        {"Ｔｏｋｙｏ", "tokyo"},  // full-width forms
        {"Frankfurt (Oder)", "frankfurt (oder)"},
        {"", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(foldPlaceName(c.in), c.out) << c.in.toStdString();
}

TEST(PlaceQueryText, NoQueryWithoutAPlaceNameOrWhenTooLong) {
    for (const QString typed : {"", "   ", ",", " , Maine", "\t,"})
        EXPECT_FALSE(readPlaceQuery(typed)) << typed.toStdString();
    EXPECT_FALSE(readPlaceQuery(QString(kMaxPlaceQueryLength + 1, 'a')));
    // The limit applies to the trimmed text: with four blanks around it this is
    // kMaxPlaceQueryLength + 4 characters long and is still accepted.
    EXPECT_TRUE(readPlaceQuery("  " + QString(kMaxPlaceQueryLength, 'a') + "  "));

    // Splitting at the commas gives four pieces, two of them blank; those are dropped, and the
    // first that remains is the city.
    const auto query = readPlaceQuery("Portland, , MAINE,");
    ASSERT_TRUE(query);
    EXPECT_EQ(query->city, "portland");
    EXPECT_EQ(query->parts, (QStringList{"portland", "maine"}));
}

// Rows are ranked by how well the name fits before population counts. "Washington" picks the
// English row with 53526 people over "Washington, D.C." with 601723, while "Portland" has two
// exact names and takes 632309 over 66881. "USA" and "United Kingdom" stand in neither table, so
// the matcher has to know them itself.
TEST(PlaceMatch, FindsTheMostPopulousRowThatFitsEveryPart) {
    const struct {
        QString typed;
        QString name;  // empty: nothing found
    } cases[] = {
        {"Portland", "Portland, Oregon, United States"},  // most populous; "Portlandia" is not "Portland …"
        {"portland, maine", "Portland, Maine, United States"},
        {"Portland, ME", "Portland, Maine, United States"},  // region code
        {"Portland, USA", "Portland, Oregon, United States"},
        {"Portland, United States, Maine", "Portland, Maine, United States"},
        {"Portland, Texas", ""},
        {"Portland, Oregon, DE", ""},
        {"ZÜRICH, ch", "Zürich, Switzerland"},  // the region repeats the name
        {"zurich, switzerland", "Zürich, Switzerland"},
        {"Frankfurt", "Frankfurt am Main, Hesse, Germany"},  // "Frankfurter Tor" does not start with "Frankfurt "
        {"frankfurt, brandenburg", "Frankfurt (Oder), Brandenburg, Germany"},
        {"Frankfurt (Oder)", "Frankfurt (Oder), Brandenburg, Germany"},
        {"London, UK", "London, England, Britain (UK)"},  // the bracketed part alone
        {"London, United Kingdom", "London, England, Britain (UK)"},
        {"London, Britain (UK)", "London, England, Britain (UK)"},
        {"London, GB", "London, England, Britain (UK)"},
        {"Road Town, UK", "Road Town, Virgin Islands (UK)"},  // no region: left out
        {"Washington", "Washington, England, Britain (UK)"},  // the name itself beats a longer one
        {"Washington, D.C.", "Washington, D.C., District of Columbia, United States"},  // a name with a comma
        {"washington, d.c., usa", "Washington, D.C., District of Columbia, United States"},
        {"Washington, D.C., England", ""},
        {"Springfield", "Springfield, Illinois, United States"},  // a tie: the first row
        {"Xyzzy", ""},
        {"Port", ""},
    };
    for (const auto &c : cases) {
        const auto found = find(c.typed);
        // A null QString compares equal to an empty one, so nothing found matches the cases with
        // an empty name.
        EXPECT_EQ(found ? found->name : QString(), c.name) << c.typed.toStdString();
    }
}

TEST(PlaceMatch, AnExactNameBeatsALongerOneAndTheCentreComesFromTheRow) {
    const QByteArray places =
        "Frankfurt am Main\tHesse\t05\tDE\t650000\t50.11552\t8.68417\n"
        "Frankfurt\tHesse\t05\tDE\t5000\t50.1\t8.7\n";
    // The exact name wins with 5000 people against 650000, although its row comes second.
    const auto found = find("Frankfurt", places);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Frankfurt, Hesse, Germany");
    EXPECT_DOUBLE_EQ(found->latitude, 50.1);
    EXPECT_DOUBLE_EQ(found->longitude, 8.7);
}

TEST(PlaceMatch, LinesFedAPieceAtATimeGiveTheSameAnswer) {
    const auto query = readPlaceQuery("Portland");
    ASSERT_TRUE(query);
    const CountryNames countries(kCountries);
    PlaceCandidate best;
    // The best candidate so far goes back in with each line, so a later row has to beat it.
    // split() removes the newlines, which are put back, and it yields an empty last piece, so a
    // bare newline is fed too.
    for (const QByteArray &line : kPlaces.split('\n')) best = bestPlace(*query, countries, line + '\n', best);
    ASSERT_TRUE(best.found());
    EXPECT_EQ(best.place.name, "Portland, Oregon, United States");
    // The coordinates tell the good Oregon row from the later one whose population is "many",
    // which would give the same name but 45 and -122.
    EXPECT_DOUBLE_EQ(best.place.latitude, 45.52345);
    EXPECT_DOUBLE_EQ(best.place.longitude, -122.67621);
}

}  // namespace
