/*
 * Reads loosely typed JSON values and texts as numbers or flags, and gives nothing rather than a
 * fallback when a value doesn't fit, so that the callers choose their own defaults.
 */
#include "brief/setup/setup_numbers.h"

#include <cmath>

std::optional<qint64> SetupNumbers::integer(const QJsonValue &v) {
    if (v.isBool()) return v.toBool() ? 1 : 0;
    if (!v.isDouble()) return std::nullopt;
    const double x = v.toDouble();
    // Tested before the cast, because converting a double that qint64 can't hold is undefined.
    // Within the bounds, -2.7 becomes -2.
    if (!std::isfinite(x) || std::fabs(x) > 1e9) return std::nullopt;
    return qint64(std::trunc(x));
}

std::optional<bool> SetupNumbers::flag(const QJsonValue &v) {
    if (v.isBool()) return v.toBool();
    if (v.isDouble()) return v.toDouble() != 0;
    return std::nullopt;
}

std::optional<double> SetupNumbers::plainDecimal(const QString &text) {
    qsizetype i = 0, end = text.size();
    auto blank = [&](qsizetype k) { return text[k] == QLatin1Char(' ') || text[k] == QLatin1Char('\t'); };
    while (i < end && blank(i)) ++i;
    while (end > i && blank(end - 1)) --end;
    qsizetype k = i;
    if (k < end && (text[k] == QLatin1Char('-') || text[k] == QLatin1Char('+'))) ++k;
    qsizetype digits = 0;
    bool point = false;
    for (; k < end; ++k) {
        const QChar c = text[k];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // No digits means a text such as "", "+" or "."; the upper limit counts digits on both sides
    // of the point.
    if (digits == 0 || digits > 30) return std::nullopt;
    bool ok = false;
    const double x = text.mid(i, end - i).toDouble(&ok);
    if (!ok || !std::isfinite(x)) return std::nullopt;
    return x;
}
