/*
 * Turns the day model's state into a Facts snapshot, combines it with the widget's size into a
 * Layout, and paints from that stored Layout. Model signals reach refresh(), which lays out again
 * only when the snapshot differs, or refreshBrief(), which feeds the brief card its text. The
 * column, picker and tabs are painted, while the hold button and the card are child widgets that
 * relayout() places. Activated buttons come back through act() as an Act value, and picking an
 * edition runs through the same refresh path.
 */
#include "screens/evening_screen.h"

#include "brief_reader/briefing_view.h"
#include "kit/hold_to_unlock.h"
#include "kit/segmented_picker.h"
#include "kit/theme.h"
#include "model/brain.h"
#include "ports/app_actions.h"
#include "screens/day_off_screen.h"
#include "screens/overlay_view.h"

#include <QPainter>

namespace {
const qreal kPad = 40, kGap = 44;
// The index is the edition number kept in edition_, so the order must match refreshBrief(), which
// takes 0 as tonight's.
const QStringList kEditions{QStringLiteral("Tonight's Edition"), QStringLiteral("Morning Edition")};
}  // namespace

EveningScreen::EveningScreen(const Brain &b, AppActions &app, const Clock &clock, OverlayView &overlay, QWidget *parent)
    : QWidget(parent),
      b_(b),
      app_(app),
      clock_(clock),
      overlay_(overlay),
      buttons_(this, [this](const PaintedButton &button) { act(button); }, &clock) {
    setAttribute(Qt::WA_TranslucentBackground);
    hold_ = new HoldToUnlock(
        clock_, [this] { app_.eveningUnlock(); }, QStringLiteral("Emergency \u00b7 hold 3s for 10m"), this);
    hold_->setAccessibleName(hold_->label());
    buttons_.includeChild(hold_);
    brief_ = new BriefingView(clock_, overlay_.linkOpener(), this);
    brief_->hide();
    // The card follows both briefs and the runs live (the run's status file changes when
    // an evening run starts and ends); the rest follows whatever the day model publishes,
    // laid out again only when what the screen shows has changed.
    for (auto signal : {&Brain::briefingChanged, &Brain::eveningBriefingChanged, &Brain::briefRunningChanged,
                        &Brain::briefStatusChanged})
        connect(&b_, signal, this, [this] { refreshBrief(); });
    connect(&b_, &Brain::changed, this, &EveningScreen::refresh);
    connect(&b_, &Brain::catalogChanged, this, &EveningScreen::refresh);
    // Set directly, not through refresh(): that returns early for a child not yet shown, or when
    // the facts equal the default ones, and layout_ would stay empty.
    facts_ = facts();
    relayout();
    refreshBrief();
}

// Signals that came while the screen was hidden were dropped by refresh(), so each showing catches
// up here after asking for both briefs.
void EveningScreen::showEvent(QShowEvent *) {
    app_.dayEditor().loadBriefing();
    app_.dayEditor().loadEvening();
    refreshBrief();
    refresh();
}

EveningScreen::Side EveningScreen::side() const {
    // Tested first, so an evening brief gives both tabs even when there is no morning text to put
    // under the second.
    if (b_.hasEveningBrief()) return Side::editions;
    if (b_.briefing()) return Side::morningOnly;
    return Side::none;
}

// Whatever the layout takes from the model has to be read here and compared in Facts::operator==,
// or refresh() will not notice it change.
EveningScreen::Facts EveningScreen::facts() const {
    Facts f;
    f.side = side();
    f.tab = edition_;
    f.ideas = app_.radarMissions(4);
    f.live = app_.hasLiveAudibles();
    f.breakMin = b_.breakMin();
    return f;
}

DayEndColumn EveningScreen::column(const Facts &f) {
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
    c.card = RadarMissionsCard(f.ideas, f.live);
    // Each action is an Act value that act() switches on, so a new button needs a case there.
    c.buttons = {
        {QStringLiteral("sendToPhoneAndCloseUp"),
         BigButtonStyle{QStringLiteral("Send to Phone & Close Up"), QStringLiteral("iphone.and.arrow.forward"),
                        WFTheme::mint, true, false},
         sendToPhoneAndCloseUp},
        {QStringLiteral("breakNow"),
         BigButtonStyle{DayOffScreen::spinTitle(f.breakMin), QStringLiteral("sparkles"), WFTheme::mint, false, false},
         breakNow},
    };
    return c;
}

EveningScreen::Layout EveningScreen::layout(const Facts &f, const QSizeF &size) {
    Layout l;
    l.column = column(f);
    l.tab = f.tab;
    const qreal inside = qMax<qreal>(1, size.width() - 2 * kPad);
    const qreal natural = l.column.naturalWidth(qMin(mainMaxWidth, inside));
    qreal mainW = natural, briefW = 0;
    // Short of room the main column gives up width first, down to what keeps its ways out
    // and headline whole; then the brief side, down to 320; then the brief side goes.
    if (f.side != Side::none) {
        // With a natural width of 640 and a minimum of 400: a 1400 wide screen has 1320 inside, so
        // main keeps 640 and the brief gets 600. At 1100, main drops to 400 and the brief to 576.
        // At 800 only 276 would be left, below 320, so the brief goes and main returns to its
        // natural width. The inner qMin keeps qBound's lower limit from passing its upper one.
        const qreal main = qBound(qMin(l.column.minimumWidth(), natural), inside - kGap - briefWidth, natural);
        const qreal brief = qMin<qreal>(briefWidth, inside - kGap - main);
        if (brief >= 320) {
            mainW = main;
            briefW = brief;
        }
    }
    const qreal rowW = mainW + (briefW > 0 ? kGap + briefW : 0);
    const qreal left = (size.width() - rowW) / 2;
    // In a height of 700, a 690 high column exceeds 684 and starts at 2; a taller one starts above
    // the widget's top edge.
    const qreal mainH = l.column.height(mainW);
    // Centred; when it does not fit, the ways out at the bottom stay whole.
    const qreal top = mainH <= size.height() - 16 ? (size.height() - mainH) / 2 : size.height() - 8 - mainH;
    l.main = l.column.layout(left + mainW / 2, top, mainW);
    l.hold = QRect(l.main.hold.topLeft().toPoint(), QSize(int(HoldToUnlock::fullWidth), int(HoldToUnlock::height)));
    l.buttons = l.column.paintedButtons(l.main);
    // briefCard stays empty here, which relayout() reads as the order to hide the card.
    if (briefW <= 0) return l;

    const qreal pickerH = f.side == Side::editions ? WFSegmented::height + 12 : 0;
    // A height of 900 without a picker gives the full 680 with 110 above and below; 600 gives 520
    // with 40.
    const qreal cardH = qMax<qreal>(0, qMin<qreal>(680, size.height() - 2 * kPad - pickerH));
    const qreal sideTop = (size.height() - pickerH - cardH) / 2;
    l.briefCard = QRect(qRound(left + mainW + kGap), qRound(sideTop + pickerH), qRound(briefW), qRound(cardH))
                      .marginsAdded(BriefingView::shadowMargins());
    if (f.side != Side::editions) return l;
    l.picker = QRectF(left + mainW + kGap + (briefW - pickerWidth) / 2, sideTop, pickerWidth, WFSegmented::height);
    l.segments = WFSegmented::segments(l.picker, kEditions.size());
    for (int i = 0; i < l.segments.size(); ++i) {
        l.buttons << PaintedButton{.name = QStringLiteral("tab%1").arg(i),
                                   .rect = l.segments[i],
                                   .action = pickEdition,
                                   .arg = QString::number(i),
                                   .accessibleName = kEditions[i],
                                   .radius = 6};
    }
    return l;
}

// A widget without a parent refreshes even while hidden.
void EveningScreen::refresh() {
    // A screen the overlay has put aside reads nothing until it shows again.
    if (parentWidget() && isHidden()) return;
    Facts now = facts();
    if (now == facts_) return;
    facts_ = std::move(now);
    relayout();
}

// Works from the stored facts_, so a resize places everything anew without reading the model.
void EveningScreen::relayout() {
    layout_ = layout(facts_, size());
    buttons_.set(layout_.buttons);
    if (hold_->geometry() != layout_.hold) hold_->setGeometry(layout_.hold);
    const bool brief = !layout_.briefCard.isEmpty();
    if (brief && brief_->geometry() != layout_.briefCard) brief_->setGeometry(layout_.briefCard);
    brief_->setVisible(brief);
    update();
}

void EveningScreen::resizeEvent(QResizeEvent *) { relayout(); }

void EveningScreen::refreshBrief() {
    const Side s = side();
    // The card keeps its last inputs when there is no brief; hiding it is left to relayout().
    if (s == Side::none) return;
    // edition_ alone does not decide: it starts at 0, yet with only a morning brief the morning
    // text must show.
    const bool tonight = s == Side::editions && edition_ == 0;
    BriefingInputs in;
    in.text = tonight ? b_.eveningBriefing() : b_.briefing();
    in.writing = tonight && app_.eveningRunning();
    // The same limit as the card height in layout(); change both together.
    in.maxHeight = 680;
    in.editionLabel = tonight ? QStringLiteral("EVENING EDITION") : QStringLiteral("MORNING EDITION");
    brief_->setInputs(in);
}

void EveningScreen::act(const PaintedButton &b) {
    switch (Act(b.action)) {
        case sendToPhoneAndCloseUp:
            app_.sendToPhoneAndCloseUp();
            break;
        case breakNow:
            app_.breakNow();
            break;
        case pickEdition:
            // Must be set before the two calls below: refreshBrief() picks the text by it, and
            // refresh() sees the new tab through facts().
            edition_ = b.arg.toInt();
            refreshBrief();
            refresh();
            break;
    }
}

// Reads only layout_, so a change shows once relayout() has run. Focus is painted last to lie over
// the column and picker.
void EveningScreen::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    layout_.column.paint(p, layout_.main);
    if (!layout_.picker.isEmpty()) WFSegmented::paint(p, layout_.picker, kEditions, layout_.tab);
    buttons_.paintFocus(p);
}
