#pragma once

#include "platform/calstore/cal_records.h"

#include <QHash>
#include <QList>
#include <QString>

// The names the user's calendars go by where they are listed or named (the
// status menu, the brief's context, what is said of a calendar not read): a
// calendar's title, unchanged where no other of `calendars` has it. Calendars
// sharing a title each get what tells them apart in brackets: the name of
// their account's folder when those differ, else the end of their own
// folder's path, as much of it as tells them apart ("Team (work)" beside
// "Team (home)"; "Team (team)" beside "Team (team-2)"). A name so made is
// never another calendar's title or name: more of the path is taken then
// ("Team (calendars/teamA)" where a calendar is titled "Team (teamA)"), and
// where even the whole path will not do, a number ("Team (h/teamA) (2)").
// The same calendars get the same names in whatever order they come. By
// calendar id.
QHash<QString, QString> calendarNames(const QList<CalCollection> &calendars, const QList<CalSource> &sources);
