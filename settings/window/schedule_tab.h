#pragma once

#include "platform/core/scheduler.h"

#include <QWidget>

#include <optional>

class AppActions;
class Brain;
class Clock;
class LoginItem;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RelaySettings;
class SettingsModel;

// The Schedule tab of the settings window: the day's rhythm, the phone
// relay's address and token, the place for sunrise and sunset, the focus
// guard and the start at login. It keeps nothing of its own: each control
// writes its owner's setting.
//
// The day model does not announce its schedule settings, so the tab reads
// them again when it comes on screen and after each change of the day model,
// coalesced into one refresh at the next turn of the event loop and only
// while it is on screen; a refresh announces nothing.
class ScheduleTab final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        RelaySettings &relay;
        LoginItem &login;
        const Clock &clock;
        Scheduler &scheduler;
        bool sandbox = false;  // a sandbox run never changes the start at login
    };

    ScheduleTab(SettingsModel &m, Brain &b, AppActions &app, Services s, QWidget *parent = nullptr);
    ~ScheduleTab() override;

    // The label of the daily-capacity row for `blocks` blocks of `workMin` + `breakMin` minutes.
    static QString capacityLabel(qint64 blocks, qint64 workMin, qint64 breakMin);
    static QString addressWarning();
    static QString tokenWarning();
    // The line for a sync token the secret store (`where`) would not keep.
    static QString notKeptWarning(const QString &where);

    // Starts a place search with the field's text.
    void find();
    // Reads every shown value from its owner again (announcing nothing).
    void refresh();
    // Refreshes done so far (each coalesced burst counts once).
    int refreshes() const { return refreshes_; }

    // The controls, by what they show (for the tests and the snapshot).
    QComboBox *workMode() const { return mode_; }
    QComboBox *workBlock() const { return work_; }
    QComboBox *breakLength() const { return break_; }
    QComboBox *capacity() const { return cap_; }
    QComboBox *workdayEnds() const { return end_; }
    QCheckBox *weekendsOff() const { return weekends_; }
    QCheckBox *eveningLock() const { return lock_; }
    QLineEdit *syncURL() const { return url_; }
    QLineEdit *syncToken() const { return token_; }
    QLabel *syncWarning() const { return syncWarning_; }
    QLabel *tokenNotKept() const { return notKept_; }
    QLabel *syncStatus() const { return status_; }
    QPushButton *syncNow() const { return syncNow_; }
    QLabel *syncMessage() const { return message_; }
    QLineEdit *placeField() const { return place_; }
    QPushButton *findButton() const { return find_; }
    QLabel *placeCaption() const { return placeCaption_; }
    QCheckBox *focusGuard() const { return guard_; }
    QCheckBox *openAtLogin() const { return login_; }

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void build();
    void refreshSync();
    void refreshPlace();
    void scheduleRefresh();
    void commitURL();
    void commitToken();
    void pick(QComboBox *box, qint64 value);
    void pickWorkdayEnd(qint64 hour);
    void flipLogin(bool on);

    SettingsModel &m_;
    Brain &b_;
    AppActions &app_;
    Services s_;
    std::optional<QString> placeMsg_;
    bool finding_ = false;
    Scheduler::JobId queued_ = 0;
    int refreshes_ = 0;

    QComboBox *mode_ = nullptr;
    QComboBox *work_ = nullptr;
    QComboBox *break_ = nullptr;
    QComboBox *cap_ = nullptr;
    QComboBox *end_ = nullptr;
    QCheckBox *weekends_ = nullptr;
    QCheckBox *lock_ = nullptr;
    QLineEdit *url_ = nullptr;
    QLineEdit *token_ = nullptr;
    QLabel *syncWarning_ = nullptr;
    QLabel *notKept_ = nullptr;
    QLabel *idle_ = nullptr;
    QLabel *status_ = nullptr;
    QPushButton *syncNow_ = nullptr;
    QLabel *message_ = nullptr;
    QLineEdit *place_ = nullptr;
    QPushButton *find_ = nullptr;
    QLabel *placeCaption_ = nullptr;
    QCheckBox *guard_ = nullptr;
    QLabel *guardNote_ = nullptr;
    QCheckBox *login_ = nullptr;
};
