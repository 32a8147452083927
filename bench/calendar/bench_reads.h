#pragma once

#include "platform/stores/vdir_store.h"

#include <QCoreApplication>

// Runs the event loop until the store has taken in every folder its reader
// thread reads.
inline void waitForReads(VdirCalStore &store) {
    while (store.reading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
