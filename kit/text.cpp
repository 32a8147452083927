/*
 * Breaks plain text into lines, measures them and paints them. Measuring, preparing and drawing
 * from a string go through one small store of recent layouts, kept per thread. A text not found
 * there is capped in length, set at double size if its font needs that, and broken into lines; the
 * numbers come back in the caller's units while the font stays doubled, so drawing must apply the
 * scale kept beside it. The tabular functions at the end stand apart and place characters one by
 * one.
 */
#include "kit/text.h"

#include "kit/fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace WFText {
namespace {
// The font engine sizes glyphs in whole pixels, so a half-pixel size (15.5) is laid out
// and drawn at twice its size under a half scale.
struct Sized {
    QFont font;
    qreal scale = 1;
};

Sized wholePixels(const QFont &font) {
    if (font.pixelSize() > 0) return {font, 1};
    const qreal px = WFFont::pixelSizeOf(font);
    // A size of 15.5 is 0.5 away from a whole pixel, so it becomes a font of 31 under scale 0.5;
    // the tolerance lets rounding noise in a whole size pass.
    if (qAbs(px - qRound(px)) < 0.01) return {font, 1};
    QFont f = font;
    f.setPixelSize(qRound(px * 2));
    // Absolute spacing is in pixels and does not grow with the font, so it is doubled too.
    if (font.letterSpacingType() == QFont::AbsoluteSpacing)
        f.setLetterSpacing(QFont::AbsoluteSpacing, font.letterSpacing() * 2);
    return {f, 0.5};
}

using Laid = Prepared;

Laid layOutWhole(const QString &text, const QFont &font, qreal width, int maxLines);

// At most `maxChars` characters, cut where a character (a whole grapheme) ends.
QString capped(const QString &text) {
    if (text.size() <= maxChars) return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(maxChars);
    // The limit may fall inside a grapheme, such as between the halves of a surrogate pair;
    // stepping back drops that character whole.
    if (!graphemes.isAtBoundary()) graphemes.toPreviousBoundary();
    return text.left(qMax<qsizetype>(0, graphemes.position())) + QChar(0x2026);
}

Laid layOutFresh(const QString &whole, const QFont &given, qreal width, int maxLines) {
    const QString text = capped(whole);
    const Sized sized = wholePixels(given);
    if (sized.scale == 1) {
        Laid out = layOutWhole(text, given, width, maxLines);
        // A capped text has lost characters even when its lines all fit, so it counts as cut.
        out.block.cut = out.block.cut || whole.size() > maxChars;
        return out;
    }
    const qreal s = sized.scale;
    // A width of 200 is laid out as 400 at half scale, and the results are then scaled back. A
    // width of zero or less means unbounded and passes unchanged.
    Laid out = layOutWhole(text, sized.font, width > 0 ? width / s : width, maxLines);
    out.scale = s;
    for (qreal &w : out.widths) w *= s;
    out.lineHeight *= s;
    out.ascent *= s;
    out.block.width *= s;
    out.block.height *= s;
    out.block.cut = out.block.cut || whole.size() > maxChars;
    return out;
}

// The last few layouts, so that a text measured and then drawn, or drawn again each
// second, is shaped once. A font matches only its own unmodified copies: the same
// request resolved for the same device.
Laid layOut(const QString &text, const QFont &font, qreal width, int maxLines) {
    struct Recent {
        QString text;
        QFont font;
        qreal width;
        int maxLines;
        Laid laid;
    };
    thread_local QList<Recent> recent;
    for (qsizetype i = 0; i < recent.size(); ++i) {
        const Recent &r = recent[i];
        if (r.width == width && r.maxLines == maxLines && r.text == text && r.font.isCopyOf(font)) {
            // A hit moves to the front, so the entry dropped from the end is the one unused for
            // longest.
            if (i > 0) recent.move(i, 0);
            return recent.first().laid;
        }
    }
    recent.prepend({text, font, width, maxLines, layOutFresh(text, font, width, maxLines)});
    if (recent.size() > 8) recent.removeLast();
    return recent.first().laid;
}

Laid layOutWhole(const QString &text, const QFont &font, qreal width, int maxLines) {
    Laid out;
    out.font = font;
    const QFontMetricsF fm(font);
    out.lineHeight = fm.height();
    out.ascent = fm.ascent();
    // QTextLayout breaks a line at a line separator, not at a newline. The swap is one for one, so
    // text positions stay the same.
    const QString clean = QString(text).replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    if (width <= 0) {
        const QString one = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        out.lines << one;
        out.widths << fm.horizontalAdvance(one);
    } else {
        QTextLayout layout(clean, font);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            // With a limit of 3 this holds once two lines are stored; with a limit of 1 it holds
            // for the first line.
            if (maxLines > 0 && out.lines.size() == maxLines - 1) {
                // The last allowed line takes the rest of the text, elided if it is too long.
                const QString rest = clean.mid(line.textStart()).replace(QChar(QChar::LineSeparator), QLatin1Char(' '));
                const QString shown = fm.elidedText(rest, Qt::ElideRight, width);
                out.block.cut = shown != rest;
                out.lines << shown;
                out.widths << fm.horizontalAdvance(shown);
                break;
            }
            QString s = clean.mid(line.textStart(), line.textLength());
            while (s.endsWith(QLatin1Char(' ')) || s.endsWith(QChar(QChar::LineSeparator))) s.chop(1);
            out.lines << s;
            out.widths << line.naturalTextWidth();
        }
        layout.endLayout();
        // Even a text that yields no line takes up the height of one.
        if (out.lines.isEmpty()) {
            out.lines << QString();
            out.widths << 0;
        }
    }
    out.block.lines = out.lines.size();
    out.block.height = out.lineHeight * out.lines.size();
    for (qreal w : out.widths) out.block.width = qMax(out.block.width, w);
    return out;
}
}  // namespace

Block measure(const QString &text, const QFont &font, qreal width, int maxLines) {
    return layOut(text, font, width, maxLines).block;
}

Prepared prepare(const QString &text, const QFont &font, qreal width, int maxLines) {
    return layOut(text, font, width, maxLines);
}

Block draw(QPainter &p, QPointF topLeft, qreal width, const QString &text, const QFont &font, const QColor &color,
           Qt::Alignment align, int maxLines) {
    const Laid l = layOut(text, font, width, maxLines);
    draw(p, topLeft, width, l, color, align);
    return l.block;
}

void draw(QPainter &p, QPointF topLeft, qreal width, const Prepared &l, const QColor &color, Qt::Alignment align) {
    const qreal boxW = width > 0 ? width : l.block.width;
    p.save();
    p.setFont(l.font);
    p.setPen(color);
    if (l.scale != 1) {
        p.translate(topLeft);
        p.scale(l.scale, l.scale);
        topLeft = QPointF();
    }
    for (int i = 0; i < l.lines.size(); ++i) {
        qreal x = topLeft.x();
        if (align & Qt::AlignHCenter)
            x += (boxW - l.widths[i]) / 2.0;
        else if (align & Qt::AlignRight)
            x += boxW - l.widths[i];
        // The layout's numbers are in the caller's units, so they are divided by the scale in
        // force. With line height 18, ascent 14 and scale 0.5, the second baseline is drawn at 64,
        // which lands 32 below the top.
        p.drawText(QPointF(x, topLeft.y() + i * l.lineHeight + l.ascent) / l.scale, l.lines[i]);
    }
    p.restore();
}

void drawCentered(QPainter &p, QPointF center, const QString &text, const QFont &font, const QColor &color) {
    const Laid l = layOut(text, font, 0, 1);
    draw(p, QPointF(center.x() - l.block.width / 2.0, center.y() - l.block.height / 2.0), 0, text, font, color);
}

void drawFitted(QPainter &p, const QRectF &room, const QString &text, const QFont &font, const QColor &color) {
    const Block drawn = layOut(text, font, 0, 1).block;
    // A text of 48 by 30 in a room of 24 by 24 gets min(1, 0.5, 0.8) = 0.5. The tiny floor keeps
    // an empty text from dividing by zero.
    const qreal scale =
        std::min({1.0, room.width() / qMax(drawn.width, 1e-6), room.height() / qMax(drawn.height, 1e-6)});
    p.save();
    p.translate(room.center());
    p.scale(scale, scale);
    drawCentered(p, QPointF(0, 0), text, font, color);
    p.restore();
}

QFont shrinkToFit(const QString &text, QFont font, qreal width, int maxLines, qreal minScale) {
    const qreal base = WFFont::pixelSizeOf(font);
    // From 15.5 with a minimum scale of 0.8 the floor is 12.4 rounded up to 13: the loop tries
    // 15.5, 14.5 and 13.5, and then 13 is returned untested, so the text may still be cut. A text
    // over maxChars always ends there.
    const qreal lowest = qMax(1.0, std::ceil(base * minScale));
    for (qreal px = base; px >= lowest; px -= 1) {
        font = WFFont::resized(font, px);
        if (!layOut(text, font, width, maxLines).block.cut) return font;
    }
    return WFFont::resized(font, lowest);
}
}  // namespace WFText

namespace WFText {
namespace {
qreal digitCell(const QFontMetricsF &fm) {
    qreal w = 0;
    for (char c = '0'; c <= '9'; ++c) w = qMax(w, fm.horizontalAdvance(QLatin1Char(c)));
    return w;
}
}  // namespace

qreal tabularWidth(const QString &text, const QFont &font) {
    const QFontMetricsF fm(font);
    const qreal cell = digitCell(fm);
    qreal w = 0;
    for (QChar c : text) w += c.isDigit() ? cell : fm.horizontalAdvance(c);
    return w;
}

void drawTabular(QPainter &p, QPointF topLeft, const QString &text, const QFont &font, const QColor &color) {
    const QFontMetricsF fm(font);
    const qreal cell = digitCell(fm);
    p.save();
    p.setFont(font);
    p.setPen(color);
    qreal x = topLeft.x();
    for (QChar c : text) {
        const qreal adv = fm.horizontalAdvance(c);
        const qreal w = c.isDigit() ? cell : adv;
        // A digit is centred in its cell: a "1" 5 wide in a cell of 9 starts 2 in, and x still
        // advances by 9, so changing digits do not shift what follows.
        p.drawText(QPointF(x + (w - adv) / 2, topLeft.y() + fm.ascent()), QString(c));
        x += w;
    }
    p.restore();
}
}  // namespace WFText
