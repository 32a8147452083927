/*
 * Sends the same notification twice through one notifier, expecting both calls to fail but stderr
 * to hold a single complaint.
 */
#include "platform/notify/dbus_notifier.h"

#include <gtest/gtest.h>

namespace {

// The test runs with a session bus address that leads nowhere.
TEST(DesktopNotifier, WithoutASessionBusNothingIsShownAndThatIsSaidOnce) {
    DBusNotifier notifier;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(notifier.notify("☕ Back to the computer", "Wrenfield"));
    EXPECT_FALSE(notifier.notify("☕ Back to the computer", "Wrenfield"));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "no desktop ding";
    ASSERT_NE(err.find(line), std::string::npos) << err;
    // Searches from one past the first hit, which the assertion above guarantees: npos + 1 would
    // wrap to 0.
    EXPECT_EQ(err.find(line, err.find(line) + 1), std::string::npos) << "said more than once: " << err;
}

}  // namespace
