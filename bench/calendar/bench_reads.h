#pragma once

#include "platform/stores/vdir_store.h"

#include <QCoreApplication>

// Runs the event loop until the store has taken in every folder its reader
// thread reads and every expansion it makes.
inline void waitForReads(VdirCalStore &store) {
    while (store.reading() || store.expanding()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
