#pragma once
// What the morning check-in derives from the day before it draws: the checklist's
// progress, the lines of the built-in edition, the brief card's empty text and which
// footer row it offers.

#include "engine/records.h"
#include "engine/sun.h"
#include "model/brain.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <optional>

namespace Morning {
struct Progress {
    qint64 left = 0;   // checklist positions not ticked (ticks past the end count for nothing)
    qint64 total = 1;  // the items, but at least 1
    qint64 done = 1;   // total - left
    double fraction = 1;
    qint64 percent = 100;  // rounded, halves away from zero
    bool allSet() const { return left == 0; }
};
Progress progress(const QStringList &checklist, const QSet<int> &checks);
// "3 of 7 complete", or "All set for today" when nothing is left.
QString countText(const Progress &p);

QString breakSummary(qint64 breaksToday);
// "Home radar: " and the room most in need of attention; absent without rooms.
std::optional<QString> roomCue(const QList<Brain::RoomStat> &rooms);
// The brief card's text while there is no brief.
QString briefEmpty(bool hasScript, const std::optional<BriefStatus> &status);

enum class Footer { peek, startWorkday, needLaptopOrSkip };
Footer footer(const std::optional<MorningPeek> &peek, qint64 left);
// The peek row's button title and status text (empty: none).
QString peekButtonTitle(MorningPeek peek);
QString peekStatus(MorningPeek peek, qint64 left);
}  // namespace Morning
