/*
 * Implements six service interfaces with fixed answers, so that the tabs can be built and shown
 * without touching the system. Nothing a setter receives is kept, and no call changes the answer
 * of a later one. Where an outcome is reported through a callback, it is a negative one and comes
 * before the call returns; registerAI() alone drops its callback.
 */
#pragma once
// Stand-ins for the settings tabs' outside services where nothing may be read
// or written (the snapshot mode): no relay credentials or tokens, no calendar,
// no start at login, a clipboard and an opener that keep nothing.

#include "platform/autostart/login_item.h"
#include "platform/clipboard/clipboard.h"
#include "platform/opener/opener.h"
#include "platform/places/place_search.h"
#include "settings/window/household_calendar.h"
#include "settings/window/relay_settings.h"

// The setters are empty and changed() isn't sent here. With no credentials, ScheduleTab shows its
// idle sentence and hides the status and the "Sync now" button.
class QuietRelaySettings final : public RelaySettings {
public:
    // True together with empty tokens reads as "loaded, and there are none", not as "still
    // loading".
    bool secretsReady() const override { return true; }
    QString secretsDescription() const override { return {}; }
    bool tokenNotKept(Token) const override { return false; }
    QString syncURL() const override { return {}; }
    void setSyncURL(const QString &) override {}
    QString syncToken() const override { return {}; }
    void setSyncToken(const QString &) override {}
    std::optional<RelayCredentials> credentials(const QDateTime &) override { return std::nullopt; }
    bool syncing() const override { return false; }
    std::optional<int> relayRefuses(const RelayCredentials &) const override { return std::nullopt; }
    RelayAnswer relayAnswer(const RelayCredentials &) const override { return RelayAnswer::notYet; }
    QString lastStatusMessage() const override { return {}; }
    bool lastStatusFailed() const override { return false; }
    // With this and sendableToken() refusing everything, ScheduleTab stops at its warning for any
    // non-empty address or token.
    bool allowedAddress(const QString &) const override { return false; }
    bool sendableToken(const QString &) const override { return false; }
    QString fingerprint(const QString &) const override { return {}; }
    bool aiEnabled() const override { return false; }
    void setAiEnabled(bool) override {}
    QString aiToken() const override { return {}; }
    void setAiToken(const QString &, std::function<void(bool)> stored) override {
        // Reports "not kept" from inside the call, so the caller has to be ready for the answer
        // before setAiToken() returns.
        if (stored) stored(false);
    }
    // Not empty like the other texts: the interface describes an effective address that falls back
    // to a built-in one.
    QString aiWorkerURL() override { return QStringLiteral("https://relay.example.com"); }
    void setAiWorkerURL(const QString &) override {}
    // The callback is due once a token is in use, which doesn't happen here.
    void registerAI(std::function<void()>) override {}
    QString newOfflineToken() override { return {}; }
};

class QuietHouseholdCalendar final : public HouseholdCalendar {
public:
    // The name given here stays for the object's life, since setMemberName() ignores its argument.
    explicit QuietHouseholdCalendar(QString name) : name_(std::move(name)) {}
    // Without access and without a calendar, HouseholdTab shows its creation view, and a press of
    // the button ends in the message about access.
    bool calendarGranted() const override { return false; }
    std::optional<HomeCalendarInfo> homeCalendar() override { return std::nullopt; }
    std::optional<HomeCalendarInfo> makeHomeCalendar() override { return std::nullopt; }
    QString calendarRoot() const override { return {}; }
    QString memberName() const override { return name_; }
    void setMemberName(const QString &) override {}
    QString roomList(const Catalog &) const override { return {}; }

private:
    QString name_;
};

class QuietClipboard final : public Clipboard {
public:
    std::optional<QString> text() const override { return std::nullopt; }
    void setText(const QString &) override {}
};

class QuietOpener final : public Opener {
public:
    void open(const QUrl &, Outcome done = {}) override {
        // `done` is empty by default, and calling an empty std::function throws, hence the check.
        if (done) done(Opened::no);
    }
};

class QuietLoginItem final : public LoginItem {
public:
    bool enabled() const override { return false; }
    // The state read back stays false, so ScheduleTab::flipLogin() unticks the box again.
    bool setEnabled(bool) override { return false; }
};

class QuietPlaceSearch final : public PlaceSearch {
public:
    void search(const QString &, std::function<void(PlaceAnswer)> done) override {
        // Called unchecked: the caller has to pass a callable `done`.
        done(PlaceAnswer{std::nullopt, QStringLiteral("no search in this mode")});
    }
};
