#pragma once
// The program's ordinary windows on the desktop: the workspace window and the
// household rooms window, each made on first use, hidden when closed and
// brought back (shown, raised, activated) with the same content. The workspace
// window's frame is kept in the defaults store from one run to the next,
// except in a sandbox run. The settings window opens at its default size,
// centred on the primary screen when it is made. The first-run window is made
// on first use too (its content from the maker handed in). Every window opens
// inside the available area of its screen, frame included (window_fit.h):
// made smaller where its size or a restored frame doesn't fit.

#include "app/desktop/above_break_screens.h"
#include "ports/app_windows.h"

#include <QByteArray>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

class Brain;
class DefaultsStore;

class DesktopWindows final : public AppWindows {
public:
    static constexpr QSize dashSize{1180, 800};
    static constexpr QSize dashMinimum{980, 680};
    static inline const QString frameKey = QStringLiteral("WrenfieldMainV2");
    static constexpr QSize settingsSize{880, 640};

    // `dashContent` makes the workspace window's content, once, when the window is
    // first shown (empty: a blank canvas); `settingsContent` the settings window's
    // likewise. With `sandbox` the frame is neither restored nor stored.
    DesktopWindows(const Brain &b, DefaultsStore &defaults, bool sandbox, std::function<QWidget *()> dashContent,
                   std::function<QWidget *()> settingsContent = {});
    ~DesktopWindows() override;

    // The first-run window's content, made once when the window is first shown
    // (none: the window is never made).
    void setWelcomeContent(std::function<QWidget *()> make) { welcomeContent_ = std::move(make); }
    // Run (after the event) when the settings or first-run window shown above the break
    // screens was closed or minimised and none is shown above them then: the screens
    // take the keyboard back.
    void setOnClosedAboveScreens(std::function<void()> run) { closedAbove_ = std::move(run); }

    void showDash() override;
    void showHouse() override;
    void showSettings(bool aboveOverlay) override;
    void showWelcome(bool aboveOverlay) override;
    void closeSetupWindows() override;

    // The windows once made (null before).
    QWidget *dashWindow() const { return dash_; }
    QWidget *houseWindow() const { return house_; }
    QWidget *welcomeWindow() const { return welcome_; }
    QWidget *settingsWindow() const { return settings_; }
    // The break screens came up or were raised: a shown settings or first-run window goes above them.
    void overlayRaised() { above_.overlayRaised(); }
    // The break screens went: the settings and first-run windows are ordinary ones again.
    void overlayLowered() { above_.overlayLowered(); }

private:
    QWidget *makeDash();
    QWidget *makeHouse();
    QWidget *makeWelcome();
    QWidget *makeSettings();
    void storeFrame();

    const Brain &b_;
    DefaultsStore &defaults_;
    bool sandbox_;
    bool tearingDown_ = false;  // the windows go: their hiding stores nothing
    std::function<QWidget *()> dashContent_;
    std::function<QWidget *()> settingsContent_;
    QPointer<QWidget> dash_;
    QPointer<QWidget> house_;
    std::function<QWidget *()> welcomeContent_;
    QPointer<QWidget> welcome_;
    QPointer<QWidget> settings_;
    AboveBreakScreens above_;  // the settings and first-run windows' level
    std::function<void()> closedAbove_;
};
