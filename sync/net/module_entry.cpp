// The network module's one entry point, looked up by name when the program
// sends its first request.
#include "sync/net/qnam_relay_http.h"

extern "C" Q_DECL_EXPORT RelayHttp *wrenfieldMakeRelayHttp(const Clock &clock) { return new QnamRelayHttp(clock); }
