/*
 * Turns the stage's facts and the clock into a Readout, lays it out and paints the card around a
 * child DialFace, which draws the dial itself. refresh() brings the card up to the present: with
 * the same facts it reads only the dial and the meeting again, otherwise it builds a whole
 * readout. show() then keeps that readout, passes the dial on and lays out. Sizes, layout and
 * painting all read shown_, so the constructor has to fill it before anything else asks. Presses
 * go to AppActions and change nothing here until the next refresh().
 */
#include "workspace/dashboard/stage_card.h"

#include "agents/stare/microwave_state_machine.h"
#include "ports/app_actions.h"
#include "engine/clock_text.h"
#include "model/brain.h"
#include "platform/core/clock.h"
#include "kit/big_button.h"
#include "kit/dial_arc.h"
#include "kit/emblems.h"
#include "kit/fonts.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QToolTip>

using StageTexts::StageFacts;

namespace {
// kDial is the room the layout leaves for DialFace, whose own side is 148 too; if the two differ,
// the dial is off centre and its gaps are wrong.
constexpr qreal kPad = 18, kGap = 14, kDial = 148, kSubtitle = 32;

BigButtonStyle styleOf(const LiveStageCard::Button &b) {
    BigButtonStyle s;
    s.title = b.title;
    s.icon = b.icon;
    s.color = WFTheme::mint;
    s.prominent = b.prominent;
    s.compact = true;
    return s;
}

QFont headlineFont() { return WFFont::tracked(WFFont::rounded(10.5, WFFont::Heavy), 1.3); }
QFont chipFont() { return WFFont::rounded(10.5, WFFont::Bold); }
QFont subtitleFont() { return WFFont::rounded(12.5, WFFont::Medium); }
QFont workAnywayFont() { return WFFont::rounded(11.5, WFFont::Medium); }
}  // namespace

LiveStageCard::LiveStageCard(const Brain &b, AppActions &app, const Clock &clock, QWidget *parent)
    : QWidget(parent),
      b_(b),
      app_(app),
      clock_(clock),
      buttons_(this, [this](const PaintedButton &button) { press(Act(button.action)); }) {
    setMouseTracking(false);
    // The face has to exist before show(), which hands it a look and moves it. The facts are read
    // once for both the readout and shownFacts_, so the first refresh() compares with what the
    // card was built from.
    face_ = new DialFace(this);
    const StageFacts f = StageFacts::ofStage(b_);
    show(readout(clock_.now(), f), f);
}

QColor LiveStageCard::tintOf(const StageFacts &f) {
    if (f.stage == Stage::onBreak) return WFTheme::mint;
    if (f.warning) return WFTheme::coral;
    if (f.elastic && f.agent == AgentStatus::cooking) return WFTheme::amber;
    return WFTheme::mint;
}

// Chooses what the dial's middle says; the first matching branch wins, so their order is the rule.
// A timed block, a pause and a break come before a warning, and the warning comes before the
// estimates, so its seconds replace "AGENT RUNWAY" while it lasts.
LiveStageCard::Centre LiveStageCard::centreOf(const StageFacts &f, double left, const QColor &tint,
                                              qint64 runwayMinutes, qint64 breakMin,
                                              const std::optional<QString> &emoji) {
    Centre c;
    c.mainColor = WFTheme::ink;
    auto caption = [&](const QString &text) {
        c.caption = text;
        c.captionColor = tint;
    };
    // Elastic work has no countdown unless it is snoozed; otherwise it falls through to the
    // warning or the estimates below.
    const bool timed = !f.elastic || f.snoozed;
    if (f.stage == Stage::working && timed) {
        c.main = AppActions::fmt(left);
        caption(QStringLiteral("WORK BLOCK"));
    } else if (f.stage == Stage::workPaused) {
        c.icon = QStringLiteral("pause.fill");
        c.iconSize = 22;
        c.iconColor = WFTheme::amber;
        c.main = f.elastic ? QStringLiteral("Paused") : AppActions::fmt(f.remaining);
        c.mainSize = 26;
    } else if (f.stage == Stage::onBreak) {
        c.emoji = emoji.value_or(QStringLiteral("\U0001F33F"));
        c.iconSize = 22;
        c.main = AppActions::fmt(left);
        c.mainSize = 32;
        caption(QStringLiteral("LEFT ON BREAK"));
    } else if (f.warning) {
        c.icon = QStringLiteral("hourglass");
        c.iconSize = 18;
        c.iconColor = WFTheme::coral;
        c.main = QStringLiteral("%1s").arg(*f.warning);
        c.caption = QStringLiteral("STEPPING AWAY");
        c.smallCaption = true;
        c.captionColor = WFTheme::coral;
    } else if (f.elastic && f.morningSettled) {
        const bool cooking = f.agent == AgentStatus::cooking;
        c.icon = cooking ? QStringLiteral("bolt.fill") : QStringLiteral("sparkles");
        c.iconSize = 22;
        c.iconColor = tint;
        const qint64 minutes = cooking ? MicrowaveStateMachine::clampRunway(runwayMinutes) : breakMin;
        c.main = QStringLiteral("~%1m").arg(minutes);
        c.mainSize = 30;
        c.caption = cooking ? QStringLiteral("AGENT RUNWAY") : QStringLiteral("BREAK WINDOW");
        c.smallCaption = true;
        c.captionColor = tint;
    } else if (f.elastic || f.lock) {
        // Reached by an elastic day whose morning isn't settled, or by a locked day that isn't
        // elastic. Only a reset lock shows "Reset"; another lock, or none, shows "Ready".
        const bool reset = f.lock && f.lock->isReset();
        c.icon = reset ? QStringLiteral("leaf.fill") : QStringLiteral("sun.horizon.fill");
        c.iconSize = 28;
        c.iconColor = tint;
        c.main = reset ? QStringLiteral("Reset") : QStringLiteral("Ready");
        c.mainSize = 20;
        c.mainRoundedBold = true;
    } else {
        c.main = AppActions::fmt(f.workLen);
        caption(QStringLiteral("READY"));
    }
    return c;
}

LiveStageCard::Readout LiveStageCard::readout(const QDateTime &now) const {
    return readout(now, StageFacts::ofStage(b_));
}

void LiveStageCard::readDial(const QDateTime &now, const StageFacts &f, Readout &r) const {
    // Seconds to the end with their fraction: 90,500 ms make 90.5. Without an end it is 0; after
    // the end it is negative and goes on as such to dialProgress() and centreOf().
    const double left = b_.endAt().isValid() ? now.msecsTo(b_.endAt()) / 1000.0 : 0;
    r.progress = StageTexts::dialProgress(f, left);
    std::optional<QString> emoji;
    if (b_.act()) emoji = b_.act()->emoji;
    // r.tint is read here, so the caller has to have set it: readout() does so first, and
    // refresh() brings it along in its copy of shown_.
    r.centre = centreOf(f, left, r.tint, b_.agentState().estimatedRunwayMinutes, b_.breakMin(), emoji);
}

void LiveStageCard::readMeeting(const QDateTime &now, Readout &r) const {
    // refresh() passes a copy of the shown readout, so the old meeting has to be cleared first or
    // its chip would stay when no meeting follows.
    r.meetingTime.reset();
    r.meetingHelp.clear();
    const QDateTime endOfToday = b_.cal().startOfDay(now).addSecs(86400);
    if (const std::optional<Meeting> m = app_.nextMeeting(endOfToday); m && m->start < endOfToday) {
        r.meetingTime = shortClockTime(m->start.toLocalTime().time(), QLocale());
        const QString title = m->title.value_or(QString());
        r.meetingHelp = QStringLiteral("Next meeting: ") + (title.isEmpty() ? QStringLiteral("Meeting") : title);
    }
}

LiveStageCard::Readout LiveStageCard::readout(const QDateTime &now, const StageFacts &f) const {
    Readout r;
    r.headline = StageTexts::headline(f);
    r.tint = tintOf(f);
    readDial(now, f, r);
    r.subtitle = StageTexts::subtitle(f);

    auto button = [](const QString &name, const QString &title, const QString &icon, bool prominent, Act act) {
        return Button{name, title, icon, prominent, act};
    };
    switch (f.stage) {
        case Stage::workReady:
            // The lock is asked about first: it offers only the break as a button and leaves
            // starting work to the small "Work anyway…" link. Without a lock, a day that isn't
            // elastic starts a sprint, and an elastic one needs its morning settled before it
            // offers a break.
            if (f.lock) {
                r.buttons << button(QStringLiteral("break"), QStringLiteral("Spin a %1m Break").arg(b_.breakMin()),
                                    QStringLiteral("sparkles"), true, Act::breakNow);
                r.workAnyway = true;
            } else if (!f.elastic) {
                r.buttons << button(QStringLiteral("start"), QStringLiteral("Start %1m Sprint").arg(b_.workMin()),
                                    QStringLiteral("play.fill"), true, Act::startWork);
            } else if (!f.morningSettled) {
                r.buttons << button(QStringLiteral("start"), QStringLiteral("Open Morning Check-In"),
                                    QStringLiteral("sun.horizon.fill"), true, Act::startWork);
            } else {
                r.buttons << button(QStringLiteral("break"), QStringLiteral("Spin a Break Now"),
                                    QStringLiteral("sparkles"), true, Act::breakNow);
            }
            break;
        case Stage::working:
            r.buttons << button(QStringLiteral("break"), QStringLiteral("Spin Break"), QStringLiteral("sparkles"), true,
                                Act::breakNow)
                      << button(QStringLiteral("pause"), QStringLiteral("Pause"), QStringLiteral("pause.fill"), false,
                                Act::pauseWork);
            break;
        case Stage::workPaused:
            r.buttons << button(QStringLiteral("start"), QStringLiteral("Resume Work"), QStringLiteral("play.fill"),
                                true, Act::startWork);
            break;
        case Stage::onBreak:
            r.buttons << button(QStringLiteral("overlay"), QStringLiteral("Show Break Screen"),
                                QStringLiteral("arrow.up.left.and.arrow.down.right"), false, Act::showOverlay);
            break;
        case Stage::breakDone:
            r.buttons << button(QStringLiteral("overlay"), QStringLiteral("Check In & Continue"),
                                QStringLiteral("checkmark.circle.fill"), true, Act::showOverlay);
            break;
        default:
            r.buttons << button(QStringLiteral("overlay"), QStringLiteral("Open Full Screen"),
                                QStringLiteral("arrow.up.left.and.arrow.down.right"), false, Act::showOverlay);
            break;
    }

    readMeeting(now, r);
    return r;
}

// Adds up the same parts as layoutOf(), so a change to one needs the other. The sample title "X"
// serves only to get a capsule's height, the 8 after the dial is 4 above and 4 below it, and the
// subtitle counts at its minimum of 32.
QSize LiveStageCard::sizeHint() const {
    const qreal header = QFontMetricsF(chipFont()).height() + 6;
    const qreal buttons = BigButton::capsuleSize(styleOf(Button{{}, QStringLiteral("X"), {}, true, {}})).height();
    const qreal extra = shown_->workAnyway ? 8 + QFontMetricsF(workAnywayFont()).height() : 0;
    return QSize(308, int(std::ceil(kPad * 2 + header + kGap + kDial + 8 + kGap + kSubtitle + kGap + buttons + extra)));
}

// Leaves out the progress and the centre, because DialFace repaints those itself. Anything new
// that paintEvent() draws has to be compared here, or refresh() would not repaint for it.
bool LiveStageCard::sameFrame(const Readout &a, const Readout &b) {
    if (a.headline != b.headline || a.tint != b.tint || a.subtitle != b.subtitle || a.workAnyway != b.workAnyway ||
        a.meetingTime != b.meetingTime || a.meetingHelp != b.meetingHelp || a.buttons.size() != b.buttons.size())
        return false;
    return a.buttons == b.buttons;
}

void LiveStageCard::refresh() {
    const QDateTime now = clock_.now();
    const StageFacts f = StageFacts::ofStage(b_);
    // The two minute settings are compared beside the facts because button titles contain them.
    if (f == shownFacts_ && b_.breakMin() == shownBreakMin_ && b_.workMin() == shownWorkMin_) {
        // The texts and buttons around the dial are read from these alone: only the
        // meeting's chip and the dial can have moved with the clock.
        Readout r = *shown_;
        readMeeting(now, r);
        if (r.meetingTime != shown_->meetingTime || r.meetingHelp != shown_->meetingHelp) {
            readDial(now, f, r);
            show(std::move(r), f);
            update();
            return;
        }
        readDial(now, f, r);
        // The readout is kept current without a relayout or an update() of the card; setLook()
        // repaints what moved in the dial.
        shown_ = r;
        face_->setLook(r.dial());
        return;
    }
    Readout r = readout(now, f);
    // Has to be worked out before show(), which replaces shown_ and takes r.
    const bool sameLook = sameFrame(r, *shown_);
    show(std::move(r), f);
    // The same frame from other facts (a reading the card doesn't show moved): the dial alone.
    if (!sameLook) update();
}

// Records what the next refresh() compares with, and brings the dial and the layout in line with
// the new readout. It does not repaint the card: that is left to the caller.
void LiveStageCard::show(Readout r, const StageFacts &f) {
    shownFacts_ = f;
    shownBreakMin_ = b_.breakMin();
    shownWorkMin_ = b_.workMin();
    shown_ = std::move(r);
    face_->setLook(shown_->dial());
    relayout();
}

LiveStageCard::Layout LiveStageCard::layoutOf(const Readout &r, qreal width) {
    Layout l;
    l.frame = QRectF(0, 0, width, 0);
    const qreal x = kPad, w = width - 2 * kPad;
    qreal y = kPad;
    const qreal headerH = QFontMetricsF(chipFont()).height() + 6;
    l.headline = QPointF(x, y + (headerH - QFontMetricsF(headlineFont()).height()) / 2);
    if (r.meetingTime) {
        // 7 of padding, 11 for the symbol, a gap of 4, the time and 7 of padding; paintEvent()
        // repeats these offsets, with the symbol centred at 7 + 5.5.
        const qreal cw = 7 + 11 + 4 + WFText::tabularWidth(*r.meetingTime, chipFont()) + 7;
        l.chip = QRectF(x + w - cw, y, cw, headerH);
    }
    y += headerH + kGap;
    // The dial is a square of its own (DialFace) on top of the card.
    l.dial = QPoint(qRound(width / 2.0 - kDial / 2), qRound(y + 4));
    y += kDial + 8 + kGap;
    // Subtitle: two lines at most, in a box of at least 32.
    const WFText::Block sub = WFText::measure(r.subtitle, subtitleFont(), w, 2);
    const qreal subH = std::max(kSubtitle, sub.height);
    l.subtitle = QPointF(x, y + (subH - sub.height) / 2);
    l.subtitleWidth = w;
    y += subH + kGap;
    // Buttons, side by side and centred, with "Work anyway…" under a locked day's.
    qreal total = 0;
    QList<QSizeF> sizes;
    for (const Button &b : r.buttons) {
        sizes << BigButton::capsuleSize(styleOf(b));
        total += sizes.last().width();
    }
    // One gap fewer than buttons: two of 120 make 248, so at width 308 the first starts at 30 and
    // the second at 158.
    total += 8 * (r.buttons.size() - 1);
    qreal bx = (width - total) / 2;
    const qreal by = y;
    for (const QSizeF &size : sizes) {
        l.buttons << QRectF(QPointF(bx, by), size);
        bx += size.width() + 8;
        y = std::max(y, l.buttons.last().bottom());
    }
    if (r.workAnyway) {
        const QFontMetricsF fm(workAnywayFont());
        const qreal tw = fm.horizontalAdvance(QStringLiteral("Work anyway\u2026"));
        l.workAnyway = QRectF(width / 2.0 - tw / 2, y + 8, tw, fm.height());
        y = l.workAnyway.bottom();
    }
    l.height = y + kPad;
    return l;
}

void LiveStageCard::relayout() {
    layout_ = layoutOf(*shown_, width());
    // The outline follows the widget's height, not the layout's, so it still fills the card when a
    // parent makes it taller; the half point keeps the 1-wide pen inside.
    layout_.frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    face_->move(layout_.dial);
    QList<PaintedButton> buttons;
    for (int i = 0; i < shown_->buttons.size() && i < layout_.buttons.size(); ++i) {
        const Button &b = shown_->buttons[i];
        buttons << PaintedButton{
            .name = b.name, .rect = layout_.buttons[i], .action = int(b.act), .accessibleName = b.title};
    }
    if (!layout_.workAnyway.isEmpty())
        buttons << PaintedButton{.name = QStringLiteral("workAnyway"),
                                 .rect = layout_.workAnyway.adjusted(-4, -2, 4, 2),
                                 .action = int(Act::startWork),
                                 .accessibleName = QStringLiteral("Work anyway\u2026"),
                                 .radius = 6};
    buttons_.set(buttons);
}

void LiveStageCard::press(Act act) {
    switch (act) {
        // Start, the morning check-in, Resume and "Work anyway…" all arrive here as the same act;
        // the card passes nothing along that tells them apart.
        case Act::startWork:
            app_.startWork();
            break;
        case Act::breakNow:
            app_.breakNow();
            break;
        case Act::pauseWork:
            app_.pauseWork();
            break;
        case Act::showOverlay:
            app_.showOverlay();
            break;
    }
}

void LiveStageCard::resizeEvent(QResizeEvent *) { relayout(); }

void LiveStageCard::paintEvent(QPaintEvent *) {
    const Readout &r = *shown_;
    const Layout &l = layout_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(l.frame, 20, 20);
    p.fillPath(shape, WFTheme::surface);
    p.setPen(QPen(QBrush(WFTheme::borderGradient(l.frame)), 1));
    p.drawPath(shape);
    WFText::draw(p, l.headline, 0, r.headline, headlineFont(), r.tint);
    // The chip has a rectangle only if the layout saw a meeting time, so the time can be read
    // below. This holds because refresh() lays out again whenever the meeting changes.
    if (!l.chip.isEmpty()) {
        QPainterPath cap;
        cap.addRoundedRect(l.chip, l.chip.height() / 2, l.chip.height() / 2);
        p.fillPath(cap, WFTheme::white(0.06));
        WFSymbol::draw(p, QStringLiteral("calendar"), QPointF(l.chip.left() + 7 + 5.5, l.chip.center().y()), 9.5,
                       WFTheme::inkMuted);
        WFText::drawTabular(p, QPointF(l.chip.left() + 7 + 11 + 4, l.chip.top() + 3), *r.meetingTime, chipFont(),
                            WFTheme::inkMuted);
    }
    WFText::draw(p, l.subtitle, l.subtitleWidth, r.subtitle, subtitleFont(), WFTheme::inkMuted, Qt::AlignHCenter, 2);
    for (int i = 0; i < r.buttons.size() && i < l.buttons.size(); ++i)
        BigButton::paint(p, l.buttons[i], styleOf(r.buttons[i]));
    if (!l.workAnyway.isEmpty())
        WFText::drawCentered(p, l.workAnyway.center(), QStringLiteral("Work anyway\u2026"), workAnywayFont(),
                             WFTheme::inkMuted);
    buttons_.paintFocus(p);
}


bool LiveStageCard::event(QEvent *e) {
    if (e->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(e);
        if (shown_->meetingTime && layout_.chip.contains(he->pos()))
            // The title is the invitation's text: shown as written, never as markup.
            QToolTip::showText(he->globalPos(), Qt::convertFromPlainText(shown_->meetingHelp), this,
                               layout_.chip.toRect());
        else
            QToolTip::hideText();
        // The event is taken either way: off the chip a tip still showing is hidden, and QWidget's
        // own tooltip handling is not reached.
        return true;
    }
    return QWidget::event(e);
}
