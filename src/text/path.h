// File paths as UTF-8 text and back, the same on every system (on Windows a path is UTF-16 inside).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace text {

inline std::string utf8_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace text
