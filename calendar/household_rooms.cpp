/*
 * Finds the catalog room that an event's id and name stand for. The constructor stores a copy of
 * each room with its normalized id and its set of words; match then tries the exact id, the
 * normalized id and the word overlap, stopping at the first that hits. Events and rooms pass
 * through the same helpers, so a change to either helper shifts both sides together.
 */
#include "calendar/household_rooms.h"

#include <QStringView>

namespace {

const QSet<QString> &stopWords() {
    static const QSet<QString> words = {QStringLiteral("the"),   QStringLiteral("clean"), QStringLiteral("deep"),
                                        QStringLiteral("room"),  QStringLiteral("a"),     QStringLiteral("and"),
                                        QStringLiteral("out"),   QStringLiteral("your"),  QStringLiteral("my"),
                                        QStringLiteral("reset"), QStringLiteral("tidy")};
    return words;
}

}  // namespace

// Lower-casing comes first so that "Clean-Kitchen" also loses its prefix and becomes "kitchen".
QString RoomMatcher::norm(const QString &x) { return x.toLower().remove(QStringLiteral("clean-")); }

QSet<QString> RoomMatcher::words(const QString &x) {
    QSet<QString> out;
    QString run;
    const auto flush = [&] {
        if (!run.isEmpty()) out.insert(run);
        run.clear();
    };
    for (qsizetype i = 0; i < x.size();) {
        const QChar c = x.at(i);
        char32_t cp = c.unicode();
        qsizetype len = 1;
        // A letter beyond the 16-bit range takes two code units and must be tested as one code
        // point; a lone surrogate is no letter and separates.
        if (c.isHighSurrogate() && i + 1 < x.size() && x.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, x.at(i + 1));
            len = 2;
        }
        if (QChar::isLetter(cp))
            run.append(QStringView(x).mid(i, len));
        else
            flush();
        i += len;
    }
    // A run that reaches the end of the text has no separator after it to store it.
    flush();
    return out;
}

RoomMatcher::RoomMatcher(const QList<Activity> &rooms) {
    index_.reserve(size_t(rooms.size()));
    for (const Activity &r : rooms) {
        const QString n = norm(r.id);
        index_.push_back(Room{r, n, words(n + u' ' + r.name.toLower())});
    }
}

std::optional<Activity> RoomMatcher::match(const QString &id, const QString &name) const {
    for (const Room &r : index_)
        if (r.activity.id == id) return r.activity;
    const QString n = norm(id);
    for (const Room &r : index_)
        if (r.normId == n) return r.activity;

    QSet<QString> e = words(n + u' ' + name.toLower());
    for (const QString &w : stopWords()) e.remove(w);
    const Room *best = nullptr;
    qsizetype bestScore = 0;
    for (const Room &r : index_) {
        qsizetype score = 0;
        for (const QString &w : e)
            if (r.words.contains(w)) ++score;
        // With id "clean-kitchen", a room holding the word "kitchen" scores 1 for the overlap and
        // 1 here. An id such as "guest-bath" cannot earn this point, as words hold letters only.
        if (r.words.contains(n)) ++score;
        if (score > bestScore) {
            best = &r;
            bestScore = score;
        }
    }
    if (!best) return std::nullopt;
    return best->activity;
}
