// The profile file reader: turns the file's bytes into UTF-8 text, then walks its lines into sections and
// keys. Names are stored upper-cased so that a lookup is one map search; values are stored as they will be
// returned (trimmed, unquoted, cut), so the work is done once per load.
#include "settings/profile.h"

#include "text/path.h"
#include "text/trim.h"
#include "text/upper.h"
#include "text/utf16.h"
#include "text/utf8.h"

#include <array>
#include <cerrno>
#include <fstream>
#include <system_error>

namespace settings {
namespace {

// Windows-1252: 0x80-0x9F hold typographic characters; the five bytes the code page leaves undefined
// become the C1 control of the same number, as Windows' own conversion does. The rest is Latin-1.
std::string from_windows_1252(std::string_view s) {
    static constexpr std::array<char16_t, 32> high_controls = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(s.size() + s.size() / 2);
    for (const char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        text::append_utf8(out, b >= 0x80 && b <= 0x9F ? high_controls[b - 0x80] : char32_t{b});
    }
    return out;
}

// UTF-16 after its BOM; an unpaired surrogate becomes U+FFFD, an odd last byte is dropped.
std::string from_utf16(std::string_view s, bool big_endian) {
    std::u16string units(s.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto a = static_cast<unsigned char>(s[2 * i]), b = static_cast<unsigned char>(s[2 * i + 1]);
        units[i] = static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
    }
    return text::to_utf8(units);
}

std::string decode_file(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return from_utf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return from_utf16(bytes.substr(2), true);
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return text::is_valid_utf8(bytes) ? std::string(bytes) : from_windows_1252(bytes);
}

std::string_view trim(std::string_view s) {
    return text::trim(s, text::kIniBlanks);
}

// The value as it is returned: one pair of matching quotes removed, then cut on a code point boundary.
std::string clean_value(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue; // continuation byte
        if (characters++ == Profile::kMaxValueLength) return std::string(value.substr(0, i));
    }
    return std::string(value);
}

} // namespace

Profile Profile::load(const std::filesystem::path& file) {
    const auto fail = [&](int error) {
        const std::string reason =
            error != 0 ? std::generic_category().message(error) : std::string("read error");
        return Error("cannot read " + text::utf8_path(file) + ": " + reason);
    };
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw fail(errno);
    std::string bytes;
    std::array<char, 8192> buffer;
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0)
        bytes.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
    if (in.bad()) throw fail(errno);
    return parse(bytes);
}

Profile Profile::parse(std::string_view bytes) {
    const std::string content = decode_file(bytes);
    Profile profile;
    Keys* section = nullptr; // null before the first section and inside a repeated one
    std::string_view rest = content;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = trim(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);

        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const auto close = line.rfind(']');
            if (close == std::string_view::npos) continue;
            const auto name = trim(line.substr(1, close - 1));
            const auto [it, added] = profile.sections_.try_emplace(text::upper_case(name));
            section = added ? &it->second : nullptr;
            if (added) profile.section_names_.emplace_back(name);
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || section == nullptr) continue;
        const std::string key = text::upper_case(trim(line.substr(0, equals)));
        if (!section->contains(key)) section->emplace(key, clean_value(trim(line.substr(equals + 1))));
    }
    return profile;
}

std::optional<std::string> Profile::get(std::string_view section, std::string_view key) const {
    const auto s = sections_.find(text::upper_case(section));
    if (s == sections_.end()) return std::nullopt;
    const auto k = s->second.find(text::upper_case(key));
    if (k == s->second.end()) return std::nullopt;
    return k->second;
}

} // namespace settings
