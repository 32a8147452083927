/*
 * Shows one to-do as a painted row with clickable areas. lookOf() derives colours and flags from
 * the to-do's state, layoutOf() turns these and a width into rectangles, and relayout() stores the
 * result and registers buttons on the same rectangles. Painting and tooltips read that stored
 * layout, so it has to be renewed whenever the title, state or width changes. A press goes through
 * the card, which gets a spring, to the day editor, which changes the to-do.
 */
#include "workspace/dashboard/todo_row.h"

#include "ports/app_actions.h"
#include "model/day_editor.h"
#include "kit/fonts.h"
#include "kit/symbols.h"
#include "kit/theme.h"
#include "workspace/dashboard/strike_through.h"
#include "workspace/dashboard/todo_card.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {
QFont titleFont(bool semibold) { return WFFont::rounded(13.5, semibold ? WFFont::Semibold : WFFont::Medium); }

// Skips a fill or border whose alpha is zero. The border path is inset by half a pixel so that its
// 1-wide pen stays inside r, and its radius shrinks by the same amount to stay parallel to the
// fill's edge.
void fillRounded(QPainter &p, const QRectF &r, qreal radius, const QColor &fill, const QColor &border) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    if (fill.alpha()) p.fillPath(path, fill);
    if (border.alpha()) {
        p.setPen(QPen(border, 1));
        p.setBrush(Qt::NoBrush);
        QPainterPath inner;
        inner.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        p.drawPath(inner);
    }
}

// Takes off the 10 margins on both sides, the 17 box and its 9 gap, the star with its gap, and the
// 18 remove button with its gap. A row 300 wide leaves 204 with a star and 227 without. The
// numbers must agree with the rectangles in layoutOf().
qreal titleWidth(qreal rowWidth, bool star) { return rowWidth - 20 - 17 - 9 - (star ? 14 + 9 : 0) - 18 - 9; }

}  // namespace

TodoRow::TodoRow(AppActions &app, TodoCard &card, const DailyTodo &todo, QWidget *parent)
    : QWidget(parent),
      app_(app),
      card_(card),
      todo_(todo),
      buttons_(this, [this](const PaintedButton &b) { press(Act(b.action)); }) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    relayout();
}

void TodoRow::setTodo(const DailyTodo &todo) {
    if (todo == todo_) return;
    // Only these three fields affect the geometry, the buttons or their accessible names; a change
    // elsewhere in the to-do needs no new layout.
    const bool relayoutNeeded =
        todo.title != todo_.title || todo.isDone != todo_.isDone || todo.isPinned != todo_.isPinned;
    todo_ = todo;
    if (relayoutNeeded) {
        relayout();
        updateGeometry();
    }
    update();
}

void TodoRow::setOpacity(qreal opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

TodoRow::Look TodoRow::lookOf(const DailyTodo &t) {
    Look l;
    // Done is tested before pinned, so a pinned to-do that is done loses its amber look and its
    // star.
    if (t.isDone) {
        l.fill = Qt::transparent;
        l.border = Qt::transparent;
        l.checkBorder = WFTheme::mint;
        l.title = WFTheme::alpha(WFTheme::inkMuted, 0.55);
        l.struck = true;
    } else if (t.isPinned) {
        l.fill = WFTheme::alpha(WFTheme::amber, 0.08);
        l.border = WFTheme::alpha(WFTheme::amber, 0.28);
        l.checkBorder = WFTheme::amber;
        l.title = WFTheme::ink;
        l.semibold = true;
        l.star = l.starFilled = true;
        l.starColor = WFTheme::amber;
        l.starHelp = QStringLiteral("Top priority");
    } else {
        l.fill = WFTheme::white(0.03);
        l.border = Qt::transparent;
        l.checkBorder = WFTheme::white(0.3);
        l.title = WFTheme::ink;
        l.star = true;
        l.starColor = WFTheme::white(0.22);
        l.starHelp = QStringLiteral("Pin as #1 focus");
    }
    return l;
}

TodoRow::Layout TodoRow::layoutOf(const DailyTodo &todo, qreal width) {
    const Look look = lookOf(todo);
    Layout l;
    l.width = width;
    const QFont tf = titleFont(look.semibold);
    l.titleWidth = titleWidth(width, look.star);
    const WFText::Block tb = WFText::measure(todo.title, tf, l.titleWidth, 2);
    // Leaves 8 above and below the content, which counts as at least 18, the remove button's
    // height. A title 16 high gives 18 + 16 = 34; one 33 high gives 49.
    l.height = std::ceil(std::max<qreal>(18, tb.height) + 16);
    const qreal cy = l.height / 2;
    l.box = QRectF(10, cy - 8.5, 17, 17);
    l.title = QPointF(10 + 17 + 9, cy - tb.height / 2);
    // Uses the same font, width and two-line limit as the measurement above and the drawing in
    // paintEvent(); if one differed, the lines would no longer match the text.
    if (look.struck) l.strikes = StrikeThrough::under(todo.title, tf, l.title, l.titleWidth, 2);
    l.remove = QRectF(width - 10 - 18, cy - 9, 18, 18);
    // Without a star the rectangle stays empty, which relayout() and paintEvent() both take as the
    // sign to leave it out.
    if (look.star) l.star = QRectF(l.remove.left() - 9 - 14, cy - 9, 14, 18);
    return l;
}

int TodoRow::heightForWidth(int w) const {
    // The stored height answers for the current width; another width is laid out on the side,
    // without touching layout_.
    return int(w == int(layout_.width) ? layout_.height : layoutOf(todo_, w).height);
}

void TodoRow::resizeEvent(QResizeEvent *) {
    // Contents depend on width alone, so a change of height, as when the list places the row,
    // costs no new layout.
    if (width() != int(layout_.width)) relayout();
}

void TodoRow::relayout() {
    layout_ = layoutOf(todo_, width());
    const QString &title = todo_.title;
    QList<PaintedButton> buttons;
    // The clickable area reaches 4 beyond the drawn box on each side, making 25 by 25 out of 17 by
    // 17.
    buttons << PaintedButton{
        .name = QStringLiteral("check"),
        .rect = layout_.box.adjusted(-4, -4, 4, 4),
        .action = int(Act::check),
        .accessibleName = (todo_.isDone ? QStringLiteral("Reopen: ") : QStringLiteral("Done: ")) + title,
        .radius = 9};
    if (!layout_.star.isEmpty())
        buttons << PaintedButton{.name = QStringLiteral("star"),
                                 .rect = layout_.star,
                                 .action = int(Act::star),
                                 .accessibleName = lookOf(todo_).starHelp + QStringLiteral(": ") + title,
                                 .radius = 7};
    buttons << PaintedButton{.name = QStringLiteral("remove"),
                             .rect = layout_.remove,
                             .action = int(Act::remove),
                             .accessibleName = QStringLiteral("Remove: ") + title};
    buttons_.set(buttons);
}

void TodoRow::press(Act act) {
    const QString id = todo_.id;  // the call may change this row
    switch (act) {
        // In each case the card receives its spring before the day editor changes the to-do;
        // checking uses a different spring from starring and removing.
        case Act::check:
            card_.animateNext(TodoCard::moveSpring);
            app_.dayEditor().toggleTodo(id);
            break;
        case Act::star:
            card_.animateNext(TodoCard::quickSpring);
            app_.dayEditor().togglePinTodo(id);
            break;
        case Act::remove:
            card_.animateNext(TodoCard::quickSpring);
            app_.dayEditor().deleteTodo(id);
            break;
    }
}

void TodoRow::paintEvent(QPaintEvent *) {
    const Look look = lookOf(todo_);
    const Layout &l = layout_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Painter opacity fades everything drawn from here until it is set back to 1 for the focus
    // mark.
    if (opacity_ < 1) p.setOpacity(opacity_);
    fillRounded(p, QRectF(rect()), 10, look.fill, look.border);
    QPainterPath bp;
    // Inset by half of the 1.5 pen, so the stroke ends at the edge of the box.
    bp.addRoundedRect(l.box.adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
    if (todo_.isDone) p.fillPath(bp, WFTheme::mint);
    p.setPen(QPen(look.checkBorder, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bp);
    if (todo_.isDone) WFSymbol::draw(p, QStringLiteral("checkmark"), l.box.center(), 9.5, Qt::black);
    WFText::draw(p, l.title, l.titleWidth, todo_.title, titleFont(look.semibold), look.title, Qt::AlignLeft, 2);
    if (!l.strikes.isEmpty()) {
        p.setPen(QPen(WFTheme::alpha(WFTheme::inkMuted, 0.45), 1));
        for (const QRectF &s : l.strikes) p.drawLine(s.topLeft(), s.topRight());
    }
    WFSymbol::draw(p, QStringLiteral("xmark"), l.remove.center(), 9.5, WFTheme::white(0.24));
    if (!l.star.isEmpty())
        WFSymbol::draw(p, look.starFilled ? QStringLiteral("star.fill") : QStringLiteral("star"), l.star.center(),
                       11.5, look.starColor);
    p.setOpacity(1);
    buttons_.paintFocus(p);
}


bool TodoRow::event(QEvent *e) {
    if (e->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(e);
        const PaintedButton *r = buttons_.at(he->pos());
        QString help;
        // The check box gets no help text, so hovering it hides a tooltip just as empty space
        // does. Because help is filled in only when r is not null, the last branch can read
        // r->rect.
        if (r && r->name == QLatin1String("star")) help = lookOf(todo_).starHelp;
        if (r && r->name == QLatin1String("remove")) help = QStringLiteral("Remove");
        if (help.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(he->globalPos(), help, this, r->rect.toRect());
        return true;
    }
    return QWidget::event(e);
}
