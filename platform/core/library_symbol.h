#pragma once

#include <QLibrary>

// Looks `name` up in `lib` (loading it first when needed) and stores it in the
// function pointer `fn`; false when the library or the symbol is not there.
template <typename Fn>
bool resolveSymbol(QLibrary &lib, Fn &fn, const char *name) {
    fn = reinterpret_cast<Fn>(lib.resolve(name));
    return fn != nullptr;
}
