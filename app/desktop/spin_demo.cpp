/*
 * Drives the running program through timed checks and writes down what happened. The wheel demo
 * queues its steps on the scheduler up front; each later step reads the brain's state, sends a
 * synthetic click to a button found through the hooks, and adds a line to a report kept in
 * report_. The steps depend on that order, since each click sets up the state the next one reads.
 * The ding test instead goes through the app's calendar bridge and ends in an alert whose wording
 * depends on what was saved and on the session bus.
 */
#include "app/desktop/spin_demo.h"

#include "app/app_delegate.h"
#include "app/desktop/house_selftest.h"
#include "platform/defaults/safe_files.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace {

QString yesNo(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

// Qt's convention for mouse events: on a release the set of buttons still held no longer contains
// the one being released, so it is empty here. sendEvent delivers before it returns, which is why
// the event can live on the stack.
void sendMouse(QWidget *target, QEvent::Type type, const QPointF &local, const QPointF &global) {
    QMouseEvent ev(type, local, local, global, Qt::LeftButton,
                   type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &ev);
}

// Sends a left click (press, then release) to the centre of a named button of
// the main break window. `frames` holds the buttons' frames in the window's
// coordinates (top-left origin). True when both events were delivered.
bool clickButton(const QString &name, const QHash<QString, QRectF> &frames, QWidget *window) {
    // A name with no recorded frame, or no window, gives false before any event is sent; the
    // reports then print "false" for that press.
    const auto it = frames.constFind(name);
    if (it == frames.constEnd() || !window) return false;
    const QPointF inWindow = it->center();
    // The deepest widget under the point takes the click, as a real one would.
    QWidget *target = window->childAt(inWindow.toPoint());
    if (!target) target = window;
    // The press handler may close the screen and delete the target. The guard turns null in that
    // case, so the release is not sent to a dead widget.
    QPointer<QWidget> guard(target);
    const QPointF local = target->mapFrom(window, inWindow);
    const QPointF global = window->mapToGlobal(inWindow);
    sendMouse(target, QEvent::MouseButtonPress, local, global);
    if (!guard) return false;
    sendMouse(guard, QEvent::MouseButtonRelease, local, global);
    return true;
}

}  // namespace

// The three references are kept, not copied, so the app, bridge and scheduler must outlive this
// object.
DesktopTestModes::DesktopTestModes(AppDelegate &app, Ding &ding, Scheduler &scheduler, Hooks hooks)
    : app_(app), ding_(ding), scheduler_(scheduler), hooks_(std::move(hooks)) {}

bool DesktopTestModes::demoClick(const QString &name) {
    if (!hooks_.demoFrames || !hooks_.firstWindow) return false;
    return clickButton(name, hooks_.demoFrames(), hooks_.firstWindow());
}

// The file lands in the brain's data folder, and the whole text is replaced at each call.
void DesktopTestModes::writeReport(const QString &file, const QString &text) const {
    SafeFiles::writeAtomic(QDir(app_.brain().dir()).filePath(file), text.toUtf8());
}

// Rewrites the full report after each line, so a demo that stops halfway still leaves the steps it
// reached on disk.
void DesktopTestModes::note(const QString &line) {
    report_ += line + QLatin1Char('\n');
    writeReport(QStringLiteral("spin-demo.txt"), report_);
}

void DesktopTestModes::startSpinDemo() {
    Brain &b = app_.brain();
    scheduler_.after(1.5, [this, &b] {
        b.setLockOff(true);
        // The hook returns a reference, so this assignment resets the wheel's own counter; the
        // next step then reads only frames counted since.
        if (hooks_.spinFrames) hooks_.spinFrames() = 0;
        app_.beginChoosing(std::nullopt);
    });
    scheduler_.after(8.6, [this, &b] {
        const int frames = hooks_.spinFrames ? hooks_.spinFrames() : 0;
        const double dur = app_.demoDur();
        // The cast drops the fraction: 430 frames in 7.00 s is 61.4, reported as 61. A duration of
        // zero reports 0 instead of dividing by it.
        const qint64 perSecond = dur > 0 ? qint64(double(frames) / dur) : 0;
        note(QStringLiteral("%1 activities · %2 frames in %3 s = %4 per second")
                 .arg(b.catalog().activities.size())
                 .arg(frames)
                 .arg(QString::asprintf("%.2f", dur))
                 .arg(perSecond));
        // Read before the click, in a statement of its own: the click can end the reveal, and the
        // order in which the arguments of one call are evaluated is not fixed.
        const bool celebrating = b.celebrating();
        note(QStringLiteral("reveal still playing: %1; pressed Reroll: %2")
                 .arg(yesNo(celebrating), yesNo(demoClick(QStringLiteral("reroll")))));
    });
    scheduler_.after(9.0,
                     [this, &b] { note(QStringLiteral("spinning again after Reroll: %1").arg(yesNo(b.spinning()))); });
    scheduler_.after(19.0, [this, &b] {
        // As with Reroll, the state is taken before the press. An activity must also be set, since
        // not celebrating alone would also hold before any pick.
        const bool finished = !b.celebrating() && b.act().has_value();
        note(QStringLiteral("reveal finished: %1; pressed 1 more minute: %2")
                 .arg(yesNo(finished), yesNo(demoClick(QStringLiteral("snooze")))));
    });
    scheduler_.after(19.5, [this, &b] {
        note(QStringLiteral("back at work after 1 more minute: %1").arg(yesNo(b.stage() == Stage::working)));
        if (hooks_.exit) hooks_.exit(0);
    });
}

// Asks for a reminder 60 seconds ahead by the brain's clock. The alert comes from the callback,
// because only then is it known whether an id, and so a saved reminder, exists. The bus is also
// queried at that point.
void DesktopTestModes::testDing() {
    const QDateTime at = app_.brain().now().addSecs(60);
    app_.ding().schedule(at, QStringLiteral("🧪 Wrenfield test ding"), [](std::optional<QString> id, QString line) {
        showTestDingAlert(
            testDingText(line, id.has_value(), notificationServiceReachable(QDBusConnection::sessionBus())));
    });
}

bool notificationServiceReachable(const QDBusConnection &bus) {
    const QString name = QStringLiteral("org.freedesktop.Notifications");
    QDBusConnectionInterface *names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names) return false;
    // Running now, or started by the bus on the first notification sent to it.
    return names->isServiceRegistered(name).value() || names->activatableServiceNames().value().contains(name);
}

QString testDingText(QString line, bool saved, bool notificationService) {
    // Softens the bridge's promise, turning "dings at 10:05" into "should ding at 10:05". A line
    // without that phrase passes through unchanged.
    line.replace(QStringLiteral("dings at"), QStringLiteral("should ding at"));
    if (!saved) return line + QStringLiteral("\n\nNothing will ding: no reminder was saved.");
    const QString phone = QStringLiteral("Your phone dings too only when a sync tool carries the "
                                         "\"Wrenfield\" reminder list to it.");
    if (notificationService)
        return line + QStringLiteral("\n\nA desktop notification should appear within about a minute. ") + phone;
    return line +
           QStringLiteral(
               "\n\nNo desktop notification will appear: no notification service runs on this desktop, "
               "and none can be started. The reminder is saved in the \"Wrenfield\" reminder list. ") +
           phone;
}

QMessageBox *showTestDingAlert(const QString &text) {
    // Never modal: the break screens may come up while it is open, and they must take
    // every click (it closes by itself when dismissed).
    auto *box = new QMessageBox;
    // The box frees itself on close, so a caller must not keep the returned pointer beyond that
    // without a guard such as QPointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setWindowTitle(QStringLiteral("Wrenfield"));
    box->setText(QStringLiteral("Reminder ding test"));
    box->setInformativeText(text);
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

void DesktopTestModes::houseSelfTest() {
    // The leading :: below picks the free function; without it the name would resolve to this
    // method. The callback holds this object, which must still exist when the lines arrive.
    const Brain &b = app_.brain();
    ::houseSelfTest(ding_, b.catalog(), b.history(), b.now(), b.cal(), [this](const QStringList &lines) {
        writeReport(QStringLiteral("house-selftest.txt"), lines.join(u'\n'));
    });
}
