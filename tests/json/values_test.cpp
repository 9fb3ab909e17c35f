// Stored dates, times and GUIDs and their output forms; Base64 of binary values.
#include "json/values.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Format = bool (*)(std::string_view, json::ShortText&);

// Feeds tables of stored texts to the json formatters and compares each result with the exact
// expected text or with a rejection. A formatter fills a json::ShortText and reports success by
// its bool; run folds the two into one optional, and check compares that with the table's second
// column. The four format tests differ only in the function and the table they pass to check.
// Base64 output goes to a std::string and has no rejected form, so its test loops by itself.
std::optional<std::string> run(Format f, std::string_view stored) {
    json::ShortText t;
    if (!f(stored, t)) return std::nullopt;
    return std::string(t.view());
}

// An empty written text would mean success with no output, which differs from nullptr. The stored
// text is measured up to its terminator, so it can't be null or hold a zero byte.
struct Case {
    const char* stored;
    const char* written; // nullptr: rejected
};

void check(Format f, std::initializer_list<Case> cases) {
    for (const auto& c : cases) {
        const auto got = run(f, c.stored);
        // The null test comes first because building a std::string from a null pointer is
        // undefined.
        if (c.written)
            EXPECT_EQ(got, std::optional<std::string>(c.written)) << "stored " << c.stored;
        else
            EXPECT_EQ(got, std::nullopt) << "stored " << c.stored;
    }
}

// The day is checked against its month and year: 29 February passes in 2024 but not in 2023. The
// whole text must be the date, so a time after it is refused here, though format_datetime takes
// both.
TEST(JsonValues, Date) {
    check(json::format_date, {
                                 {"2024-03-05", "2024-03-05"},
                                 {"2024-02-29", "2024-02-29"},
                                 {"0001-01-01", "0001-01-01"},
                                 {"2023-02-29", nullptr},
                                 {"2024-13-01", nullptr},
                                 {"2024-04-31", nullptr},
                                 {"2024-3-5", nullptr},
                                 {"2024-03-05 00:00:00", nullptr},
                                 {"2024/03/05", nullptr},
                                 {"", nullptr},
                             });
}

// The fourth decimal decides by half up: .1234999 gives .123 and .1235 gives .124. A carry runs
// through seconds, minutes and hours, and with no date to move on, 23:59:59.9999999 wraps to
// midnight.
TEST(JsonValues, TimeRoundedToMillisecond) {
    check(json::format_time, {
                                 {"14:07:09.12", "14:07:09.120"},
                                 {"14:07:09", "14:07:09.000"},
                                 {"14:07", "14:07:00.000"},
                                 {"14:07:09.1", "14:07:09.100"},
                                 {"14:07:09.1234999", "14:07:09.123"},
                                 {"14:07:09.1235", "14:07:09.124"},
                                 {"14:07:09.9995", "14:07:10.000"},
                                 {"14:59:59.9996", "15:00:00.000"},
                                 {"23:59:59.9999999", "00:00:00.000"},
                                 {"00:00:00.0000000", "00:00:00.000"},
                                 {"24:00:00", nullptr},
                                 {"14:60:00", nullptr},
                                 {"14:07:60", nullptr},
                                 {"14:07:09.", nullptr},
                                 {"14:07:09.1234567890", nullptr},
                                 {"14:07:09,123", nullptr},
                                 {"4:07:09", nullptr},
                                 {"14:07:09Z", nullptr},
                             });
}

// The carry follows the calendar, so the last instant of 28 February becomes the 29th in 2024 and
// 1 March in 2023. At the end of 9999 a carry would need a five-digit year, so the result stays at
// .999.
TEST(JsonValues, DateTimeRoundedWithCarryIntoDate) {
    check(json::format_datetime, {
                                     {"2024-03-05 14:07:09.123", "2024-03-05T14:07:09.123Z"},
                                     {"2024-03-05 14:07:09.1234567", "2024-03-05T14:07:09.123Z"},
                                     {"2024-03-05T14:07:09.12", "2024-03-05T14:07:09.120Z"},
                                     {"2024-03-05 14:07:00", "2024-03-05T14:07:00.000Z"}, // smalldatetime
                                     {"2024-03-05", "2024-03-05T00:00:00.000Z"},
                                     {"2024-03-05 23:59:59.9995", "2024-03-06T00:00:00.000Z"},
                                     {"2024-02-28 23:59:59.9999", "2024-02-29T00:00:00.000Z"},
                                     {"2023-02-28 23:59:59.9999", "2023-03-01T00:00:00.000Z"},
                                     {"2023-12-31 23:59:59.9999999", "2024-01-01T00:00:00.000Z"},
                                     {"9999-12-31 23:59:59.9999999", "9999-12-31T23:59:59.999Z"},
                                     {"2024-03-05 14:07:09.123+02:00", nullptr},
                                     {"2024-03-05 14:07:09.123Z", nullptr},
                                     {"2024-03-05  14:07:09", nullptr},
                                     {"2024-03-05 ", nullptr},
                                     {"2024-02-30 10:00:00", nullptr},
                                     {"2024-03-05 25:00:00", nullptr},
                                     {"05/03/2024 14:07:09", nullptr},
                                 });
}

// Braces come as a pair or not at all. The row with B42D00-C04F has the right length and digit
// count, but its last hyphen stands two places late.
TEST(JsonValues, GuidInBracesUpperCase) {
    check(json::format_guid,
          {
              {"6f9619ff-8b86-d011-b42d-00c04fc964ff", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
              {"{6f9619ff-8B86-d011-b42d-00C04FC964ff}", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
              {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
              {"{6F9619FF-8B86-D011-B42D-00C04FC964FF", nullptr},
              {"6F9619FF8B86D011B42D00C04FC964FF", nullptr},
              {"6F9619FF-8B86-D011-B42D-00C04FC964FG", nullptr},
              {"6F9619FF-8B86-D011-B42D00-C04FC964FF", nullptr},
              {"", nullptr},
          });
}

TEST(JsonValues, Base64StandardAlphabetWithPadding) {
    struct B64Case {
        // A std::string keeps its length, so the row of three zero bytes reaches the encoder
        // whole.
        std::string bytes;
        const char* text;
    } cases[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"\xFB\xFF", "+/8="}, {std::string(3, '\0'), "AAAA"},
    };
    // The old content makes the first row, which expects an empty result, fail if base64 appends
    // instead of replacing.
    std::string out = "stale";
    for (const auto& c : cases) {
        json::base64(c.bytes, out);
        EXPECT_EQ(out, c.text);
    }
}

} // namespace
