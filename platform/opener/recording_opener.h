#pragma once

#include "platform/opener/opener.h"

#include <QList>

// Records what it was asked to open, in order, and opens nothing. Each ask
// hears at once that it opened, or, while `holding`, waits for answer().
class RecordingOpener final : public Opener {
public:
    void open(const QUrl &url, Outcome done = {}) override {
        opened << url;
        if (holding)
            waiting << std::move(done);
        else if (done)
            done(Opened::yes);
    }
    // Answers the oldest ask still waiting.
    void answer(Opened opened) { answer(0, opened); }
    // Answers the ask still waiting at `index` (0: the oldest).
    void answer(qsizetype index, Opened opened) {
        const Outcome done = waiting.takeAt(index);
        if (done) done(opened);
    }

    QList<QUrl> opened;
    bool holding = false;
    QList<Outcome> waiting;
};
