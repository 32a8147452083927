#pragma once
// A text of a painted screen's layout: what it says, in which font and colour, where it
// stands and how large it measured. The layout measures it once; the paint only draws it.

#include "kit/text.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

struct PlacedText {
    QString text;
    QFont font;
    QColor color;
    QPointF at;         // the top-left corner of its box
    qreal width = 0;    // the box's width; 0: one unbounded line
    int maxLines = 0;   // 0: no limit
    Qt::Alignment align = Qt::AlignLeft;
    WFText::Block block;

    // Measured in `width`; placed later by setting `at`.
    static PlacedText measured(const QString &text, const QFont &font, const QColor &color, qreal width = 0,
                               int maxLines = 0, Qt::Alignment align = Qt::AlignLeft) {
        PlacedText t{text, font, color, QPointF(), width, maxLines, align, {}};
        t.block = WFText::measure(text, font, width, maxLines);
        return t;
    }
    // Where it may leave ink: its box, with room for glyphs that reach past it.
    QRectF inkRect() const {
        return QRectF(at, QSizeF(width > 0 ? width : block.width, block.height)).adjusted(-4, -4, 4, 4);
    }
    void draw(QPainter &p) const { WFText::draw(p, at, width, text, font, color, align, maxLines); }
};
