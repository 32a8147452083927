#pragma once

#include "platform/places/place_search.h"

#include <QObject>
#include <QThread>

// The place table built into the program (places of 5,000 people and more,
// capitals and regional seats; GeoNames data) and the country names.
inline constexpr char kBuiltInPlaces[] = ":/places/places.tsv.gz";
inline constexpr char kBuiltInCountries[] = ":/places/countries.tsv";

// One search over the table, start to end, on the calling thread: streams the
// gzip-compressed place table and keeps nothing. A blank query, one over 200
// characters or one no row fits gives no place; `unavailable` only when a
// table cannot be read.
PlaceAnswer searchPlaceTable(const QString &query, const QString &placesPath = kBuiltInPlaces,
                             const QString &countriesPath = kBuiltInCountries);

// Searches the place table offline, one query after another on a worker thread
// of its own (started with the first search), and answers on the thread that
// made it, in the order asked. Answers still owed when it is destroyed are dropped.
class OfflinePlaceSearch final : public PlaceSearch {
public:
    explicit OfflinePlaceSearch(QString placesPath = kBuiltInPlaces, QString countriesPath = kBuiltInCountries);
    ~OfflinePlaceSearch() override;

    void search(const QString &query, std::function<void(PlaceAnswer)> done) override;

private:
    const QString placesPath_;
    const QString countriesPath_;
    QObject home_;  // lives on the thread that answers
    QThread thread_;
    QObject *worker_;  // lives on thread_
};
