/*
 * Measures and places the head of the brief card, then draws it from the stored positions.
 * heightOf adds up the row, the hairline and the wrapped banner, while layoutOf gives the chips
 * and the writing indicator their full width at the right and leaves the dateline group what
 * remains. Both use the same measuring helpers, so a height asked for in advance agrees with the
 * finished layout. paint changes nothing and takes just the spinner's step from its caller.
 */
#include "brief_reader/brief_masthead.h"

#include "kit/fonts.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
const qreal kPadX = 24;
const qreal kChipH = 24;
const qreal kSpinnerSize = 14;
const QString kWriting = QStringLiteral("Writing\u2026");
const QString kInfo = QStringLiteral("info.circle.fill");
const QString kPaper = QStringLiteral("newspaper.fill");

QFont chipFont() { return WFFont::rounded(11, WFFont::Semibold); }
QFont datelineFont() { return WFFont::tracked(WFFont::rounded(10.5, WFFont::Heavy), 1.2); }
QFont daylightFont() { return WFFont::rounded(10.5, WFFont::Semibold); }
QFont writingFont() { return WFFont::rounded(11, WFFont::Semibold); }
QFont bannerFont() { return WFFont::rounded(12, WFFont::Medium); }

// Takes off both side paddings, the info symbol and a gap of 7: a card 300 wide with a symbol 12
// wide leaves 300 - 48 - 12 - 7 = 233. The floor of 40 keeps a usable wrapping width in a very
// narrow card.
qreal bannerTextWidth(qreal cardWidth) {
    return qMax(40.0, cardWidth - 2 * kPadX - WFSymbol::extent(kInfo, 12).width() - 7);
}

qreal bannerHeight(const BriefingInputs &in, qreal cardWidth) {
    if (in.statusBanner.isEmpty()) return 0;
    // The banner's text wraps onto as many lines as it needs.
    const qreal text = WFText::measure(in.statusBanner, bannerFont(), bannerTextWidth(cardWidth)).height;
    // The taller of text and symbol counts, with 8 above and below: text 30 high beside a symbol
    // 12 high gives 46.
    return 8 + qMax(text, WFSymbol::extent(kInfo, 12).height()) + 8;
}
}  // namespace

// A chip appears only when its input is set, and refresh also needs writing to be over. The
// rectangles have their final size but stay at the origin until layoutOf moves them.
QList<BriefMasthead::ChipBox> BriefMasthead::chipsOf(const BriefingInputs &in) {
    QList<ChipBox> out;
    const auto text = [&](Chip chip, const QString &name, const QString &title, const QString &icon) {
        // Padding, icon, gap, title, padding: an icon 10 wide and a title 41.3 wide make 73.3,
        // rounded up to 74 so that the title is not squeezed.
        const qreal w =
            9 + WFSymbol::extent(icon, 10).width() + 4 + QFontMetricsF(chipFont()).horizontalAdvance(title) + 9;
        out.append({chip, name, title, icon, QString(), QRectF(0, 0, std::ceil(w), kChipH)});
    };
    if (!in.writing && in.onRefresh)
        text(Chip::refresh, QStringLiteral("refresh"), QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"));
    // The title is shorter when the full screen chip shares the row.
    if (in.onCopyPrompt)
        text(Chip::copyPrompt, QStringLiteral("copyPrompt"),
             in.onExpandFullscreen ? QStringLiteral("Prompt") : QStringLiteral("Copy Prompt"),
             QStringLiteral("doc.on.doc"));
    if (in.onPaste) text(Chip::paste, QStringLiteral("paste"), QStringLiteral("Paste"), QStringLiteral("arrow.down.doc"));
    if (in.onExpandFullscreen)
        out.append({Chip::fullscreen, QStringLiteral("fullscreen"), QString(),
                    QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("Read full screen"),
                    QRectF(0, 0, 24, kChipH)});
    return out;
}

// 18 above the content and 13 below. layoutOf takes the same 31 off again to find the centre line,
// so these numbers must change together: a content height of 24 gives a row of 55 and a centre 18
// + 12 = 30 below the card's top.
qreal BriefMasthead::rowHeight() { return 18 + qMax(kChipH, QFontMetricsF(datelineFont()).height()) + 13; }

qreal BriefMasthead::heightOf(const BriefingInputs &in, qreal cardWidth) {
    return rowHeight() + 1 + bannerHeight(in, cardWidth);
}

BriefMasthead BriefMasthead::layoutOf(const BriefingInputs &in, const QString &dateline, const QRectF &card) {
    BriefMasthead m;
    m.card = card;
    m.height = heightOf(in, card.width());
    m.midY = card.top() + 18 + (rowHeight() - 31) / 2;

    // The writing indicator and the chips from the right, held whole.
    m.chips = chipsOf(in);
    qreal chipsW = 0;
    for (const ChipBox &c : m.chips) chipsW += c.rect.width();
    const qreal writingW = kSpinnerSize + 5 + QFontMetricsF(writingFont()).horizontalAdvance(kWriting);
    // Gaps lie between chips, so three chips have two, 12 in total. The qMax keeps an empty list
    // from counting a gap of -6.
    qreal groupW = chipsW + qMax<qsizetype>(0, m.chips.size() - 1) * 6;
    if (in.writing) groupW += writingW + (m.chips.isEmpty() ? 0 : 6);
    const qreal chipsLeft = card.right() - kPadX - groupW;
    qreal x = chipsLeft;
    if (in.writing) {
        m.spinner = QPointF(x + kSpinnerSize / 2, m.midY);
        m.writingText = QPointF(x + kSpinnerSize + 5, m.midY - QFontMetricsF(writingFont()).height() / 2);
        x += writingW + 6;
    }
    for (ChipBox &c : m.chips) {
        c.rect.moveTo(x, m.midY - kChipH / 2);
        x += c.rect.width() + 6;
    }

    // The dateline group gives up width first.
    qreal left = card.left() + kPadX;
    const QSizeF paper = WFSymbol::extent(kPaper, 11);
    // When not even the newspaper symbol fits, `paper` stays unset and paint leaves out the
    // dateline and the daylight summary with it.
    if (qMax(0.0, chipsLeft - 8 - left) > paper.width()) {
        m.paper = QPointF(left + paper.width() / 2, m.midY);
        left += paper.width() + 6;
        m.dateline = dateline;
        // This can fall below zero: room of 15 and a symbol 12 wide leave 15 - 18 = -3. paint
        // tests for a width above zero and then draws the symbol alone.
        m.datelineWidth = qMin(chipsLeft - 8 - left, WFText::measure(dateline, datelineFont()).width);
        m.datelineAt = QPointF(left, m.midY - QFontMetricsF(datelineFont()).height() / 2);
        left += m.datelineWidth + 6;
        // A dateline that was cut has used up the room, so `rest` is -6 here and the daylight
        // summary is dropped.
        const qreal rest = chipsLeft - 8 - left;
        if (in.daylightSummary && !in.daylightSummary->isEmpty() && rest > 10) {
            m.daylight = QStringLiteral("\u00b7 ") + *in.daylightSummary;
            m.daylightAt = QPointF(left, m.midY - QFontMetricsF(daylightFont()).height() / 2);
            m.daylightWidth = rest;
        }
    }

    const qreal hairY = card.top() + rowHeight();
    m.hairline = QRectF(card.left() + kPadX, hairY, card.width() - 2 * kPadX, 1);
    if (!in.statusBanner.isEmpty()) {
        m.banner = in.statusBanner;
        // The band starts under the one-pixel hairline, and its height is the one heightOf
        // counted.
        m.band = QRectF(card.left(), hairY + 1, card.width(), bannerHeight(in, card.width()));
        const QSizeF sym = WFSymbol::extent(kInfo, 12);
        m.info = QPointF(m.band.left() + kPadX + sym.width() / 2, m.band.center().y());
        m.bannerWidth = bannerTextWidth(card.width());
        // Measured with the same font and width as in bannerHeight, so the centred text stays
        // within the band.
        const qreal textH = WFText::measure(m.banner, bannerFont(), m.bannerWidth).height;
        m.bannerText = QPointF(m.band.left() + kPadX + sym.width() + 7, m.band.center().y() - textH / 2);
    }
    return m;
}

QRect BriefMasthead::spinnerArea() const {
    // The spokes reach 6.5 from the centre and their round pen adds 0.8, so 8 each way covers
    // them. toAlignedRect rounds outward, which keeps the edges of a wheel at a fractional
    // position inside the repaint.
    return spinner ? QRectF(spinner->x() - 8, spinner->y() - 8, 16, 16).toAlignedRect() : QRect();
}

void BriefMasthead::paint(QPainter &p, int spinStep) const {
    if (spinner) {
        const QPointF c = *spinner;
        for (int i = 0; i < 12; ++i) {
            // A step turns the wheel back by one spoke: the strongest spoke, number 11, stands at
            // 330 degrees at step 0 and at 300 at step 1. After twelve steps the picture repeats.
            const qreal a = (i * 30 - spinStep * 30) * M_PI / 180;
            const qreal fade = i / 12.0;
            p.setPen(QPen(WFTheme::alpha(WFTheme::inkMuted, 0.25 + 0.75 * fade), 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * 3.5, c + QPointF(std::cos(a), std::sin(a)) * 6.5);
        }
        WFText::draw(p, writingText, 0, kWriting, writingFont(), WFTheme::amber);
    }
    for (const ChipBox &c : chips) {
        const QRectF &r = c.rect;
        QPainterPath capsule;
        capsule.addRoundedRect(r, kChipH / 2, kChipH / 2);
        p.fillPath(capsule, WFTheme::white(0.06));
        p.setPen(QPen(WFTheme::white(0.1), 1));
        // The half-pixel inset puts the one-pixel outline wholly inside the capsule.
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kChipH / 2 - 0.5, kChipH / 2 - 0.5);
        if (c.title.isEmpty()) {
            WFSymbol::draw(p, c.icon, r.center(), 10.5, WFTheme::alpha(WFTheme::ink, 0.8));
        } else {
            const QColor fg = WFTheme::alpha(WFTheme::ink, 0.85);
            const QSizeF sym = WFSymbol::extent(c.icon, 10);
            // The 9 and the 4 are the paddings that chipsOf counted into the chip's width;
            // changing them here alone would push the title off its place.
            WFSymbol::draw(p, c.icon, QPointF(r.left() + 9 + sym.width() / 2, midY), 10, fg);
            WFText::draw(p, QPointF(r.left() + 9 + sym.width() + 4, midY - QFontMetricsF(chipFont()).height() / 2), 0,
                         c.title, chipFont(), fg);
        }
    }
    if (paper) {
        WFSymbol::draw(p, kPaper, *paper, 11, WFTheme::amber);
        if (datelineWidth > 0)
            WFText::draw(p, datelineAt, datelineWidth, dateline, datelineFont(), WFTheme::inkMuted, Qt::AlignLeft, 1);
        if (daylightAt)
            WFText::draw(p, *daylightAt, daylightWidth, daylight, daylightFont(), WFTheme::alpha(WFTheme::amber, 0.88),
                         Qt::AlignLeft, 1);
    }
    p.fillRect(hairline, WFTheme::white(0.08));
    if (!banner.isEmpty()) {
        p.fillRect(band, WFTheme::alpha(WFTheme::amber, 0.1));
        WFSymbol::draw(p, kInfo, info, 12, WFTheme::amber);
        WFText::draw(p, bannerText, bannerWidth, banner, bannerFont(), WFTheme::ink);
    }
}
