// The morning ritual (checklist, today's ticks, focus to-dos) and the relay:
// the provider the relay client asks when it builds a full sync, the handler
// for a newer ritual from the phone, and the settle timers that start a sync
// pass once the to-dos or the ticks have been still for two seconds.
//
// Local changes are stamped in the defaults store as they happen, so the
// ritual carries the time of its last change here, not the time it was sent:
// a ritual from the phone older than a change not yet sent does not undo it.
#include "app/app_delegate.h"

#include <QSet>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Seconds since 1970 of the last change made here (not by the relay).
const QString kLocalChangeAt = QStringLiteral("ritual.localChangedAt");

// Outside seconds since 1970 as an instant: clamped into years 1970 to 9999
// before the cast; not a number gives `fallback`.
std::optional<QDateTime> instantOf(double seconds, std::optional<QDateTime> fallback) {
    if (std::isnan(seconds)) return fallback;
    const double clamped = std::clamp(seconds, 0.0, 253402300799.0);
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(clamped * 1000.0)), Qt::UTC);
}

double secondsOf(const QDateTime &t) { return double(t.toMSecsSinceEpoch()) / 1000.0; }

}  // namespace

void AppDelegate::wireMorningRitualSync() {
    RelayClient &relay = dispatch();
    // 1-2. The provider and the handler; neither outlives the controller.
    relay.installRitualProvider([this, life = life_.latest()]() -> std::optional<RelayClient::MorningRitual> {
        if (!life.current()) return std::nullopt;
        return localRitual();
    });
    relay.installRemoteRitualHandler(LatestRequest::onlyIf(
        life_.latest(), [this](const RelayClient::MorningRitual &remote) { applyRemoteRitual(remote); }));
    // 3-5. A signal brings no current value on connecting, so nothing is skipped.
    for (const QMetaObject::Connection &c : std::as_const(ritualSinks_)) QObject::disconnect(c);
    todosSettle_.setJob(guarded([this] { syncNow(); }));
    checksSettle_.setJob(guarded([this] { syncNow(); }));
    ritualSinks_ = {
        QObject::connect(&b_, &Brain::todosChanged, [this] { ritualChanged(todosSettle_); }),
        QObject::connect(&b_, &Brain::checksChanged, [this] { ritualChanged(checksSettle_); }),
    };
}

void AppDelegate::showChecks(const QSet<int> &ticks) {
    quietRitualChange_ = true;
    b_.setChecks(ticks);
    quietRitualChange_ = false;
}

void AppDelegate::ritualChanged(Debounce &settle) {
    if (!quietRitualChange_) b_.d().setDouble(kLocalChangeAt, secondsOf(now()));
    settle.poke();
}

RelayClient::MorningRitual AppDelegate::localRitual() const {
    RelayClient::MorningRitual r;
    // 1. The checklist is always there: the catalog's, else the built-in one.
    r.checklist = b_.checklist();
    // 2. Today's ticks, in order; none: no day either. A preview of tomorrow's
    // morning shows none, but today's stay what they are.
    const QSet<int> ticks = b_.peek() == MorningPeek::preview ? b_.savedChecks() : b_.checks();
    if (!ticks.isEmpty()) {
        QList<int> on(ticks.begin(), ticks.end());
        std::sort(on.begin(), on.end());
        r.checksDay = b_.dayKey(now());
        r.checks = QList<qint64>(on.begin(), on.end());
    }
    // 3. Every to-do, in order.
    QList<RelayClient::RitualTodo> todos;
    todos.reserve(b_.todos().size());
    for (const DailyTodo &t : b_.todos())
        todos.append({t.id, t.title, t.isDone, t.isPinned, secondsOf(t.createdAt),
                      t.completedAt ? std::optional<double>(secondsOf(*t.completedAt)) : std::nullopt});
    r.todos = todos;
    // 4. The time of the last change here; 0 (never changed) lets the relay client stamp it.
    r.updatedAt = b_.d().number(kLocalChangeAt).valueOr(0.0);
    return r;
}

void AppDelegate::applyRemoteRitual(const RelayClient::MorningRitual &remote) {
    // A change made here and not sent yet is newer: it stays, and goes out next.
    if (remote.updatedAt < b_.d().number(kLocalChangeAt).valueOr(0.0)) return;
    quietRitualChange_ = true;

    // 1. The checklist, through the catalog file (an unusable file is kept aside first).
    if (remote.checklist && !remote.checklist->isEmpty() && *remote.checklist != b_.checklist()) {
        Catalog c = b_.catalog();
        c.checklist = *remote.checklist;
        // The settings model's copy follows (a settings window shows the new list).
        if (b_.writeCatalog(c)) settingsModel().reload();
    }
    // 2. The to-dos: present replaces (empty clears), absent leaves them.
    if (remote.todos) {
        const QDateTime t = now();
        QList<DailyTodo> todos;
        todos.reserve(remote.todos->size());
        for (const RelayClient::RitualTodo &w : *remote.todos) {
            DailyTodo d;
            d.id = w.id;
            d.title = w.title;
            d.isDone = w.isDone;
            d.isPinned = w.isPinned;
            d.createdAt = *instantOf(w.createdAt, t);
            if (w.completedAt) d.completedAt = instantOf(*w.completedAt, std::nullopt);
            todos.append(d);
        }
        b_.setTodos(todos);
        b_.saveTodos();
    }
    // 3. The ticks: today's when the ritual's day is today, else none.
    QSet<int> ticks;
    if (remote.checksDay && *remote.checksDay == b_.dayKey(now()))
        for (qint64 i : remote.checks.value_or(QList<qint64>{}))
            if (i >= 0 && i <= INT_MAX) ticks.insert(int(i));
    if (ticks != b_.checks()) b_.setChecks(ticks);

    quietRitualChange_ = false;
    // 4. The status item.
    render();
}
