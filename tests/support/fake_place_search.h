#pragma once

#include "platform/places/place_search.h"

#include <QHash>
#include <QObject>
#include <QStringList>

// A place search over a fixed table: a query found in `places` (as typed)
// answers with that place, any other with none; `unavailable`, when set,
// answers every query with it. Answers come later on the main thread through a
// queued call, in the order asked, as the real search's do. `asked` records the
// queries.
class FixedPlaceSearch final : public PlaceSearch {
public:
    void search(const QString &query, std::function<void(PlaceAnswer)> done) override {
        asked << query;
        PlaceAnswer answer;
        if (!unavailable.isEmpty()) {
            answer.unavailable = unavailable;
        } else if (places.contains(query)) {
            answer.place = places.value(query);
        }
        QMetaObject::invokeMethod(
            &home_, [done = std::move(done), answer]() { done(answer); }, Qt::QueuedConnection);
    }

    QHash<QString, PlaceMatch> places;
    QString unavailable;
    QStringList asked;

private:
    QObject home_;
};
