#include "app/desktop/desktop_windows.h"

#include "app/desktop/window_fit.h"
#include "model/brain.h"
#include "platform/defaults/defaults_store.h"
#include "kit/theme.h"
#include "workspace/house_view.h"
#include "workspace/welcome_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The dark palette of the program's windows, on the canvas colour.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, WFTheme::canvas);
    p.setColor(QPalette::Base, WFTheme::surface);
    p.setColor(QPalette::AlternateBase, WFTheme::surfaceHigh);
    p.setColor(QPalette::Button, WFTheme::surfaceHigh);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        p.setColor(role, WFTheme::ink);
    p.setColor(QPalette::PlaceholderText, WFTheme::inkMuted);
    p.setColor(QPalette::Highlight, WFTheme::mint);
    p.setColor(QPalette::HighlightedText, WFTheme::canvas);
    p.setColor(QPalette::ToolTipBase, WFTheme::surfaceHigh);
    p.setColor(QPalette::ToolTipText, WFTheme::ink);
    return p;
}

QWidget *makeWindow(const QString &title, const QString &role, QWidget *content) {
    auto *w = new QWidget(nullptr, Qt::Window);
    w->setWindowTitle(title);
    w->setWindowRole(role);  // tells the windows apart on X11 (the break screens are titled "Wrenfield" too)
    w->setPalette(darkPalette());
    w->setAutoFillBackground(true);
    WindowFit::keepInside(w);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    return w;
}

// Shown if hidden, un-minimised, raised and made the active window.
void bringToFront(QWidget *w) {
    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->activateWindow();
}

// Runs `onHide` whenever the watched window is hidden (closing only hides it).
class HideWatch : public QObject {
    Q_OBJECT

public:
    HideWatch(QWidget *w, std::function<void()> onHide) : QObject(w), onHide_(std::move(onHide)) {
        w->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Hide) onHide_();
        return false;
    }

private:
    std::function<void()> onHide_;
};
}  // namespace

DesktopWindows::DesktopWindows(const Brain &b, DefaultsStore &defaults, bool sandbox,
                               std::function<QWidget *()> dashContent, std::function<QWidget *()> settingsContent)
    : b_(b),
      defaults_(defaults),
      sandbox_(sandbox),
      dashContent_(std::move(dashContent)),
      settingsContent_(std::move(settingsContent)) {
    QObject::connect(
        &above_, &AboveBreakScreens::leftAbove, &above_,
        [this] {
            // Not when another window took its place above them ("Set up manually" closes
            // the first-run window and opens the settings).
            if (closedAbove_ && !tearingDown_ && !above_.anyAbove()) closedAbove_();
        },
        Qt::QueuedConnection);
}

DesktopWindows::~DesktopWindows() {
    if (dash_ && dash_->isVisible()) storeFrame();
    tearingDown_ = true;
    delete dash_;
    delete house_;
    delete welcome_;
    delete settings_;
}

void DesktopWindows::showDash() { bringToFront(dash_ ? dash_.data() : makeDash()); }

void DesktopWindows::showHouse() { bringToFront(house_ ? house_.data() : makeHouse()); }

// Above the break screens while they are up (decided again on each show), else at the normal level.
void DesktopWindows::showSettings(bool aboveOverlay) {
    above_.show(settings_ ? settings_.data() : makeSettings(), aboveOverlay);
}

// Above the break screens like the settings window: the user is setting up.
void DesktopWindows::showWelcome(bool aboveOverlay) {
    if (QWidget *w = welcome_ ? welcome_.data() : makeWelcome()) above_.show(w, aboveOverlay);
}

// A window never made is not made to be closed: there is nothing to hide.
void DesktopWindows::closeSetupWindows() {
    if (welcome_) welcome_->close();
    if (settings_) settings_->close();
}

QWidget *DesktopWindows::makeWelcome() {
    if (!welcomeContent_) return nullptr;
    welcome_ = makeWindow(QStringLiteral("Welcome"), QStringLiteral("welcome"), welcomeContent_());
    QPalette palette = welcome_->palette();
    palette.setColor(QPalette::Window, WelcomeView::windowColor());
    welcome_->setPalette(palette);
    welcome_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    welcome_->setFixedSize(WelcomeView::windowSize);
    WindowFit::centre(welcome_);
    return welcome_;
}

QWidget *DesktopWindows::makeDash() {
    QWidget *content = dashContent_ ? dashContent_() : new QWidget;
    dash_ = makeWindow(QStringLiteral("Wrenfield"), QStringLiteral("workspace"), content);
    dash_->setMinimumSize(dashMinimum);
    dash_->resize(dashSize);
    WindowFit::centre(dash_);
    if (!sandbox_) {
        // A stored frame that cannot be read leaves the centred default; one
        // that can is moved onto the screen it was on where it is off it.
        const auto stored = defaults_.data(frameKey);
        if (stored.found()) {
            if (dash_->restoreGeometry(stored.value)) {
                WindowFit::fitRestored(dash_);
            } else {
                dash_->resize(dashSize);
                WindowFit::centre(dash_);
            }
        }
        new HideWatch(dash_, [this] { storeFrame(); });
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dash_, [this] {
            if (dash_->isVisible()) storeFrame();
        });
    }
    return dash_;
}

QWidget *DesktopWindows::makeHouse() {
    house_ = makeWindow(QStringLiteral("Household Rooms"), QStringLiteral("rooms"), new HouseView(b_));
    house_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    house_->setFixedSize(HouseView::fixedSize);
    WindowFit::centre(house_);
    return house_;
}

QWidget *DesktopWindows::makeSettings() {
    QWidget *content = settingsContent_ ? settingsContent_() : new QWidget;
    // The system's appearance: no palette of the program's own.
    settings_ = new QWidget(nullptr, Qt::Window);
    settings_->setWindowTitle(QStringLiteral("Wrenfield Settings"));
    settings_->setWindowRole(QStringLiteral("settings"));
    auto *layout = new QVBoxLayout(settings_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    WindowFit::keepInside(settings_);
    settings_->resize(settingsSize);
    WindowFit::centre(settings_);
    return settings_;
}

void DesktopWindows::storeFrame() {
    if (sandbox_ || tearingDown_ || !dash_) return;
    defaults_.setData(frameKey, dash_->saveGeometry());
}

#include "desktop_windows.moc"
