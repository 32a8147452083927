/*
 * Answers a place query by streaming the compressed table past the matcher, which carries the best
 * row from one piece to the next. The class runs such searches on its own thread by posting them
 * to an object that lives there, and posts each answer to another object that lives on the thread
 * of its maker.
 */
#include "platform/places/offline_place_search.h"

#include "platform/places/gzip_lines.h"
#include "platform/places/place_matcher.h"

#include <QFile>

namespace {

// The whole file, mapped where it can be (a built-in resource is not copied).
class WholeFile {
public:
    explicit WholeFile(const QString &path) : file_(path) {
        if (!file_.open(QIODevice::ReadOnly)) return;
        if (const uchar *mapped = file_.map(0, file_.size())) {
            bytes_ = QByteArrayView(mapped, file_.size());
        } else {
            copy_ = file_.readAll();
            bytes_ = copy_;
        }
        ok_ = file_.error() == QFileDevice::NoError;
    }
    bool ok() const { return ok_; }
    QString error() const { return file_.errorString(); }
    QByteArrayView bytes() const { return bytes_; }

private:
    QFile file_;
    QByteArray copy_;
    // Points into the mapping held by file_ or into copy_, so it is good only while this object
    // lives.
    QByteArrayView bytes_;
    bool ok_ = false;
};

PlaceAnswer unavailable(const QString &why) {
    PlaceAnswer answer;
    answer.unavailable = QStringLiteral("The place table can't be read: %1").arg(why);
    return answer;
}

}  // namespace

PlaceAnswer searchPlaceTable(const QString &query, const QString &placesPath, const QString &countriesPath) {
    const std::optional<PlaceQuery> parsed = readPlaceQuery(query);
    // A query that can't be read gives an empty answer, not an unavailable one, and no file is
    // opened for it.
    if (!parsed) return {};

    const WholeFile countryFile(countriesPath);
    if (!countryFile.ok()) return unavailable(countryFile.error());
    const CountryNames countries(countryFile.bytes());
    if (countries.isEmpty()) return unavailable(QStringLiteral("no country names"));

    const WholeFile places(placesPath);
    if (!places.ok()) return unavailable(places.error());
    PlaceCandidate best;
    QString error;
    // `best` goes in and comes back with each piece, so a row competes with all rows before it,
    // not just those of its own piece.
    const bool read = forEachGzipLines(
        places.bytes(), [&](QByteArrayView lines) { best = bestPlace(*parsed, countries, lines, best); }, &error);
    // A best row found before the failure is thrown away: a better one could stand in the part
    // that was not read.
    if (!read) return unavailable(error);

    PlaceAnswer answer;
    if (best.found()) answer.place = best.place;
    return answer;
}

OfflinePlaceSearch::OfflinePlaceSearch(QString placesPath, QString countriesPath)
    : placesPath_(std::move(placesPath)), countriesPath_(std::move(countriesPath)), worker_(new QObject) {
    // The worker is made without a parent, as Qt does not move an object that has one to another
    // thread.
    thread_.setObjectName(QStringLiteral("place search"));
    worker_->moveToThread(&thread_);
}

// After wait() no search can still read the paths or post to home_, which is why the searches may
// capture `this`. The worker goes only once its thread has stopped, and answers not yet delivered
// go with home_.
OfflinePlaceSearch::~OfflinePlaceSearch() {
    thread_.quit();
    thread_.wait();
    delete worker_;
}

void OfflinePlaceSearch::search(const QString &query, std::function<void(PlaceAnswer)> done) {
    if (!thread_.isRunning()) thread_.start(QThread::LowPriority);
    // One worker thread takes the searches in the order asked, and each posts its
    // answer back to home_ before the next starts: the answers keep that order.
    QMetaObject::invokeMethod(
        worker_,
        [this, query, done = std::move(done)]() mutable {
            PlaceAnswer answer = searchPlaceTable(query, placesPath_, countriesPath_);
            // Queued, so `done` runs from the event loop of home_'s thread and never on the
            // worker.
            QMetaObject::invokeMethod(
                &home_, [done = std::move(done), answer = std::move(answer)]() { done(answer); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
