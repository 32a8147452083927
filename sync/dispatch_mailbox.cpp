// The AI link's mailbox: the day's state goes to the worker, the mission deck
// and the nudges come back; a lock-now nudge becomes a lockout for the controller.
#include "sync/ai_link_values.h"
#include "sync/dispatch_sync.h"

#include "records/microwave_iso.h"
#include "records/outside_text.h"
#include "platform/secrets/secret_store.h"
#include "sync/mission_rules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

constexpr int kHistoryReported = 20;
// Recently applied ids go out again with each exchange, so an acknowledgement that got lost is
// made up for later.
constexpr int kAckRepeated = 30;
// This is also how far back a repeated nudge is recognised: an id pushed out of the list would be
// applied as new. It has to stay at least as large as kAckRepeated for that many ids to be there
// to repeat.
constexpr int kAppliedKept = 80;

// The array when every element is an object; else nothing (it counts as missing).
std::optional<QJsonArray> objectArray(const QJsonValue &v) {
    // One element of another type rejects the whole array, so the caller keeps what it has instead
    // of taking part of a list.
    if (!v.isArray()) return std::nullopt;
    const QJsonArray a = v.toArray();
    for (const QJsonValue &e : a)
        if (!e.isObject()) return std::nullopt;
    return a;
}

// An activity that is not in the catalog is reported under its id.
QString titleOf(const Done &d, const Catalog &catalog) {
    for (const Activity &a : catalog.activities)
        if (a.id == d.id) return a.name;
    return d.id;
}

QJsonObject homeStatus(const QString &workMode, const QList<Done> &history,
                       const std::optional<RelayClient::ActiveBreak> &activeBreak, const Catalog &catalog) {
    QJsonValue active = QJsonValue::Null;
    if (activeBreak) {
        // The start is reckoned back from the end: a 25-minute break ending at 10:25 is reported
        // as started at 10:00.
        const qint64 m = activeBreak->breakMin;
        active = QJsonObject{{"id", activeBreak->act.id},
                             {"title", activeBreak->act.name},
                             {"minutes", m},
                             {"ends_at", MicrowaveISO::formatDate(activeBreak->endAt)},
                             {"started_at", MicrowaveISO::formatDate(activeBreak->endAt.addSecs(-m * 60))}};
    }
    QJsonArray recent, completed, skipped;
    // The list is read from its end, so the last records are sent and come first: with 50 records,
    // indices 49 down to 30.
    const qsizetype first = qMax<qsizetype>(0, history.size() - kHistoryReported);
    for (qsizetype i = history.size() - 1; i >= first; --i) {
        const Done &d = history[i];
        const QString title = titleOf(d, catalog);
        const qint64 minutes = AiLinkValues::reportedMinutes(d.mins);
        const QString at = MicrowaveISO::formatDate(d.at);
        recent.append(QJsonObject{{"id", d.id},
                                  {"title", title},
                                  {"minutes", minutes},
                                  {"started_at", at},
                                  {"completed", d.completed ? QJsonValue(*d.completed) : QJsonValue(QJsonValue::Null)},
                                  {"source", "mac"}});
        // completed may be absent. Such a record appears in recent with null, and reaches neither
        // of the other lists unless skipped is true. The two tests are independent, so a record
        // can also land in both lists.
        if (d.completed == true)
            completed.append(QJsonObject{
                {"id", d.id}, {"title", title}, {"category", d.category}, {"minutes", minutes}, {"at", at}});
        if (d.completed == false || d.skipped == true)
            skipped.append(
                QJsonObject{{"id", d.id}, {"title", title}, {"category", d.category}, {"minutes", 0}, {"at", at}});
    }
    return QJsonObject{{"timer_mode", workMode == QLatin1String("classic") ? "5/25" : "elastic"},
                       {"active_break", active},
                       {"recent_lockouts", recent},
                       {"completed_missions", completed},
                       {"skipped_missions", skipped}};
}

QString missionSlug(const QString &title) {
    static const QRegularExpression other(QStringLiteral("[^a-z0-9]+"));
    // Each run of other characters becomes one hyphen, and the outer ones are then cut: "Walk the
    // dog!" gives "walk-the-dog". A title without Latin letters or digits ends up empty and
    // becomes "mission". The cut to 28 characters comes last, so a long slug may end in a hyphen.
    QString slug = title.toLower().replace(other, QStringLiteral("-"));
    while (slug.startsWith(QLatin1Char('-'))) slug.remove(0, 1);
    while (slug.endsWith(QLatin1Char('-'))) slug.chop(1);
    slug = slug.left(28);
    return slug.isEmpty() ? QStringLiteral("mission") : slug;
}

QString trimmedText(const QJsonObject &o, const char *key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString().trimmed() : QString();
}

}  // namespace

// Shared by the mailbox and the sync link. Entries without a usable title or already expired are
// skipped one by one, so the result may be empty; the caller decides what an empty deck means.
QList<Activity> DispatchSync::parseBYOAIMissionActivities(const QJsonArray &missions, const Catalog &catalog,
                                                          const QDateTime &now) {
    const QString prefix = QStringLiteral("byoai-");
    QList<Activity> out;
    for (const QJsonValue &v : missions) {
        const QJsonObject m = v.toObject();
        const QString title = OutsideText::title(trimmedText(m, "title"));
        if (title.isEmpty()) continue;
        const QJsonValue expires = m.value(QLatin1String("expires_at"));
        // A mission expiring exactly now is already out. A date that can't be parsed does not
        // expire the mission.
        if (expires.isString() && !expires.toString().isEmpty())
            if (const auto at = MicrowaveISO::parseDate(expires.toString()); at && *at <= now) continue;
        const QJsonValue cat = m.value(QLatin1String("category"));
        const QString lc = OutsideText::title(cat.isString() ? cat.toString() : QStringLiteral("outdoors")).toLower();
        const qint64 minutes = AiLinkValues::minutes(m.value(QLatin1String("minutes")));
        const QString emoji = OutsideText::symbol(trimmedText(m, "emoji"));
        const QString how = OutsideText::body(trimmedText(m, "how"));
        // A fitting id is kept under the prefix: "walk" becomes "byoai-walk", and "byoai-walk"
        // stays as it is. Otherwise the title supplies it, as in "byoai-walk-the-dog".
        QString id = trimmedText(m, "id");
        // An id of the AI's own never meets a catalog id or a phone mission's.
        if (id.isEmpty() || !OutsideText::fitsId(id))
            id = prefix + missionSlug(title);
        else if (!id.startsWith(prefix))
            id = prefix + id;

        // The limit is tested after the skips, so skipped entries take up no room in the deck.
        if (out.size() == SyncCacheLimits::deckMissions) break;
        Activity a;
        a.id = id;
        a.emoji = emoji.isEmpty() ? QStringLiteral("⚡") : emoji;
        a.name = title;
        a.category = MissionRules::preferredCategory(
            catalog, {lc, QStringLiteral("outdoors"), QStringLiteral("home"), QStringLiteral("rest")});
        a.how = how.isEmpty() ? QStringLiteral("%1-minute offline mission.").arg(minutes) : how;
        a.maxPerDay = 1;
        a.from = 6;
        a.to = 21;
        a.weight = 6;
        // lc is the category asked for, not the one preferredCategory settled on, so daylight is
        // set even when the catalog leads to another category. A mission without a category counts
        // as outdoors here too.
        if (lc == QLatin1String("outdoors")) a.daylight = true;
        out << a;
    }
    return out;
}

// Starts an exchange, which passes through runMailbox and takeMailboxReply and finishes in
// endMailbox. A call that is turned away still gets its completion, with nothing.
void DispatchSync::syncBYOAIMailbox(const QString &workMode, const QList<Done> &history,
                                    const std::optional<ActiveBreak> &activeBreak, const Catalog &catalog,
                                    std::function<void(std::optional<Lockout>)> completion) {
    // One exchange at a time: a second one could take in an older reply last,
    // moving the sequence back and bringing a stale deck back.
    if (mailboxInFlight_ || !byoaiEnabled()) {
        if (completion) completion(std::nullopt);
        return;
    }
    if (!cacheReady_) {
        // The sequence and the nudges already applied are in the cache: the
        // latest exchange asked for runs once it is in.
        if (mailboxAfterLoad_ && mailboxAfterLoad_->completion) mailboxAfterLoad_->completion(std::nullopt);
        // mailboxInFlight_ stays false while the request waits, so a later call can still replace
        // it; the replaced one has just been answered with nothing.
        mailboxAfterLoad_ = MailboxArgs{workMode, history, activeBreak, catalog, std::move(completion)};
        return;
    }
    mailboxInFlight_ = true;
    runMailbox(MailboxArgs{workMode, history, activeBreak, catalog, std::move(completion)}, false);
}

// Each way out of an exchange has to come through here, or mailboxInFlight_ stays set and later
// calls are turned away. The flag is cleared before the completion runs, so the completion may
// start the next exchange.
void DispatchSync::endMailbox(const MailboxArgs &args, std::optional<Lockout> lockout) {
    mailboxInFlight_ = false;
    if (args.completion) args.completion(std::move(lockout));
}

// May run several times for one exchange: again once the secret store is ready, and again after a
// registration. registered says that a registration has already been made for it.
void DispatchSync::runMailbox(MailboxArgs args, bool registered) {
    if (secrets_.isLocked()) {
        // The token may be there: nothing is registered or sent, and the
        // keyring is asked again (the next pass tries once more).
        secrets_.whenReady({});
        endMailbox(args, std::nullopt);
        return;
    }
    if (!secrets_.isReady()) {
        // Here the exchange stays in flight while it waits, and then starts over from the top. The
        // guard is needed because the answer may come after this object is gone.
        secrets_.whenReady([guard = QPointer<DispatchSync>(this), args, registered] {
            if (guard) guard->runMailbox(args, registered);
        });
        return;
    }
    const QString token = byoaiToken();
    if (token.isEmpty()) {
        // Registration leaves a token behind on success; the exchange runs once more at most.
        // After the store would not keep one, none is made until the user asks again.
        if (registered || !creds_->writes().mayWriteByItself()) {
            endMailbox(args, std::nullopt);
            return;
        }
        registerBYOAI(
            [guard = QPointer<DispatchSync>(this), args](const Registration &r) {
                if (!guard) return;
                // Passing true makes a token that is still empty end the exchange instead of
                // registering again.
                if (r.token)
                    guard->runMailbox(args, true);
                else
                    guard->endMailbox(args, std::nullopt);
            },
            Asked::byItself);
        return;
    }
    const QUrl worker(byoaiWorkerURL(), QUrl::StrictMode);
    // No token leaves over plain http to another computer, nor one that can't go in a header.
    if (!worker.isValid() || worker.scheme().isEmpty() || !RelayCredentialRules::isAllowedAddress(worker) ||
        !RelayCredentialRules::isSendableToken(token)) {
        endMailbox(args, std::nullopt);
        return;
    }
    const QStringList applied = state_.byoaiAppliedNudgeIDs;
    QJsonObject body{
        {"deviceId", SyncWire::device},
        {"app", SyncWire::app},
        {"sinceSeq", state_.byoaiLastSeq},
        {"ackNudgeIds", QJsonArray::fromStringList(applied.mid(qMax<qsizetype>(0, applied.size() - kAckRepeated)))},
        {"homeStatus", homeStatus(args.workMode, args.history, args.activeBreak, args.catalog)}};
    const QUrl url = RelayCredentialRules::joinPath(worker, QStringLiteral("/api/v1/device/sync"));
    RelayTransport::Limits limits{setup_.registerSilenceMs, setup_.deadlineMs, setup_.otherReplyCap};
    // The address travels with the reply, so the acknowledgement goes to the same worker even if
    // the setting changes meanwhile.
    transport_.send("POST", request(url, token, true), QJsonDocument(body).toJson(QJsonDocument::Compact), limits,
                    [this, url, args](const RelayReply &reply) { takeMailboxReply(reply, url, args); });
}

// A failed reply changes no state, so the next exchange asks from the same sequence. A good one
// updates the sequence, deck and applied ids together, and saves them before the acknowledgement
// is sent.
void DispatchSync::takeMailboxReply(const RelayReply &reply, const QUrl &url, MailboxArgs args) {
    const QJsonDocument doc = reply.ok() ? QJsonDocument::fromJson(reply.body) : QJsonDocument();
    const QJsonObject o = doc.object();
    if (!doc.isObject() || o.value(QLatin1String("ok")) != QJsonValue(true)) {
        endMailbox(args, std::nullopt);
        return;
    }
    // A reply without a usable seq keeps the last one.
    const qint64 seq = AiLinkValues::wholeNumber(o.value(QLatin1String("seq"))).value_or(state_.byoaiLastSeq);
    // Unlike in a sync link, an empty array clears the deck here; a missing or malformed one
    // leaves it alone.
    if (const auto deck = objectArray(o.value(QLatin1String("missionDeck"))))
        state_.byoaiMissionActivities = parseBYOAIMissionActivities(*deck, args.catalog, now());

    std::optional<Lockout> lockout;
    QStringList ack;
    if (const auto nudges = objectArray(o.value(QLatin1String("nudges")))) {
        for (const QJsonValue &v : *nudges) {
            const QJsonObject n = v.toObject();
            const QJsonValue idValue = n.value(QLatin1String("id"));
            const QString id = idValue.isString() ? idValue.toString() : QString();
            // Without an id a nudge can't be acknowledged, so every redelivery
            // would act again: it forces nothing (nor does one too long to keep).
            if (id.isEmpty() || !OutsideText::fitsId(id) || state_.byoaiAppliedNudgeIDs.contains(id)) continue;
            // The id is noted before the title and lock_now are looked at, so a nudge that forces
            // nothing is acknowledged as well and is not handled again.
            state_.byoaiAppliedNudgeIDs << id;
            ack << id;
            const QString title = OutsideText::title(trimmedText(n, "title"));
            if (n.value(QLatin1String("lock_now")) != QJsonValue(true) || title.isEmpty()) continue;
            const QJsonValue body = n.value(QLatin1String("body"));
            Activity a;
            a.id = QStringLiteral("ai-nudge-") + id;
            a.emoji = QStringLiteral("⚡");
            a.name = title;
            a.category = AiLinkValues::lockoutCategory(args.catalog);
            a.how = body.isString() ? OutsideText::body(body.toString()) : QStringLiteral("Step away from the screen.");
            a.maxPerDay = 1;
            a.from = 8;
            a.to = 22;
            a.weight = 6;
            // With several lock-now nudges in one reply the last becomes the lockout; the earlier
            // ones still count as applied.
            lockout = Lockout{a, AiLinkValues::minutes(n.value(QLatin1String("minutes")))};
        }
    }
    // New ids are appended, so the oldest go first: of 85 ids the first 5 are dropped.
    if (state_.byoaiAppliedNudgeIDs.size() > kAppliedKept)
        state_.byoaiAppliedNudgeIDs =
            state_.byoaiAppliedNudgeIDs.mid(state_.byoaiAppliedNudgeIDs.size() - kAppliedKept);
    state_.byoaiLastSeq = seq;
    saveCache();

    if (!ack.isEmpty()) {
        const QString token = byoaiToken();
        const QJsonObject body{{"deviceId", SyncWire::device},
                               {"app", SyncWire::app},
                               {"sinceSeq", seq},
                               {"ackNudgeIds", QJsonArray::fromStringList(ack)}};
        // Nothing waits for this acknowledgement: its reply is ignored, and endMailbox runs right
        // after the send. Its silence limit is at most 8000 ms, or less if the setup's own is
        // shorter.
        RelayTransport::Limits limits{qMin(8000, setup_.registerSilenceMs), setup_.deadlineMs, setup_.otherReplyCap};
        if (RelayCredentialRules::isSendableToken(token))
            transport_.send("POST", request(url, token, true), QJsonDocument(body).toJson(QJsonDocument::Compact),
                            limits, [](const RelayReply &) {});
    }
    endMailbox(args, lockout);
}
