/*
 * Reads a picture size out of a command-line word, or gives nothing when it does not hold exactly
 * two usable numbers.
 */
#include "app/desktop/snapshot/size_arg.h"

#include <QList>
#include <QStringList>

namespace Snapshot {
std::optional<QSize> sizeFrom(const QString &arg) {
    QList<double> nums;
    for (const QString &piece : arg.split(QLatin1Char('x'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = piece.toDouble(&ok);
        if (ok) nums << v;
    }
    if (nums.size() != 2) return std::nullopt;
    // The range is checked before rounding, so 0.6 is refused although it would round to 1.
    for (double v : nums)
        if (!(v >= 1 && v <= kMaxSide)) return std::nullopt;  // not a number fails too
    return QSize(qRound(nums[0]), qRound(nums[1]));
}
}  // namespace Snapshot
