// Calendar fields on POSIX systems: gmtime_r and localtime_r; see local_time.h.
#include "platform/local_time.h"

#include <time.h>

namespace platform {

std::tm utc_time(std::time_t moment) noexcept {
    std::tm fields{};
    gmtime_r(&moment, &fields);
    return fields;
}

std::tm local_time(std::time_t moment) noexcept {
    std::tm fields{};
    localtime_r(&moment, &fields);
    return fields;
}

} // namespace platform
