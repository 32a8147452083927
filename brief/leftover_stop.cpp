#include "brief/leftover_stop.h"

#include "platform/core/off_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

// Readable once the stop is to end at once; closed by whoever holds it last
// (the thread may end after the object that started it).
struct LeftoverStop::Cancel {
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~Cancel() {
        if (fd >= 0) ::close(fd);
    }
};

LeftoverStop::LeftoverStop(const QString &record, int graceMs, Done done)
    : cancel_(std::make_shared<Cancel>()), context_(std::make_unique<QObject>()) {
    std::shared_ptr<Cancel> cancel = cancel_;
    runOffThread<RunProcesses::Stopped>(
        context_.get(), [record, graceMs, cancel] { return RunProcesses::stopLeftovers(record, graceMs, cancel->fd); },
        std::move(done));
}

LeftoverStop::~LeftoverStop() {
    context_.reset();
    const eventfd_t one = 1;
    if (cancel_->fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(cancel_->fd, &one, sizeof one);
    }
}
