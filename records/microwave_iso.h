#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>

// The shared date coding of the agent records and the relay's wire records and
// cache file.
//
// Reading takes an internet date-time ("2025-03-14T09:26:53Z"), with or without
// a fraction of a second, with "Z" or a numeric offset ("+02:00"). Anything
// else (a bare date, a blank instead of "T", no zone, an instant whose year in
// UTC falls outside 0001…9999, which no writer could write back) is refused
// with the error text "Invalid ISO8601 date: " followed by the text.
//
// Writing gives UTC with whole seconds and a trailing "Z".
namespace MicrowaveISO {

std::optional<QDateTime> parseDate(const QString &text);
QString formatDate(const QDateTime &t);

// Decodes a JSON date member. A non-string value or an unreadable text yields
// nothing and, when `error` is given, a description of the failure.
std::optional<QDateTime> decodeDate(const QJsonValue &v, QString *error = nullptr);
QJsonValue encodeDate(const QDateTime &t);

}  // namespace MicrowaveISO
