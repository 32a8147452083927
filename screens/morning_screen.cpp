/*
 * Runs the morning check-in: it copies what it shows from the day model into facts_, has
 * Morning::layout turn that into layout_, and takes painting, buttons and child widgets from that
 * one layout. Model changes pass through refresh, which drops those that alter nothing on the
 * card; resizing and scrolling go straight to relayout. Button presses arrive in act and leave as
 * calls on the app. The brief card runs on a separate path, where refreshBrief asks for the day's
 * events and feedBrief hands over a full set of inputs.
 */
#include "screens/morning_screen.h"

#include "brief_reader/briefing_view.h"
#include "engine/clock_text.h"
#include "engine/sun.h"
#include "kit/big_button.h"
#include "kit/check_circle.h"
#include "kit/checklist_toggle.h"
#include "kit/emblems.h"
#include "kit/glow.h"
#include "kit/hold_to_unlock.h"
#include "kit/symbols.h"
#include "kit/theme.h"
#include "model/brain.h"
#include "ports/app_actions.h"
#include "screens/overlay_view.h"

#include <QEasingCurve>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>

namespace {
// A critically damped spring of response 0.32 s over the animation's settle time, scaled
// to end exactly on the target.
qreal spring(qreal progress) {
    // The raw curve 1 - (1 + x)e^-x rises without overshoot but only approaches 1. Dividing by its
    // value at the end of the span makes progress 1 give exactly 1, so the bar does not stop
    // short.
    const qreal omega = 2 * M_PI / 0.32;
    const qreal span = omega * MorningScreen::barSettleMs / 1000.0;
    auto at = [](qreal x) { return 1 - (1 + x) * std::exp(-x); };
    return at(span * progress) / at(span);
}

// toAlignedRect rounds outwards, so a part that covers a fraction of a dirty pixel is still
// painted.
bool meets(const QRegion &dirty, const QRectF &r) { return dirty.intersects(r.toAlignedRect()); }
}  // namespace

MorningScreen::MorningScreen(const Brain &b, AppActions &app, const Clock &clock, OverlayView &overlay, QWidget *parent)
    : QWidget(parent),
      b_(b),
      app_(app),
      clock_(clock),
      overlay_(overlay),
      buttons_(this, [this](const PaintedButton &button) { act(button); }, &clock) {
    setAttribute(Qt::WA_TranslucentBackground);
    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setPlaceholderText(QStringLiteral("Set your #1 focus for today (optional)\u2026"));
    field_->setAccessibleName(QStringLiteral("Top focus for today"));
    field_->setFont(Morning::focusFieldFont());
    QPalette pal = field_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, WFTheme::ink);
    pal.setColor(QPalette::PlaceholderText, WFTheme::alpha(WFTheme::inkMuted, 0.7));
    field_->setPalette(pal);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    // Return saves the draft without leaving the screen; the footer's actions save it too.
    connect(field_, &QLineEdit::returnPressed, this, [this] { commitDraftFocusIfNeeded(); });
    hold_ = new HoldToUnlock(
        clock_, [this] { footer(&AppActions::morningPassed); }, QStringLiteral("Skip for now \u00b7 hold 3s"), this);
    hold_->setAccessibleName(hold_->label());
    hold_->hide();
    brief_ = new BriefingView(clock_, overlay_.linkOpener(), this);
    buttons_.includeChild(field_);
    buttons_.includeChild(hold_);
    buttons_.includeChild(brief_, PaintedButtons::Read::last);  // the side column, after the check-in
    connect(&buttons_, &PaintedButtons::focusMoved, this, &MorningScreen::focusMoved);

    bar_.setDuration(barSettleMs);
    QEasingCurve curve;
    curve.setCustomType(spring);
    bar_.setEasingCurve(curve);
    // Each step repaints the bar and 2 pixels around it, not the whole screen.
    connect(&bar_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        shown_ = v.toReal();
        update(layout_.bar.toAlignedRect().adjusted(-2, -2, 2, 2));
    });

    // Must come after the brief card is made, since follow() feeds it at once. The first facts are
    // read directly rather than through refresh, which would return early while the screen is
    // hidden.
    follow();
    facts_ = facts();
    relayout();
    // Shown value and target start out equal, so the bar opens at the current progress instead of
    // growing from nothing.
    shown_ = barTarget_ = layout_.progress.fraction;
}

MorningScreen::~MorningScreen() = default;

void MorningScreen::follow() {
    // The card: whatever the day model publishes (the checklist comes with the catalog);
    // it is laid out again only when what it shows has changed.
    connect(&b_, &Brain::changed, this, &MorningScreen::refresh);
    connect(&b_, &Brain::catalogChanged, this, &MorningScreen::refresh);
    // The brief card's inputs.
    for (auto signal :
         {&Brain::briefingChanged, &Brain::briefRunningChanged, &Brain::briefStatusChanged, &Brain::briefMsgChanged,
          &Brain::historyChanged, &Brain::householdChanged, &Brain::catalogChanged})
        connect(&b_, signal, this, [this] { refreshBrief(); });
    // The signals report changes only, so the card needs this first feed.
    refreshBrief();
}

// Changes that come while the screen is hidden are dropped here, and showEvent calls this again to
// catch up. A screen without a parent is refreshed even when hidden.
void MorningScreen::refresh() {
    // A screen the overlay has put aside reads nothing until it shows again.
    if (parentWidget() && isHidden()) return;
    Morning::Facts now = facts();
    // Compares the checklist, the ticks, the peek and the top focus; a model change that touches
    // none of them costs no layout.
    if (now == facts_) return;
    facts_ = std::move(now);
    relayout();
}

Morning::Facts MorningScreen::facts() const {
    Morning::Facts f;
    f.checklist = b_.checklist();
    f.checks = b_.checks();
    f.peek = b_.peek();
    if (const auto todo = b_.topFocusTodo()) f.topFocus = todo->title;
    return f;
}

// The one place where layout_ is replaced. Buttons, child widgets and the bar are brought in line
// straight after, so they do not work from different layouts.
void MorningScreen::relayout() {
    layout_ = Morning::layout(facts_, size(), scroll_);
    // Takes back the clamped value; otherwise the next wheel step would start from a position the
    // list cannot have.
    scroll_ = layout_.scroll;
    buttons_.set(layout_.buttons);
    placeChildren();
    springBar(layout_.progress.fraction);
    update();
}

// An empty rectangle means hide, and is not applied as geometry. Geometry is set before the widget
// is shown, so it does not appear at its old place first.
void MorningScreen::placeChildren() {
    const bool field = !layout_.field.isEmpty();
    if (field && field_->geometry() != layout_.field) field_->setGeometry(layout_.field);
    field_->setVisible(field);
    const bool hold = !layout_.hold.isEmpty();
    if (hold && hold_->geometry() != layout_.hold) hold_->setGeometry(layout_.hold);
    hold_->setVisible(hold);
    if (brief_->geometry() != layout_.brief) brief_->setGeometry(layout_.brief);
    brief_->setVisible(layout_.briefShown);
}

void MorningScreen::springBar(qreal target) {
    // relayout comes here on every scroll and resize as well. Comparing with the target rather
    // than the shown value lets a running animation go on undisturbed.
    if (target == barTarget_) return;
    barTarget_ = target;
    // It moves only where it can be seen; a screen not on show (or drawn to an image)
    // stands at the settled value.
    const QWindow *w = window()->windowHandle();
    // A widget has no window handle until its native window exists, so null counts as not on show.
    if (!isVisible() || !w || !w->isExposed()) {
        bar_.stop();
        shown_ = target;
        return;
    }
    bar_.stop();
    // Starts from where the bar stands: if a second tick comes while it passes 0.35, it goes on
    // from 0.35 without a jump.
    bar_.setStartValue(shown_);
    bar_.setEndValue(target);
    bar_.start();
}

void MorningScreen::act(const PaintedButton &button) {
    switch (Morning::Act(button.action)) {
        case Morning::toggleRow: {
            // As the row was drawn, not as the model reads now.
            const int i = button.arg.toInt();
            // The index is checked against the rows laid out now. The tick state passed on is the
            // one the user saw when pressing.
            if (i >= 0 && i < layout_.rows.size())
                WFChecklist::toggle(app_.dayEditor(), b_.checks(), i, layout_.rows[i].ticked);
            break;
        }
        case Morning::needLaptop:
            footer(&AppActions::lookAway);
            break;
        case Morning::startWorkday:
            footer(&AppActions::morningPassed);
            break;
        case Morning::closePeek:
            footer(&AppActions::closePeek);
            break;
    }
}

void MorningScreen::focusMoved(const QString &name) {
    // A row the keyboard comes to scrolls into view.
    if (!name.startsWith(QLatin1String("row"))) return;
    // "row12" gives 12. toInt gives 0 when it cannot read a number, so no other button's name may
    // begin with "row", or focusing it would scroll to the first row.
    const qreal scroll = Morning::scrollToShow(layout_, name.mid(3).toInt());
    // scrollToShow returns the scroll unchanged for a row already whole in view, which ends here
    // without a new layout.
    if (scroll == scroll_) return;
    scroll_ = scroll;
    relayout();
}

// Called for Return and before each footer action. A blank draft adds nothing.
void MorningScreen::commitDraftFocusIfNeeded() {
    // A preview saves nothing: the draft waits in the field.
    if (b_.peek() == MorningPeek::preview) return;
    const QString title = field_->text().trimmed();
    if (title.isEmpty()) return;
    app_.dayEditor().addTodo(title, true);
    // Clearing keeps a footer press after Return from adding the same title again.
    field_->clear();
}

// The draft goes first, while peek() still has its value from the moment of the press. The other
// way round, the preview test would read whatever the action left behind.
void MorningScreen::footer(void (AppActions::*action)()) {
    commitDraftFocusIfNeeded();
    (app_.*action)();
}

QString MorningScreen::briefEmpty() const {
    return Morning::briefEmpty(app_.briefScript().has_value(), b_.briefStatus());
}

// Refreshes first, since model changes were ignored while the screen was hidden, then asks for the
// briefing only if the model has none.
void MorningScreen::showEvent(QShowEvent *) {
    refresh();
    if (!b_.briefing()) app_.dayEditor().loadBriefing();
    refreshBrief();
    // The screen opens with the focus on itself, not in the field: the field takes it when
    // clicked or tabbed to (an idle blinking cursor repaints twice a second for as long as
    // the check-in waits, from 05:00).
    QWidget *focus = window()->focusWidget();
    // Focus that already sits on a visible widget in this window is left there.
    if (!focus || !focus->isVisibleTo(window())) setFocus(Qt::OtherFocusReason);
}

// The card is fed straight away with the events known so far, and again if the listing brings
// different ones. Both feeds are needed, because the listing answers through a callback.
void MorningScreen::refreshBrief() {
    app_.listDay(0, [self = QPointer<MorningScreen>(this)](const DayList &list) {
        // The callback may run after the screen is gone; the QPointer is null by then.
        if (!self) return;
        QList<QHash<QString, QString>> rows = eventRows(list.events, BriefingInputs::shownEvents);  // the card shows these
        QString lacks = dayLacksText(list.leftOut);
        // An unchanged listing ends here, so the card is not handed the same inputs twice.
        if (rows == self->todayRows_ && lacks == self->todayLacks_) return;
        self->todayRows_ = std::move(rows);
        self->todayLacks_ = std::move(lacks);
        self->feedBrief();
    });
    feedBrief();
}

// Builds the inputs from scratch each time, so nothing from an earlier state lingers, such as a
// refresh action after the script has been removed.
void MorningScreen::feedBrief() {
    const QDateTime now = clock_.now();
    const Cal cal = Cal::current();
    const bool script = app_.briefScript().has_value();
    const bool writing = b_.briefRunning();
    BriefingInputs in;
    in.text = b_.briefing();
    in.writing = writing;
    in.empty = briefEmpty();
    // The same 740 caps the height in placeBrief; change both together.
    in.maxHeight = 740;
    in.editionLabel = QStringLiteral("MORNING EDITION");
    in.daylightSummary = sunWindowText(Engine::sunOnHouse(now, b_.catalog(), cal), cal.startOfDay(now), cal, QLocale());
    in.fallbackEvents = todayRows_;
    in.fallbackLacks = todayLacks_;
    in.fallbackBreakSummary = Morning::breakSummary(b_.didCount());
    in.fallbackRoomCue = Morning::roomCue(b_.houseStats());
    // Rewriting is offered only with a script and no run in progress, copy and paste only without
    // a script. While a scripted run is writing, none of the three is set.
    if (script && !writing) in.onRefresh = [this] { app_.rewriteBriefing(); };
    if (!script) {
        in.onCopyPrompt = [this] { app_.copyBriefRequest(); };
        in.onPaste = [this] { app_.pasteBrief(); };
    }
    in.statusBanner = b_.briefMsg();
    brief_->setInputs(in);
}

void MorningScreen::resizeEvent(QResizeEvent *) { relayout(); }

void MorningScreen::wheelEvent(QWheelEvent *e) {
    const Morning::Layout &l = layout_;
    // Away from the list, or when all of it is in view, the base class ignores the event and the
    // parent can have it. Past this test the upper scroll limit is above zero.
    if (!l.list.contains(e->position()) || l.listContent <= l.list.height()) return QWidget::wheelEvent(e);
    // Pixel deltas are used as they come. A plain wheel reports 120 per notch, which becomes 40
    // pixels: one notch down gives -40 and so adds 40 to the scroll.
    const qreal delta = e->pixelDelta().isNull() ? e->angleDelta().y() / 120.0 * 40 : e->pixelDelta().y();
    scroll_ = qBound<qreal>(0, scroll_ - delta, l.listContent - l.list.height());
    relayout();
    e->accept();
}

// ---- painting: the layout, where the paint event asks for it --------------------------

void MorningScreen::paintEvent(QPaintEvent *e) {
    // The order matters: the card's face is filled first and would cover anything painted before
    // it, and the focus mark goes on top of everything.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRegion &dirty = e->region();
    paintCard(p, dirty);
    paintHeader(p, dirty);
    paintProgress(p, dirty);
    paintRows(p, dirty);
    paintFocusEntry(p, dirty);
    paintFooter(p, dirty);
    buttons_.paintFocus(p);
}

void MorningScreen::paintCard(QPainter &p, const QRegion &dirty) const {
    const QRectF card = layout_.card;
    // The margin leaves room for the shadow, with 10 more below because the shadow is moved down
    // by 10.
    if (!meets(dirty, card.adjusted(-80, -80, 80, 90))) return;
    // A repaint inside the card's opaque face (clear of its rounded corners and its
    // border) is the face's colour alone: the shadow under it and the border never show.
    if (card.adjusted(12, 12, -12, -12).contains(dirty.boundingRect())) {
        // The bar lies 28 inside the card, so an animation step that dirties only the bar takes
        // this short way and leaves out the shadow.
        p.fillRect(dirty.boundingRect(), WFTheme::surface);
        return;
    }
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, 24, 24);
    WFGlow::paint(p, QStringLiteral("morning-card"), cardPath, WFTheme::alpha(Qt::black, 0.35), 26, QPointF(0, 10));
    p.fillPath(cardPath, WFTheme::surface);
    p.setPen(QPen(QBrush(WFTheme::borderGradient(card)), 1));
    p.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width, with the radius reduced to match, so the 1 wide border
    // lies wholly on the face.
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 23.5, 23.5);
}

void MorningScreen::paintHeader(QPainter &p, const QRegion &dirty) const {
    const Morning::Layout &l = layout_;
    // Must agree with kMedallion * 1.45 in the layout. The box tested reaches that far on each
    // side of the centre, twice the width the layout reserves.
    const qreal medal = 58 * 1.45;
    const QRectF medalBox(l.medal - QPointF(medal, medal), QSizeF(2 * medal, 2 * medal));
    if (meets(dirty, medalBox)) {
        WFMedallion::Look look;
        look.symbol = QStringLiteral("sun.horizon.fill");
        look.tint = WFTheme::amber;
        look.size = 58;
        WFMedallion::paint(p, l.medal, look);
    }
    for (const PlacedText *t : {&l.kicker, &l.title, &l.sub})
        if (meets(dirty, t->inkRect())) t->draw(p);
}

void MorningScreen::paintProgress(QPainter &p, const QRegion &dirty) const {
    const Morning::Layout &l = layout_;
    if (meets(dirty, l.count.inkRect())) l.count.draw(p);
    // The layout stores only the percentage's top left corner, so its area is taken as reaching to
    // the bar's right end and top.
    const QRectF percent(l.percentAt, QSizeF(l.bar.right() - l.percentAt.x(), l.bar.top() - l.percentAt.y()));
    if (meets(dirty, percent.adjusted(-4, -4, 4, 0)))
        WFText::drawTabular(p, l.percentAt, l.percent, l.percentFont, l.percentColor);
    if (!meets(dirty, l.bar.adjusted(-1, -1, 1, 1))) return;
    QPainterPath track;
    track.addRoundedRect(l.bar, 3, 3);
    p.fillPath(track, WFTheme::white(0.08));
    // At least 6, the bar's height, so that no progress still shows as a round dot. Half done
    // fills 232 of 464.
    const QRectF fill(l.bar.left(), l.bar.top(), qMax<qreal>(6, shown_ * l.bar.width()), l.bar.height());
    // The gradient spans the whole track, not the fill, so a given spot keeps its colour while the
    // bar grows.
    QLinearGradient g(l.bar.topLeft(), l.bar.topRight());
    g.setColorAt(0, WFTheme::amber);
    g.setColorAt(1, WFTheme::mint);
    QPainterPath fp;
    fp.addRoundedRect(fill, 3, 3);
    p.fillPath(fp, g);
}

void MorningScreen::paintRows(QPainter &p, const QRegion &dirty) const {
    const Morning::Layout &l = layout_;
    p.save();
    // Cuts partly scrolled rows at the list's top and bottom edges.
    p.setClipRect(l.list.adjusted(-2, 0, 2, 0));
    for (const Morning::Layout::Row &row : l.rows) {
        if (row.rect.bottom() < l.list.top() || row.rect.top() > l.list.bottom()) continue;
        // Tests only the part of the row inside the list, so a repaint just below the list does
        // not draw a row hidden there.
        if (!meets(dirty, row.rect.adjusted(-1, -1, 1, 1).intersected(l.list.adjusted(-2, 0, 2, 0)))) continue;
        QPainterPath shape;
        shape.addRoundedRect(row.rect, 13, 13);
        p.fillPath(shape, row.ticked ? WFTheme::alpha(WFTheme::mint, 0.07) : WFTheme::white(0.04));
        p.setPen(QPen(row.ticked ? WFTheme::alpha(WFTheme::mint, 0.28) : WFTheme::white(0.07), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(row.rect.adjusted(0.5, 0.5, -0.5, -0.5), 12.5, 12.5);
        WFCheckCircle::paint(p, row.circle, {row.ticked, 22, 1.8, 11});
        row.text.draw(p);
        // The strike is a line of its own, drawn from the text's left edge and ending with the
        // text rather than the row.
        if (row.ticked) {
            const qreal sy = row.rect.center().y() + 0.5;
            const qreal x = row.text.at.x();
            p.setPen(QPen(WFTheme::alpha(WFTheme::inkMuted, 0.45), 1.2));
            p.drawLine(QPointF(x, sy), QPointF(x + qMin(row.text.block.width, row.text.width), sy));
        }
    }
    p.restore();
}

// Paints the box and the star in both cases. With no focus line, the input is a child widget with
// a transparent background, so this box shows through behind it.
void MorningScreen::paintFocusEntry(QPainter &p, const QRegion &dirty) const {
    const Morning::Layout &l = layout_;
    const QRectF box = l.focusBox;
    if (!meets(dirty, box.adjusted(-1, -1, 1, 1))) return;
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    p.fillPath(shape, WFTheme::alpha(WFTheme::amber, 0.08));
    p.setPen(QPen(WFTheme::alpha(WFTheme::amber, 0.24), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    const QRectF star(l.star - QPointF(10, 10), QSizeF(20, 20));
    if (meets(dirty, star)) WFSymbol::draw(p, QStringLiteral("star.fill"), l.star, 12, WFTheme::amber);
    if (l.focusLine && meets(dirty, l.focusLine->inkRect())) l.focusLine->draw(p);
}

// The hold control is a child widget and paints itself. A button's margins are 24 all round,
// shifted by the shadow's four down: 20 above and 28 below.
void MorningScreen::paintFooter(QPainter &p, const QRegion &dirty) const {
    const Morning::Layout &l = layout_;
    if (l.status && meets(dirty, l.status->inkRect())) l.status->draw(p);
    // A button with its shadow (blur 14, four down).
    for (const Morning::Layout::Button &b : l.bigButtons)
        if (meets(dirty, b.rect.adjusted(-24, -20, 24, 28))) BigButton::paint(p, b.rect, b.style);
}
