#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// How a setup answer's loose values are read as numbers.
namespace SetupNumbers {

// A JSON number that is finite and within ±1e9, cut toward zero; true is 1
// and false 0. Anything else: nothing.
std::optional<qint64> integer(const QJsonValue &v);

// A JSON number (not zero: true) or a Boolean. Anything else: nothing.
std::optional<bool> flag(const QJsonValue &v);

// A text holding a plain decimal ("12", "12.5", "-3", ".5"), blanks and tabs
// around it allowed. No exponent, no "nan" or "inf", no sign alone.
std::optional<double> plainDecimal(const QString &text);

}  // namespace SetupNumbers
