/*
 * Splits a status title into its leading symbol and a short figure, then paints the two as a tray
 * image. trayGlyphFor tries the pause sign first, then a trailing countdown, then a trailing
 * readout; when none fits, the figure stays empty, which paintTrayGlyph takes as leave to draw the
 * symbol larger and without a badge.
 */
#include "platform/tray/tray_glyph.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <optional>
#include <utility>

namespace {
const QString kPause = QString(QChar(0x23F8));

QString firstGrapheme(const QString &s) {
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
    // An emoji may span several QChars, so the cut is made at a grapheme boundary. An empty string
    // has no next boundary and comes back as it is.
    const qsizetype end = f.toNextBoundary();
    return end > 0 ? s.left(end) : s;
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Where the run of digits that ends just before `end` begins.
qsizetype digitsFrom(const QString &s, qsizetype end) {
    while (end > 0 && isDigit(s.at(end - 1))) --end;
    return end;
}

// "… 12:05" at the end: the minutes and seconds of a countdown.
std::optional<std::pair<int, int>> trailingCountdown(const QString &t) {
    const qsizetype n = t.size();
    if (n < 4 || !isDigit(t.at(n - 1)) || !isDigit(t.at(n - 2)) || t.at(n - 3) != u':') return std::nullopt;
    const qsizetype from = digitsFrom(t, n - 3);
    // A colon with no digit before it, as in "x:05", is no countdown.
    if (from == n - 3) return std::nullopt;
    // For "🍅 12:05" n is 8, as the emoji takes two QChars; the colon is at 5 and from is 3, giving
    // 12 and 5.
    return std::pair{t.mid(from, n - 3 - from).toInt(), t.right(2).toInt()};
}

// "… 42s" or "… 7m" at the end, the number standing on its own: the number.
std::optional<QString> trailingReadout(const QString &t) {
    const qsizetype n = t.size();
    if (n < 3 || (t.at(n - 1) != u's' && t.at(n - 1) != u'm')) return std::nullopt;
    const qsizetype from = digitsFrom(t, n - 1);
    // A number that opens the title has nothing before it; leaving here also keeps the at(from -
    // 1) below in range.
    if (from == n - 1 || from == 0) return std::nullopt;
    const QChar before = t.at(from - 1);
    const bool space = before == u' ' || (before >= u'\t' && before <= u'\r');
    if (!space) return std::nullopt;
    return t.mid(from, n - 1 - from);
}
}  // namespace

TrayGlyph trayGlyphFor(const QString &title) {
    TrayGlyph g;
    const QString t = title.trimmed();
    g.symbol = firstGrapheme(t);
    // A pause sign that already leads the title is not repeated as the figure; such a title goes
    // on to the number checks.
    if (t.contains(kPause) && !g.symbol.contains(kPause)) {
        g.figure = kPause;
        return g;
    }
    if (const auto countdown = trailingCountdown(t)) {
        const auto [minutes, seconds] = *countdown;
        // 12:05 gives 13, 12:00 gives 12 and 0:30 gives 1.
        g.figure = QString::number(minutes + (seconds > 0 ? 1 : 0));
    } else if (const auto readout = trailingReadout(t)) {
        g.figure = *readout;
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
        // At size 64 the badge is 32 high and between 32 and 64 wide: a circle for short text, a
        // pill for longer.
        const qreal w = std::min<qreal>(size, std::max<qreal>(h, fm.horizontalAdvance(glyph.figure) + size * 0.14));
        // The badge sits in the bottom right corner and overlaps the symbol, so it is painted
        // after it.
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
