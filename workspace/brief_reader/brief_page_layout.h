#pragma once
// The scrolling body of the brief reader card, laid out for a width as a list of painted
// items: either the parsed brief (headline, lead paragraphs, rule, section cards) or the
// built-in edition made of the caller's local facts. Plain data: painting and link
// hit-testing only read it.

#include "workspace/brief_reader/briefing_inputs.h"
#include "workspace/brief_reader/inline_markdown.h"
#include "workspace/brief_reader/parsed_brief_document.h"

#include <QBrush>
#include <QFont>
#include <QRectF>
#include <QTextLayout>
#include <memory>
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
    std::vector<PageItem> items;
    qreal height = 0;

    // The parsed brief.
    static PageLayout document(const ParsedBriefDocument &doc, qreal width);
    // The built-in edition from the card's inputs (writing, events, break summary, room cue, hint).
    static PageLayout builtInEdition(const BriefingInputs &in, qreal width);

    QUrl linkAt(QPointF pos) const;
    // Every text shown, in order (plain), for tests and the snapshot tool's checks.
    QStringList texts() const;
    // The symbols shown, in order.
    QStringList symbols() const;
};
