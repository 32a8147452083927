/*
 * Checks that a ticket goes stale once a newer request, supersede() or the end of its owner
 * overtakes it. One test asks the tickets directly, the other through onlyIf(), whose wrapper
 * drops a stale ticket's answer.
 */
#include "app/latest_request.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

TEST(LatestRequest, OnlyTheNewestTicketIsCurrentUntilSupersededOrTheOwnerGoes) {
    auto owner = std::make_unique<LatestRequest>();
    const LatestRequest::Ticket first = owner->next();
    EXPECT_TRUE(first.current());
    EXPECT_TRUE(owner->latest().current());

    const LatestRequest::Ticket second = owner->next();
    EXPECT_FALSE(first.current());
    EXPECT_TRUE(second.current());
    EXPECT_FALSE(first.ownerGone());

    // Retires the newest ticket without issuing another one.
    owner->supersede();
    EXPECT_FALSE(second.current());
    const LatestRequest::Ticket third = owner->next();
    EXPECT_TRUE(third.current());
    EXPECT_FALSE(second.current());  // a newer request does not bring an old one back

    // The ticket outlives its owner and must still answer when asked.
    owner.reset();
    EXPECT_FALSE(third.current());
    EXPECT_TRUE(third.ownerGone());
    EXPECT_FALSE(LatestRequest::Ticket().current());
}

TEST(LatestRequest, AWrappedAnswerRunsOnlyWhileItsTicketIsCurrent) {
    LatestRequest requests;
    std::optional<int> got;
    // Both tickets are drawn before either wrapper runs, so this one is already stale.
    auto early = LatestRequest::onlyIf(requests.next(), [&](int v) { got = v; });
    auto late = LatestRequest::onlyIf(requests.next(), [&](int v) { got = v; });

    early(1);  // overtaken by the later request
    EXPECT_FALSE(got);
    late(2);
    EXPECT_EQ(got, 2);

    requests.supersede();
    late(3);
    EXPECT_EQ(got, 2);
}

}  // namespace
