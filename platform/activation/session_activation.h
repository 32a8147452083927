#pragma once

#include "platform/activation/activation_source.h"

#include <QString>

#include <memory>

// The activation source of the running session: X11 when the session is X11
// (DISPLAY set, not a Wayland session), otherwise a stand-in that reports
// nothing, hides nothing, and says once on stderr, when started, that the
// focus guard needs an X11 session.
std::unique_ptr<ActivationSource> sessionActivationSource();

// The stand-in, with the reason it stands in.
std::unique_ptr<ActivationSource> unavailableActivationSource(const QString &reason);
