#pragma once

#include "calendar/ding.h"
#include "engine/cal.h"
#include "engine/records.h"

#include <QStringList>
#include <functional>

// The household self-test: simulates another member's live claim on the
// shared calendar (made when missing), claims the same room as this member,
// reads the household back once the store has read the calendar afresh,
// checks that the draw leaves the room out, and removes both events again.
// Hands its report lines to `done` (at once without a calendar or a room,
// else from the event loop), in order:
//   calendar: <title> on <account>        ("calendar: nil on -" without one)
//   [save failed: <why>]
//   read back: [<id note>, …] live: [<who>: <room>, …]
//   expected room blocked: <id>; draw pool has it: <true|false>
//     ("…: not checked, the draw leaves the room out at this hour" when it
//     would without any claim, as before the room's earliest hour)
//   own claim id: <id|nil> (skipped on read as mine)
// Without a calendar, or with no room in the catalog, only the first line.
void houseSelfTest(Ding &ding, const Catalog &catalog, const QList<Done> &history, const QDateTime &now, const Cal &cal,
                   std::function<void(const QStringList &)> done);
