#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class AppActions;
class Brain;
class CalendarBridge;
class LoginItem;
class Notifier;

// The actions only the status menu triggers: the schedule settings, the
// meeting calendars, calendar access, the start at login, the activities file
// and quit. A value that comes with the entry (a length, a calendar's id) of
// another type than expected is ignored.
class StatusMenuSetters {
public:
    struct Hooks {
        std::function<void()> render;                       // redraws the status item
        std::function<void(const QString &path)> openFile;  // opens a file in its default application
        std::function<void()> quit;                         // ends the program
    };

    // `sandbox`: started with "--sandbox": the start at login is shown but never changed.
    StatusMenuSetters(Brain &brain, AppActions &actions, CalendarBridge &ding, LoginItem &login, Notifier &notifier,
                      bool sandbox, Hooks hooks);

    // The work length in program minutes; a ready day's block takes it at once,
    // a running or paused block keeps its time.
    void setWork(const QVariant &minutes);
    // The break length: the next break uses it; a running break keeps its end.
    void setBreak(const QVariant &minutes);
    void setCap(const QVariant &blocks);
    void setWorkEnd(const QVariant &hour);
    void toggleWeekends();
    // Writes the starter catalog when the file is missing, then opens it.
    void editActs();
    void toggleLogin();
    // The calendar's meetings end breaks early from now on (`wasTicked` false) or no longer.
    void toggleCal(const QVariant &calendarId, bool wasTicked);
    // Asks for calendar access; a refusal is answered with a notification that
    // says where the calendar folders are set.
    void connectCal();
    void quit();

    // The notification shown when calendar access is refused.
    static QString refusedTitle();
    static QString refusedBody();

private:
    void render();

    Brain &brain_;
    AppActions &actions_;
    CalendarBridge &ding_;
    LoginItem &login_;
    Notifier &notifier_;
    bool sandbox_;
    Hooks hooks_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
