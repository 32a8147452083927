/*
 * Turns a parsed brief or the built-in edition into a flat list of positioned items that paint
 * themselves and answer link queries. DocumentBuilder is a state machine: extendTo repeats step
 * until y_ reaches the wanted depth or the document ends. EditionBuilder lays everything out in
 * its constructor, so its extendTo has nothing to do. Cards are pushed ahead of their contents, to
 * lie beneath them when items are painted in list order, and get their rectangles as the height
 * becomes known. Parsed lines sit in a cache that can outlive one builder.
 */
#include "brief_reader/brief_page_layout.h"

#include "kit/fonts.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"
#include "brief_reader/brief_fonts.h"
#include "brief_reader/brief_look.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLine>

namespace {
const qreal kPad = 24;

// One run spans the whole string, so unformatted text goes through textItem just as parsed text
// does. An empty string gets no run.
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
    // Eliding can make `shown` shorter than the text the runs were made for, so the loop below has
    // to clip them.
    if (oneLine) shown = QFontMetricsF(font).elidedText(t.text, Qt::ElideRight, width);
    auto layout = std::make_shared<QTextLayout>(shown, font);
    QTextOption opt(Qt::AlignLeft);
    opt.setWrapMode(oneLine ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(opt);
    QList<QTextLayout::FormatRange> formats;
    for (const InlineRun &r : t.runs) {
        // Leaving the loop here relies on the runs being sorted by start.
        if (r.start >= shown.size()) break;
        // Plain runs need no format: they take the layout's font and the pen colour that
        // PageItem::paint sets.
        if (!(r.bold || r.italic || r.strike || r.code || !r.link.isEmpty())) continue;
        QTextCharFormat f;
        if (r.bold) f.setFontWeight(QFont::Bold);
        if (r.italic) f.setFontItalic(true);
        if (r.strike) f.setFontStrikeOut(true);
        if (r.code) {
            // Just the family changes; the size still comes from the paragraph's font.
            f.setFontFamilies(QStringList{BriefFont::monoFamily});
            f.setFontFixedPitch(true);
            f.setBackground(WFTheme::white(0.07));
        }
        if (!r.link.isEmpty()) {
            f.setForeground(WFTheme::mint);
            f.setFontUnderline(true);
        }
        // If 20 characters are shown, a run of 15 that starts at 15 is cut to min(15, 20 - 15) =
        // 5.
        formats.append({int(r.start), int(qMin(r.length, shown.size() - r.start)), f});
    }
    // Formats go in before the lines are made, because bold and code runs change the widths at
    // which lines break.
    layout->setFormats(formats);
    layout->beginLayout();
    qreal y = 0;
    qreal widest = 0;
    bool first = true;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // A single line was already cut to `width` by eliding, so here it gets room to spare and
        // is not limited a second time.
        line.setLineWidth(oneLine ? 1e6 : width);
        if (!first) y += lineSpacing;
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = qMax(widest, line.naturalTextWidth());
        first = false;
    }
    layout->endLayout();
    item.layout = layout;
    // Wrapped text claims the full width even when its lines are shorter, which is why linkAt also
    // checks the natural width. A single line claims what it uses, up to `width`.
    item.rect = QRectF(topLeft, QSizeF(oneLine ? qMin(widest, width) : width, y));
    return item;
}

// The symbol is drawn at the centre of `rect`, so a rectangle taller than the symbol centres it in
// a row, as header does.
PageItem glyph(const QString &name, qreal size, const QColor &color, QRectF rect) {
    PageItem g;
    g.kind = PageItem::Glyph;
    g.symbol = name;
    g.size = size;
    g.color = color;
    g.rect = rect;
    return g;
}

// A fully transparent `border` makes paint skip the outline.
PageItem box(const QRectF &r, qreal radius, const QBrush &fill, const QColor &border) {
    PageItem b;
    b.kind = PageItem::Box;
    b.rect = r;
    b.radius = radius;
    b.fill = fill;
    b.border = border;
    return b;
}

// Appends items to a layout; shared by both pages.
class Items {
public:
    // Keeps a reference to the list. The builders pass the one in their inherited layout_, which
    // is constructed before this member and destroyed after it.
    Items(std::deque<PageItem> &items, qreal width) : items(items), width_(width) {}

    std::deque<PageItem> &items;

    // A header row: a symbol, then upper-case tracked rounded text, centred on one line.
    qreal header(QPointF at, const QString &symbol, const QString &text, const QColor &color, qreal tracking) {
        const QFont f = WFFont::tracked(WFFont::rounded(11, WFFont::Heavy), tracking);
        const QSizeF sym = WFSymbol::extent(symbol, 11);
        const qreal textH = QFontMetricsF(f).height();
        // The taller of the two sets the row: a symbol 16 high beside text 14 high gives 16, and
        // the text starts 1 lower. The returned height lets the caller move its own position down.
        const qreal h = qMax(textH, sym.height());
        items.push_back(glyph(symbol, 11, color, QRectF(at.x(), at.y(), sym.width(), h)));
        if (!text.isEmpty()) {
            PageItem t = textItem(plainText(text), f, color,
                                  QPointF(at.x() + sym.width() + 7, at.y() + (h - textH) / 2), width_, 0, true);
            items.push_back(t);
        }
        return h;
    }

private:
    qreal width_;
};

// The runs of `t` between `from` and `to`, moved to start at 0.
InlineText slice(const InlineText &t, qsizetype from, qsizetype to) {
    InlineText out;
    out.text = t.text.mid(from, to - from);
    for (const InlineRun &r : t.runs) {
        // A run that crosses the cut continues in both pieces with its style and link: one
        // covering 1900 to 2100 becomes 0 to 100 in the piece that starts at 2000.
        const qsizetype a = qMax(r.start, from), b = qMin(r.start + r.length, to);
        if (a >= b) continue;
        InlineRun piece = r;
        piece.start = a - from;
        piece.length = b - a;
        out.runs.append(piece);
    }
    return out;
}

// Where the piece of a long line that starts at `from` ends: at most kPiece characters,
// after a space when there is one in its last quarter, never inside a surrogate pair.
const qsizetype kPiece = 2000;
qsizetype pieceEnd(const QString &text, qsizetype from) {
    if (text.size() - from <= kPiece) return text.size();
    qsizetype end = from + kPiece;
    // With `from` at 0, this looks back from character 1999 to 1500 and ends the piece just after
    // the first space it meets, so the space stays with the earlier piece.
    for (qsizetype k = end; k > from + kPiece * 3 / 4; --k)
        if (text[k - 1].isSpace()) return k;
    // Reading text[end] is within range, since more than kPiece characters remain here. A cut
    // before a low surrogate moves back by one, to 1999, and keeps the pair together in the next
    // piece.
    if (text[end].isLowSurrogate()) --end;
    return end;
}

// The parsed brief, laid out a piece at a time: the headline, each lead paragraph, the rule,
// each section's header and lines; a line longer than a piece goes a piece at a time.
class DocumentBuilder final : public PageBuilder {
public:
    DocumentBuilder(ParsedBriefDocument doc, qreal width, std::shared_ptr<InlineCache> cache)
        : doc_(std::move(doc)),
          inner_(qMax(40.0, width - 2 * kPad)),
          items_(layout_.items, width),
          cache_(std::move(cache)) {
        y_ = kPad;
        qsizetype lines = doc_.leadParagraphs.size();
        for (const auto &sec : doc_.sections) lines += sec.lines.size();
        if (!cache_) cache_ = std::make_shared<InlineCache>();
        // The cache has one slot for each lead paragraph and then one for each section line. A
        // matching count is taken to mean the same document and keeps the parsed text, so one
        // cache must not serve two different documents.
        if (cache_->size() != size_t(lines)) cache_->assign(size_t(lines), std::nullopt);
    }

    void extendTo(qreal y) override {
        while (!layout_.complete && y_ < y) step();
        // The bottom padding is added once the end is reached; until then the height is just what
        // has been laid out. A call for a depth already covered adds nothing.
        layout_.height = layout_.complete ? y_ + kPad : y_;
    }

private:
    enum Phase { Headline, Lead, Rule, SectionHead, SectionLines, SectionEnd, End };
    struct Line {
        InlineText text;
        qsizetype at = 0;  // the next piece starts here
        // nextPiece uses the x of this point; the vertical position comes from y_, which has moved
        // on by the second piece.
        QPointF topLeft;
        qreal width;
        QFont font;
        QColor color;
        qreal spacing;
        bool bullet;
    };

    void step() {
        // An unfinished line goes first, or the next paragraph would land between its pieces.
        if (line_) {
            nextPiece();
            return;
        }
        switch (phase_) {
            case Headline: {
                // The headline is parsed here and not cached, so a builder for another width
                // parses it again.
                PageItem h = textItem(InlineMarkdown::parse(doc_.headline), BriefFont::serif(29, WFFont::Bold),
                                      WFTheme::ink, QPointF(kPad, y_), inner_, 2);
                y_ += h.rect.height();
                layout_.items.push_back(std::move(h));
                phase_ = Lead;
                break;
            }
            case Lead:
                // A step that just changes phase adds no item and leaves y_ alone, so extendTo
                // calls step again. A brief without sections gets no rule.
                if (lead_ >= doc_.leadParagraphs.size()) {
                    phase_ = doc_.sections.isEmpty() ? End : Rule;
                    break;
                }
                // 18 separates the headline from the first paragraph, 10 one paragraph from the
                // next.
                y_ += lead_ == 0 ? 18 : 10;
                startLine(QPointF(kPad, y_), inner_, doc_.leadParagraphs[lead_], true, lead_);
                ++lead_;
                break;
            case Rule: {
                y_ += 18;
                const QRectF rule(kPad, y_, inner_, 1);
                QLinearGradient g(rule.topLeft(), rule.topRight());
                g.setColorAt(0, WFTheme::alpha(WFTheme::amber, 0.45));
                g.setColorAt(0.5, WFTheme::white(0.06));
                g.setColorAt(1, Qt::transparent);
                layout_.items.push_back(box(rule, 0, g, Qt::transparent));
                y_ += 1 + 18;
                phase_ = SectionHead;
                break;
            }
            case SectionHead: {
                if (section_ >= doc_.sections.size()) {
                    phase_ = End;
                    break;
                }
                // linesBefore_ is the cache slot of the section's first line. With 2 lead
                // paragraphs and 3 lines in the first section, the second section starts at slot
                // 5.
                if (section_ == 0) linesBefore_ = doc_.leadParagraphs.size();
                if (section_ > 0) y_ += 12;
                const auto &sec = doc_.sections[section_];
                // Remembers where the card's box is in the list, since its rectangle stays empty
                // until growCard sets it.
                card_ = layout_.items.size();
                cardTop_ = y_;
                layout_.items.push_back(box(QRectF(), 15, WFTheme::white(0.032), WFTheme::white(0.065)));
                y_ += 16;
                y_ += items_.header(QPointF(kPad + 16, y_), BriefLook::sectionSymbol(sec.heading),
                                    sec.heading.toUpper(), WFTheme::mint, 1.4);
                sectionLine_ = 0;
                // The phase must change before growCard, which does nothing while it is still
                // SectionHead.
                phase_ = SectionLines;
                growCard();
                break;
            }
            case SectionLines: {
                const auto &sec = doc_.sections[section_];
                if (sectionLine_ >= sec.lines.size()) {
                    phase_ = SectionEnd;
                    break;
                }
                y_ += sectionLine_ == 0 ? 9 : 8;
                // The card has 16 of padding on both sides, so an inner width of 352 leaves 320
                // for the line.
                startLine(QPointF(kPad + 16, y_), inner_ - 32, sec.lines[sectionLine_], false,
                          linesBefore_ + sectionLine_);
                ++sectionLine_;
                break;
            }
            case SectionEnd:
                // The bottom padding is part of the card, so growCard runs once more before
                // section_ and the phase move on.
                y_ += 16;
                growCard();
                linesBefore_ += doc_.sections[section_].lines.size();
                ++section_;
                phase_ = SectionHead;
                break;
            case End:
                // Reached in a step of its own, so a page can have its last item in place and
                // still be incomplete until more depth is asked for.
                layout_.complete = true;
                break;
        }
    }

    // An editorial line: a bullet row for "- " and "* ", otherwise a paragraph.
    void startLine(QPointF at, qreal width, const QString &text, bool isLead, qsizetype index) {
        Line l;
        l.bullet = BriefText::isBullet(text);
        std::optional<InlineText> &parsed = (*cache_)[size_t(index)];
        // Parsed at first use; a later builder given the same cache, say for another width, finds
        // the result here.
        if (!parsed) parsed = InlineMarkdown::parse(BriefText::withoutBullet(text));
        if (l.bullet) {
            const qreal dot = 5.5;
            l.text = *parsed;
            l.topLeft = QPointF(at.x() + dot + 10, at.y());
            l.width = width - dot - 10;
            l.font = BriefFont::serif(16);
            l.color = WFTheme::alpha(WFTheme::ink, 0.92);
            l.spacing = 3.5;
            // The dot's bottom lies 3 above the first baseline: with an ascent of 15 it spans 6.5
            // to 12 below the line's top. It is pushed here, not in nextPiece, so a long line gets
            // one dot.
            const qreal ascent = QFontMetricsF(l.font).ascent();
            layout_.items.push_back(box(QRectF(at.x(), at.y() + ascent - 3 - dot, dot, dot), dot / 2,
                                        WFTheme::alpha(WFTheme::amber, 0.85), Qt::transparent));
        } else {
            l.text = *parsed;
            l.topLeft = at;
            l.width = width;
            l.font = BriefFont::serif(isLead ? 17.5 : 16);
            l.color = WFTheme::alpha(WFTheme::ink, isLead ? 0.9 : 0.88);
            l.spacing = 4;
        }
        line_ = std::move(l);
        // The first piece is laid out at once, so a line that fits in one piece is finished within
        // the same step.
        nextPiece();
    }

    void nextPiece() {
        Line &l = *line_;
        const qsizetype end = pieceEnd(l.text.text, l.at);
        // A line that fits in one piece is used as it is, without the copy that slice makes.
        const bool whole = l.at == 0 && end == l.text.text.size();
        PageItem t = textItem(whole ? l.text : slice(l.text, l.at, end), l.font, l.color, QPointF(l.topLeft.x(), y_),
                              l.width, l.spacing);
        y_ += t.rect.height();
        layout_.items.push_back(std::move(t));
        l.at = end;
        // Resetting line_ ends the life of `l`, so nothing below may use it. Between pieces the
        // ordinary line spacing is added, so that a cut looks like another wrapped line.
        if (l.at >= l.text.text.size())
            line_.reset();
        else
            y_ += l.spacing;
        growCard();
    }

    // The open section card reaches down to what is laid out.
    void growCard() {
        // Lead paragraphs also come through nextPiece, but in the Lead phase there is no card to
        // grow.
        if (phase_ == SectionLines || phase_ == SectionEnd)
            layout_.items[card_].rect = QRectF(kPad, cardTop_, inner_, y_ - cardTop_);
    }

    ParsedBriefDocument doc_;
    qreal inner_;
    Items items_;
    qreal y_ = 0;
    Phase phase_ = Headline;
    std::shared_ptr<InlineCache> cache_;
    qsizetype lead_ = 0, section_ = 0, sectionLine_ = 0, linesBefore_ = 0;
    size_t card_ = 0;
    qreal cardTop_ = 0;
    std::optional<Line> line_;
};

// The built-in edition: a few blocks, laid out whole at once.
class EditionBuilder final : public PageBuilder {
public:
    EditionBuilder(const BriefingInputs &in, qreal width);
    void extendTo(qreal) override {}

private:
    // Each block starts at y_ and leaves y_ at its bottom.
    void calendarBlock(const QList<QHash<QString, QString>> &events, const QString &lacks);
    // `y` comes in as the bottom of what lies above and leaves as the bottom of this row.
    void eventRow(const QHash<QString, QString> &event, qreal x, qreal w, qreal &y);
    void momentumBlock(const QString &summary, const std::optional<QString> &roomCue);
    void hintBlock(const QString &hint);

    Items items_;
    qreal inner_;
    qreal y_ = kPad;
};
}  // namespace

void PageItem::paint(QPainter &p) const {
    switch (kind) {
        case Box: {
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(rect, radius, radius);
            p.fillPath(path, fill);
            // Filling alone is enough for dots and the rule, whose border is fully transparent.
            // The radius below is held at zero or more, since taking 0.5 off a square corner would
            // make it negative.
            if (border.alpha() > 0) {
                p.setPen(QPen(border, 1));
                p.setBrush(Qt::NoBrush);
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
            // The pen colours text without a foreground of its own; link runs bring theirs.
            p.setPen(color);
            layout->draw(&p, rect.topLeft());
            break;
    }
}

QUrl PageItem::linkAt(QPointF pos) const {
    if (kind != Text || !rect.contains(pos)) return {};
    const QPointF local = pos - rect.topLeft();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        // The spacing between two lines belongs to neither, so a point there finds no link.
        if (local.y() < line.y() || local.y() >= line.y() + line.height()) continue;
        // The rectangle spans the full column, so a point to the right of a short line's text is
        // inside it but on no character.
        if (local.x() > line.naturalTextWidth()) return {};
        // CursorOnCharacter gives the character under the point, not the nearest gap, so the right
        // half of a link's last letter still belongs to the link.
        const int at = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
        for (const InlineRun &r : runs)
            if (at >= r.start && at < r.start + r.length) return r.link;
        return {};
    }
    return {};
}

// Passing the same cache again for a new width spares the lines a second parse; a null cache gives
// the builder one of its own.
std::unique_ptr<PageBuilder> PageBuilder::document(ParsedBriefDocument doc, qreal width,
                                                   std::shared_ptr<InlineCache> cache) {
    return std::make_unique<DocumentBuilder>(std::move(doc), width, std::move(cache));
}

std::unique_ptr<PageBuilder> PageBuilder::builtInEdition(const BriefingInputs &in, qreal width) {
    // The page is complete on return, and the builder keeps no reference to `in`.
    return std::make_unique<EditionBuilder>(in, width);
}

EditionBuilder::EditionBuilder(const BriefingInputs &in, qreal width)
    : items_(layout_.items, width), inner_(qMax(40.0, width - 2 * kPad)) {
    const auto add = [&](PageItem item) {
        // The height is read before the item is moved into the list.
        y_ += item.rect.height();
        items_.items.push_back(std::move(item));
    };
    add(textItem(
        plainText(in.writing ? QStringLiteral("Composing today's edition\u2026") : QStringLiteral("Today at a Glance")),
        BriefFont::serif(28, WFFont::Bold), WFTheme::ink, QPointF(kPad, y_), inner_, 0));
    y_ += 16;
    add(textItem(plainText(in.writing ? QStringLiteral("Your AI writer is assembling weather, calendar context, and a "
                                                       "daily pick right now.")
                                      : QStringLiteral("A calm snapshot of your day off-screen before the terminal "
                                                       "opens.")),
                 BriefFont::serif(16.5), WFTheme::alpha(WFTheme::ink, 0.76), QPointF(kPad, y_), inner_, 3));
    y_ += 16;
    // The calendar block is there even without events, while the two blocks after it appear only
    // when they have text.
    calendarBlock(in.fallbackEvents, in.fallbackLacks);
    if (in.fallbackBreakSummary && !in.fallbackBreakSummary->isEmpty())
        momentumBlock(*in.fallbackBreakSummary, in.fallbackRoomCue);
    if (!in.empty.isEmpty()) hintBlock(in.empty);
    layout_.height = y_ + kPad;
    layout_.complete = true;
}

void EditionBuilder::calendarBlock(const QList<QHash<QString, QString>> &events, const QString &lacks) {
    const size_t cardIndex = items_.items.size();
    items_.items.push_back(box(QRectF(), 14, WFTheme::white(0.032), WFTheme::white(0.06)));
    const qreal top = y_;
    // `cy` runs down inside the card while y_ waits at its top; y_ takes the final value once the
    // card's rectangle is known.
    qreal cy = y_ + 15;
    const qreal x = kPad + 15;
    const qreal w = inner_ - 30;
    cy += items_.header(QPointF(x, cy), QStringLiteral("calendar"), QStringLiteral("ON TODAY'S CALENDAR"),
                        WFTheme::mint, 1.3);
    if (events.isEmpty()) {
        cy += 8;
        PageItem t = textItem(plainText(QStringLiteral("Open runway \u2014 no meetings blocking your schedule right "
                                                       "now.")),
                              BriefFont::serif(14.5), WFTheme::alpha(WFTheme::ink, 0.82), QPointF(x, cy), w, 0);
        cy += t.rect.height();
        items_.items.push_back(std::move(t));
    }
    // Events beyond shownEvents get no row and no note.
    for (qsizetype i = 0; i < qMin(BriefingInputs::shownEvents, events.size()); ++i) eventRow(events[i], x, w, cy);
    if (!lacks.isEmpty()) {
        cy += 10;
        PageItem t = textItem(plainText(lacks), WFFont::rounded(12), WFTheme::amber, QPointF(x, cy), w, 0);
        cy += t.rect.height();
        items_.items.push_back(std::move(t));
    }
    cy += 15;
    // The card's rectangle can be set now that its contents are measured; it runs from `top` to
    // the padding under the last line.
    items_.items[cardIndex].rect = QRectF(kPad, top, inner_, cy - top);
    y_ = cy;
}

// One event: its time in amber and its title, on one line, their baselines together.
void EditionBuilder::eventRow(const QHash<QString, QString> &event, qreal x, qreal w, qreal &y) {
    y += 8;
    const QFont whenFont = WFFont::rounded(12, WFFont::Bold);
    const QFont titleFont = BriefFont::serif(14.5, WFFont::Medium);
    // The time column takes 118 and a gap 10, so a row 322 wide leaves 194 for the title, which is
    // elided beyond that. "Event" stands in when the key is missing, not when the title is empty.
    PageItem title = textItem(plainText(event.value(QStringLiteral("title"), QStringLiteral("Event"))), titleFont,
                              WFTheme::ink, QPointF(x + 118 + 10, y), qMax(10.0, w - 128), 0, true);
    const qreal titleAscent = QFontMetricsF(titleFont).ascent();
    const qreal whenAscent = QFontMetricsF(whenFont).ascent();
    // Whichever font has the smaller ascent moves down. With 13 for the time and 11 for the title,
    // the title drops by 2; with 12 and 15, the shift is 0 and the time drops by 3.
    const qreal shift = qMax(0.0, whenAscent - titleAscent);
    title.rect.translate(0, shift);
    PageItem when;
    when.kind = PageItem::Tabular;
    when.plain = event.value(QStringLiteral("when"));
    when.font = whenFont;
    when.color = WFTheme::amber;
    when.rect = QRectF(x, y + shift + titleAscent - whenAscent, 118, QFontMetricsF(whenFont).height());
    // The two items can end at different heights, so the next row starts from the lower bottom.
    y = qMax(title.rect.bottom(), when.rect.bottom());
    items_.items.push_back(std::move(when));
    items_.items.push_back(std::move(title));
}

void EditionBuilder::momentumBlock(const QString &summary, const std::optional<QString> &roomCue) {
    y_ += 16;
    const size_t cardIndex = items_.items.size();
    items_.items.push_back(box(QRectF(), 14, WFTheme::white(0.032), WFTheme::white(0.06)));
    const qreal top = y_;
    qreal cy = y_ + 15;
    const qreal x = kPad + 15;
    const qreal w = inner_ - 30;
    cy += items_.header(QPointF(x, cy), QStringLiteral("sparkles"), QStringLiteral("HOME & MOMENTUM"), WFTheme::amber,
                        1.3);
    cy += 7;
    PageItem line = textItem(plainText(summary), BriefFont::serif(14.5), WFTheme::alpha(WFTheme::ink, 0.86),
                             QPointF(x, cy), w, 0);
    cy += line.rect.height();
    items_.items.push_back(std::move(line));
    // An empty cue is treated like a missing one, so the card gets no stray gap.
    if (roomCue && !roomCue->isEmpty()) {
        cy += 7;
        PageItem cue =
            textItem(plainText(*roomCue), WFFont::rounded(13.5), WFTheme::inkMuted, QPointF(x, cy), w, 0);
        cy += cue.rect.height();
        items_.items.push_back(std::move(cue));
    }
    cy += 15;
    items_.items[cardIndex].rect = QRectF(kPad, top, inner_, cy - top);
    y_ = cy;
}

void EditionBuilder::hintBlock(const QString &hint) {
    y_ += 16;
    const size_t cardIndex = items_.items.size();
    items_.items.push_back(
        box(QRectF(), 12, WFTheme::alpha(WFTheme::violet, 0.08), WFTheme::alpha(WFTheme::violet, 0.22)));
    const qreal top = y_;
    const qreal x = kPad + 13;
    const QSizeF sym = WFSymbol::extent(QStringLiteral("wand.and.stars"), 13);
    // The symbol starts 2 lower than the text beside it; the card's height below counts the same
    // offset.
    items_.items.push_back(glyph(QStringLiteral("wand.and.stars"), 13, WFTheme::violet,
                                 QRectF(x, y_ + 13 + 2, sym.width(), sym.height())));
    // Both paddings, the symbol and a gap of 9 come off: an inner width of 352 and a symbol 14
    // wide leave 352 - 26 - 14 - 9 = 303.
    PageItem text = textItem(plainText(hint), WFFont::rounded(12.5), WFTheme::inkMuted,
                             QPointF(x + sym.width() + 9, y_ + 13), qMax(10.0, inner_ - 26 - sym.width() - 9), 0);
    // The taller column decides: text 30 high ends at 43, a symbol 14 high at 29, so with 13 below
    // the card is 56 high.
    const qreal cy = qMax(text.rect.bottom(), y_ + 13 + 2 + sym.height()) + 13;
    items_.items.push_back(std::move(text));
    items_.items[cardIndex].rect = QRectF(kPad, top, inner_, cy - top);
    y_ = cy;
}

QUrl PageLayout::linkAt(QPointF pos) const {
    // Boxes, glyphs and tabular text answer with an empty URL, so the search passes through a card
    // to the text on it.
    for (const PageItem &item : items)
        if (QUrl u = item.linkAt(pos); !u.isEmpty()) return u;
    return {};
}

QStringList PageLayout::texts() const {
    QStringList out;
    for (const PageItem &item : items) {
        // This is the text as shown: an elided line has its ellipsis, and a line laid out in
        // pieces gives one entry for each piece. What is not laid out yet is absent.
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
