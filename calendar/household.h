#pragma once

#include "engine/records.h"
#include "platform/defaults/defaults_store.h"

#include <QString>
#include <functional>
#include <optional>

// This installation as a member of a household that shares the cleaning of
// its rooms through one calendar: who it is ("houseMe", a UUID made on first
// read), the name the other member sees ("houseName"), and how a room named
// in the other member's events is found in this member's catalog.
class Household {
public:
    // The user's full name as the system knows it (the passwd entry's GECOS
    // field up to its first comma); empty when there is none.
    static QString systemFullName();

    // `fullName` is asked each time the name falls back to the user's first
    // name; it must outlive nothing but this object.
    explicit Household(DefaultsStore &prefs, std::function<QString()> fullName = &Household::systemFullName);

    // This installation's member identifier: an upper-case UUID with hyphens,
    // made and stored the first time it is read.
    QString me() const;
    // "houseName" when it is a non-empty text; else the first blank-separated
    // word of the full name when there is one; else "Me".
    QString name() const;
    // Stores the text unchanged (an empty text reads back as the fallback).
    void setName(const QString &name);

    // The room of `rooms` that an event's room id and name stand for: the same
    // id; else the same id once lower-cased without "clean-"; else the room
    // sharing most words with the event (stop words aside), a whole-word hit
    // of the normalized id counting one more, earliest on a tie. None when no
    // room shares a word.
    static std::optional<Activity> match(const QString &id, const QString &name, const QList<Activity> &rooms);
    // The text one member hands to the other's AI so both catalogs use the same
    // room ids: a header line, then "- id: emoji name" per room of the catalog.
    static QString roomList(const Catalog &catalog);

private:
    DefaultsStore &prefs_;
    std::function<QString()> fullName_;
};
