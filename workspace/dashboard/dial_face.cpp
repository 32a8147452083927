#include "workspace/dashboard/dial_face.h"

#include "screens/kit/dial_arc.h"
#include "screens/kit/emblems.h"
#include "screens/kit/fonts.h"
#include "screens/kit/symbols.h"
#include "screens/kit/text.h"
#include "screens/kit/theme.h"

#include <QPainter>

DialFace::DialFace(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(side, side);
}

void DialFace::setReadout(const LiveStageCard::Readout &r) {
    if (shown_ && LiveStageCard::sameDial(r, *shown_)) return;
    shown_ = r;
    stale_ = true;
    update();
}

void DialFace::render(qreal dpr) {
    const LiveStageCard::Readout &r = *shown_;
    const WFDialArc::Look look{8, WFTheme::white(0.07), {{0, WFTheme::alpha(r.tint, 0.55)}, {1, r.tint}}};
    ring_.render(side - 8, r.progress, look, dpr, WFTheme::surface);
    const QImage &ring = ring_.image();
    if (image_.size() != QSize(side, side) * dpr)
        image_ = QImage(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(dpr);
    image_.fill(WFTheme::surface);
    stale_ = false;
    QPainter p(&image_);
    p.setRenderHint(QPainter::Antialiasing);
    // The ring image reaches a pixel past the line: centre it on the square.
    const QPointF c(side / 2.0, side / 2.0);
    p.drawImage(QPointF(std::round((c.x() - ring.width() / (2 * dpr)) * dpr) / dpr,
                        std::round((c.y() - ring.height() / (2 * dpr)) * dpr) / dpr),
                ring);

    const LiveStageCard::Centre &ce = r.centre;
    const QFont mainFont =
        ce.mainRoundedBold ? WFFont::rounded(ce.mainSize, WFFont::Bold) : WFFont::rounded(ce.mainSize, WFFont::Black);
    const QFont capFont = ce.smallCaption ? WFFont::tracked(WFFont::rounded(8.5, WFFont::Heavy), 1)
                                          : WFFont::tracked(WFFont::rounded(9, WFFont::Heavy), 1.1);
    const qreal iconH = ce.icon.isEmpty() && ce.emoji.isEmpty() ? 0 : ce.iconSize * 1.2;
    const qreal mainH = QFontMetricsF(mainFont).height();
    const qreal capH = ce.caption.isEmpty() ? 0 : QFontMetricsF(capFont).height();
    const int parts = (iconH > 0) + 1 + (capH > 0);
    qreal cy = c.y() - (iconH + mainH + capH + 3 * (parts - 1)) / 2;
    if (!ce.emoji.isEmpty()) {
        WFActivityGlyphText::paint(p, QPointF(c.x(), cy + iconH / 2), ce.emoji, ce.iconSize);
        cy += iconH + 3;
    } else if (!ce.icon.isEmpty()) {
        WFSymbol::draw(p, ce.icon, QPointF(c.x(), cy + iconH / 2), ce.iconSize, ce.iconColor);
        cy += iconH + 3;
    }
    const QColor mainColor = ce.mainColor.isValid() ? ce.mainColor : WFTheme::ink;
    WFText::drawCentered(p, QPointF(c.x(), cy + mainH / 2), ce.main, mainFont, mainColor);
    cy += mainH + 3;
    if (capH > 0) WFText::drawCentered(p, QPointF(c.x(), cy + capH / 2), ce.caption, capFont, ce.captionColor);
}

void DialFace::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (!shown_) {
        p.fillRect(rect(), WFTheme::surface);
        return;
    }
    const qreal dpr = devicePixelRatioF();
    if (stale_ || image_.isNull() || image_.devicePixelRatio() != dpr) render(dpr);
    p.drawImage(QPoint(0, 0), image_);
}
