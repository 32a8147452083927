#pragma once

#include <QImage>
#include <QSize>

// The "warning" snapshot scene: the warning card with 24 seconds left, no
// headline and its default subline, padded 20 px on every edge over a solid
// sRGB (0.13, 0.12, 0.16) background. The scene's size is fixed at 520 × 140;
// `scale` renders it at that device-pixel ratio. Needs a QApplication.
QImage renderWarningSnapshot(qreal scale = 1.0);

inline constexpr QSize warningSnapshotSize{520, 140};
