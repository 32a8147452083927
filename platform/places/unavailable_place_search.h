#pragma once

#include "platform/places/place_search.h"

// The place search of a build without one: every search answers, on the next
// turn of the main loop, that no search can run. It finds nothing and changes
// nothing. Needs a running Qt event loop for its answers.
class UnavailablePlaceSearch final : public PlaceSearch {
public:
    void search(const QString &query, std::function<void(PlaceAnswer)> done) override;

    static QString message();
};
