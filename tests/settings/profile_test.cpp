// The profile file rules: name matching, defaults versus empty values, quotes, blanks, comments,
// repeated sections and keys, the length cut, and the accepted encodings.
#include "settings/profile.h"

#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>

namespace {

using settings::Profile;

// One profile text and one lookup in it. The file member holds the content itself, not a path. An
// expected nullopt means the key was not found, while "" means it was found with an empty value.
struct Rule {
    const char* name;
    const char* file;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside Rule. Without it
// a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Rule& rule, std::ostream* out) {
    *out << rule.name;
}

class ProfileRules : public ::testing::TestWithParam<Rule> {};

TEST_P(ProfileRules, Apply) {
    const Rule& rule = GetParam();
    // Both sides are optionals, so an absent key and an empty value never compare equal.
    EXPECT_EQ(Profile::parse(rule.file).get(rule.section, rule.key), rule.expected);
}

const std::nullopt_t absent = std::nullopt;

// Blanks are trimmed first, then one matching pair of quotes is removed: =  'db1' gives db1, and
// ""db1"" gives "db1" with one pair left. The first section and the first key of a name win even
// when empty, so a later duplicate cannot fill a gap. An unclosed header does not end the current
// section, which is why Server after [Broken is still found in DEFAULT.
INSTANTIATE_TEST_SUITE_P(
    Profile, ProfileRules,
    ::testing::Values(
        Rule{"key any case", "[DEFAULT]\nserver=db1\n", "DEFAULT", "Server", "db1"},
        Rule{"section any case", "[default]\nServer=db1\n", "DEFAULT", "Server", "db1"},
        Rule{"accented names any case", "[Seção]\nCódigo=7\n", "SEÇÃO", "código", "7"},
        Rule{"absent key", "[DEFAULT]\nServer=db1\n", "DEFAULT", "DataBase", absent},
        Rule{"absent section", "[Other]\nServer=db1\n", "DEFAULT", "Server", absent},
        Rule{"empty file", "", "DEFAULT", "Server", absent},
        Rule{"empty value is not absent", "[DEFAULT]\nServer=\n", "DEFAULT", "Server", ""},
        Rule{"blank value is empty", "[DEFAULT]\nServer =  \t \n", "DEFAULT", "Server", ""},
        Rule{"blanks around names and value", "  [  DEFAULT ] \n\t Server \t=  a  b \t\n", "DEFAULT",
             "Server", "a  b"},
        Rule{"double quotes removed", "[DEFAULT]\nServer=\" a b \"\n", "DEFAULT", "Server", " a b "},
        Rule{"single quotes removed", "[DEFAULT]\nServer='db1'\n", "DEFAULT", "Server", "db1"},
        Rule{"quotes inside blanks removed", "[DEFAULT]\nServer =  'db1'  \n", "DEFAULT", "Server", "db1"},
        Rule{"only one pair removed", "[DEFAULT]\nServer=\"\"db1\"\"\n", "DEFAULT", "Server", "\"db1\""},
        Rule{"empty quotes", "[DEFAULT]\nServer=\"\"\n", "DEFAULT", "Server", ""},
        Rule{"mismatched quotes kept", "[DEFAULT]\nServer=\"db1'\n", "DEFAULT", "Server", "\"db1'"},
        Rule{"opening quote alone kept", "[DEFAULT]\nServer=\"db1\n", "DEFAULT", "Server", "\"db1"},
        Rule{"single quote character kept", "[DEFAULT]\nServer=\"\n", "DEFAULT", "Server", "\""},
        Rule{"inner quotes kept", "[DEFAULT]\nServer=d'ávila\n", "DEFAULT", "Server", "d'ávila"},
        Rule{"value holds equals signs", "[DEFAULT]\nPasswordSQL=a=b=\n", "DEFAULT", "PasswordSQL", "a=b="},
        Rule{"semicolon line is a comment", "[DEFAULT]\n;Server=old\nServer=new\n", "DEFAULT", "Server",
             "new"},
        Rule{"indented comment", "[DEFAULT]\n   ; Server=old\n", "DEFAULT", "Server", absent},
        Rule{"semicolon inside a value is kept", "[DEFAULT]\nServer=db1 ; main\n", "DEFAULT", "Server",
             "db1 ; main"},
        Rule{"hash is not a comment", "[DEFAULT]\n#Server=old\n", "DEFAULT", "#Server", "old"},
        Rule{"hash key is not the key", "[DEFAULT]\n#Server=old\n", "DEFAULT", "Server", absent},
        Rule{"commented section header", ";[DEFAULT]\nServer=db1\n", "DEFAULT", "Server", absent},
        Rule{"first section wins", "[DEFAULT]\nServer=a\n[Other]\n[default]\nServer=b\nUserSQL=u\n",
             "DEFAULT", "Server", "a"},
        Rule{"a repeated section adds nothing", "[DEFAULT]\nServer=a\n[DEFAULT]\nUserSQL=u\n", "DEFAULT",
             "UserSQL", absent},
        Rule{"first key wins", "[DEFAULT]\nServer=a\nSERVER=b\n", "DEFAULT", "Server", "a"},
        Rule{"empty first key wins", "[DEFAULT]\nServer=\nServer=b\n", "DEFAULT", "Server", ""},
        Rule{"line without equals ignored", "[DEFAULT]\nServer\nServer=db1\n", "DEFAULT", "Server", "db1"},
        Rule{"keys before any section ignored", "Server=db1\n[DEFAULT]\n", "DEFAULT", "Server", absent},
        Rule{"unclosed header ignored", "[DEFAULT]\n[Broken\nServer=db1\n", "DEFAULT", "Server", "db1"},
        Rule{"other sections keep their keys", "[DEFAULT]\nServer=a\n[Other]\nServer=b\n", "Other", "Server",
             "b"},
        Rule{"CRLF line ends", "[DEFAULT]\r\nServer=db1\r\nUserSQL=u\r\n", "DEFAULT", "Server", "db1"},
        Rule{"last line without line end", "[DEFAULT]\r\nServer=db1", "DEFAULT", "Server", "db1"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "key any case" becomes
        // key_any_case. Two rules whose names differ only in the replaced characters would clash.
        std::string name;
        for (const char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

std::size_t code_points(const std::string& s) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so one byte is counted per
    // character. "ã" is C3 A3: C3 counts, A3 does not.
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

TEST(Profile, CutsValuesAfter2047Characters) {
    const auto value_of = [](const std::string& value) {
        // value() throws if the key is not found, which fails the test instead of passing off an
        // absent key as an empty value.
        return Profile::parse("[DEFAULT]\nKey=" + value + "\n").get("DEFAULT", "Key").value();
    };
    // Round brackets are needed: with braces this would be a string of two characters.
    const std::string a2047(2047, 'a');
    EXPECT_EQ(value_of(a2047), a2047);
    EXPECT_EQ(value_of(a2047 + "bc"), a2047);
    // Characters, not bytes: 2047 two-byte characters are kept whole and the 2048th goes.
    std::string accented;
    for (int i = 0; i < 2048; ++i)
        accented += "ã";
    const std::string cut = value_of(accented);
    EXPECT_EQ(code_points(cut), 2047u);
    // Each "ã" takes two bytes, so the 4096 bytes are cut to 4094. A cut at 2047 bytes would keep
    // 1023 characters and half of the next.
    EXPECT_EQ(cut, accented.substr(0, 2 * 2047));
    // The quotes are removed before the cut, so they do not count.
    EXPECT_EQ(value_of("\"" + a2047 + "\""), a2047);
    // Trailing blanks are removed before the cut too.
    EXPECT_EQ(value_of(a2047 + "   "), a2047);
}

// Writes the byte order mark, then each 16-bit unit in the chosen order: "S" (0053) becomes 53 00
// in little endian and 00 53 in big endian. It works on units, not characters, so a lone surrogate
// passes through unchanged for the parser to deal with.
std::string utf16(std::u16string_view text, bool big_endian) {
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += big_endian ? high : low;
        bytes += big_endian ? low : high;
    }
    return bytes;
}

struct Encoded {
    const char* name;
    // A std::string because UTF-16 text is full of zero bytes; a plain C string would end at the
    // first of them.
    std::string bytes;
    std::string server; // value of DEFAULT/Server, UTF-8
};

void PrintTo(const Encoded& encoded, std::ostream* out) {
    *out << encoded.name;
}

class ProfileEncodings : public ::testing::TestWithParam<Encoded> {};

TEST_P(ProfileEncodings, AreReadAsUtf8) {
    EXPECT_EQ(Profile::parse(GetParam().bytes).get("DEFAULT", "Server"), GetParam().server);
}

// A byte order mark settles the encoding; without one, text that is valid UTF-8 is read as such
// and anything else as Windows-1252. So in cp1252_whole_file the lone E9 turns the earlier "ç",
// bytes C3 A7, into "Ã§". Overlong forms and encoded surrogates count as invalid UTF-8: C0 AF is
// read as "À¯". The five bytes Windows-1252 leaves undefined keep their number, 81 becoming
// U+0081, and a lone surrogate in UTF-16 becomes U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Profile, ProfileEncodings,
    ::testing::Values(
        Encoded{"utf8", "[DEFAULT]\nServer=São Paulo €\n", "São Paulo €"},
        // The BOM must not become part of the first section's name.
        Encoded{"utf8_bom", "\xEF\xBB\xBF[DEFAULT]\nServer=São\n", "São"},
        Encoded{"utf16_le", utf16(u"[DEFAULT]\r\nServer=São €\r\n", false), "São €"},
        Encoded{"utf16_be", utf16(u"[DEFAULT]\r\nServer=São €\r\n", true), "São €"},
        Encoded{"utf16_surrogate_pair", utf16(u"[DEFAULT]\nServer=\U0001D11E!\n", false), "\U0001D11E!"},
        Encoded{"utf16_lone_surrogate", utf16(u"[DEFAULT]\nServer=a\xD800z\n", true), "a\uFFFDz"},
        Encoded{"utf16_names_any_case", utf16(u"[default]\nSERVER=x\n", false), "x"},
        Encoded{"cp1252", "[DEFAULT]\nServer=S\xE3o \x80 \x93x\x94\n", "São € “x”"},
        Encoded{"cp1252_undefined_bytes", "[DEFAULT]\nServer=\x81\x8D\x8F\x90\x9D\n",
                "\u0081\u008D\u008F\u0090\u009D"},
        Encoded{"cp1252_high_range", "[DEFAULT]\nServer=\x9F\xA0\xFF\n", "Ÿ\u00A0ÿ"},
        // One byte that is not UTF-8 makes the whole file Windows-1252, earlier lines included.
        Encoded{"cp1252_whole_file", "[DEFAULT]\nServer=ç\nOther=\xE9\n", "Ã§"},
        Encoded{"overlong_utf8_is_cp1252", "[DEFAULT]\nServer=\xC0\xAF\n", "À¯"},
        Encoded{"surrogate_in_utf8_is_cp1252", "[DEFAULT]\nServer=\xED\xA0\x80\n", "í\u00A0€"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Profile, Cp1252NamesMatchTheirUtf8Spelling) {
    // The literal is split because "d" is a hex digit: written in one piece, the escape for F3
    // would swallow it.
    const Profile profile = Profile::parse("[Se\xE7\xE3o]\nC\xF3"
                                           "digo=\xE1\n");
    // The names must be converted to UTF-8 before they are compared without regard to case, since
    // the file's single bytes E7 and E3 match nothing in the UTF-8 name asked for.
    EXPECT_EQ(profile.get("SEÇÃO", "Código"), "á");
}

TEST(Profile, LoadReadsTheFileAndFailsWhenItCannot) {
    testing_files::TempFolder folder;
    testing_files::write_file(folder / "app.ini", "\xEF\xBB\xBF[DEFAULT]\r\nServer=db1\r\n");
    EXPECT_EQ(Profile::load(folder / "app.ini").get("DEFAULT", "Server"), "db1");
    // Unlike an absent key, an unreadable file is an error here, so a caller that wants defaults
    // for a missing file has to arrange that itself. The folder in the next check exists but
    // cannot be read as a file, so testing for existence would not be enough.
    EXPECT_THROW(Profile::load(folder / "missing.ini"), settings::Error);
    EXPECT_THROW(Profile::load(folder.path()), settings::Error);
}

} // namespace
