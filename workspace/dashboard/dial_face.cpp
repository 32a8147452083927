#include "workspace/dashboard/dial_face.h"

#include "kit/fonts.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>

namespace {
// Room around a symbol's box that its antialiased ink may reach.
constexpr qreal kInkPad = 3;

// Where one line of text laid out in `box` has ink: its glyphs' tight bounds around
// the baseline, as wide as the box at least, padded for antialiasing and rounding.
QRectF textInk(const QString &text, const QFont &font, const QRectF &box) {
    const QFontMetricsF fm(font);
    const QRectF glyphs = fm.tightBoundingRect(text).translated(box.left(), box.top() + fm.ascent());
    return (glyphs | QRectF(box.left(), glyphs.top(), box.width(), glyphs.height())).adjusted(-2, -2, 2, 2);
}

QRectF around(QPointF centre, QSizeF size) {
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height())
        .adjusted(-kInkPad, -kInkPad, kInkPad, kInkPad);
}
}  // namespace

DialFace::DialFace(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(side, side);
}

DialFace::Centre DialFace::centreOf(const DialCentre &ce) {
    Centre c;
    c.mainFont =
        ce.mainRoundedBold ? WFFont::rounded(ce.mainSize, WFFont::Bold) : WFFont::rounded(ce.mainSize, WFFont::Black);
    c.capFont = ce.smallCaption ? WFFont::tracked(WFFont::rounded(8.5, WFFont::Heavy), 1)
                                : WFFont::tracked(WFFont::rounded(9, WFFont::Heavy), 1.1);
    c.iconH = ce.icon.isEmpty() && ce.emoji.isEmpty() ? 0 : ce.iconSize * 1.2;
    c.mainH = QFontMetricsF(c.mainFont).height();
    c.capH = ce.caption.isEmpty() ? 0 : QFontMetricsF(c.capFont).height();
    const int parts = (c.iconH > 0) + 1 + (c.capH > 0);
    qreal cy = side / 2.0 - (c.iconH + c.mainH + c.capH + 3 * (parts - 1)) / 2;
    c.iconY = cy;
    if (!ce.icon.isEmpty() || !ce.emoji.isEmpty()) cy += c.iconH + 3;
    c.mainY = cy;
    cy += c.mainH + 3;
    c.capY = cy;
    if (c.capH > 0) {
        const WFText::Block b = WFText::measure(ce.caption, c.capFont);
        c.capInk = textInk(ce.caption, c.capFont, QRectF(side / 2.0 - b.width / 2.0, cy, b.width, b.height));
    }
    return c;
}

bool DialFace::onlyCountdown(const DialLook &from, const DialLook &to) {
    DialLook moved = from;
    moved.progress = to.progress;
    moved.centre.main = to.centre.main;
    return moved == to;
}

WFDialArc::Look DialFace::lookOf(const DialLook &r) const {
    return {8, WFTheme::white(0.07), {{0, WFTheme::alpha(r.tint, 0.55)}, {1, r.tint}}};
}

void DialFace::setLook(const DialLook &r) {
    if (shown_ && r == *shown_) return;
    const qreal dpr = devicePixelRatioF();
    // A second redraws its part at once when the kept image can take it: at a whole
    // number of device pixels per point, points and pixels share their edges.
    const bool second =
        !stale_ && shown_ && onlyCountdown(*shown_, r) && image_.devicePixelRatio() == dpr && dpr == std::round(dpr);
    shown_ = r;
    if (!second) {
        stale_ = true;
        update();
        return;
    }
    const QRegion changed = renderSecond(r, dpr);
    if (!changed.isEmpty()) update(changed);
}

DialFace::Main DialFace::placeMain(const QString &text) const {
    // Shaped here, once per new text; each redraw of it draws these glyphs.
    ++shapes_;
    QTextLayout layout(text, centre_.mainFont);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const qreal w = line.isValid() ? line.naturalTextWidth() : 0;
    const qreal h = QFontMetricsF(centre_.mainFont).height();
    const QPointF at(side / 2.0, centre_.mainY + centre_.mainH / 2);
    Main m;
    m.box = QRectF(at.x() - w / 2.0, at.y() - h / 2.0, w, h);
    m.glyphs = layout.glyphRuns();
    // Where the glyphs have ink, around the baseline; as wide as the box at least.
    QRectF glyphs;
    for (const QGlyphRun &run : m.glyphs) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> ids = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        for (qsizetype i = 0; i < ids.size(); ++i) glyphs |= raw.boundingRect(ids[i]).translated(at[i]);
    }
    glyphs.translate(m.box.topLeft());
    m.ink = (glyphs | QRectF(m.box.left(), glyphs.top(), m.box.width(), glyphs.height())).adjusted(-2, -2, 2, 2);
    return m;
}

void DialFace::render(qreal dpr) {
    const DialLook &r = *shown_;
    ring_.render(side - 8, r.progress, lookOf(r), dpr, WFTheme::surface);
    const QImage &ring = ring_.image();
    if (image_.size() != QSize(side, side) * dpr)
        image_ = QImage(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(dpr);
    stale_ = false;
    centre_ = centreOf(r.centre);
    // The ring image reaches a pixel past the line: centre it on the square.
    const QPointF c(side / 2.0, side / 2.0);
    ringAt_ = QPointF(std::round((c.x() - ring.width() / (2 * dpr)) * dpr) / dpr,
                      std::round((c.y() - ring.height() / (2 * dpr)) * dpr) / dpr);
    main_ = placeMain(r.centre.main);
    shownMain_ = r.centre.main;
    image_.fill(WFTheme::surface);
    QPainter p(&image_);
    compose(p, r, QRectF(0, 0, side, side));
}

QRegion DialFace::renderSecond(const DialLook &r, qreal dpr) {
    // Whole points: whole device pixels too.
    QRegion changed;
    const QRect ringPixels = ring_.render(side - 8, r.progress, lookOf(r), dpr, WFTheme::surface);
    if (!ringPixels.isEmpty())
        changed +=
            QRectF(ringPixels.x() / dpr, ringPixels.y() / dpr, ringPixels.width() / dpr, ringPixels.height() / dpr)
                .translated(ringAt_)
                .toAlignedRect();
    // The ring's end moves more often than the countdown's text changes.
    if (r.centre.main != shownMain_) {
        const Main main = placeMain(r.centre.main);
        changed += main_.ink.toAlignedRect();
        changed += main.ink.toAlignedRect();
        main_ = main;
        shownMain_ = r.centre.main;
    }
    changed &= rect();
    if (changed.isEmpty()) return {};
    QPainter p(&image_);
    for (const QRect &area : changed) {
        p.setClipRect(area);
        p.fillRect(area, WFTheme::surface);
        compose(p, r, area);
    }
    return changed;
}

void DialFace::compose(QPainter &p, const DialLook &r, const QRectF &area) {
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(ringAt_, ring_.image());

    const DialCentre &ce = r.centre;
    const Centre &c = centre_;
    const qreal cx = side / 2.0;
    // A symbol or emoji may be set a little larger than its box.
    const QRectF iconInk = around(QPointF(cx, c.iconY + c.iconH / 2), QSizeF(c.iconH, c.iconH) * 2);
    if ((!ce.emoji.isEmpty() || !ce.icon.isEmpty()) && iconInk.intersects(area)) {
        if (!ce.emoji.isEmpty())  // the activity's own emoji, in colour, never a symbol for it
            WFText::drawCentered(p, QPointF(cx, c.iconY + c.iconH / 2), ce.emoji,
                                 WFFont::emojiText(ce.emoji, ce.iconSize), WFTheme::ink);
        else
            WFSymbol::draw(p, ce.icon, QPointF(cx, c.iconY + c.iconH / 2), ce.iconSize, ce.iconColor);
    }
    if (main_.ink.intersects(area)) {
        // The glyphs shaped when the text last changed.
        p.setPen(ce.mainColor.isValid() ? ce.mainColor : WFTheme::ink);
        for (const QGlyphRun &run : main_.glyphs) p.drawGlyphRun(main_.box.topLeft(), run);
    }
    if (c.capH > 0 && c.capInk.intersects(area))
        WFText::drawCentered(p, QPointF(cx, c.capY + c.capH / 2), ce.caption, c.capFont, ce.captionColor);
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
