// The standard-error sink: errors and warnings leave at once, after every line written before them;
// gathered info lines are never lost, however the sink ends.
#include "logging/logging.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(StderrSink, WarningWritesTheGatheredLinesBeforeItAtOnce) {
    testing::internal::CaptureStderr();
    {
        logging::StderrSink sink;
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
    testing::internal::CaptureStderr();
    {
        logging::StderrSink sink;
        sink.write(logging::Level::info, "soon");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto soon = testing::internal::GetCapturedStderr();
        EXPECT_NE(soon.find("soon\n"), std::string::npos) << soon;
        // Written once the capture is back: a flush between the two captures would miss it.
        testing::internal::CaptureStderr();
        sink.write(logging::Level::info, "at the end\nof the sink");
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("at the end of the sink\n"), std::string::npos);
}

} // namespace
