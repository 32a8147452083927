/*
 * Paints the warning card by hand, without child widgets or a stylesheet. `setValues` stores the
 * count and texts and asks for a repaint; `paintEvent` then derives everything else from them and
 * from the current widget size. `textRect` gives the space to the right of the badge, and
 * `sublineLines` wraps into that same width, so the measured lines are the ones drawn. Wording
 * that the caller leaves out comes from MicrowaveStateMachine.
 */
#include "agents/panel/microwave_warning_view.h"

#include "agents/panel/warning_placement.h"
#include "agents/stare/microwave_state_machine.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

// The text starts at 18 + 48 + 14 = 80 px: left padding, badge, then the gap between them.
constexpr qreal kPadX = 18, kPadY = 14, kBadge = 48, kSpacing = 14, kLineGap = 4, kRadius = 20;

QFont headlineFont() {
    QFont f;
    f.setPixelSize(16);
    f.setWeight(QFont::Bold);
    return f;
}

QFont sublineFont() {
    QFont f;
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    return f;
}

// Draws `text` centred in `box` with every digit centred in a cell as wide as the widest
// digit, so the count keeps its width and place as it ticks down.
void drawCount(QPainter &p, const QRectF &box, const QString &text, const QFont &font) {
    const QFontMetricsF fm(font);
    qreal cell = 0;
    for (char d = '0'; d <= '9'; ++d) cell = qMax(cell, fm.horizontalAdvance(QChar(d)));
    // Characters other than digits keep their own width, so "24s" takes two cells plus the width
    // of "s".
    auto advance = [&](QChar c) { return c.isDigit() ? cell : fm.horizontalAdvance(c); };
    qreal total = 0;
    for (QChar c : text) total += advance(c);
    qreal x = box.center().x() - total / 2;
    // Drawing at a point places the baseline there, so this finds the top of the centred line and
    // goes down by the ascent.
    const qreal baseline = box.center().y() - (fm.ascent() + fm.descent()) / 2 + fm.ascent();
    p.setFont(font);
    for (QChar c : text) {
        const qreal w = advance(c);
        // A digit narrower than its cell gets half of the spare width on its left.
        p.drawText(QPointF(x + (w - fm.horizontalAdvance(c)) / 2, baseline), QString(c));
        x += w;
    }
}

}  // namespace

MicrowaveWarningView::MicrowaveWarningView(qint64 secondsLeft, std::optional<QString> headline, QString subline,
                                           QWidget *parent)
    : QWidget(parent), secondsLeft_(secondsLeft), headline_(std::move(headline)), subline_(std::move(subline)) {
    // Leaves the corners outside the rounded card see-through instead of filled with the window
    // colour.
    setAttribute(Qt::WA_TranslucentBackground);
}

QString MicrowaveWarningView::defaultSubline() { return MicrowaveStateMachine::defaultSubline(); }

QColor MicrowaveWarningView::bg() { return QColor::fromRgbF(0.08f, 0.07f, 0.10f); }

QColor MicrowaveWarningView::warmBorder() { return QColor::fromRgbF(1.0f, 0.48f, 0.35f); }

// `update` just schedules a paint, so several calls before the event loop runs again cost one
// repaint.
void MicrowaveWarningView::setValues(qint64 secondsLeft, std::optional<QString> headline, QString subline) {
    secondsLeft_ = secondsLeft;
    headline_ = std::move(headline);
    subline_ = std::move(subline);
    update();
}

// An absent headline selects the default with the current count; an empty string counts as given
// and is returned as it is.
QString MicrowaveWarningView::shownHeadline() const {
    return headline_ ? *headline_ : MicrowaveStateMachine::warningHeadline(secondsLeft_);
}

QSize MicrowaveWarningView::sizeHint() const { return QSize(warningPanelWidth, warningPanelHeight); }

// At the panel's 472 × 94 px this is 472 - 80 - 18 = 374 px wide and 94 - 28 = 66 px high. The
// lower bound of 1 keeps the wrap width positive when the widget is smaller than its padding.
QRectF MicrowaveWarningView::textRect() const {
    const qreal left = kPadX + kBadge + kSpacing;
    return QRectF(left, kPadY, std::max<qreal>(1, width() - left - kPadX), std::max<qreal>(1, height() - 2 * kPadY));
}

QStringList MicrowaveWarningView::sublineLines() const {
    const qreal width = textRect().width();
    QTextLayout layout(subline_, sublineFont());
    QTextOption opt;
    // Breaks between words where possible, and inside a word that is wider than a whole line, so
    // no text runs out of the card.
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    QStringList lines;
    qsizetype secondStart = -1;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // Remembered because a third line, if one turns up, makes the second be rebuilt from this
        // position.
        if (lines.size() == 1) secondStart = line.textStart();
        if (lines.size() == 2) {
            // More than two lines: the second runs to the end and is elided.
            lines[1] =
                QFontMetricsF(sublineFont()).elidedText(subline_.mid(secondStart).simplified(), Qt::ElideRight, width);
            break;
        }
        // Trimming drops the space left at the end of a wrapped line.
        lines << subline_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void MicrowaveWarningView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Card and border.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(card, kRadius, kRadius);
    QColor fill = bg();
    fill.setAlphaF(0.96f);
    p.fillPath(path, fill);
    QColor border = warmBorder();
    border.setAlphaF(0.85f);
    // A 2 px pen covers 1 px on each side of the path, which is why the card is inset by 1 px:
    // otherwise the widget's edge would cut the border.
    p.setPen(QPen(border, 2));
    p.drawPath(path);

    // Text block, centred vertically with the badge.
    const QRectF text = textRect();
    const QFontMetricsF hm(headlineFont()), sm(sublineFont());
    const QStringList lines = sublineLines();
    // The height follows the number of lines, so a one-line subline is centred as well as a
    // two-line one.
    const qreal blockHeight = hm.height() + kLineGap + lines.size() * sm.lineSpacing();
    const qreal centreY = height() / 2.0;

    // Badge.
    const QRectF badge(kPadX, centreY - kBadge / 2, kBadge, kBadge);
    QColor disc = warmBorder();
    disc.setAlphaF(0.18f);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(badge);
    // Text is drawn with the pen, which was switched off for the disc; without this the count
    // would not appear. The headline below uses the same colour.
    p.setPen(warmBorder());
    drawCount(p, badge, QStringLiteral("%1s").arg(secondsLeft_), headlineFont());

    qreal y = centreY - blockHeight / 2;
    p.setFont(headlineFont());
    p.drawText(QRectF(text.left(), y, text.width(), hm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               hm.elidedText(shownHeadline(), Qt::ElideRight, text.width()));
    y += hm.height() + kLineGap;

    QColor white(Qt::white);
    white.setAlphaF(0.88f);
    p.setPen(white);
    p.setFont(sublineFont());
    for (const QString &line : lines) {
        p.drawText(QRectF(text.left(), y, text.width(), sm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += sm.lineSpacing();
    }
}
