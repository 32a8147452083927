/*
 * Both bodies report on stderr, and findPlace runs a given `done` before it returns, inside the
 * caller's own call.
 */
#include "brief/setup/setup_settings.h"

#include <cstdio>

void StandInSetupSettings::setImportMsg(const QString &line) {
    std::fprintf(stderr, "wrenfield: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

void StandInSetupSettings::findPlace(const QString &, std::function<void()> done) {
    std::fprintf(stderr, "wrenfield: no place search here: the place was not looked up\n");
    if (done) done();
}
