/*
 * Carries out menu choices by handing each one to the object that keeps the setting. A number
 * carried by an entry must pass a type check before it reaches the day model. What follows a
 * stored value differs: the work length is reported through the app actions, while the cap, the
 * end hour and the weekends redraw through a hook that may be empty.
 */
#include "app/desktop/status_menu_setters.h"

#include "ports/app_actions.h"
#include "ports/calendar_bridge.h"
#include "model/brain.h"
#include "platform/autostart/login_item.h"
#include "platform/notify/notifier.h"

namespace {

// The whole number an entry carries; nothing for any other type.
std::optional<qint64> number(const QVariant &v) {
    // Tested by type because QVariant would convert: the text "25" would become 25, and an empty
    // variant 0.
    if (v.typeId() != QMetaType::Int && v.typeId() != QMetaType::LongLong) return std::nullopt;
    return v.toLongLong();
}

}  // namespace

StatusMenuSetters::StatusMenuSetters(Brain &brain, AppActions &actions, CalendarBridge &ding, LoginItem &login,
                                     Notifier &notifier, bool sandbox, Hooks hooks)
    : brain_(brain),
      actions_(actions),
      ding_(ding),
      login_(login),
      notifier_(notifier),
      sandbox_(sandbox),
      hooks_(std::move(hooks)) {}

void StatusMenuSetters::render() {
    // Calling an empty std::function throws, so a hook that wasn't given is skipped.
    if (hooks_.render) hooks_.render();
}

void StatusMenuSetters::setWork(const QVariant &minutes) {
    const auto n = number(minutes);
    if (!n) return;
    brain_.setWorkMin(*n);
    actions_.settingsChanged();  // a ready day takes the new length; then the redraw
}

void StatusMenuSetters::setBreak(const QVariant &minutes) {
    if (const auto n = number(minutes)) brain_.setBreakMin(*n);
}

void StatusMenuSetters::setCap(const QVariant &blocks) {
    const auto n = number(blocks);
    if (!n) return;
    brain_.setCap(*n);
    render();
}

void StatusMenuSetters::setWorkEnd(const QVariant &hour) {
    const auto n = number(hour);
    if (!n) return;
    brain_.setWorkEnd(*n);
    render();
}

void StatusMenuSetters::toggleWeekends() {
    brain_.setWeekendsOff(!brain_.weekendsOff());
    render();
}

void StatusMenuSetters::editActs() {
    brain_.catalog();  // writes the starter catalog when the file is missing
    if (hooks_.openFile) hooks_.openFile(brain_.catalogURL());
}

void StatusMenuSetters::toggleLogin() {
    if (sandbox_) return;
    login_.setEnabled(!login_.enabled());  // a failure shows as the unchanged tick
}

void StatusMenuSetters::toggleCal(const QVariant &calendarId, bool wasTicked) {
    if (calendarId.typeId() != QMetaType::QString) return;
    // The new state is the opposite of the tick passed in, not of a state read back from the
    // bridge.
    ding_.setMeetingCalendar(calendarId.toString(), !wasTicked);
}

void StatusMenuSetters::connectCal() {
    // The answer may come after this object is gone. A weak pointer doesn't keep the flag alive,
    // so it expires with its owner. It is tested first because `ding_` and `notifier_` are reached
    // through `this`.
    std::weak_ptr<bool> alive = alive_;
    ding_.requestEventAccess([this, alive] {
        if (alive.expired() || ding_.calendarGranted()) return;
        notifier_.notify(refusedTitle(), refusedBody());
    });
}

void StatusMenuSetters::quit() {
    if (hooks_.quit) hooks_.quit();
}

QString StatusMenuSetters::refusedTitle() { return QStringLiteral("Wrenfield can't read your calendars"); }

QString StatusMenuSetters::refusedBody() {
    return QStringLiteral(
        "Check the calendar folders in Wrenfield's settings (\"calendarFolders\"). "
        "The README's section \"Calendars and reminders\" explains them.");
}
