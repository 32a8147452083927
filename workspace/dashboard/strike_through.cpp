/*
 * Finds where strike lines go through wrapped text by laying the text out again with QTextLayout
 * and measuring each line. under() takes the line height from WFText::measure and the lengths from
 * lineWidths(), then pairs them by index, so both must get the same text, font, width and line
 * limit.
 */
#include "workspace/dashboard/strike_through.h"

#include "kit/fonts.h"
#include "kit/text.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>

namespace StrikeThrough {
QList<qreal> lineWidths(const QString &text, const QFont &given, qreal width, int maxLines) {
    // As WFText lays text out: a half-pixel size at twice the size under a half scale,
    // wrapping at word boundaries or anywhere, the last allowed line taking the rest of the
    // text cut with an ellipsis.
    QFont font = given;
    qreal scale = 1;
    const qreal px = WFFont::pixelSizeOf(given);
    // A 10.5 px size becomes 21 px at scale 0.5, so a width of 300 is laid out as 600 and the
    // results are halved at the end.
    if (given.pixelSize() <= 0 && std::abs(px - std::round(px)) >= 0.01) {
        font.setPixelSize(int(std::round(px * 2)));
        if (given.letterSpacingType() == QFont::AbsoluteSpacing)
            font.setLetterSpacing(QFont::AbsoluteSpacing, given.letterSpacing() * 2);
        scale = 0.5;
    }
    const QFontMetricsF fm(font);
    const QString clean = QString(text).replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    QTextLayout layout(clean, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    QList<qreal> widths;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width / scale);
        // The rest is measured as one line, so its separators become spaces. With maxLines at zero
        // or below, this branch is never taken.
        if (maxLines > 0 && widths.size() == maxLines - 1) {
            const QString rest = clean.mid(line.textStart()).replace(QChar(QChar::LineSeparator), QLatin1Char(' '));
            widths << fm.horizontalAdvance(fm.elidedText(rest, Qt::ElideRight, width / scale));
            break;
        }
        widths << line.naturalTextWidth();
    }
    layout.endLayout();
    for (qreal &w : widths) w *= scale;
    return widths;
}

QList<QRectF> under(const QString &text, const QFont &font, QPointF topLeft, qreal width, int maxLines) {
    const WFText::Block block = WFText::measure(text, font, width, maxLines);
    const QList<qreal> widths = lineWidths(text, font, width, maxLines);
    // A block 40 high with 2 lines puts the strikes 10 and 30 below topLeft; zero lines give none.
    const qreal lineH = block.lines ? block.height / block.lines : 0;
    QList<QRectF> out;
    for (int i = 0; i < widths.size() && i < block.lines; ++i)
        out << QRectF(topLeft.x(), topLeft.y() + (i + 0.5) * lineH, std::min(width, widths[i]), 0);
    return out;
}
}  // namespace StrikeThrough
