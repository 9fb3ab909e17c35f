// Path keys converted to 32-bit integers: anything that is not an integer in range is a
// text::EncodingError, and a converted value reads back from its decimal form unchanged.
#include "resources/integer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    try {
        const std::int32_t value = resources::to_integer(input);
        if (resources::to_integer(std::to_string(value)) != value) std::abort();
    } catch (const text::EncodingError&) {
    }
    return 0;
}
