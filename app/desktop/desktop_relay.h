#pragma once

#include "ports/relay_client.h"

#include <QString>
#include <functional>
#include <memory>

class Clock;
class DefaultsStore;
class DispatchSync;
class SecretStore;

// The real relay client for the program: its secrets in the desktop keyring
// (an entry of the data folder's own, "com.kestiv.wrenfield:<folder>"; the
// real folder takes over the entry "com.kestiv.wrenfield" of before) or a
// private file beside the defaults, the deployment file found from the
// executable's folder, and the companion database unless sandboxed. `made`, when given, is
// told the client and its secret store (they live as long as the result).
std::shared_ptr<RelayClient> makeDesktopRelay(const QString &appDir, const QString &defaultsPath,
                                              DefaultsStore &defaults, const Clock &clock, bool sandboxed,
                                              const std::function<void(DispatchSync &, SecretStore &)> &made = {});
