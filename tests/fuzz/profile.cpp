// The settings file in every encoding it may come in (UTF-8 with or without BOM, UTF-16 LE/BE, Windows-1252):
// parsing never fails, and every value read back is valid UTF-8 of at most the longest value's length.
#include "settings/profile.h"
#include "text/utf8.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void check_value(const settings::Profile& profile, std::string_view section, std::string_view key) {
    const auto value = profile.get(section, key);
    if (!value) return;
    check(text::is_valid_utf8(*value));
    std::size_t characters = 0;
    for (std::string_view rest = *value; !rest.empty(); ++characters)
        rest.remove_prefix(text::decode(rest).length);
    check(characters <= settings::Profile::kMaxValueLength);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto profile = settings::Profile::parse(input);

    static constexpr std::string_view names[][2] = {{"DEFAULT", "Server"},
                                                    {"default", "DataBase"},
                                                    {"DEFAULT", "PasswordSQL"},
                                                    {"DEFAULT", "ApiUser"},
                                                    {"DEFAULT", "LogLevel"},
                                                    {"Seção", "Código"},
                                                    {"", ""},
                                                    {"DEFAULT", "#Key"}};
    for (const auto& [section, key] : names)
        check_value(profile, section, key);
    // A section and key named by the input itself: the text between the first "[" and "]", and the text
    // before the first "=" on the line after it.
    const auto open = input.find('[');
    const auto close = input.find(']', open == std::string_view::npos ? 0 : open);
    if (open != std::string_view::npos && close != std::string_view::npos) {
        const auto section = input.substr(open + 1, close - open - 1);
        const auto line = input.find('\n', close);
        const auto eq = input.find('=', line == std::string_view::npos ? close : line);
        if (line != std::string_view::npos && eq != std::string_view::npos)
            check_value(profile, section, input.substr(line + 1, eq - line - 1));
    }
    return 0;
}
