#pragma once

#include <QString>

#include <functional>
#include <optional>

// A place found by name: its display name and its centre.
struct PlaceMatch {
    QString name;  // "City, Region, Country"
    double latitude = 0;
    double longitude = 0;
};

// The answer to one search: a place, or none. `unavailable` is set (and
// `place` absent) when no search could run at all; it says why.
struct PlaceAnswer {
    std::optional<PlaceMatch> place;
    QString unavailable;
};

// Finds a place by the name a user typed ("Portland", "Paris, Texas").
// Answers arrive later on the main thread, in the order asked; a search is
// never cancelled.
class PlaceSearch {
public:
    virtual ~PlaceSearch() = default;
    virtual void search(const QString &query, std::function<void(PlaceAnswer)> done) = 0;
};
