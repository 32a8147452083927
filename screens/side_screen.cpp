#include "screens/side_screen.h"

#include "model/brain.h"
#include "kit/emblems.h"
#include "kit/fonts.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QPainter>

SideScreen::SideScreen(const Brain &b, QWidget *parent) : QWidget(parent), b_(b) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&b_, &Brain::actChanged, this, [this] { update(); });
}

void SideScreen::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), WFTheme::canvas);
    WFMedallion::Look look;
    look.size = 78;
    look.tint = WFTheme::mint;
    if (b_.act())
        look.emoji = b_.act()->emoji;
    else
        look.symbol = QStringLiteral("sparkles");
    const QString text = QStringLiteral("Away from the screen.");
    const QFont f = WFFont::rounded(24, WFFont::Bold);
    const WFText::Block tb = WFText::measure(text, f);
    const double badge = 78 * 1.45;
    const double total = badge + 14 + tb.height;
    const double top = height() / 2.0 - total / 2;
    WFMedallion::paint(p, QPointF(width() / 2.0, top + badge / 2), look);
    WFText::draw(p, QPointF(width() / 2.0 - tb.width / 2, top + badge + 14), 0, text, f, WFTheme::inkMuted);
}
