// Other devices' breaks brought into the day after each full sync: the adopted
// break follows the phone when it moves or ends there, another device's break
// starts here while this computer is idle, and every break another device
// finished enters the history once.
#include "app/app_delegate.h"
#include "app/stage_traits.h"
#include "records/outside_text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

using SharedBreak = RelayClient::SharedBreak;

// The source this program writes on its own breaks.
const QString kOwnSource = QStringLiteral("wrenfield-mac");
// The history keeps this many days (Brain::saveHistory); a break begun before
// that can have no record left to match, so it is never taken in again.
constexpr qint64 kHistoryDays = 45;
// A moved end closer than this to the one here is no move.
constexpr qint64 kEndSlackMs = 5000;

// The activity a break is about: its activity id, else its own id.
QString activityKey(const SharedBreak &d) { return d.activityID.value_or(d.id); }

// Minutes from start to end, at least one.
double breakMinutes(const SharedBreak &d) { return std::max(double(d.startedAt.msecsTo(d.endsAt)) / 60000.0, 1.0); }

// The mess rating is 1 to 3.
std::optional<qint64> messOf(const SharedBreak &d) {
    if (!d.mess) return std::nullopt;
    return std::clamp<qint64>(*d.mess, 1, 3);
}

// A record is the same break when it names the same activity and began in the
// same second (the history keeps whole seconds).
using RecordKey = std::pair<QString, qint64>;
RecordKey keyOf(const QString &id, const QDateTime &at) { return {id, at.toSecsSinceEpoch()}; }

bool isWorkStage(Stage s) { return s == Stage::workReady || s == Stage::working || s == Stage::workPaused; }

}  // namespace

void AppDelegate::reconcileRemoteDirectives() {
    const QDateTime t = now();
    RelayClient &relay = dispatch();
    const QList<SharedBreak> directives = relay.remoteDirectives();
    ProcessedDirectives processed(b_.d());
    bool historyChanged = false;

    // 1. The adopted break, when the phone moved or ended it.
    followAdoptedBreak(directives, t, processed, historyChanged);

    // 2. The other devices' breaks. Records already in the history, built when
    // the first one is needed, keep a break from being taken in twice; the
    // activities are looked up by id in one table, built the same way.
    const QDateTime horizon = t.addSecs(-kHistoryDays * 86400);
    std::optional<QSet<RecordKey>> recorded;
    auto inHistory = [&](const SharedBreak &d) {
        if (!recorded) {
            recorded.emplace();
            recorded->reserve(b_.history().size());
            for (const Done &r : b_.history()) recorded->insert(keyOf(r.id, r.at));
        }
        return recorded->contains(keyOf(activityKey(d), d.startedAt));
    };
    std::optional<QHash<QString, QString>> categories;
    auto categoryOf = [&](const QString &id) -> std::optional<QString> {
        if (!categories) {
            // As findActivity: the catalog's activity before an extra one of the same id.
            categories.emplace();
            for (const QList<Activity> &list : {b_.catalog().activities, b_.injectedActivities()})
                for (const Activity &a : list)
                    if (!categories->contains(a.id)) categories->insert(a.id, a.category);
        }
        const auto it = categories->constFind(id);
        return it == categories->cend() ? std::nullopt : std::optional<QString>(*it);
    };
    QList<Done> finishedElsewhere;
    for (const SharedBreak &d : directives) {
        if (d.source == kOwnSource || !OutsideText::fitsId(activityKey(d))) continue;
        if (!d.completed) {
            // Open: started here while idle, unless it was taken here before.
            if (d.endsAt > t && isWorkStage(b_.stage()) && !processed.contains(d.id) && !inHistory(d)) {
                startRemoteBreak(d, processed);
                if (recorded) recorded->insert(keyOf(activityKey(d), d.startedAt));
                historyChanged = true;
            }
            continue;
        }
        // Finished: written once.
        if (processed.contains(d.id) || d.startedAt < horizon || inHistory(d)) continue;
        processed.add(d.id);
        const QString key = activityKey(d);
        Done record;
        record.id = key;
        record.category = categoryOf(key).value_or(
            d.bucket == QStringLiteral("house") ? QStringLiteral("home") : QStringLiteral("outdoors"));
        record.at = d.startedAt;
        record.completed = d.completed;
        if (d.note) record.note = OutsideText::body(*d.note);
        if (*d.completed) record.mins = breakMinutes(d);
        record.mess = messOf(d);
        finishedElsewhere << record;
        recorded->insert(keyOf(key, d.startedAt));
        historyChanged = true;
    }

    // 3. The history in time order, changed once and saved.
    if (historyChanged) {
        QList<Done> history = b_.history();
        history += finishedElsewhere;
        std::stable_sort(history.begin(), history.end(), [](const Done &a, const Done &b) { return a.at < b.at; });
        b_.setHistory(history);
        b_.saveHistory();
    }
    // 4. The processed identifiers, the newest kept.
    processed.store(b_.d());
}

void AppDelegate::followAdoptedBreak(const QList<SharedBreak> &directives, const QDateTime &at,
                                     ProcessedDirectives &processed, bool &historyChanged) {
    const Stage stage = b_.stage();
    const std::optional<QString> activeID = dispatch().activeDirectiveID();
    if ((stage != Stage::onBreak && stage != Stage::breakDone) || !activeID) return;
    const SharedBreak *found = nullptr;
    for (qsizetype i = directives.size() - 1; i >= 0 && !found; --i)
        if (directives[i].id == *activeID) found = &directives[i];
    if (!found) return;
    const SharedBreak &d = *found;

    if (!d.completed) {
        // Moved on the phone: a new end in the future, more than 5 s away. A
        // break already over here (its check-in) keeps the end it had.
        if (stage == Stage::onBreak && d.endsAt > at && std::abs(b_.endAt().msecsTo(d.endsAt)) > kEndSlackMs) {
            b_.setEndAt(d.endsAt);
            if (const auto event = b_.eventID()) ding_.moveEventEnd(*event, d.endsAt);
            b_.persist();
            render();
        }
        return;
    }

    // Ended on the phone. Its own record (same activity, same start) takes the
    // outcome, unless the check-in here gave one already.
    QList<Done> history = b_.history();
    const RecordKey key = keyOf(activityKey(d), d.startedAt);
    for (qsizetype i = history.size() - 1; i >= 0; --i) {
        Done &r = history[i];
        if (r.skipped.value_or(false) || keyOf(r.id, r.at) != key) continue;
        if (!r.completed) {
            r.completed = d.completed;
            if (d.note && !d.note->isEmpty()) r.note = OutsideText::body(*d.note);
            if (const auto mess = messOf(d)) r.mess = mess;
            if (*d.completed) r.mins = breakMinutes(d);
            b_.setHistory(history);
            historyChanged = true;
        }
        break;
    }
    processed.add(*activeID);
    dispatch().adoptRemoteActiveDirective(std::nullopt);
    reminders_.drop();
    keepAwake(false);
    enterStage(Stage::workReady, Screens::hide);
    b_.setAct(std::nullopt);
    b_.setActiveBreakMin(std::nullopt);
    b_.persist();
    render();
}

void AppDelegate::startRemoteBreak(const SharedBreak &d, ProcessedDirectives &processed) {
    const QString key = activityKey(d);
    Activity a;
    if (const auto known = b_.findActivity(key)) {
        a = *known;
    } else {
        // What the phone named it, cut to what a screen shows.
        a.id = key;
        a.emoji = OutsideText::symbol(d.emoji);
        a.name = OutsideText::title(d.headline);
        a.category = d.bucket == QStringLiteral("house") ? QStringLiteral("home") : QStringLiteral("outdoors");
        a.how = OutsideText::body(d.subline);
    }
    closeWorkSession(std::nullopt);
    hideWarning();
    microwave().resetStare();
    // Adopted here, and so taken in once: its end, wherever it comes, fills
    // this record rather than adding another.
    dispatch().adoptRemoteActiveDirective(d.id);
    processed.add(d.id);
    Done record;
    record.id = a.id;
    record.category = a.category;
    record.at = d.startedAt;
    QList<Done> history = b_.history();
    history << record;
    b_.setHistory(history);
    b_.setAct(a);
    b_.setEndAt(d.endsAt);
    enterStage(Stage::onBreak, Screens::show);
    keepAwake(true);
    b_.persist();
    render();
}
