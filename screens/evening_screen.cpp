#include "screens/evening_screen.h"

#include "ports/app_actions.h"
#include "model/brain.h"
#include "screens/day_off_screen.h"
#include "screens/overlay_view.h"
#include "kit/hold_to_unlock.h"
#include "kit/segmented_picker.h"
#include "kit/theme.h"
#include "brief_reader/briefing_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const qreal kPad = 40, kGap = 44;
}

EveningScreen::EveningScreen(const Brain &b, AppActions &app, const Clock &clock, OverlayView &overlay, QWidget *parent)
    : QWidget(parent), b_(b), app_(app), clock_(clock), overlay_(overlay) {
    setAttribute(Qt::WA_TranslucentBackground);
    hold_ = new HoldToUnlock(
        clock_, [this] { app_.eveningUnlock(); }, QStringLiteral("Emergency \u00b7 hold 3s for 10m"), this);
    brief_ = new BriefingView(clock_, overlay_.linkOpener(), this);
    brief_->hide();
    // The card follows both briefs and the runs live.
    // (the run's status file changes when an evening run starts and ends).
    for (auto signal : {&Brain::briefingChanged, &Brain::eveningBriefingChanged, &Brain::briefRunningChanged,
                        &Brain::briefStatusChanged})
        connect(&b_, signal, this, [this] {
            refreshBrief();
            update();
        });
    connect(&b_, &Brain::catalogChanged, this, [this] { update(); });
    refreshBrief();
}

void EveningScreen::showEvent(QShowEvent *) {
    app_.dayEditor().loadBriefing();
    app_.dayEditor().loadEvening();
    refreshBrief();
    update();
}

EveningScreen::Side EveningScreen::side() const {
    if (b_.hasEveningBrief()) return Side::editions;
    if (b_.briefing()) return Side::morningOnly;
    return Side::none;
}

DayEndColumn EveningScreen::column() {
    DayEndColumn c;
    c.symbol = QStringLiteral("moon.stars.fill");
    c.accent = WFTheme::amber;
    c.medallionSize = 76;
    c.kicker = QStringLiteral("EVENING");
    c.kickerTracking = 1.6;
    c.headline = QStringLiteral("Work's done for today.");
    c.headlineSize = 48;
    c.body = QStringLiteral("Close the laptop. The evening is yours, and theirs.");
    c.bodySize = 19;
    c.card = RadarMissionsCard(app_.radarMissions(4), app_.hasLiveAudibles());
    c.buttons = {
        {QStringLiteral("sendToPhoneAndCloseUp"),
         BigButtonStyle{QStringLiteral("Send to Phone & Close Up"), QStringLiteral("iphone.and.arrow.forward"),
                        WFTheme::mint, true, false},
         [this] { app_.sendToPhoneAndCloseUp(); }},
        {QStringLiteral("breakNow"),
         BigButtonStyle{DayOffScreen::spinTitle(b_.breakMin()), QStringLiteral("sparkles"), WFTheme::mint, false,
                        false},
         [this] { app_.breakNow(); }},
    };
    return c;
}

void EveningScreen::refreshBrief() {
    const Side s = side();
    if (s == Side::none) return;
    const bool tonight = s == Side::editions && overlay_.eveTab == 0;
    BriefingInputs in;
    in.text = tonight ? b_.eveningBriefing() : b_.briefing();
    in.writing = tonight && app_.eveningRunning();
    in.maxHeight = 680;
    in.editionLabel = tonight ? QStringLiteral("EVENING EDITION") : QStringLiteral("MORNING EDITION");
    brief_->setInputs(in);
}

void EveningScreen::mousePressEvent(QMouseEvent *e) { regions_.press(e->position()); }
void EveningScreen::mouseReleaseEvent(QMouseEvent *e) { regions_.release(e->position()); }

EveningScreen::Frame EveningScreen::frame(const DayEndColumn &c) const {
    Frame f;
    f.side = side();
    f.mainW = c.naturalWidth(qMin(mainMaxWidth, qMax<qreal>(1, width() - 2 * kPad)));
    // The brief side gives up width first; the main column and its ways out stay whole.
    f.briefW = f.side == Side::none ? 0 : qBound<qreal>(0, width() - 2 * kPad - kGap - f.mainW, briefWidth);
    if (f.briefW < 320) f.briefW = 0;
    const qreal rowW = f.mainW + (f.briefW > 0 ? kGap + f.briefW : 0);
    f.left = (width() - rowW) / 2;
    f.pickerH = f.side == Side::editions ? WFSegmented::height + 12 : 0;
    const qreal cardH = qMax<qreal>(0, qMin<qreal>(680, height() - 2 * kPad - f.pickerH));
    f.sideTop = (height() - f.pickerH - cardH) / 2;
    f.card = QRect(qRound(f.left + f.mainW + kGap), qRound(f.sideTop + f.pickerH), qRound(f.briefW), qRound(cardH))
                 .marginsAdded(BriefingView::shadowMargins());
    return f;
}

void EveningScreen::placeBrief(const Frame &f) {
    if (f.briefW <= 0) {
        brief_->hide();
        return;
    }
    if (brief_->geometry() != f.card) brief_->setGeometry(f.card);
    if (!brief_->isVisible()) brief_->show();
}

void EveningScreen::resizeEvent(QResizeEvent *) {
    // Placed before the first paint, so an offscreen render finds the card laid out.
    placeBrief(frame(column()));
    update();
}

void EveningScreen::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    regions_.clear();
    const DayEndColumn c = column();
    const Frame f = frame(c);
    const qreal mainH = c.height(f.mainW);
    const qreal top = mainH <= height() - 16 ? (height() - mainH) / 2 : height() - 8 - mainH;
    const QRectF hold = c.paint(p, f.left + f.mainW / 2, top, f.mainW, regions_);
    const QPoint holdPos = hold.topLeft().toPoint();
    if (hold_->pos() != holdPos) hold_->move(holdPos);
    placeBrief(f);
    if (f.side == Side::editions && f.briefW > 0) {
        const QRectF picker(f.left + f.mainW + kGap + (f.briefW - pickerWidth) / 2, f.sideTop, pickerWidth,
                            WFSegmented::height);
        const QList<QRectF> segs = WFSegmented::paint(
            p, picker, {QStringLiteral("Tonight's Edition"), QStringLiteral("Morning Edition")}, overlay_.eveTab);
        for (int i = 0; i < segs.size(); ++i)
            regions_.add(QStringLiteral("tab%1").arg(i), segs[i], [this, i] {
                overlay_.eveTab = i;
                refreshBrief();
                update();
            });
    }
}
