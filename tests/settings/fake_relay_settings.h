/*
 * Plays the relay client for settings tests with no secret store and no network. Reads come from
 * public fields; the setters note themselves in `calls`, change the field and emit changed(), from
 * which a tab learns to read again. A test that sets a field directly has to emit changed()
 * itself. Writing the AI token takes two steps: setAiToken() parks the token and its callback, and
 * answerTokenWrite() settles both.
 */
#pragma once

#include "settings/window/relay_settings.h"
#include "sync/relay_credentials.h"

#include <QSet>
#include <QStringList>

// The relay client's settings in memory, with the client's own address and
// token rules. Records every store and registration by name; an AI token write
// is answered when the test calls answerTokenWrite() (or at once with
// `answerAtOnce`); a sync token write is refused with `refuseSyncToken`. A
// refused write stands in `notKept` until a write of that token is kept, as in
// the client.
class FakeRelaySettings final : public RelaySettings {
public:
    bool secretsReady() const override { return ready; }
    QString secretsDescription() const override { return QStringLiteral("the test store"); }
    bool tokenNotKept(Token which) const override { return notKept.contains(which); }

    QString syncURL() const override { return url; }
    void setSyncURL(const QString &u) override {
        calls << "setSyncURL(" + u + ")";
        url = u.trimmed();
        emit changed();
    }
    // Until `ready` is set the token reads as empty even when one is stored, as with a store that
    // has not answered yet.
    QString syncToken() const override { return ready ? token : QString(); }
    void setSyncToken(const QString &t) override {
        calls << "setSyncToken(" + t + ")";
        if (refuseSyncToken) {
            // The old token stays in place, so a reader still gets the last one that was kept.
            notKept.insert(Token::sync);
        } else {
            token = t.trimmed();
            notKept.remove(Token::sync);
        }
        emit changed();
    }
    std::optional<RelayCredentials> credentials(const QDateTime &) override { return creds; }
    bool syncing() const override { return busy; }
    // The refusal belongs to one pair of address and token: any other pair, or no `creds` at all,
    // gives no refusal. `fromFallback` plays no part in the match.
    std::optional<int> relayRefuses(const RelayCredentials &c) const override {
        return creds && c.token == creds->token && c.baseURL == creds->baseURL ? refusedWith : std::nullopt;
    }
    RelayAnswer relayAnswer(const RelayCredentials &c) const override {
        return creds && c.token == creds->token && c.baseURL == creds->baseURL ? answer : RelayAnswer::notYet;
    }
    QString lastStatusMessage() const override { return status; }
    bool lastStatusFailed() const override { return statusFailed; }
    bool allowedAddress(const QString &u) const override {
        // Strict parsing makes a malformed address invalid instead of having QUrl mend it first.
        return RelayCredentialRules::isAllowedAddress(QUrl(u, QUrl::StrictMode));
    }
    bool sendableToken(const QString &t) const override { return RelayCredentialRules::isSendableToken(t); }
    QString fingerprint(const QString &t) const override { return RelayCredentialRules::maskedToken(t); }

    bool aiEnabled() const override { return enabled; }
    void setAiEnabled(bool on) override {
        calls << (on ? QStringLiteral("setAiEnabled(true)") : QStringLiteral("setAiEnabled(false)"));
        enabled = on;
        emit changed();
    }
    QString aiToken() const override { return ready ? aiTok : QString(); }
    void setAiToken(const QString &t, std::function<void(bool)> stored) override {
        calls << QStringLiteral("setAiToken");
        // One write can wait at a time; a second one before the answer replaces both token and
        // callback.
        pendingToken = t;
        pendingStored = std::move(stored);
        if (answerAtOnce) answerTokenWrite(true);
    }
    void answerTokenWrite(bool ok) {
        // Token and `notKept` are settled before changed() is emitted, so whoever listens reads
        // the new state.
        if (ok) aiTok = pendingToken;
        if (ok)
            notKept.remove(Token::ai);
        else
            notKept.insert(Token::ai);
        emit changed();
        // The callback is taken out before it runs, so a write it starts itself can park a new one
        // without losing it.
        auto done = std::move(pendingStored);
        pendingStored = {};
        if (done) done(ok);
    }
    QString aiWorkerURL() override { return worker.isEmpty() ? QStringLiteral("https://relay.example.com") : worker; }
    void setAiWorkerURL(const QString &u) override {
        calls << "setAiWorkerURL(" + u + ")";
        worker = u.trimmed();
        emit changed();
    }
    void registerAI(std::function<void()> done) override {
        calls << (done ? QStringLiteral("registerAI(completion)") : QStringLiteral("registerAI"));
        // Kept, not run: the test calls `registered` to end the registration. It is empty, and
        // must not be called, when no completion was given.
        registered = std::move(done);
    }
    QString newOfflineToken() override { return QStringLiteral("offline-token-0001"); }

    // Counts by prefix, so "registerAI" also counts "registerAI(completion)".
    int count(const QString &prefix) const {
        int n = 0;
        for (const QString &c : calls) n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }

    bool ready = true;
    bool answerAtOnce = true;
    bool refuseSyncToken = false;
    QSet<Token> notKept;
    std::optional<int> refusedWith;  // the relay turns `creds` away with this status
    RelayAnswer answer = RelayAnswer::answered;  // how the relay answered `creds`
    bool statusFailed = false;                   // `status` says a failure
    QString url, token, aiTok, worker, status;
    bool enabled = false;
    bool busy = false;
    std::optional<RelayCredentials> creds;
    QStringList calls;
    QString pendingToken;
    std::function<void(bool)> pendingStored;
    std::function<void()> registered;
};
