// Reading of Windows-style profile (INI) files, the format of the service's settings file.
//
// A Profile is the parsed content of one file: sections of "key=value" lines. Reading follows what
// administrators expect from Windows profile files:
//   - section and key names match without regard to case (Unicode simple upper case, so "ção" finds
//     "ÇÃO"); blanks around them are ignored;
//   - the first section of a given name wins and later ones are ignored as a whole; within a section the
//     first key of a given name wins;
//   - blanks around a value are ignored; a value enclosed in one pair of double quotes or one pair of
//     single quotes loses that pair; a value is cut after 2047 characters (code points);
//   - lines starting with ";" are comments; "#" has no special meaning (a "#Key=..." line defines a key
//     named "#Key"), as in Windows; lines without "=" and lines before the first section are ignored.
// Files may be UTF-8 (with or without BOM) or UTF-16 LE/BE with BOM; a file without BOM that is not valid
// UTF-8 is read as Windows-1252. Names and values come out as UTF-8.
#pragma once

#include "settings/error.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

class Profile {
public:
    // Longest value returned, in characters; longer values are cut there.
    static constexpr std::size_t kMaxValueLength = 2047;

    // Reads and parses a file; throws settings::Error when it is missing or cannot be read.
    static Profile load(const std::filesystem::path& file);
    // Parses the raw bytes of a profile file, in any of the accepted encodings.
    static Profile parse(std::string_view bytes);

    // The value of key in section; nullopt when the section or the key is absent (the caller's default
    // applies), empty text when the key is present with an empty value.
    std::optional<std::string> get(std::string_view section, std::string_view key) const;

    // The sections' names as first written in the file, in the file's order (a repeated section once).
    const std::vector<std::string>& section_names() const { return section_names_; }

private:
    std::vector<std::string> section_names_;
    using Keys = std::map<std::string, std::string>;
    std::map<std::string, Keys> sections_; // by upper-cased section name, then upper-cased key name
};

} // namespace settings
