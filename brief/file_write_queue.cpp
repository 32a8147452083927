#include "brief/file_write_queue.h"

#include "brief/text_files.h"
#include "platform/core/off_thread.h"

void FileWriteQueue::add(const QString &path, Make make, Written written) {
    writes_.push_back(Write{path, std::move(make), std::move(written)});
    if (writes_.size() == 1) next();
}

void FileWriteQueue::next() {
    const Write &write = writes_.front();
    runOffThread<Outcome>(
        &life_,
        [path = write.path, make = write.make] {
            Outcome outcome;
            outcome.why = BriefText::replaceRegular(path, make(outcome.notes));
            return outcome;
        },
        [this](const Outcome &outcome) {
            const Write done = std::move(writes_.front());
            writes_.pop_front();
            BriefText::reportWrite(done.path, outcome.why);
            if (!writes_.empty()) next();
            if (done.written) done.written(outcome.notes);
        });
}
