// The notice sink: the host's sink takes over from standard error and gives it back.
#include "runtime/base/Notices.h"

#include <gtest/gtest.h>

#include <stdexcept>

// Swaps the process-wide notice sink and watches where notices go. With a host sink they reach
// only that, and with an empty one they go to standard error.
TEST(Notices, HostSinkReceivesEveryNoticeUntilDefaultIsRestored) {
    std::vector<TBRXNotice> seen;
    BRXSetNoticeSink([&](const TBRXNotice& n) { seen.push_back(n); });
    BRXNotify({BRXNoticeKeys::RunSkipped, {"Alarm", "2026-12-22T07:00:00"}, "skipped", true});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].key, "RunSkipped");
    EXPECT_EQ(seen[0].args[0], "Alarm");
    EXPECT_TRUE(seen[0].urgent);

    // The sink holds a reference to `seen`, so it must be taken out before that vector goes.
    BRXSetNoticeSink({});
    testing::internal::CaptureStderr();
    BRXNotify({BRXNoticeKeys::WakeUpUnavailable, {"EPERM"}, "cannot arm"});
    // Only the text is printed, behind a fixed prefix; key and arguments are not.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vemo: cannot arm\n");
    EXPECT_EQ(seen.size(), 1u);
}

TEST(Notices, ThrowingSinkIsReportedAndStopsThere) {
    BRXSetNoticeSink([](const TBRXNotice&) { throw std::runtime_error("sink broke"); });
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(BRXNotify({"Any", {}, "text"}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("sink broke"), std::string::npos);
    BRXSetNoticeSink({});
}
