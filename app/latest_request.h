#pragma once

#include <QtGlobal>

#include <memory>
#include <utility>

// "Latest request wins" for answers that may arrive late (a spin's landing, a
// reminder's answer, a network reply). Each request takes a ticket; a later
// request, or superseding, makes every earlier ticket stale, and so does the
// owner going away. An answer checks its ticket before it applies.
class LatestRequest {
public:
    class Ticket {
    public:
        Ticket() = default;  // stale from the start

        // Still the latest request, and its owner still there.
        bool current() const {
            const auto latest = latest_.lock();
            return latest && *latest == serial_;
        }
        // The owner is gone: nobody is left to act on the answer.
        bool ownerGone() const { return latest_.expired(); }

    private:
        friend class LatestRequest;
        Ticket(std::weak_ptr<const quint64> latest, quint64 serial) : latest_(std::move(latest)), serial_(serial) {}

        std::weak_ptr<const quint64> latest_;
        quint64 serial_ = 0;
    };

    LatestRequest() = default;
    LatestRequest(const LatestRequest &) = delete;
    LatestRequest &operator=(const LatestRequest &) = delete;

    // A new request: its ticket is the only current one.
    Ticket next() {
        ++*latest_;
        return Ticket(latest_, *latest_);
    }
    // The ticket of the latest request, without starting a new one.
    Ticket latest() const { return Ticket(latest_, *latest_); }
    // No ticket handed out so far is current any more.
    void supersede() { ++*latest_; }

    // `job` wrapped to run only while `ticket` is current.
    template <class Job>
    static auto onlyIf(Ticket ticket, Job job) {
        return [ticket = std::move(ticket), job = std::move(job)](auto &&...args) mutable {
            if (ticket.current()) job(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<quint64> latest_ = std::make_shared<quint64>(0);
};
