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
    : QWidget(parent), b_(b), app_(app), clock_(clock) {
    setMouseTracking(false);
    face_ = new DialFace(this);
}

QColor LiveStageCard::tintOf(const StageFacts &f) {
    if (f.stage == Stage::onBreak) return WFTheme::mint;
    if (f.warning) return WFTheme::coral;
    if (f.elastic && f.agent == AgentStatus::cooking) return WFTheme::amber;
    return WFTheme::mint;
}

LiveStageCard::Centre LiveStageCard::centreOf(const StageFacts &f, double left, const QColor &tint,
                                              qint64 runwayMinutes, qint64 breakMin,
                                              const std::optional<QString> &emoji) {
    Centre c;
    c.mainColor = WFTheme::ink;
    auto caption = [&](const QString &text) {
        c.caption = text;
        c.captionColor = tint;
    };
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
    const double left = b_.endAt().isValid() ? now.msecsTo(b_.endAt()) / 1000.0 : 0;
    r.progress = StageTexts::dialProgress(f, left);
    std::optional<QString> emoji;
    if (b_.act()) emoji = b_.act()->emoji;
    r.centre = centreOf(f, left, r.tint, b_.agentState().estimatedRunwayMinutes, b_.breakMin(), emoji);
}

void LiveStageCard::readMeeting(const QDateTime &now, Readout &r) const {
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

    auto overlay = [this] { app_.showOverlay(); };
    auto button = [](const QString &name, const QString &title, const QString &icon, bool prominent,
                     std::function<void()> action) {
        return Button{name, title, icon, prominent, std::move(action)};
    };
    switch (f.stage) {
        case Stage::workReady:
            if (f.lock) {
                r.buttons << button(QStringLiteral("break"), QStringLiteral("Spin a %1m Break").arg(b_.breakMin()),
                                    QStringLiteral("sparkles"), true, [this] { app_.breakNow(); });
                r.workAnyway = true;
            } else if (!f.elastic) {
                r.buttons << button(QStringLiteral("start"), QStringLiteral("Start %1m Sprint").arg(b_.workMin()),
                                    QStringLiteral("play.fill"), true, [this] { app_.startWork(); });
            } else if (!f.morningSettled) {
                r.buttons << button(QStringLiteral("start"), QStringLiteral("Open Morning Check-In"),
                                    QStringLiteral("sun.horizon.fill"), true, [this] { app_.startWork(); });
            } else {
                r.buttons << button(QStringLiteral("break"), QStringLiteral("Spin a Break Now"),
                                    QStringLiteral("sparkles"), true, [this] { app_.breakNow(); });
            }
            break;
        case Stage::working:
            r.buttons << button(QStringLiteral("break"), QStringLiteral("Spin Break"), QStringLiteral("sparkles"), true,
                                [this] { app_.breakNow(); })
                      << button(QStringLiteral("pause"), QStringLiteral("Pause"), QStringLiteral("pause.fill"), false,
                                [this] { app_.pauseWork(); });
            break;
        case Stage::workPaused:
            r.buttons << button(QStringLiteral("start"), QStringLiteral("Resume Work"), QStringLiteral("play.fill"),
                                true, [this] { app_.startWork(); });
            break;
        case Stage::onBreak:
            r.buttons << button(QStringLiteral("overlay"), QStringLiteral("Show Break Screen"),
                                QStringLiteral("arrow.up.left.and.arrow.down.right"), false, overlay);
            break;
        case Stage::breakDone:
            r.buttons << button(QStringLiteral("overlay"), QStringLiteral("Check In & Continue"),
                                QStringLiteral("checkmark.circle.fill"), true, overlay);
            break;
        default:
            r.buttons << button(QStringLiteral("overlay"), QStringLiteral("Open Full Screen"),
                                QStringLiteral("arrow.up.left.and.arrow.down.right"), false, overlay);
            break;
    }

    readMeeting(now, r);
    return r;
}

QSize LiveStageCard::sizeHint() const {
    const qreal header = QFontMetricsF(chipFont()).height() + 6;
    const qreal buttons = BigButton::capsuleSize(styleOf(Button{{}, QStringLiteral("X"), {}, true, {}})).height();
    const qreal extra = readout(clock_.now()).workAnyway ? 8 + QFontMetricsF(workAnywayFont()).height() : 0;
    return QSize(308, int(std::ceil(kPad * 2 + header + kGap + kDial + 8 + kGap + kSubtitle + kGap + buttons + extra)));
}

bool LiveStageCard::sameFrame(const Readout &a, const Readout &b) {
    if (a.headline != b.headline || a.tint != b.tint || a.subtitle != b.subtitle || a.workAnyway != b.workAnyway ||
        a.meetingTime != b.meetingTime || a.meetingHelp != b.meetingHelp || a.buttons.size() != b.buttons.size())
        return false;
    for (qsizetype i = 0; i < a.buttons.size(); ++i) {
        const Button &x = a.buttons[i], &y = b.buttons[i];
        if (x.name != y.name || x.title != y.title || x.icon != y.icon || x.prominent != y.prominent) return false;
    }
    return true;
}

void LiveStageCard::refresh() {
    if (!shown_) {
        update();
        return;
    }
    const QDateTime now = clock_.now();
    const StageFacts f = StageFacts::ofStage(b_);
    if (f == shownFacts_ && b_.breakMin() == shownBreakMin_ && b_.workMin() == shownWorkMin_) {
        // The texts and buttons around the dial are read from these alone: only the
        // meeting's chip and the dial can have moved with the clock.
        Readout r = *shown_;
        readMeeting(now, r);
        if (r.meetingTime != shown_->meetingTime || r.meetingHelp != shown_->meetingHelp) {
            update();
            return;
        }
        readDial(now, f, r);
        face_->setLook(r.dial());
        return;
    }
    const Readout r = readout(now, f);
    if (!sameFrame(r, *shown_)) {
        update();
        return;
    }
    // The same frame from other facts (a reading the card doesn't show moved): these are its facts now.
    shownFacts_ = f;
    shownBreakMin_ = b_.breakMin();
    shownWorkMin_ = b_.workMin();
    face_->setLook(r.dial());
}

qreal LiveStageCard::dialTop() const { return kPad + QFontMetricsF(chipFont()).height() + 6 + kGap + 4; }

void LiveStageCard::resizeEvent(QResizeEvent *) { face_->move(qRound(width() / 2.0 - kDial / 2), qRound(dialTop())); }

void LiveStageCard::paintEvent(QPaintEvent *) {
    shownFacts_ = StageFacts::ofStage(b_);
    shownBreakMin_ = b_.breakMin();
    shownWorkMin_ = b_.workMin();
    const Readout r = readout(clock_.now(), shownFacts_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 20, 20);
    shown_ = r;
    face_->setLook(r.dial());
    regions_.clear();
    p.fillPath(shape, WFTheme::surface);
    p.setPen(QPen(QBrush(WFTheme::borderGradient(card)), 1));
    p.drawPath(shape);

    const qreal x = kPad, w = width() - 2 * kPad;
    qreal y = kPad;
    // Header: headline and the meeting chip.
    const QFont hf = headlineFont();
    const qreal headerH = QFontMetricsF(chipFont()).height() + 6;
    WFText::draw(p, QPointF(x, y + (headerH - QFontMetricsF(hf).height()) / 2), 0, r.headline, hf, r.tint);
    chipRect_ = {};
    chipHelp_.clear();
    if (r.meetingTime) {
        const QFont cf = chipFont();
        const qreal tw = WFText::tabularWidth(*r.meetingTime, cf);
        const qreal cw = 7 + 11 + 4 + tw + 7;
        chipRect_ = QRectF(x + w - cw, y, cw, headerH);
        QPainterPath cap;
        cap.addRoundedRect(chipRect_, headerH / 2, headerH / 2);
        p.fillPath(cap, WFTheme::white(0.06));
        WFSymbol::draw(p, QStringLiteral("calendar"), QPointF(chipRect_.left() + 7 + 5.5, chipRect_.center().y()), 9.5,
                       WFTheme::inkMuted);
        WFText::drawTabular(p, QPointF(chipRect_.left() + 7 + 11 + 4, y + 3), *r.meetingTime, cf, WFTheme::inkMuted);
        chipHelp_ = r.meetingHelp;
    }
    y += headerH + kGap;

    // The dial is a square of its own (DialFace) on top of the card.
    y += kDial + 8 + kGap;

    // Subtitle: two lines at most, in a box of at least 32.
    const WFText::Block sub = WFText::measure(r.subtitle, subtitleFont(), w, 2);
    const qreal subH = std::max(kSubtitle, sub.height);
    WFText::draw(p, QPointF(x, y + (subH - sub.height) / 2), w, r.subtitle, subtitleFont(), WFTheme::inkMuted,
                 Qt::AlignHCenter, 2);
    y += subH + kGap;

    // Buttons, side by side and centred, with "Work anyway…" under a locked day's.
    qreal total = 0;
    QList<QSizeF> sizes;
    for (const Button &b : r.buttons) {
        sizes << BigButton::capsuleSize(styleOf(b));
        total += sizes.last().width();
    }
    total += 8 * (r.buttons.size() - 1);
    qreal bx = (width() - total) / 2;
    qreal by = y;
    for (int i = 0; i < r.buttons.size(); ++i) {
        const QRectF capsule(QPointF(bx, by), sizes[i]);
        BigButton::paint(p, capsule, styleOf(r.buttons[i]));
        regions_.add(r.buttons[i].name, capsule, r.buttons[i].action);
        bx += sizes[i].width() + 8;
        y = std::max(y, capsule.bottom());
    }
    if (r.workAnyway) {
        const QString t = QStringLiteral("Work anyway\u2026");
        const QFont f = workAnywayFont();
        const QFontMetricsF fm(f);
        const QRectF tr(width() / 2.0 - fm.horizontalAdvance(t) / 2, y + 8, fm.horizontalAdvance(t), fm.height());
        WFText::drawCentered(p, tr.center(), t, f, WFTheme::inkMuted);
        regions_.add(QStringLiteral("workAnyway"), tr, [this] { app_.startWork(); });
    }
}

void LiveStageCard::mousePressEvent(QMouseEvent *e) { regions_.press(e->position()); }
void LiveStageCard::mouseReleaseEvent(QMouseEvent *e) { regions_.release(e->position()); }

bool LiveStageCard::event(QEvent *e) {
    if (e->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(e);
        if (!chipHelp_.isEmpty() && chipRect_.contains(he->pos()))
            // The title is the invitation's text: shown as written, never as markup.
            QToolTip::showText(he->globalPos(), Qt::convertFromPlainText(chipHelp_), this, chipRect_.toRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}
