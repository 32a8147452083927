#pragma once

#include "platform/stores/vdir_store.h"

#include <QSignalSpy>

// Waits until the store has taken in every folder its reader thread reads;
// false when one is still read after a minute.
inline bool readsDone(VdirCalStore &store) {
    QSignalSpy taken(&store.reads(), &VdirReads::finished);
    while (store.reading())
        if (!taken.wait(60000)) return false;
    return true;
}
