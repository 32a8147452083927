#pragma once
// The dark palette every screen draws with, and the category colours.

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QRectF>

namespace WFTheme {
inline const QColor canvas = QColor::fromRgbF(0.047f, 0.043f, 0.063f);
inline const QColor surface = QColor::fromRgbF(0.082f, 0.078f, 0.110f);
inline const QColor surfaceHigh = QColor::fromRgbF(0.114f, 0.108f, 0.150f);
inline const QColor paper = QColor::fromRgbF(0.086f, 0.082f, 0.112f);
inline const QColor ink = QColor::fromRgbF(0.961f, 0.949f, 0.922f);
inline const QColor inkMuted = QColor::fromRgbF(0.720f, 0.710f, 0.750f);
inline const QColor mint = QColor::fromRgbF(0.310f, 0.820f, 0.647f);
inline const QColor amber = QColor::fromRgbF(0.969f, 0.725f, 0.271f);
inline const QColor coral = QColor::fromRgbF(1.000f, 0.478f, 0.349f);
inline const QColor violet = QColor::fromRgbF(0.714f, 0.518f, 1.000f);

// The colour at the given opacity (0…1), multiplied into its own alpha.
QColor alpha(const QColor &c, qreal opacity);
// White at the given opacity.
QColor white(qreal opacity);

// Card outline: white 0.15 at the top edge of `r` to white 0.04 at its bottom.
QLinearGradient borderGradient(const QRectF &r);
}  // namespace WFTheme

struct Rgb;

// A colour of the model (a category's tint, the accent) as the screens draw it.
QColor fromModel(const Rgb &c);

// Module colours of the break screens.
const QColor &bgWork();
const QColor &accent();  // the model's accent colour
const QColor &warm();    // the model's warm colour

// The ten category colours, in the order the model's category tint picks from.
const QList<QColor> &sliceColors();
