/*
 * Turns one snapshot of the day into the title and the badge. The stage picks both first; then a
 * day lock, the focus guard's banner or the wrap-up flash may replace the title, while the badge
 * stays as the stage left it. The time comes in with the snapshot and no clock is read, so a
 * countdown moves only when the caller asks again with a later `now`.
 */
#include "app/desktop/status_text.h"

#include "ports/app_actions.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kTomato = QStringLiteral("🍅");
const QString kBolt = QStringLiteral("⚡");            // U+26A1, no selector
const QString kPause = QStringLiteral("⏸");         // U+23F8, no selector
const QString kSun = QStringLiteral("\u2600\uFE0F");  // the sun with the emoji selector

QString countdown(double seconds) { return AppActions::fmt(seconds); }

// Keeps fractions (1500 ms gives 1.5) and turns negative once `to` has passed. An invalid time on
// either side gives 0, so an unset `endAt` does no harm in stages that don't use it.
double secondsBetween(const QDateTime &from, const QDateTime &to) { return double(from.msecsTo(to)) / 1000.0; }

QString elasticReadout(const StatusInputs &in) {
    // A warning outranks the run time: its seconds show even while the agents are cooking.
    if (in.warningLeft) return kBolt + QLatin1Char(' ') + QString::number(*in.warningLeft) + QLatin1Char('s');
    if (in.agentStatus == AgentStatus::cooking) {
        // Held between 10 and 45 minutes: 3 shows as 10m, 25 as 25m and 90 as 45m.
        const qint64 m = std::clamp<qint64>(in.runwayMinutes, 10, 45);
        return kBolt + QLatin1Char(' ') + QString::number(m) + QLatin1Char('m');
    }
    return kBolt;
}

std::optional<QString> warningBadge(const StatusInputs &in) {
    if (in.warningLeft) return QString::number(*in.warningLeft) + QLatin1Char('s');
    return std::nullopt;
}

}  // namespace

StatusText statusText(const StatusInputs &in) {
    const double left = secondsBetween(in.now, in.endAt);
    const bool elastic = in.mode == WorkMode::elastic;
    StatusText out;

    switch (in.stage) {
        case Stage::workReady:
            out.title = elastic && in.morningDone && !in.lock ? elasticReadout(in) : kTomato + QStringLiteral(" Go");
            // The lock is asked first, or a locked day in another mode than elastic would still
            // get the "Go" badge. Its title is replaced after the switch.
            if (in.lock)
                out.badge = std::nullopt;
            else if (!elastic || !in.morningDone)
                out.badge = QStringLiteral("Go");
            else
                out.badge = warningBadge(in);
            break;
        case Stage::working:
            if (elastic && !in.snoozed) {
                out.title = elasticReadout(in);
                out.badge = warningBadge(in);
            } else {
                // A snoozed elastic block counts down like any other mode. The badge is set first
                // because the title reuses its text.
                out.badge = countdown(left);
                out.title = kTomato + QLatin1Char(' ') + *out.badge;
            }
            break;
        case Stage::workPaused:
            out.title = elastic ? kBolt + QLatin1Char(' ') + kPause
                                : kTomato + QLatin1Char(' ') + kPause + QLatin1Char(' ') + countdown(in.remaining);
            out.badge = kPause;
            break;
        case Stage::choosing:
            out.title = QStringLiteral("🎡");
            break;
        case Stage::onBreak:
            out.badge = countdown(left);
            out.title = in.actEmoji.value_or(QStringLiteral("☕")) + QLatin1Char(' ') + *out.badge;
            break;
        case Stage::breakDone:
            out.title = QStringLiteral("👋 Back?");
            break;
        case Stage::morning:
            out.title =
                in.awayUntil ? kSun + QLatin1Char(' ') + countdown(secondsBetween(in.now, *in.awayUntil)) : kSun;
            break;
        case Stage::dayOff:
            out.title = in.dayOffReason.isReset() ? QStringLiteral("🌲") : QStringLiteral("🌙");
            break;
        case Stage::evening:
            out.title = QStringLiteral("🌙");
            break;
    }

    if (in.stage == Stage::workReady && in.lock)
        out.title = in.lock->isReset() ? QStringLiteral("🌲 Reset day") : QStringLiteral("🌙 Done");

    // The banner ends at the very moment `blockedUntil` is reached, and while it holds the flash
    // is not considered.
    if (in.blockedUntil && *in.blockedUntil > in.now) {
        out.title = QStringLiteral("🚫 ") + in.blocked + QStringLiteral(": not now");
    } else if (in.flashUntil && *in.flashUntil > in.now && in.stage == Stage::working && !elastic) {
        // Whole half seconds since 1970: 1000 to 1499 ms gives 2, so the call to wrap up shows;
        // 1500 to 1999 ms gives 3, so the countdown stays. The title alternates only if redraws
        // fall into both halves.
        const qint64 halfSeconds = qint64(std::floor(double(in.now.toMSecsSinceEpoch()) / 500.0));
        if (halfSeconds % 2 == 0) out.title = QStringLiteral("⏳ Wrap up!");
    }
    return out;
}
