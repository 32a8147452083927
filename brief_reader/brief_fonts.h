#pragma once
// The faces of the brief: P052 (URW's Palatino, with bold and italic) as the serif face,
// DejaVu Sans Mono for inline code. Sizes in device-independent pixels.

#include <QFont>
#include <QString>

namespace BriefFont {
inline const QString serifFamily = QStringLiteral("P052");
inline const QString monoFamily = QStringLiteral("DejaVu Sans Mono");

QFont serif(qreal size, int weight = 400);
QFont mono(qreal size);
}  // namespace BriefFont
