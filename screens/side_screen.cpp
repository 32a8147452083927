/*
 * Shows a medallion over one line of text, centred together as a group. relayout() reads the
 * current activity from the model, stores the computed places and asks for a repaint, so
 * paintEvent() works from layout_ without asking the model.
 */
#include "screens/side_screen.h"

#include "kit/emblems.h"
#include "kit/fonts.h"
#include "kit/theme.h"
#include "model/brain.h"

#include <QPainter>

SideScreen::SideScreen(const Brain &b, QWidget *parent) : QWidget(parent), b_(b) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&b_, &Brain::actChanged, this, [this] { relayout(); });
    relayout();
}

SideScreen::Layout SideScreen::layout(const std::optional<QString> &emoji, const QSizeF &size) {
    Layout l;
    l.emoji = emoji;
    l.text = WFText::prepare(QStringLiteral("Away from the screen."), WFFont::rounded(24, WFFont::Bold));
    // The height kept for the medallion is 78 * 1.45 = 113.1; the 78 must stay equal to look.size
    // in paintEvent().
    const double badge = 78 * 1.45;
    const double total = badge + 14 + l.text.block.height;
    const double top = size.height() / 2.0 - total / 2;
    l.medal = QPointF(size.width() / 2.0, top + badge / 2);
    l.textAt = QPointF(size.width() / 2.0 - l.text.block.width / 2, top + badge + 14);
    return l;
}

void SideScreen::relayout() {
    const auto &act = b_.act();
    layout_ = layout(act ? std::optional<QString>(act->emoji) : std::nullopt, size());
    update();
}

void SideScreen::resizeEvent(QResizeEvent *) { relayout(); }

void SideScreen::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The widget is marked as painting all its pixels, so this fill must cover the whole of it.
    p.fillRect(rect(), WFTheme::canvas);
    WFMedallion::Look look;
    look.size = 78;
    look.tint = WFTheme::mint;
    if (layout_.emoji)
        look.emoji = *layout_.emoji;
    else
        look.symbol = QStringLiteral("sparkles");
    WFMedallion::paint(p, layout_.medal, look);
    WFText::draw(p, layout_.textAt, 0, layout_.text, WFTheme::inkMuted);
}
