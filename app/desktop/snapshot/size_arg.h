#pragma once
// The snapshot's size argument, for the command line to check before anything starts.

#include <QSize>
#include <QString>

#include <optional>

namespace Snapshot {
// The largest width or height a snapshot takes.
inline constexpr int kMaxSide = 16384;

// "WxH" with a lower-case x (1440x900): split at each "x" (empty pieces
// dropped), the pieces that read as numbers are kept; exactly two, each from
// 1 to kMaxSide, are the width and the height (rounded). Anything else is no size.
std::optional<QSize> sizeFrom(const QString &arg);
}  // namespace Snapshot
