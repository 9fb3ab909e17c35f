// Calendar fields of a moment, in UTC (the log's stamps) and in the machine's time zone (the day of a
// log file).
#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <time.h>

namespace {

struct Fields {
    int year, month, day, hour, minute, second;
};

void expect_fields(const std::tm& t, const Fields& f) {
    EXPECT_EQ(t.tm_year + 1900, f.year);
    EXPECT_EQ(t.tm_mon + 1, f.month);
    EXPECT_EQ(t.tm_mday, f.day);
    EXPECT_EQ(t.tm_hour, f.hour);
    EXPECT_EQ(t.tm_min, f.minute);
    EXPECT_EQ(t.tm_sec, f.second);
}

TEST(LocalTime, UtcFieldsOfKnownMoments) {
    expect_fields(platform::utc_time(0), {1970, 1, 1, 0, 0, 0});
    expect_fields(platform::utc_time(951'782'400), {2000, 2, 29, 0, 0, 0}); // a leap day
    expect_fields(platform::utc_time(1'700'000'000), {2023, 11, 14, 22, 13, 20});
}

// The machine's zone, here set to three hours west of UTC for the test's process.
TEST(LocalTime, LocalFieldsFollowTheTimeZone) {
    const char* before = std::getenv("TZ");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    setenv("TZ", "<-03>3", 1);
    tzset();
    expect_fields(platform::local_time(0), {1969, 12, 31, 21, 0, 0});
    expect_fields(platform::local_time(1'700'000'000), {2023, 11, 14, 19, 13, 20});
    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
