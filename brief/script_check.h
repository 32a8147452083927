#pragma once

#include <QString>

#include <optional>

// Whether the brief script may be run. As ssh does with its keys, a script
// that another user could change is not run: one that belongs to another user
// (root aside) or that its group or everyone may write, and likewise the
// folder it lies in (the folder of the file a symlinked script leads to too).
namespace ScriptCheck {

// The one-line reason why the script at `path` is not run; nothing when it may
// run (or when it cannot be looked at: starting it then fails with the reason).
std::optional<QString> refusal(const QString &path);

}  // namespace ScriptCheck
