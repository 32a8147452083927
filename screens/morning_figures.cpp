#include "screens/morning_figures.h"

#include "engine/clock_text.h"

#include <QLocale>
#include <cmath>

namespace Morning {
Progress progress(const QStringList &checklist, const QSet<int> &checks) {
    Progress p;
    p.left = 0;
    for (int i = 0; i < checklist.size(); ++i)
        if (!checks.contains(i)) ++p.left;
    p.total = qMax<qint64>(1, checklist.size());
    p.done = p.total - p.left;
    p.fraction = double(p.done) / double(p.total);
    p.percent = std::llround(p.fraction * 100);
    return p;
}

QString countText(const Progress &p) {
    if (p.allSet()) return QStringLiteral("All set for today");
    return QStringLiteral("%1 of %2 complete").arg(p.done).arg(p.total);
}

QString breakSummary(qint64 breaksToday) {
    if (breaksToday < 1) return QStringLiteral("Fresh slate \u2014 aim for outdoor light on your first break.");
    return QString::number(breaksToday) + QStringLiteral(" breaks completed so far today.");
}

std::optional<QString> roomCue(const QList<Brain::RoomStat> &rooms) {
    if (rooms.isEmpty()) return std::nullopt;
    return QStringLiteral("Home radar: ") + rooms.first().title;
}

QString briefEmpty(bool hasScript, const std::optional<BriefStatus> &status) {
    if (!hasScript)
        return QStringLiteral(
            "Want a custom AI newspaper? Click Copy Prompt above, paste into Claude/Grok/ChatGPT, then click Paste "
            "\u2014 or configure automatic runs in Settings \u203a Your AI.");
    if (status && status->state == QLatin1String("failed") && status->kind == QLatin1String("morning"))
        return QStringLiteral("Brief writer didn't finish (") + status->detail +
               QStringLiteral("). Wrenfield will retry automatically.");
    return QStringLiteral("Scheduled to run automatically each morning after 5:00 AM.");
}

Footer footer(const std::optional<MorningPeek> &peek, qint64 left) {
    if (peek) return Footer::peek;
    return left == 0 ? Footer::startWorkday : Footer::needLaptopOrSkip;
}

QString peekButtonTitle(MorningPeek peek) {
    return peek == MorningPeek::preview ? QStringLiteral("Close Preview") : QStringLiteral("Return to Workspace");
}

QString peekStatus(MorningPeek peek, qint64 left) {
    if (peek == MorningPeek::preview) return QStringLiteral("Preview mode \u2014 changes aren't saved.");
    if (left <= 0) return QString();
    return QStringLiteral("%1 item%2 still open").arg(left).arg(left == 1 ? QString() : QStringLiteral("s"));
}
}  // namespace Morning
