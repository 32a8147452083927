#pragma once

#include "platform/defaults/defaults_store.h"

#include <QString>
#include <optional>

// Where the app folder lies and how it is made on first start.
struct AppFolderPlan {
    std::optional<QString> sandbox;  // the "--sandbox" folder, when given
    QString dataHome;                // the user's data folder (XDG data home)
    QString legacySuitePath;         // the defaults file of the older installation
};

// The plan for this user: the XDG data folder and the legacy suite's file.
AppFolderPlan userAppFolderPlan(const std::optional<QString> &sandbox);

// Finds or makes the app folder and returns its absolute path, whether or not
// it could be made (errors are passed over; later reads find nothing).
// - Sandbox: that path (relative to the working folder), created with its parents.
// - Otherwise "<dataHome>/Wrenfield". When it does not exist yet and the legacy
//   folder "<dataHome>/Wrenfield-Friends" does, the legacy folder is copied
//   there and every key of the legacy suite that `prefs` lacks is copied into it.
// A folder this creates is readable by the user only (0700).
QString prepareAppFolder(const AppFolderPlan &plan, DefaultsStore &prefs);
