#pragma once

#include "ports/test_modes.h"

#include <QHash>
#include <QRectF>
#include <QString>
#include <functional>

class AppDelegate;
class Ding;
class QDBusConnection;
class QMessageBox;
class QWidget;
class Scheduler;

// The hand-run checks of the program: the scripted wheel demo with its report
// "spin-demo.txt", the watch-ding test and the household self-test with its
// report "house-selftest.txt" (on the concrete calendar bridge and its store).
class DesktopTestModes final : public TestModes {
public:
    struct Hooks {
        // The main break window, or none while the break screens are down.
        std::function<QWidget *()> firstWindow;
        // The wheel's frame counter and the named button frames of the screens.
        std::function<int &()> spinFrames;
        std::function<QHash<QString, QRectF> &()> demoFrames;
        // Ends the process with a status (the demo's last step).
        std::function<void(int)> exit;
    };

    DesktopTestModes(AppDelegate &app, Ding &ding, Scheduler &scheduler, Hooks hooks);

    void testDing() override;
    void houseSelfTest() override;
    void startSpinDemo() override;

private:
    // Clicks a named wheel button of the main break window.
    bool demoClick(const QString &name);
    void note(const QString &line);
    void writeReport(const QString &file, const QString &text) const;

    AppDelegate &app_;
    Ding &ding_;
    Scheduler &scheduler_;
    Hooks hooks_;
    QString report_;
};

// The watch-ding test's alert. Its text after the bridge's status `line`: what will really
// happen, by whether the reminder was saved and a notification service is reachable.
QString testDingText(QString line, bool saved, bool notificationService);
// Whether a desktop notification service is on `bus` (the session bus): running now,
// or one the bus starts when a notification is sent to it.
bool notificationServiceReachable(const QDBusConnection &bus);
// Shows the alert without blocking anything (never modal) and returns it; it deletes
// itself when closed.
QMessageBox *showTestDingAlert(const QString &text);
