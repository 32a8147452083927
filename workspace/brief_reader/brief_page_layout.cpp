/*
 * Turns a parsed brief or the built-in inputs into a flat list of positioned items plus a total
 * height, and paints and hit-tests those items. Both page builders keep a running y: an item is
 * made at the current y, its height is added, and it joins Builder's list. Order in that list is
 * paint order, so a card's box goes in ahead of its contents. Link lookups go the other way, from
 * a point through the laid-out lines of a text to the inline run it was made from.
 */
#include "workspace/brief_reader/brief_page_layout.h"

#include "screens/kit/fonts.h"
#include "screens/kit/symbols.h"
#include "screens/kit/text.h"
#include "screens/kit/theme.h"
#include "workspace/brief_reader/brief_fonts.h"
#include "workspace/brief_reader/brief_look.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLine>

namespace {
const qreal kPad = 24;

// Wraps a string as one unstyled run over its whole length, so it takes the same path as parsed
// markdown. An empty string gets no run at all.
InlineText plainText(const QString &s) {
    InlineText t;
    t.text = s;
    if (!s.isEmpty()) {
        InlineRun r;
        r.length = s.size();
        t.runs.append(r);
    }
    return t;
}

// A paragraph laid out in `width` (wrapping, never truncated), or on one line cut with an
// ellipsis when `oneLine` is set.
PageItem textItem(const InlineText &t, const QFont &font, const QColor &color, QPointF topLeft, qreal width,
                  qreal lineSpacing, bool oneLine = false) {
    PageItem item;
    item.kind = PageItem::Text;
    item.color = color;
    item.runs = t.runs;
    QString shown = t.text;
    // From here on `shown` may be shorter than `t.text`, while the runs still carry positions in
    // the uncut text.
    if (oneLine) shown = QFontMetricsF(font).elidedText(t.text, Qt::ElideRight, width);
    auto layout = std::make_shared<QTextLayout>(shown, font);
    QTextOption opt(Qt::AlignLeft);
    opt.setWrapMode(oneLine ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(opt);
    QList<QTextLayout::FormatRange> formats;
    for (const InlineRun &r : t.runs) {
        // Runs are expected in ascending order: the first one that starts past the cut ends the
        // loop.
        if (r.start >= shown.size()) break;
        if (!(r.bold || r.italic || r.strike || r.code || !r.link.isEmpty())) continue;
        QTextCharFormat f;
        if (r.bold) f.setFontWeight(QFont::Bold);
        if (r.italic) f.setFontItalic(true);
        if (r.strike) f.setFontStrikeOut(true);
        if (r.code) {
            f.setFontFamilies(QStringList{BriefFont::monoFamily});
            f.setFontFixedPitch(true);
            f.setBackground(WFTheme::white(0.07));
        }
        if (!r.link.isEmpty()) {
            f.setForeground(WFTheme::mint);
            f.setFontUnderline(true);
        }
        // The length is clamped to the text that is left. With 20 characters shown, a run at 15 of
        // length 10 is formatted for min(10, 5) = 5 characters.
        formats.append({int(r.start), int(qMin(r.length, shown.size() - r.start)), f});
    }
    layout->setFormats(formats);
    layout->beginLayout();
    qreal y = 0;
    qreal widest = 0;
    bool first = true;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // The huge width keeps the single line from being limited by `width`; the ellipsis cut
        // above has already fitted it.
        line.setLineWidth(oneLine ? 1e6 : width);
        // Spacing goes between lines, not before the first or after the last. Three lines of
        // height 20 with a spacing of 3.5 give 67.
        if (!first) y += lineSpacing;
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = qMax(widest, line.naturalTextWidth());
        first = false;
    }
    layout->endLayout();
    item.layout = layout;
    // Wrapped text claims the full width it was given, while a single line claims just its natural
    // width, capped at `width`. The height is the sum built up in y, which callers use to place
    // what comes next.
    item.rect = QRectF(topLeft, QSizeF(oneLine ? qMin(widest, width) : width, y));
    return item;
}

// Distance from the item's top to its first baseline, or 0 for an item without laid-out lines. The
// bullet dot is placed by it.
qreal firstAscent(const PageItem &text) {
    if (text.layout && text.layout->lineCount() > 0) return text.layout->lineAt(0).ascent();
    return 0;
}

PageItem glyph(const QString &name, qreal size, const QColor &color, QRectF rect) {
    PageItem g;
    g.kind = PageItem::Glyph;
    g.symbol = name;
    g.size = size;
    g.color = color;
    g.rect = rect;
    return g;
}

PageItem box(const QRectF &r, qreal radius, const QBrush &fill, const QColor &border) {
    PageItem b;
    b.kind = PageItem::Box;
    b.rect = r;
    b.radius = radius;
    b.fill = fill;
    b.border = border;
    return b;
}

// Collects items and reports heights. Its methods append at the position they are given and return
// the height used, so the caller has to advance its own y; nothing here remembers where the last
// item ended.
class Builder {
public:
    explicit Builder(qreal width) : width_(width) {}

    std::vector<PageItem> items;

    // A header row: a symbol, then upper-case tracked rounded text, centred on one line.
    qreal header(QPointF at, const QString &symbol, const QString &text, const QColor &color, qreal tracking) {
        const QFont f = WFFont::tracked(WFFont::rounded(11, WFFont::Heavy), tracking);
        const QSizeF sym = WFSymbol::extent(symbol, 11);
        const qreal textH = QFontMetricsF(f).height();
        // The row is as tall as the taller of symbol and text. The symbol gets the full row height
        // because painting centres it in its rectangle, while the text is moved down by half the
        // difference.
        const qreal h = qMax(textH, sym.height());
        items.push_back(glyph(symbol, 11, color, QRectF(at.x(), at.y(), sym.width(), h)));
        if (!text.isEmpty()) {
            PageItem t = textItem(plainText(text), f, color,
                                  QPointF(at.x() + sym.width() + 7, at.y() + (h - textH) / 2), width_, 0, true);
            items.push_back(t);
        }
        return h;
    }

    // A lead paragraph or section line; returns its height.
    qreal editorialLine(QPointF at, qreal width, const QString &line, bool isLead) {
        // Only a dash or an asterisk followed by a space makes a bullet, and exactly those two
        // characters are cut before the markdown is parsed. Emphasis such as "**bold**" at the
        // start of a line therefore stays a paragraph.
        if (line.startsWith(QLatin1String("- ")) || line.startsWith(QLatin1String("* "))) {
            const qreal dot = 5.5;
            PageItem t =
                textItem(InlineMarkdown::parse(QStringView(line).mid(2)), BriefFont::serif(16),
                         WFTheme::alpha(WFTheme::ink, 0.92), QPointF(at.x() + dot + 10, at.y()), width - dot - 10, 3.5);
            // The dot hangs from the first baseline, so it stays beside the first line when the
            // text wraps. For a top of 100 and an ascent of 16 the baseline is 116, and the dot
            // spans 107.5 to 113, ending 3 above it. A radius of half the side makes it round.
            const qreal baseline = at.y() + firstAscent(t);
            items.push_back(box(QRectF(at.x(), baseline - 3 - dot, dot, dot), dot / 2,
                                WFTheme::alpha(WFTheme::amber, 0.85), Qt::transparent));
            // The height is read before the item is moved into the list, since a moved-from item
            // should not be relied on.
            const qreal h = t.rect.height();
            items.push_back(std::move(t));
            return h;
        }
        PageItem t = textItem(InlineMarkdown::parse(line), BriefFont::serif(isLead ? 17.5 : 16),
                              WFTheme::alpha(WFTheme::ink, isLead ? 0.9 : 0.88), at, width, 4);
        const qreal h = t.rect.height();
        items.push_back(std::move(t));
        return h;
    }

private:
    qreal width_;
};
}  // namespace

// `kind` decides which fields count. A Text item needs its `layout` set, because it is used here
// without a null check.
void PageItem::paint(QPainter &p) const {
    switch (kind) {
        case Box: {
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(rect, radius, radius);
            p.fillPath(path, fill);
            if (border.alpha() > 0) {
                p.setPen(QPen(border, 1));
                p.setBrush(Qt::NoBrush);
                // A pen of width 1 straddles its path, so the path is inset by half a unit to keep
                // the outline within the box. For a box from 0 to 100 the path runs at 0.5 and
                // 99.5, and the radius shrinks by the same half, but not below zero.
                p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), qMax(0.0, radius - 0.5),
                                  qMax(0.0, radius - 0.5));
            }
            break;
        }
        case Glyph:
            WFSymbol::draw(p, symbol, rect.center(), size, color);
            break;
        case Tabular:
            WFText::drawTabular(p, rect.topLeft(), plain, font, color);
            break;
        case Text:
            p.setPen(color);
            // Runs with their own foreground, such as links, override the pen colour set above.
            layout->draw(&p, rect.topLeft());
            break;
    }
}

// Narrows the point down step by step: the item's rectangle, then the line at that height, then
// the character under x, then the run that holds the character. `pos` must be in the same
// coordinates as `rect`.
QUrl PageItem::linkAt(QPointF pos) const {
    if (kind != Text || !rect.contains(pos)) return {};
    const QPointF local = pos - rect.topLeft();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        // Lines are half-open bands, so a shared edge belongs to the lower line. A point in the
        // spacing between two lines matches neither and gives no link.
        if (local.y() < line.y() || local.y() >= line.y() + line.height()) continue;
        // The rectangle of a wrapped text spans the full width. Without this check the blank area
        // right of a short line could count as its nearest character and react as a link.
        if (local.x() > line.naturalTextWidth()) return {};
        const int at = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
        // The first run holding the character decides, even when its link is empty. A run at 6 of
        // length 4 holds characters 6 to 9.
        for (const InlineRun &r : runs)
            if (at >= r.start && at < r.start + r.length) return r.link;
        return {};
    }
    return {};
}

// Stacks headline, lead paragraphs and section cards from the top margin down. The gaps for leads
// and sections are added only when there are any, so a brief with just a headline is the headline
// plus two margins high.
PageLayout PageLayout::document(const ParsedBriefDocument &doc, qreal width) {
    Builder b(width);
    // Content gets the page width less both margins, with a floor of 40: a width of 400 leaves
    // 352, while 60 would leave 12 and gets 40.
    const qreal inner = qMax(40.0, width - 2 * kPad);
    qreal y = kPad;
    PageItem headline = textItem(InlineMarkdown::parse(doc.headline), BriefFont::serif(29, WFFont::Bold), WFTheme::ink,
                                 QPointF(kPad, y), inner, 2);
    y += headline.rect.height();
    b.items.push_back(std::move(headline));
    if (!doc.leadParagraphs.isEmpty()) {
        y += 18;
        for (qsizetype i = 0; i < doc.leadParagraphs.size(); ++i) {
            if (i > 0) y += 10;
            y += b.editorialLine(QPointF(kPad, y), inner, doc.leadParagraphs[i], true);
        }
    }
    if (!doc.sections.isEmpty()) {
        y += 18;
        const QRectF rule(kPad, y, inner, 1);
        QLinearGradient g(rule.topLeft(), rule.topRight());
        g.setColorAt(0, WFTheme::alpha(WFTheme::amber, 0.45));
        g.setColorAt(0.5, WFTheme::white(0.06));
        g.setColorAt(1, Qt::transparent);
        b.items.push_back(box(rule, 0, g, Qt::transparent));
        // Steps over the rule's own height of 1, then leaves the same gap of 18 below it as above.
        y += 1 + 18;
        for (qsizetype s = 0; s < doc.sections.size(); ++s) {
            if (s > 0) y += 12;
            const auto &sec = doc.sections[s];
            // The card's box has to precede its contents to be painted behind them, yet its height
            // is known only after they are laid out. An empty box holds the place and gets its
            // rectangle at the end. It is kept by index because a growing vector may move its
            // elements, which would break a pointer or reference.
            const size_t cardIndex = b.items.size();
            b.items.push_back(box(QRectF(), 15, WFTheme::white(0.032), WFTheme::white(0.065)));
            const qreal top = y;
            qreal cy = y + 16;
            cy += b.header(QPointF(kPad + 16, cy), BriefLook::sectionSymbol(sec.heading), sec.heading.toUpper(),
                           WFTheme::mint, 1.4);
            for (const QString &line : sec.lines) {
                // Comparing addresses finds the first line without a counter. This relies on the
                // loop variable being a reference into the same list; a copy would never match.
                cy += (&line == &sec.lines.front()) ? 9 : 8;
                // The 32 is the card's inner padding of 16 on both sides.
                cy += b.editorialLine(QPointF(kPad + 16, cy), inner - 32, line, false);
            }
            cy += 16;
            b.items[cardIndex].rect = QRectF(kPad, top, inner, cy - top);
            y = cy;
        }
    }
    PageLayout out;
    out.items = std::move(b.items);
    out.height = y + kPad;
    return out;
}

// Shows a title, a subtitle and the calendar card in all cases, then the break summary and the
// hint when they have text. Those two optional blocks add the gap of 16 in front of themselves, so
// a missing one leaves no hole.
PageLayout PageLayout::builtInEdition(const BriefingInputs &in, qreal width) {
    Builder b(width);
    const qreal inner = qMax(40.0, width - 2 * kPad);
    qreal y = kPad;
    // The argument is built before the body runs, so the item is placed at the old y and only then
    // does y move past it.
    const auto add = [&](PageItem item) {
        y += item.rect.height();
        b.items.push_back(std::move(item));
    };
    add(textItem(
        plainText(in.writing ? QStringLiteral("Composing today's edition\u2026") : QStringLiteral("Today at a Glance")),
        BriefFont::serif(28, WFFont::Bold), WFTheme::ink, QPointF(kPad, y), inner, 0));
    y += 16;
    add(textItem(plainText(in.writing ? QStringLiteral("Your AI writer is assembling weather, calendar context, and a "
                                                       "daily pick right now.")
                                      : QStringLiteral("A calm snapshot of your day off-screen before the terminal "
                                                       "opens.")),
                 BriefFont::serif(16.5), WFTheme::alpha(WFTheme::ink, 0.76), QPointF(kPad, y), inner, 3));
    y += 16;

    // The calendar block.
    {
        const size_t cardIndex = b.items.size();
        b.items.push_back(box(QRectF(), 14, WFTheme::white(0.032), WFTheme::white(0.06)));
        const qreal top = y;
        qreal cy = y + 15;
        const qreal x = kPad + 15;
        const qreal w = inner - 30;
        cy += b.header(QPointF(x, cy), QStringLiteral("calendar"), QStringLiteral("ON TODAY'S CALENDAR"), WFTheme::mint,
                       1.3);
        if (in.fallbackEvents.isEmpty()) {
            cy += 8;
            PageItem t =
                textItem(plainText(QStringLiteral("Open runway \u2014 no meetings blocking your schedule right "
                                                  "now.")),
                         BriefFont::serif(14.5), WFTheme::alpha(WFTheme::ink, 0.82), QPointF(x, cy), w, 0);
            cy += t.rect.height();
            b.items.push_back(std::move(t));
        }
        // At most five events are listed, in the order given.
        for (qsizetype i = 0; i < qMin<qsizetype>(5, in.fallbackEvents.size()); ++i) {
            cy += 8;
            const auto &event = in.fallbackEvents[i];
            const QFont whenFont = WFFont::rounded(12, WFFont::Bold);
            const QFont titleFont = BriefFont::serif(14.5, WFFont::Medium);
            // The time column takes 118 and a gap of 10, so titles start 128 in. At a page width
            // of 400, `inner` is 352, `w` is 322 and a title gets 194 before it is cut.
            PageItem title = textItem(plainText(event.value(QStringLiteral("title"), QStringLiteral("Event"))),
                                      titleFont, WFTheme::ink, QPointF(x + 118 + 10, cy), qMax(10.0, w - 128), 0, true);
            const qreal titleAscent = QFontMetricsF(titleFont).ascent();
            const qreal whenAscent = QFontMetricsF(whenFont).ascent();
            // Puts time and title on one baseline without either rising above cy. With ascents of
            // 14 for the title and 11 for the time, the shift is 0 and the time starts 3 lower.
            // With 14 and 16 the title moves down 2 and the time starts at cy.
            const qreal shift = qMax(0.0, whenAscent - titleAscent);
            // Moving the rectangle is enough, because the text is drawn from its top left corner.
            title.rect.translate(0, shift);
            PageItem when;
            when.kind = PageItem::Tabular;
            when.plain = event.value(QStringLiteral("when"));
            when.font = whenFont;
            when.color = WFTheme::amber;
            when.rect = QRectF(x, cy + shift + titleAscent - whenAscent, 118, QFontMetricsF(whenFont).height());
            cy = qMax(title.rect.bottom(), when.rect.bottom());
            b.items.push_back(std::move(when));
            b.items.push_back(std::move(title));
        }
        cy += 15;
        b.items[cardIndex].rect = QRectF(kPad, top, inner, cy - top);
        y = cy;
    }

    // The home and momentum block.
    if (in.fallbackBreakSummary && !in.fallbackBreakSummary->isEmpty()) {
        y += 16;
        const size_t cardIndex = b.items.size();
        b.items.push_back(box(QRectF(), 14, WFTheme::white(0.032), WFTheme::white(0.06)));
        const qreal top = y;
        qreal cy = y + 15;
        const qreal x = kPad + 15;
        const qreal w = inner - 30;
        cy += b.header(QPointF(x, cy), QStringLiteral("sparkles"), QStringLiteral("HOME & MOMENTUM"), WFTheme::amber,
                       1.3);
        cy += 7;
        PageItem summary = textItem(plainText(*in.fallbackBreakSummary), BriefFont::serif(14.5),
                                    WFTheme::alpha(WFTheme::ink, 0.86), QPointF(x, cy), w, 0);
        cy += summary.rect.height();
        b.items.push_back(std::move(summary));
        // The room cue belongs to the summary's card, so without a summary it is not shown.
        if (in.fallbackRoomCue && !in.fallbackRoomCue->isEmpty()) {
            cy += 7;
            PageItem cue = textItem(plainText(*in.fallbackRoomCue), WFFont::rounded(13.5), WFTheme::inkMuted,
                                    QPointF(x, cy), w, 0);
            cy += cue.rect.height();
            b.items.push_back(std::move(cue));
        }
        cy += 15;
        b.items[cardIndex].rect = QRectF(kPad, top, inner, cy - top);
        y = cy;
    }

    // The hint block.
    if (!in.empty.isEmpty()) {
        y += 16;
        const size_t cardIndex = b.items.size();
        b.items.push_back(
            box(QRectF(), 12, WFTheme::alpha(WFTheme::violet, 0.08), WFTheme::alpha(WFTheme::violet, 0.22)));
        const qreal top = y;
        const qreal x = kPad + 13;
        const QSizeF sym = WFSymbol::extent(QStringLiteral("wand.and.stars"), 13);
        b.items.push_back(glyph(QStringLiteral("wand.and.stars"), 13, WFTheme::violet,
                                QRectF(x, y + 13 + 2, sym.width(), sym.height())));
        PageItem hint = textItem(plainText(in.empty), WFFont::rounded(12.5), WFTheme::inkMuted,
                                 QPointF(x + sym.width() + 9, y + 13), qMax(10.0, inner - 26 - sym.width() - 9), 0);
        // The card closes 13 below whichever reaches lower, so a one-line hint still leaves room
        // for the symbol, which starts 2 below the text's top.
        const qreal cy = qMax(hint.rect.bottom(), y + 13 + 2 + sym.height()) + 13;
        b.items.push_back(std::move(hint));
        b.items[cardIndex].rect = QRectF(kPad, top, inner, cy - top);
        y = cy;
    }

    PageLayout out;
    out.items = std::move(b.items);
    out.height = y + kPad;
    return out;
}

// Tries items in paint order and returns the first link found; items that are not text answer with
// an empty address.
QUrl PageLayout::linkAt(QPointF pos) const {
    for (const PageItem &item : items)
        if (QUrl u = item.linkAt(pos); !u.isEmpty()) return u;
    return {};
}

// Returns text as displayed, so a title cut to one line comes back with its ellipsis.
QStringList PageLayout::texts() const {
    QStringList out;
    for (const PageItem &item : items) {
        if (item.kind == PageItem::Text) out << item.layout->text();
        if (item.kind == PageItem::Tabular) out << item.plain;
    }
    return out;
}

QStringList PageLayout::symbols() const {
    QStringList out;
    for (const PageItem &item : items)
        if (item.kind == PageItem::Glyph) out << item.symbol;
    return out;
}
