// The running program's own path, as the settings file's place is derived from it.
#include "platform/executable_path.h"

#include <gtest/gtest.h>

namespace {

TEST(ExecutablePath, IsThisRunningProgram) {
    const auto path = platform::executable_path();
    EXPECT_TRUE(path.is_absolute()) << path;
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    EXPECT_EQ(path.filename(), "zorvel_tests");
}

} // namespace
