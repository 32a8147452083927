#pragma once

#include "calendar/ding.h"
#include "engine/cal.h"
#include "engine/records.h"

#include <QStringList>

// The household self-test: simulates another member's live claim on the
// shared calendar (made when missing), claims the same room as this member,
// reads the household back, checks that the draw leaves the room out, and
// removes both events again. Its report lines, in order:
//   calendar: <title> on <account>        ("calendar: nil on -" without one)
//   [save failed: <why>]
//   read back: [<id note>, …] live: [<who>: <room>, …]
//   expected room blocked: <id>; draw pool has it: <true|false>
//   own claim id: <id|nil> (skipped on read as mine)
// Without a calendar, or with no room in the catalog, only the first line.
QStringList houseSelfTest(Ding &ding, const Catalog &catalog, const QList<Done> &history, const QDateTime &now,
                          const Cal &cal);
