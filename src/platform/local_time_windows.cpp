// Calendar fields on Windows: the C runtime's gmtime_s and localtime_s; see local_time.h.
#include "platform/local_time.h"

#include <time.h>

namespace platform {

std::tm utc_time(std::time_t moment) noexcept {
    std::tm fields{};
    gmtime_s(&fields, &moment);
    return fields;
}

std::tm local_time(std::time_t moment) noexcept {
    std::tm fields{};
    localtime_s(&fields, &moment);
    return fields;
}

} // namespace platform
