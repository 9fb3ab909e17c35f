// The standard-error sink: errors and warnings leave at once, after every line written before them; info
// lines are gathered until the next flush, a tenth of a second on the sink's clock, and never lost, however
// the sink ends.
#include "logging/logging.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;
using testing_support::ManualClock;

TEST(StderrSink, WarningWritesTheGatheredLinesBeforeItAtOnce) {
    // The time stands still: only the warning can write the lines gathered before it.
    auto clock = std::make_shared<ManualClock>();
    testing::internal::CaptureStderr();
    {
        logging::StderrSink sink(clock);
        sink.write(logging::Level::info, "first");
        sink.write(logging::Level::debug, "second");
        sink.write(logging::Level::warning, "third");
        const auto written = testing::internal::GetCapturedStderr();
        const auto first = written.find("first"), second = written.find("second"),
                   third = written.find("third");
        ASSERT_NE(third, std::string::npos) << written;
        EXPECT_LT(first, second);
        EXPECT_LT(second, third);
        testing::internal::CaptureStderr();
    }
    testing::internal::GetCapturedStderr();
}

TEST(StderrSink, InfoLinesReachStderrSoonAndWhenTheSinkGoes) {
    auto clock = std::make_shared<ManualClock>();
    testing::internal::CaptureStderr();
    {
        logging::StderrSink sink(clock);
        EXPECT_TRUE(clock->wait_for_waiters(1)); // the flusher counts its tenth of a second from now
        sink.write(logging::Level::info, "soon");
        clock->advance(99ms);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // gathered, not written yet
        testing::internal::CaptureStderr();
        clock->advance(1ms);
        EXPECT_TRUE(clock->wait_for_waiters(1)); // the flusher wrote them and waits for its next time
        const auto soon = testing::internal::GetCapturedStderr();
        EXPECT_NE(soon.find("soon\n"), std::string::npos) << soon;
        // Written once the capture is back: a flush between the two captures would miss it.
        testing::internal::CaptureStderr();
        sink.write(logging::Level::info, "at the end\nof the sink");
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("at the end of the sink\n"), std::string::npos);
}

} // namespace
