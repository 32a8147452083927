#include "platform/tray/tray_glyph.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {
const QString kPause = QString(QChar(0x23F8));

QString firstGrapheme(const QString &s) {
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
    const qsizetype end = f.toNextBoundary();
    return end > 0 ? s.left(end) : s;
}
}  // namespace

TrayGlyph trayGlyphFor(const QString &title) {
    TrayGlyph g;
    const QString t = title.trimmed();
    g.symbol = firstGrapheme(t);
    if (t.contains(kPause) && !g.symbol.contains(kPause)) {
        g.figure = kPause;
        return g;
    }
    static const QRegularExpression countdown(QStringLiteral("(\\d+):(\\d\\d)\\s*$"));
    static const QRegularExpression readout(QStringLiteral("\\s(\\d+)[sm]\\s*$"));
    if (const auto m = countdown.match(t); m.hasMatch()) {
        const int minutes = m.captured(1).toInt();
        const int seconds = m.captured(2).toInt();
        g.figure = QString::number(minutes + (seconds > 0 ? 1 : 0));
    } else if (const auto r = readout.match(t); r.hasMatch()) {
        g.figure = r.captured(1);
    }
    return g;
}

QImage paintTrayGlyph(const TrayGlyph &glyph, int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Emoji runs take the colour emoji font; text runs the text font.
    QFont emoji(QStringLiteral("Noto Color Emoji"));
    emoji.setPixelSize(int(size * (glyph.figure.isEmpty() ? 0.78 : 0.66)));
    p.setFont(emoji);
    const QRectF symbolBox = glyph.figure.isEmpty() ? QRectF(0, 0, size, size) : QRectF(0, 0, size * 0.84, size * 0.84);
    p.drawText(symbolBox, Qt::AlignCenter, glyph.symbol);

    if (!glyph.figure.isEmpty()) {
        const bool pause = glyph.figure == kPause;
        QFont f = pause ? emoji : QFont(QStringLiteral("DejaVu Sans"));
        f.setBold(!pause);
        f.setPixelSize(int(size * 0.42));
        QFontMetricsF fm(f);
        const qreal h = size * 0.5;
        const qreal w = std::min<qreal>(size, std::max<qreal>(h, fm.horizontalAdvance(glyph.figure) + size * 0.14));
        const QRectF pill(size - w, size - h, w, h);
        QPainterPath path;
        path.addRoundedRect(pill, h / 2, h / 2);
        p.fillPath(path, QColor(20, 18, 26, 230));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, glyph.figure);
    }
    p.end();
    return img;
}
