// Wide strings on Windows; see wide_windows.h.
#include "text/wide_windows.h"

#include "text/utf16.h"
#include "text/utf8.h"

#include <windows.h>

namespace text {

// Carries text between UTF-8 and Windows' wide strings by way of the UTF-16 conversions, which the
// equal unit size checked here makes possible. widen adds a fallback to the ANSI code page for
// bytes that are not valid UTF-8.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wchar_t is a UTF-16 code unit");

std::wstring to_wide(std::string_view utf8) {
    const std::u16string units = to_utf16(utf8);
    return std::wstring(units.begin(), units.end());
}

std::string to_utf8(std::wstring_view wide) {
    return to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::wstring widen(std::string_view narrow) {
    if (is_valid_utf8(narrow)) return to_wide(narrow);
    const int size = static_cast<int>(narrow.size());
    // Without an output buffer the call only returns the length needed; as the size is passed
    // explicitly, no terminator is counted.
    const int length = MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, nullptr, 0);
    if (length <= 0) return to_wide(narrow);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, wide.data(), length);
    return wide;
}

} // namespace text
