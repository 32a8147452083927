/*
 * Breaks text into lines, measures it and paints it, either as a wrapped block or as a single line
 * whose digits take equal cells. Measuring, drawing and shrinking go through the same layout
 * routine, so the size reported for given arguments is the size painted. Nothing is kept between
 * calls: each one works the text out afresh.
 */
#include "screens/kit/text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace WFText {
namespace {
struct Laid {
    Block block;
    QList<QString> lines;  // the text of each shown line (the last one elided when cut)
    QList<qreal> widths;
    qreal lineHeight = 0;
    qreal ascent = 0;
};

Laid layOut(const QString &text, const QFont &font, qreal width, int maxLines) {
    Laid out;
    const QFontMetricsF fm(font);
    out.lineHeight = fm.height();
    out.ascent = fm.ascent();
    // QTextLayout breaks at a line separator, not at a newline. The swap is one character for one,
    // so the positions of its lines index this string directly.
    const QString clean = QString(text).replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    // Without a width the text is one unbroken line, and maxLines has no say.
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
            if (maxLines > 0 && out.lines.size() == maxLines - 1) {
                // The last allowed line takes the rest of the text, elided if it is too long.
                const QString rest = clean.mid(line.textStart()).replace(QChar(QChar::LineSeparator), QLatin1Char(' '));
                const QString shown = fm.elidedText(rest, Qt::ElideRight, width);
                // Cut means elided: "a\nb" allowed one line becomes "a b", which does not count as
                // cut if it fits.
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
        // There is at least one line, so empty text still has a line's height.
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

Block draw(QPainter &p, QPointF topLeft, qreal width, const QString &text, const QFont &font, const QColor &color,
           Qt::Alignment align, int maxLines) {
    const Laid l = layOut(text, font, width, maxLines);
    const qreal boxW = width > 0 ? width : l.block.width;
    p.save();
    p.setFont(font);
    p.setPen(color);
    for (int i = 0; i < l.lines.size(); ++i) {
        qreal x = topLeft.x();
        if (align & Qt::AlignHCenter)
            x += (boxW - l.widths[i]) / 2.0;
        else if (align & Qt::AlignRight)
            x += boxW - l.widths[i];
        // drawText takes the baseline, so the ascent is added to the line's top.
        p.drawText(QPointF(x, topLeft.y() + i * l.lineHeight + l.ascent), l.lines[i]);
    }
    p.restore();
    return l.block;
}

void drawCentered(QPainter &p, QPointF center, const QString &text, const QFont &font, const QColor &color) {
    const Laid l = layOut(text, font, 0, 1);
    draw(p, QPointF(center.x() - l.block.width / 2.0, center.y() - l.block.height / 2.0), 0, text, font, color);
}

// Tries whole pixel sizes downwards until nothing is cut: 20 px with a minScale of 0.72 tries 20
// to 15, as 14.4 rounds up. The font must be sized in pixels, since pixelSize() is -1 for one
// sized in points. If even the smallest size is cut, that size is returned.
QFont shrinkToFit(const QString &text, QFont font, qreal width, int maxLines, qreal minScale) {
    const int base = font.pixelSize();
    const int lowest = qMax(1, int(std::ceil(base * minScale)));
    for (int px = base; px >= lowest; --px) {
        font.setPixelSize(px);
        if (!layOut(text, font, width, maxLines).block.cut) return font;
    }
    font.setPixelSize(lowest);
    return font;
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

// The advances must match those of drawTabular, or text placed by this width would miss its right
// edge.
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
        // A narrow digit is centred in its cell: 5 wide in a cell of 8, it moves 1.5 right and x
        // still advances by 8.
        p.drawText(QPointF(x + (w - adv) / 2, topLeft.y() + fm.ascent()), QString(c));
        x += w;
    }
    p.restore();
}
}  // namespace WFText
