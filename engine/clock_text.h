#pragma once
// Clock times as the user reads them in reminders and notifications.

#include "engine/cal.h"
#include "engine/sun.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

// Hours and minutes in the locale's short style and order ("08:40", "8:40 AM"),
// never seconds: the seconds field and the separator before it are left out of the
// locale's short time format.
QString shortClockTime(const QTime &t, const QLocale &locale);

// A QTime format without its seconds and fractions of a second, each with the
// separator before it (or after it, when it leads): "h:mm:ss AP" gives "h:mm AP".
QString timeFormatWithoutSeconds(const QString &format);

// The day's sun window as the morning screen and the workspace show it,
// "☀ 7:12 AM–4:48 PM": the sun's hours after the local day's start, read as
// local clock times of the calendar.
QString sunWindowText(const Engine::SunTimes &sun, const QDateTime &startOfDay, const Cal &cal,
                      const QLocale &locale);
