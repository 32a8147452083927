#pragma once

#include "brief/setup/imported.h"
#include "platform/autostart/login_item.h"

#include <functional>

class Brain;

namespace AISetup {

// Where an imported setup goes besides the day model.
struct ApplyTargets {
    LoginItem *loginItem = nullptr;                      // none: no login item (sandbox)
    std::function<void(const QString &)> setMemberName;  // the household member name
};

// Makes a parsed setup the user's configuration: a dated copy of the old
// "activities.json", the new catalog, the schedule settings that lie in range,
// the login item when asked, the name, the brief instructions and the summary;
// then announces the change. Never fails: each step that cannot be done is
// skipped. The place is left to the caller.
void apply(const Imported &imported, Brain &brain, const ApplyTargets &targets);

}  // namespace AISetup
