#pragma once
// Strict JSON coding of the catalog and history records.
//
// Decoding is all or nothing: a missing required key, a null in a required
// field, a value of the wrong JSON type, an Int that is not a whole number or an
// unreadable date fails the whole decode (std::nullopt). A null or missing key
// reads as absent for an optional field. Unknown members are ignored.
//
// Encoding writes required fields always and optional ones only when present
// (never null). It fails (std::nullopt) on a non-finite Double or an invalid date,
// so a caller never writes a file that cannot be read back.
//
// Dates are ISO-8601 internet date-time text in UTC with whole seconds and a
// trailing "Z" (2025-03-14T15:09:26Z); fractions of a second are dropped.

#include "engine/records.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <optional>

// ---- Files -------------------------------------------------------------------

// "activities.json": one Catalog object.
std::optional<Catalog> decodeCatalog(const QByteArray &json);
// Indented, one member per line, object members sorted by key.
std::optional<QByteArray> encodeCatalog(const Catalog &catalog);

// "history.json": one array of Done objects.
std::optional<QList<Done>> decodeHistory(const QByteArray &json);
// Compact (no indentation).
std::optional<QByteArray> encodeHistory(const QList<Done> &history);

// ---- Single records (the same JSON form wherever the record is stored) -------
// An activity is stored in this form outside the catalog too: the drawn activity
// in the defaults store and the relay cache.

std::optional<Activity> decodeActivity(const QJsonValue &v);
std::optional<QJsonObject> encodeActivity(const Activity &a);

std::optional<Done> decodeDone(const QJsonValue &v);
std::optional<QJsonObject> encodeDone(const Done &d);

std::optional<GroupRule> decodeGroupRule(const QJsonValue &v);
std::optional<QJsonObject> encodeGroupRule(const GroupRule &r);

std::optional<CategoryRule> decodeCategoryRule(const QJsonValue &v);
std::optional<QJsonObject> encodeCategoryRule(const CategoryRule &r);

std::optional<Catalog> decodeCatalogObject(const QJsonValue &v);
std::optional<QJsonObject> encodeCatalogObject(const Catalog &c);

// ---- Dates -------------------------------------------------------------------

// "yyyy-MM-ddTHH:mm:ssZ" of the instant in UTC, fraction of a second dropped.
// Empty for an invalid date.
QString isoDate(const QDateTime &t);
// Reads "yyyy-MM-ddTHH:mm:ss" followed by "Z" or a "+HH:MM"/"-HH:MM" offset
// (no fractions of a second); returns the UTC instant, or nullopt, also for
// an instant that isoDate() cannot write (its UTC year outside 0001…9999).
std::optional<QDateTime> parseIsoDate(const QString &text);
