#pragma once

#include <QString>
#include <QVariantMap>

// The Dock badge's text mapped onto what a Linux dock can show through the
// launcher-entry protocol: a count, a progress bar, an urgency hint. A
// countdown "m:ss" becomes its minutes rounded up (the badge runs 25, 24 ...
// 1), a readout such as "24s" its number; words and signs ("Go", the pause
// sign) have no number to show and clear the badge, as no badge does.
struct BadgeSignal {
    bool countVisible = false;
    qint64 count = 0;
    friend bool operator==(const BadgeSignal &, const BadgeSignal &) = default;
};

BadgeSignal badgeSignalFor(const QString &badge);

// The properties of the launcher-entry Update signal for a badge.
QVariantMap launcherEntryProperties(const BadgeSignal &s);
