/*
 * Keeps one process-wide record of the files whose saves fail, each with its reason and, where
 * there is one, a callback that writes it again. Writers report through failed(), succeeded() and
 * forget(), which change the record, set or stop the retry timer and then call the listeners. The
 * timer, a save that works and the application's quitting all lead to retryNow(), which runs the
 * callbacks and drops the entries they settle. The state has no locking.
 */
#include "platform/defaults/save_reports.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <utility>

namespace SaveReports {

namespace {

struct Failing {
    QString reason;
    Retry retry;  // empty: nothing held to write again
};

struct State {
    QMap<QString, Failing> failing;  // by path, sorted
    QMap<int, std::function<void()>> listeners;
    int nextListener = 1;
    int intervalMs = 60 * 1000;
    // Set while retryNow() loops, so that a callback which reports a save doesn't start a second
    // round inside the first.
    bool retrying = false;
    bool quitting = false;
    QPointer<QTimer> timer;  // made with the application, gone with it
};

State &state() {
    static State s;
    return s;
}

void say(const QString &line) { std::fprintf(stderr, "wrenfield: %s\n", qPrintable(line)); }

void notify() {
    // A listener may subscribe or unsubscribe: call a copy.
    const auto listeners = state().listeners;
    // Runs in order of id. A listener removed during the round is still called from the copy; one
    // added hears only the next change.
    for (const auto &l : listeners) l();
}

bool anyRetry() {
    for (const Failing &f : std::as_const(state().failing))
        if (f.retry) return true;
    return false;
}

// While something waits to be written again: a retry each interval, and one
// last at quit. Nothing runs while every save works.
void scheduleRetries() {
    State &s = state();
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application the entry is still recorded; the timer is made by the first later
    // call that finds one.
    if (!app) return;
    if (!s.timer) {
        s.timer = new QTimer(app);
        QObject::connect(s.timer, &QTimer::timeout, s.timer, [] { retryNow(); });
        // Tied to the timer, so it is connected once for each timer made and goes with it.
        QObject::connect(app, &QCoreApplication::aboutToQuit, s.timer, [] { retryAtQuit(); });
    }
    s.timer->setInterval(s.intervalMs);
    if (anyRetry()) {
        if (!s.timer->isActive()) s.timer->start();
    } else {
        s.timer->stop();
    }
}

}  // namespace

void failed(const QString &path, const QString &reason, Retry retry) {
    State &s = state();
    const bool known = s.failing.contains(path);
    // Replaces the whole entry: a repeated failure without a retry also discards the one held
    // before.
    s.failing.insert(path, Failing{reason, std::move(retry)});
    // Comes before the early return, because a repeated failure can add or take away the only
    // retry.
    scheduleRetries();
    if (known) return;
    // Looks in the map because `retry` was moved from above.
    if (s.failing.value(path).retry)
        say(QStringLiteral("cannot save %1 (%2); what it should hold is kept in memory and written as soon as saving "
                           "works again (tried each minute and at quit)")
                .arg(path, reason));
    else
        say(QStringLiteral("cannot save %1 (%2)").arg(path, reason));
    notify();
}

void succeeded(const QString &path) {
    State &s = state();
    if (s.failing.remove(path)) {
        say(QStringLiteral("%1 is saved again").arg(path));
        scheduleRetries();
        notify();
    }
    // Saving works again: whatever else waits is tried now.
    if (!s.retrying && anyRetry()) retryNow();
}

void forget(const QString &path) {
    if (!state().failing.remove(path)) return;
    scheduleRetries();
    notify();
}

bool isFailing(const QString &path) { return state().failing.contains(path); }

QStringList failingPaths() { return state().failing.keys(); }

int retryNow() {
    State &s = state();
    if (s.retrying) return int(s.failing.size());
    s.retrying = true;
    bool changed = false;
    // A copy of the keys, since callbacks may change the map; a path that begins to fail during
    // the round waits for the next.
    const QStringList paths = s.failing.keys();
    for (const QString &path : paths) {
        auto it = s.failing.find(path);
        if (it == s.failing.end() || !it->retry) continue;
        // Copied so that the callback outlives its entry if it calls succeeded(), failed() or
        // forget() for its own path.
        const Retry retry = it->retry;
        QString why;
        const RetryResult result = retry(why);
        // The callback may have changed the map, so the old iterator can't be trusted.
        it = s.failing.find(path);
        if (it == s.failing.end()) continue;  // saved meanwhile by its own writer
        switch (result) {
            case RetryResult::written:
                s.failing.erase(it);
                say(QStringLiteral("%1 is saved again").arg(path));
                changed = true;
                break;
            case RetryResult::dropped:
                s.failing.erase(it);
                say(QStringLiteral("%1 was changed by something else while it could not be saved; that version is "
                                   "kept, and what Wrenfield held for it is dropped")
                        .arg(path));
                changed = true;
                break;
            case RetryResult::failed:
                // An empty `why` leaves the earlier reason standing.
                if (!why.isEmpty()) it->reason = why;
                break;
        }
    }
    s.retrying = false;
    scheduleRetries();
    if (changed) notify();
    // Counts entries without a retry too.
    return int(s.failing.size());
}

void retryAtQuit() {
    state().quitting = true;
    retryNow();
    state().quitting = false;
    for (auto it = state().failing.cbegin(); it != state().failing.cend(); ++it)
        say(QStringLiteral("%1 could not be saved before quitting (%2); what changed since its last save is lost")
                .arg(it.key(), it->reason));
}

bool quitting() { return state().quitting; }

QString summary() {
    const State &s = state();
    if (s.failing.isEmpty()) return {};
    QStringList names;
    for (auto it = s.failing.cbegin(); it != s.failing.cend(); ++it) names << QFileInfo(it.key()).fileName();
    // Files of the same name in different folders show as one. With five distinct names, three are
    // listed, followed by " and 2 more".
    names.removeDuplicates();
    QString list = names.mid(0, 3).join(QStringLiteral(", "));
    if (names.size() > 3) list += QStringLiteral(" and %1 more").arg(names.size() - 3);
    // Only the reason of the first path in sorted order is shown.
    QString line = QStringLiteral("⚠️ Not saved: %1 (%2)").arg(list, s.failing.cbegin()->reason);
    if (anyRetry()) line += QStringLiteral("; trying again each minute");
    return line;
}

int subscribe(std::function<void()> listener) {
    State &s = state();
    // Ids count up from 1, and a removed one is not handed out again.
    const int id = s.nextListener++;
    s.listeners.insert(id, std::move(listener));
    return id;
}

void unsubscribe(int id) { state().listeners.remove(id); }

void setRetryIntervalMs(int ms) {
    state().intervalMs = ms;
    if (state().timer) state().timer->setInterval(ms);
}

}  // namespace SaveReports
