#pragma once

#include "platform/places/place_search.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The pure half of the offline place search: a typed name taken apart, the
// country names, and the table's rows folded into the best match so far.
//
// A query is split at commas. Its first part is the place's own name: a row
// matches when its name, folded, is that part, or starts with it followed by
// " ", "-" or "(" ("Frankfurt" finds "Frankfurt am Main"); an exact name beats
// a longer one. A name with commas of its own ("Washington, D.C.") takes as many
// parts as it has, each equal to its own part. Every other part names the row's region (name or code) or its
// country (name, the bracketed part of the name alone, ISO code, or "USA",
// "United Kingdom"). Among the rows that fit, the most populous wins.

// Case folded, accents and other marks dropped (NFKD), spaces collapsed.
QString foldPlaceName(QStringView name);

// The most characters a query may have (spaces at either end aside).
inline constexpr qsizetype kMaxPlaceQueryLength = 200;

struct PlaceQuery {
    QByteArray city;    // the first part, folded, UTF-8 (the table's encoding)
    QStringList parts;  // every part, folded; empty ones after the first left out
};

// Absent when the text is blank, longer than kMaxPlaceQueryLength or has no
// place name before its first comma.
std::optional<PlaceQuery> readPlaceQuery(const QString &typed);

// Country names by ISO code, read from "code<TAB>name" lines ('#' starts a comment).
class CountryNames {
public:
    explicit CountryNames(QByteArrayView lines);
    // The name to show for a code ("Britain (UK)"); the code itself when unknown.
    QString name(const QString &code) const;
    // The codes a folded part names (several only for a shared alias).
    QStringList codesNamed(const QString &folded) const;
    bool isEmpty() const { return names_.isEmpty(); }

private:
    void addAlias(const QString &alias, const QString &code);
    QHash<QString, QString> names_;             // code -> name
    QHash<QString, QStringList> byFoldedName_;  // folded name, bracketed part, alias or code -> codes
};

// The best row so far: its rank (2 exact name, 1 longer name, 0 none), population and place.
struct PlaceCandidate {
    int rank = 0;
    qint64 population = -1;
    PlaceMatch place;
    bool found() const { return rank > 0; }
};

// Folds whole table lines ("name, region, region code, country code, population,
// latitude, longitude", tab separated; '#' comments) into `best`. The lines may
// come a chunk at a time: the result of one chunk is the `best` of the next.
PlaceCandidate bestPlace(const PlaceQuery &query, const CountryNames &countries, QByteArrayView lines,
                         PlaceCandidate best = {});
