/*
 * Finds the row of a tab-separated place table that best fits a typed query. Names on both sides
 * are folded by the same rule, so case, accents and extra spaces don't count. The query is cut at
 * its commas: the first part or parts must fit the row's name, and each part left over must fit
 * its region, region code or country. Rows that fit compete by how closely the name fits, then by
 * population. The best row so far is passed in and returned, so the table can be searched in
 * pieces, provided they are cut at line ends.
 */
#include "platform/places/place_matcher.h"

#include <array>
#include <charconv>

namespace {

bool isMark(QChar c) {
    const auto category = c.category();
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

bool isAscii(QByteArrayView bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
// The same ASCII characters that QChar::isSpace() accepts, so foldAscii() and foldPlaceName()
// agree on where a space is.
bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// An ASCII name folded: lower case, spaces collapsed.
QByteArray foldAscii(QByteArrayView name) {
    QByteArray out;
    out.reserve(name.size());
    // A space is only noted here and written before the next other character, which drops it at
    // both ends: "  New   York " gives "new york".
    bool space = false;
    for (char c : name) {
        if (isAsciiSpace(c)) {
            space = !out.isEmpty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += lowerAscii(c);
    }
    return out;
}

// A default one means no fit. bestPlace() skips `partsUsed` parts of the query and tests the rest
// against region and country.
struct NameFit {
    int rank = 0;             // 2 the name itself, 1 a longer name, 0 no fit
    qsizetype partsUsed = 1;  // query parts the name took
};

// A name with commas of its own against the query's first parts, one for one.
NameFit commaNameFit(const QString &foldedName, const PlaceQuery &query) {
    // The pieces are folded again because the split leaves a space in front: "washington, d.c."
    // gives "washington" and " d.c.", while the query's parts were folded after their own split.
    const QStringList pieces = foldedName.split(QLatin1Char(','));
    // A query with fewer parts can't cover the whole name; this also keeps `partsUsed` within the
    // query's parts.
    if (pieces.size() > query.parts.size()) return {};
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (foldPlaceName(pieces.at(i)) != query.parts.at(i)) return {};
    }
    return {2, pieces.size()};
}

// How the row's name fits the query: the city itself, the city followed by " ",
// "-" or "(", or (a name with commas) the query's first parts.
NameFit nameFit(QByteArrayView name, const PlaceQuery &query) {
    const QByteArray &city = query.city;
    // Both front() calls below need at least one byte.
    if (name.isEmpty() || city.isEmpty()) return {};
    const char first = name.front();
    // A name that starts with an ASCII character folds to a name that starts with
    // it in lower case: most rows end here, unfolded.
    if (static_cast<unsigned char>(first) < 0x80 && !isAsciiSpace(first) && lowerAscii(first) != city.front()) {
        return {};
    }
    // Plain ASCII names take the byte-wise fold, which gives the same result without a detour
    // through QString.
    const QByteArray folded =
        isAscii(name) ? foldAscii(name) : foldPlaceName(QString::fromUtf8(name.data(), name.size())).toUtf8();
    if (folded == city) return {2, 1};
    if (folded.size() > city.size() && folded.startsWith(city)) {
        // The byte after the match decides: "new" fits "new york" with rank 1 but not "newark".
        const char next = folded.at(city.size());
        if (next == ' ' || next == '-' || next == '(') return {1, 1};
        if (next == ',') return commaNameFit(QString::fromUtf8(folded), query);
    }
    return {};
}

QString text(QByteArrayView bytes) { return QString::fromUtf8(bytes.data(), bytes.size()); }

// The number must fill the whole field: "12x" and an empty field both fail. `out` may already have
// changed on failure (12 for "12x"), so the caller must not use it then.
template <typename Number>
bool readNumber(QByteArrayView bytes, Number &out) {
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), out);
    return error == std::errc() && end == bytes.data() + bytes.size();
}

// The columns in the order of the table; splitRow() relies on it.
enum Field { Name, Region, RegionCode, Country, Population, Latitude, Longitude, FieldCount };

// Needs at least six tabs. The last field takes the rest of the line, so a surplus column ends up
// in Longitude, where readNumber() refuses it. The fields are views into the line, not copies.
bool splitRow(QByteArrayView line, std::array<QByteArrayView, FieldCount> &fields) {
    qsizetype start = 0;
    for (int i = 0; i < FieldCount; ++i) {
        const qsizetype tab = i + 1 < FieldCount ? line.indexOf('\t', start) : line.size();
        if (tab < 0) return false;
        fields[i] = line.sliced(start, tab - start);
        start = tab + 1;
    }
    return true;
}

// `part` must already be folded, as codesNamed() looks it up as it stands. The whole region, code
// or country name has to match; a beginning is not enough.
bool partFits(const QString &part, QByteArrayView region, QByteArrayView regionCode, const QString &country,
              const CountryNames &countries) {
    if (!region.isEmpty() && foldPlaceName(text(region)) == part) return true;
    if (!regionCode.isEmpty() && foldPlaceName(text(regionCode)) == part) return true;
    return countries.codesNamed(part).contains(country);
}

// "City, Region, Country", leaving out empty parts and any part that repeats one before it.
QString displayName(const QStringList &parts) {
    QStringList kept;
    // Repeats are found by the folded form but shown as spelled: "Luxembourg", "Luxembourg",
    // "Luxembourg" becomes just "Luxembourg".
    QStringList keptFolded;
    for (const QString &part : parts) {
        const QString folded = foldPlaceName(part);
        if (folded.isEmpty() || keptFolded.contains(folded)) continue;
        kept << part;
        keptFolded << folded;
    }
    return kept.join(QStringLiteral(", "));
}

}  // namespace

QString foldPlaceName(QStringView name) {
    // Form KD splits an accented letter into the letter and its marks, which the loop then drops:
    // "São Paulo" becomes "sao paulo". A letter with no such split, like "Ø", only changes case.
    const QString decomposed = name.toString().normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString out;
    out.reserve(decomposed.size());
    bool space = false;
    for (const QChar c : decomposed) {
        if (isMark(c)) continue;
        if (c.isSpace()) {
            space = !out.isEmpty();
            continue;
        }
        if (space) out += QLatin1Char(' ');
        space = false;
        out += c;
    }
    return out;
}

std::optional<PlaceQuery> readPlaceQuery(const QString &typed) {
    const QString trimmed = typed.trimmed();
    // The length is measured after trimming, in UTF-16 units.
    if (trimmed.isEmpty() || trimmed.size() > kMaxPlaceQueryLength) return std::nullopt;
    const QStringList parts = trimmed.split(QLatin1Char(','));
    PlaceQuery query;
    for (const QString &part : parts) {
        const QString folded = foldPlaceName(part);
        // Empty parts are dropped, so "Paris,,France" reads as paris and france. An empty first
        // part is kept on purpose: ",France" is then refused below instead of being searched as a
        // city called france.
        if (!folded.isEmpty() || query.parts.isEmpty()) query.parts << folded;
    }
    if (query.parts.front().isEmpty()) return std::nullopt;
    // Kept as UTF-8 too, so that nameFit() can compare it with the table's bytes.
    query.city = query.parts.front().toUtf8();
    return query;
}

// Each line is a code, a tab and a name. Lines without a tab, or with either side blank, are
// skipped; trimming also takes off a carriage return at the line's end.
CountryNames::CountryNames(QByteArrayView lines) {
    for (QByteArrayView rest = lines; !rest.isEmpty();) {
        const qsizetype end = rest.indexOf('\n');
        const QByteArrayView line = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (line.isEmpty() || line.front() == '#') continue;
        const qsizetype tab = line.indexOf('\t');
        if (tab <= 0) continue;
        const QString code = text(line.first(tab)).trimmed();
        const QString name = text(line.sliced(tab + 1)).trimmed();
        if (code.isEmpty() || name.isEmpty()) continue;
        names_.insert(code, name);
        addAlias(name, code);
        addAlias(code, code);
        const qsizetype open = name.indexOf(QLatin1Char('('));
        const qsizetype close = name.lastIndexOf(QLatin1Char(')'));
        // For the code GB and the name "Britain (UK)", the aliases are "britain (uk)", "gb" and
        // "uk".
        if (open >= 0 && close > open) addAlias(name.sliced(open + 1, close - open - 1), code);
    }
    // The everyday names the table spells otherwise ("United States", "Britain (UK)").
    if (names_.contains(QStringLiteral("US"))) addAlias(QStringLiteral("USA"), QStringLiteral("US"));
    if (names_.contains(QStringLiteral("GB"))) addAlias(QStringLiteral("United Kingdom"), QStringLiteral("GB"));
}

// Several countries may share an alias, so each alias keeps a list of codes, and a code enters it
// once.
void CountryNames::addAlias(const QString &alias, const QString &code) {
    const QString folded = foldPlaceName(alias);
    if (folded.isEmpty()) return;
    QStringList &codes = byFoldedName_[folded];
    if (!codes.contains(code)) codes << code;
}

// An unknown code stands in for its own name.
QString CountryNames::name(const QString &code) const { return names_.value(code, code); }

QStringList CountryNames::codesNamed(const QString &folded) const { return byFoldedName_.value(folded); }

PlaceCandidate bestPlace(const PlaceQuery &query, const CountryNames &countries, QByteArrayView lines,
                         PlaceCandidate best) {
    std::array<QByteArrayView, FieldCount> fields;
    for (QByteArrayView rest = lines; !rest.isEmpty();) {
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView line = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty() || line.front() == '#') continue;

        const qsizetype tab = line.indexOf('\t');
        if (tab <= 0) continue;
        // Only the name is cut out at first; the other columns are split and parsed just for rows
        // whose name fits at least as well as the best so far.
        const NameFit fit = nameFit(line.first(tab), query);
        const int rank = fit.rank;
        if (rank == 0 || rank < best.rank) continue;
        if (!splitRow(line, fields)) continue;
        qint64 population = 0;
        double latitude = 0;
        double longitude = 0;
        if (!readNumber(fields[Population], population) || !readNumber(fields[Latitude], latitude) ||
            !readNumber(fields[Longitude], longitude)) {
            continue;
        }
        // Population decides only between equal ranks: an exact name with 500 people beats a
        // longer name with 9 million. On a tie the earlier row stays.
        if (rank == best.rank && population <= best.population) continue;

        const QString country = text(fields[Country]);
        bool fits = true;
        // For "Springfield, Illinois, US" one part is used by the name, so illinois and us must
        // both fit. A query with no parts left passes at once.
        for (const QString &part : query.parts.sliced(fit.partsUsed)) {
            if (!partFits(part, fields[Region], fields[RegionCode], country, countries)) {
                fits = false;
                break;
            }
        }
        if (!fits) continue;

        // `best` changes only here, after every test, so a row that fails halfway leaves it whole.
        best.rank = rank;
        best.population = population;
        best.place = PlaceMatch{displayName({text(fields[Name]), text(fields[Region]), countries.name(country)}),
                                latitude, longitude};
    }
    return best;
}
