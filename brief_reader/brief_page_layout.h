#pragma once
// The scrolling body of the brief reader card, laid out for a width as a list of painted
// items: either the parsed brief (headline, lead paragraphs, rule, section cards) or the
// built-in edition made of the caller's local facts. A PageBuilder lays the page out from
// the top only as far as it is asked (what is in view), so the cost of showing a brief does
// not grow with the part nobody has scrolled to; a very long line is laid out in pieces.

#include "brief_reader/briefing_inputs.h"
#include "brief_text/inline_markdown.h"
#include "brief_text/parsed_brief_document.h"

#include <QBrush>
#include <QFont>
#include <QRectF>
#include <QTextLayout>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

struct PageItem {
    enum Kind { Box, Glyph, Text, Tabular };
    Kind kind = Box;
    QRectF rect;  // where it is drawn; a text's layout box
    // Box: a rounded rectangle, filled and outlined inside its edge (no outline when clear).
    qreal radius = 0;
    QBrush fill;
    QColor border = Qt::transparent;
    // Glyph: a symbol centred in `rect`; Tabular: `plain` in `font` with digits of equal width.
    QString symbol;
    qreal size = 0;
    QColor color;
    QString plain;
    QFont font;
    // Text: a laid-out paragraph and the runs it was made from (for its links).
    std::shared_ptr<QTextLayout> layout;
    QList<InlineRun> runs;

    void paint(QPainter &p) const;
    // The link under `pos`, or an empty address.
    QUrl linkAt(QPointF pos) const;
};

struct PageLayout {
    std::deque<PageItem> items;
    qreal height = 0;  // of what is laid out so far; the whole page's once complete
    bool complete = false;

    QUrl linkAt(QPointF pos) const;
    // Every text shown, in order (plain), for tests and the snapshot tool's checks.
    QStringList texts() const;
    // The symbols shown, in order.
    QStringList symbols() const;
};

class PageBuilder {
public:
    virtual ~PageBuilder() = default;
    // The lines of a brief through inline Markdown, each read once when first laid out and
    // kept for the next layout of the same brief (lead paragraphs first, then section lines).
    using InlineCache = std::vector<std::optional<InlineText>>;
    // The parsed brief; `cache` is shared by the layouts of one brief at any width.
    static std::unique_ptr<PageBuilder> document(ParsedBriefDocument doc, qreal width,
                                                 std::shared_ptr<InlineCache> cache);
    // The built-in edition from the card's inputs (writing, events, break summary, room cue, hint).
    static std::unique_ptr<PageBuilder> builtInEdition(const BriefingInputs &in, qreal width);

    const PageLayout &layout() const { return layout_; }
    // Lays out further until the content reaches `y` or ends.
    virtual void extendTo(qreal y) = 0;

protected:
    PageLayout layout_;
};
