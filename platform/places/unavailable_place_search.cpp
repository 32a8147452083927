#include "platform/places/unavailable_place_search.h"

#include <QCoreApplication>
#include <QTimer>

QString UnavailablePlaceSearch::message() { return QStringLiteral("Place search isn't available yet."); }

void UnavailablePlaceSearch::search(const QString &, std::function<void(PlaceAnswer)> done) {
    if (!done) return;
    // Queued to the main loop (in the order asked), as a real search answers later.
    QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(done)] {
        PlaceAnswer answer;
        answer.unavailable = message();
        done(answer);
    });
}
