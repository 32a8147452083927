#pragma once
// The brief card's head, laid out as a value: the masthead row (the dateline group on the
// left, the writing indicator and the chips held whole on the right), the hairline and the
// status banner. The card lays it out when its inputs, its size or its day change, and its
// paint only draws it.

#include "brief_reader/briefing_inputs.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

struct BriefMasthead {
    enum class Chip { refresh, copyPrompt, paste, fullscreen };
    struct ChipBox {
        Chip chip;
        QString name;   // "refresh", "copyPrompt", "paste", "fullscreen"
        QString title;  // empty for the icon chip
        QString icon;
        QString help;  // the icon chip's tooltip
        QRectF rect;
    };
    // The chips the inputs ask for, left to right, before they are placed.
    static QList<ChipBox> chipsOf(const BriefingInputs &in);

    QRectF card;
    qreal height = 0;  // masthead, hairline and banner
    qreal midY = 0;    // the masthead row's centre line
    QList<ChipBox> chips;
    std::optional<QPointF> spinner;  // the writing indicator's wheel, its centre
    QPointF writingText;             // "Writing…", its top-left
    // The dateline group, cut to the room left of the chips (nothing when there is none).
    std::optional<QPointF> paper;  // the newspaper symbol's centre
    QString dateline;
    QPointF datelineAt;
    qreal datelineWidth = 0;
    std::optional<QPointF> daylightAt;
    qreal daylightWidth = 0;
    QString daylight;  // "· " and the summary
    QRectF hairline;
    // The banner, when there is one.
    QRectF band;
    QPointF info;  // the info symbol's centre
    QPointF bannerText;
    qreal bannerWidth = 0;
    QString banner;

    static BriefMasthead layoutOf(const BriefingInputs &in, const QString &dateline, const QRectF &card);
    // The masthead row's height, and the whole head's for `in` in a card of `cardWidth`.
    static qreal rowHeight();
    static qreal heightOf(const BriefingInputs &in, qreal cardWidth);
    // Draws the head; `spinStep` turns the writing indicator (0 … 11).
    void paint(QPainter &p, int spinStep) const;
    // The writing indicator's area, to repaint it alone.
    QRect spinnerArea() const;
};
