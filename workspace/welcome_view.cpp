/*
 * Builds a fixed-width column of emblem, texts, main button and two links once, in the
 * constructor, then keeps it current through refresh(), which rereads the stored import summary
 * and the settings messages, sets texts, visibility and gaps, and centres the column again. Model
 * signals, showing the window, copying the prompt and setSettingsTrouble() lead there. The main
 * button is wired once to mainAction(), which picks its action from the imported_ flag that
 * refresh() last set. The local button classes add a focus ring that also decides whether Enter
 * and Space work.
 */
#include "workspace/welcome_view.h"

#include "ports/app_actions.h"
#include "brief/setup/setup_prompt.h"
#include "model/brain.h"
#include "platform/clipboard/clipboard.h"
#include "kit/big_button.h"
#include "kit/emblems.h"
#include "kit/fonts.h"
#include "kit/link_button.h"
#include "kit/theme.h"
#include "settings/settings_model.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
const int kPad = 32, kEmblemTop = 4, kSpacing = 18, kTitleSpacing = 6, kLinkSpacing = 18;
// Room around each link for its focus ring; the gaps around the links give it back, so
// the links stand where they would without it.
const int kRingRoom = 4;

// Focus that comes back with window activation or is set from code carries another reason, so it
// shows no ring until Tab moves the focus.
bool byKeyboard(const QFocusEvent *e) {
    return e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
}

// The keyboard's ring around a button: shown once Tab brought the focus there.
void paintRing(QWidget *w, const QRectF &around, qreal radius) {
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(WFTheme::alpha(WFTheme::ink, 0.9), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(around, radius, radius);
}

// A button of the first-run window reached by the keyboard: Tab comes to it and shows a
// ring, Enter or Space presses it (only while the ring shows), a click hides the ring.
template <class Button>
class KeyButton : public Button {
public:
    using Button::Button;
    bool ringShown() const { return ring_ && this->hasFocus(); }

protected:
    void focusInEvent(QFocusEvent *e) override {
        // Decided anew at each focus gain, so a ring from an earlier Tab can't reappear when the
        // focus returns some other way.
        ring_ = byKeyboard(e);
        Button::focusInEvent(e);
        this->update();
    }
    void focusOutEvent(QFocusEvent *e) override {
        ring_ = false;
        Button::focusOutEvent(e);
        this->update();
    }
    void mousePressEvent(QMouseEvent *e) override {
        // Clears the flag and repaints only if it was set. The focus may stay on the button, but
        // its keys are then dead until Tab brings the focus again.
        if (std::exchange(ring_, false)) this->update();
        Button::mousePressEvent(e);
    }
    void keyPressEvent(QKeyEvent *e) override {
        const int k = e->key();
        const bool press = k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter;
        if (press && !ringShown()) {  // a stray key never presses a button the user cannot see
            // Ignoring the event passes it on to the parent widget instead of swallowing it.
            e->ignore();
            return;
        }
        // Enter clicks at once on the press. The repeats of a held key don't click from here; they
        // go to the base handler like Space and the other keys.
        if ((k == Qt::Key_Return || k == Qt::Key_Enter) && !e->isAutoRepeat()) {
            this->click();
            return;
        }
        Button::keyPressEvent(e);
    }

private:
    bool ring_ = false;
};

class KeyBigButton final : public KeyButton<BigButton> {
public:
    KeyBigButton(std::function<void()> action, QWidget *parent) : KeyButton(BigButtonStyle{}, std::move(action), parent) {
        // Tab can focus the button but a mouse click can't, so clicking never takes the focus away
        // from another widget.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent *e) override {
        BigButton::paintEvent(e);
        if (ringShown()) {
            // The ring lies 3 outside the capsule and its radius grows by the same 3, so both
            // curves stay parallel: a capsule 40 high has radius 20 and its ring 23.
            const QRectF capsule = capsuleRect();
            paintRing(this, capsule.adjusted(-3, -3, 3, 3), capsule.height() / 2 + 3);
        }
    }
};

class KeyLinkButton final : public KeyButton<LinkButton> {
public:
    using KeyButton::KeyButton;
    // Adds 8 to the width and the height, 4 for each side. The constructor and refresh() subtract
    // the same room from the link spacing, the bottom padding and the gap above, so a change to
    // kRingRoom must reach all of them.
    QSize sizeHint() const override { return LinkButton::sizeHint() + QSize(2 * kRingRoom, 2 * kRingRoom); }

protected:
    void paintEvent(QPaintEvent *e) override {
        LinkButton::paintEvent(e);
        // The pen is 2 wide and centred on its path; the inset of 1 keeps the whole stroke inside
        // the widget, which would otherwise clip it.
        if (ringShown()) paintRing(this, QRectF(rect()).adjusted(1, 1, -1, -1), 6);
    }
};
const qreal kEmblem = 88;
const QString kImportedKey = QStringLiteral("setupImported");
// Serves two ends: settingsTroubleText() puts it before its message, and refresh() treats an
// import message as a warning only if it starts with it.
const QString kWarningMark = QStringLiteral("⚠️");

// A centred, wrapping line of plain text (names and messages are never read as markup).
QLabel *textLine(const QString &text, const QFont &font, const QColor &color, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}
}  // namespace

const QColor &WelcomeView::windowColor() {
    static const QColor c = QColor::fromRgbF(0.08f, 0.07f, 0.1f);
    return c;
}

QString WelcomeView::plainSubtitle() {
    return QStringLiteral(
        "Short focused sprints, real off-screen breaks, and a calm morning edition — synced across computer and "
        "phone.");
}

QString WelcomeView::importedSubtitle(const QString &summary) {
    return QStringLiteral("Your agent configured your schedule & wheel: ") + summary + QLatin1Char('.');
}

QString WelcomeView::hintText() {
    return QStringLiteral("Paste into Claude Code, Codex, or Antigravity — this window updates automatically.");
}

// Makes a sentence of a bare reason: "file damaged" becomes "⚠️ File damaged." An empty reason
// would leave only the mark and a full stop, so refresh() doesn't call this without one.
QString WelcomeView::settingsTroubleText(const QString &why) {
    QString text = why;
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    return kWarningMark + QLatin1Char(' ') + text;
}

void WelcomeView::setSettingsTrouble(const QString &why) {
    settingsTrouble_ = why;
    refresh();
}

WelcomeView::WelcomeView(SettingsModel &m, const Brain &b, AppActions &app, Clipboard &clipboard, QWidget *parent)
    : QWidget(parent), m_(m), b_(b), app_(app), clipboard_(clipboard) {
    setFixedWidth(width);
    content_ = new QWidget(this);  // centred by place(), at the height its lines need

    // The stack's gaps are set on each redraw: the button's frame holds its shadow's
    // margin, which counts towards the gap, and a hidden line takes no gap.
    stack_ = new QVBoxLayout(content_);
    // The bottom padding is 28, which with the links' own ring room of 4 comes to the same 32 as
    // at the sides.
    stack_->setContentsMargins(kPad, kPad + kEmblemTop, kPad, kPad - kRingRoom);
    stack_->setSpacing(0);
    stack_->addWidget(new WFWheelEmblem(kEmblem, content_), 0, Qt::AlignHCenter);
    stack_->addSpacing(kSpacing);
    stack_->addWidget(
        textLine(QStringLiteral("Wrenfield"), WFFont::rounded(30, WFFont::Black), WFTheme::ink, content_));
    stack_->addSpacing(kTitleSpacing);
    subtitle_ = textLine(QString(), WFFont::rounded(14), WFTheme::inkMuted, content_);
    stack_->addWidget(subtitle_);
    stack_->addSpacing(kSpacing - BigButton::shadowMargin);
    main_ = new KeyBigButton([this] { mainAction(); }, content_);
    stack_->addWidget(main_, 0, Qt::AlignHCenter);
    // The three gap items start at zero height and are resized by refresh(). The layout owns them
    // once added; the members only point to them.
    hintGap_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    stack_->addItem(hintGap_);
    hint_ = textLine(hintText(), WFFont::rounded(12), WFTheme::mint, content_);
    stack_->addWidget(hint_);
    warningGap_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    stack_->addItem(warningGap_);
    warning_ = textLine(QString(), WFFont::rounded(12), WFTheme::coral, content_);
    stack_->addWidget(warning_);
    linksGap_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    stack_->addItem(linksGap_);

    auto *links = new QHBoxLayout;
    // 18 less the ring room of two neighbouring links leaves 10 between the widgets and 18 between
    // what they draw.
    links->setSpacing(kLinkSpacing - 2 * kRingRoom);
    links->addStretch(1);
    paste_ = new KeyLinkButton(
        QStringLiteral("Paste chat AI answer"), WFFont::rounded(12), [this] { pasteAnswer(); }, content_);
    manual_ = new KeyLinkButton(
        QStringLiteral("Set up manually"), WFFont::rounded(12), [this] { setUpManually(); }, content_);
    links->addWidget(paste_);
    links->addWidget(manual_);
    links->addStretch(1);
    stack_->addLayout(links);

    // Every published change of either model redraws the view.
    connect(&b_, &Brain::changed, this, &WelcomeView::refresh);
    for (auto signal : {&SettingsModel::catChanged, &SettingsModel::selChanged, &SettingsModel::placeChanged,
                        &SettingsModel::tabChanged, &SettingsModel::importMsgChanged, &SettingsModel::pendingChanged})
        connect(&m_, signal, this, &WelcomeView::refresh);
    // Must come last: it writes to every label, button and gap created above.
    refresh();
}

void WelcomeView::refresh() {
    // Whether the key was found decides the state, not what the summary says.
    const auto stored = b_.d().string(kImportedKey);
    imported_ = stored.found();
    subtitle_->setText(imported_ ? importedSubtitle(stored.value) : plainSubtitle());
    subtitle_->setFont(WFFont::rounded(imported_ ? 14.5 : 14));

    BigButtonStyle style;
    style.color = WFTheme::mint;
    // An import outranks a copied prompt: once the agent's setup arrives, the button turns from
    // the tick to opening the app and the hint goes.
    if (imported_) {
        style.title = QStringLiteral("Open Wrenfield");
        style.icon = QStringLiteral("arrow.right");
    } else if (copied_) {
        style.title = QStringLiteral("Copied Setup Prompt ✓");
        style.icon = QStringLiteral("checkmark");
    } else {
        style.title = QStringLiteral("Copy AI Setup Prompt");
        style.icon = QStringLiteral("doc.on.doc");
    }
    main_->setStyle(style);
    main_->setAccessibleName(style.title);
    // The gap code below asks isHidden() rather than isVisible(), which would be false for every
    // child until the window itself is on screen.
    hint_->setVisible(!imported_ && copied_);

    QStringList warnings;
    if (!settingsTrouble_.isEmpty()) warnings << settingsTroubleText(settingsTrouble_);
    // Import messages without the mark, such as a plain success, are not shown here. The settings
    // trouble keeps the first line when both exist.
    if (m_.importMsg().startsWith(kWarningMark)) warnings << m_.importMsg();
    const bool warn = !warnings.isEmpty();
    warning_->setText(warnings.join(QLatin1Char('\n')));
    warning_->setVisible(warn);

    // After the button the first gap gives back its shadow's margin.
    const bool hint = !hint_->isHidden();
    // With hint and warning both shown, the gaps are 18 less the shadow margin, 18, and 14 before
    // the links. With neither, the first two are 0 and the last is 18 less the margin less 4.
    const int afterButton = kSpacing - BigButton::shadowMargin;
    hintGap_->changeSize(0, hint ? afterButton : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    warningGap_->changeSize(0, warn ? (hint ? kSpacing : afterButton) : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    linksGap_->changeSize(0, (hint || warn ? kSpacing : afterButton) - kRingRoom, QSizePolicy::Minimum,
                          QSizePolicy::Fixed);
    // A layout doesn't notice that a spacer changed size, so its cached sizes must be dropped
    // before place() measures it. updateGeometry() then tells any outer layout that sizeHint() may
    // differ.
    stack_->invalidate();
    place();
    updateGeometry();
    update();
}

void WelcomeView::mainAction() {
    if (imported_)
        app_.finishSetup();
    else
        copyPrompt();
}

void WelcomeView::copyPrompt() {
    clipboard_.setText(AISetup::setupPrompt(b_.dir()));
    // Nothing here sets this back, so the tick stays until an import replaces it; a further click
    // copies the prompt again.
    copied_ = true;
    refresh();
}

void WelcomeView::pasteAnswer() {
    // The preview must run first, as it decides whether an import is pending. One that is gets
    // confirmed at once, with no further question; otherwise nothing is imported, and a warning
    // arrives through importMsgChanged.
    m_.previewPaste();
    if (m_.pending()) m_.confirmImport();
}

void WelcomeView::setUpManually() {
    app_.finishSetup();
    app_.showSettings();
}

int WelcomeView::contentHeight() const {
    QLayout *l = content_->layout();
    // The wrapping labels grow taller as they get narrower, so the height is asked for at the real
    // width; the plain size hint may assume another one.
    return l->hasHeightForWidth() ? l->totalHeightForWidth(width) : l->totalSizeHint().height();
}

// Centred in the view; when taller than the view it overflows evenly at both ends.
void WelcomeView::place() {
    const int h = contentHeight();
    // A view 420 high with content of 360 puts the top at 30; content of 480 puts it at -30,
    // cutting 30 off each end.
    content_->setGeometry(0, (height() - h) / 2, width, h);
}

QSize WelcomeView::sizeHint() const { return QSize(width, contentHeight()); }

// The content widget is in no layout of the view, so it has to be moved by hand on each resize.
void WelcomeView::resizeEvent(QResizeEvent *) { place(); }

void WelcomeView::showEvent(QShowEvent *) { refresh(); }

void WelcomeView::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        window()->close();  // closing does not finish the setup
        return;
    }
    QWidget::keyPressEvent(e);
}

void WelcomeView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), windowColor());
    // Drawn second, over the window colour, so that colour remains only above and below the
    // content.
    p.fillRect(content_->geometry(), WFTheme::canvas);
}
