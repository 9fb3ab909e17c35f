// The calendar fields (std::tm) of a moment, in UTC and in the machine's time zone. The C library's
// gmtime and localtime hand out one buffer shared by all threads; each system has its own calls that fill
// the caller's instead (gmtime_r and localtime_r on POSIX, gmtime_s and localtime_s on Windows).
#pragma once

#include <ctime>

namespace platform {

std::tm utc_time(std::time_t moment) noexcept;
std::tm local_time(std::time_t moment) noexcept;

} // namespace platform
