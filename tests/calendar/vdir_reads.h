#pragma once

#include "platform/stores/vdir_store.h"

#include <QSignalSpy>

// Waits until the store has taken in every folder its reader thread reads and
// every expansion it makes; false when one is still under way after a minute.
inline bool readsDone(VdirCalStore &store) {
    QSignalSpy taken(&store.reads(), &VdirReads::finished);
    while (store.reading() || store.expanding())
        if (!taken.wait(60000)) return false;
    return true;
}

// What a query answers once the reader has read and expanded what it asked
// for: asked until it is answered with nothing under way.
inline QList<CalEvent> eventsRead(VdirCalStore &store, const QDateTime &from, const QDateTime &to,
                                  const QStringList &ids, const CalStore::EventFilter &keep = {}) {
    for (;;) {
        QList<CalEvent> out = store.events(from, to, ids, keep);
        if ((!store.reading() && !store.expanding()) || !readsDone(store)) return out;
    }
}

// What a listing made off this thread hands over (eventsOffThread()), once the
// reader has read and expanded what it asked for.
struct Listed {
    QList<CalEvent> events;
    CalStore::LeftOut leftOut;
    QStringList titles() const {
        QStringList out;
        for (const CalEvent &e : events) out << e.title;
        return out;
    }
};
inline Listed listedRead(VdirCalStore &store, const QDateTime &from, const QDateTime &to, const QStringList &ids) {
    for (;;) {
        Listed out;
        bool done = false;
        store.eventsOffThread(
            from, to, ids, [&out](QList<CalEvent> events, CalStore::LeftOut leftOut) { out = {std::move(events), std::move(leftOut)}; },
            [&done] { done = true; });
        // What the call set the reader to do: the listing was made without it.
        const bool behind = store.reading() || store.expanding();
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!behind || !readsDone(store)) return out;
    }
}

// A cover of the index as the store's reader makes it: in turns of a few
// files, taken in at the end unless it was stopped.
inline void coverInTurns(VdirIndex &index, const VdirScan::Items &items, const QString &calendarId, qint64 fromMs,
                         qint64 toMs, qint64 presentMs, const std::atomic<bool> *cancel = nullptr) {
    index.beginCover(items, calendarId, fromMs, toMs, presentMs);
    while (!index.coverTurn(cancel, 256)) {}
    if (!cancel || !cancel->load()) index.endCover();
}
