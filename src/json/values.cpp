// Parsing of stored date, time and GUID texts, and their output forms.
//
// The parsers accept only the shapes both backends deliver and reject everything else, so that a bad value
// in the database surfaces as an error instead of as a plausible-looking but wrong date on the wire.
#include "json/values.h"

#include <boost/beast/core/detail/base64.hpp>
#include <chrono>

namespace json {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads exactly `n` digits at s[pos].
bool read_digits(std::string_view s, std::size_t pos, std::size_t n, int& value) {
    if (pos + n > s.size()) return false;
    value = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (!is_digit(s[i])) return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

struct Date {
    int year, month, day;
};

struct Clock {
    int hour = 0, minute = 0, second = 0, milli = 0;
};

bool parse_date(std::string_view s, Date& d) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    if (!read_digits(s, 0, 4, d.year) || !read_digits(s, 5, 2, d.month) || !read_digits(s, 8, 2, d.day))
        return false;
    const std::chrono::year_month_day ymd{std::chrono::year{d.year}, std::chrono::month(d.month),
                                          std::chrono::day(d.day)};
    return ymd.ok();
}

// 'HH:MM[:SS[.f...]]' with up to nine fraction digits, rounded half up to the millisecond. Returns through
// `next_day` whether the rounding carried past 23:59:59.999, in which case the clock reads 00:00:00.000.
bool parse_clock(std::string_view s, Clock& c, bool& next_day) {
    if (s.size() < 5 || s[2] != ':') return false;
    if (!read_digits(s, 0, 2, c.hour) || !read_digits(s, 3, 2, c.minute)) return false;
    std::size_t pos = 5;
    if (pos < s.size()) {
        if (s[pos] != ':' || !read_digits(s, pos + 1, 2, c.second)) return false;
        pos += 3;
    }
    bool round_up = false;
    if (pos < s.size()) {
        if (s[pos] != '.') return false;
        const std::size_t digits = s.size() - pos - 1;
        if (digits < 1 || digits > 9) return false;
        for (std::size_t i = 1; i <= digits; ++i) {
            const char ch = s[pos + i];
            if (!is_digit(ch)) return false;
            if (i <= 3)
                c.milli = c.milli * 10 + (ch - '0');
            else if (i == 4)
                round_up = ch >= '5';
        }
        for (std::size_t i = digits; i < 3; ++i)
            c.milli *= 10;
    }
    if (c.hour > 23 || c.minute > 59 || c.second > 59) return false;

    next_day = false;
    if (round_up && ++c.milli == 1000) {
        c.milli = 0;
        if (++c.second == 60) {
            c.second = 0;
            if (++c.minute == 60) {
                c.minute = 0;
                if (++c.hour == 24) {
                    c.hour = 0;
                    next_day = true;
                }
            }
        }
    }
    return true;
}

class Out {
public:
    explicit Out(ShortText& t) : t_(t) { t_.size = 0; }
    void put(char c) { t_.data[t_.size++] = c; }
    void digits(int v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            t_.data[t_.size + static_cast<std::size_t>(i)] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        t_.size += static_cast<std::size_t>(n);
    }
    void date(const Date& d) {
        digits(d.year, 4);
        put('-');
        digits(d.month, 2);
        put('-');
        digits(d.day, 2);
    }
    void clock(const Clock& c) {
        digits(c.hour, 2);
        put(':');
        digits(c.minute, 2);
        put(':');
        digits(c.second, 2);
        put('.');
        digits(c.milli, 3);
    }

private:
    ShortText& t_;
};

bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

bool format_date(std::string_view stored, ShortText& out) {
    Date d;
    if (!parse_date(stored, d)) return false;
    Out(out).date(d);
    return true;
}

bool format_time(std::string_view stored, ShortText& out) {
    Clock c;
    bool next_day;
    if (!parse_clock(stored, c, next_day)) return false;
    Out(out).clock(c);
    return true;
}

bool format_datetime(std::string_view stored, ShortText& out) {
    Date d;
    if (!parse_date(stored.substr(0, 10), d)) return false;
    Clock c;
    bool next_day = false;
    if (stored.size() > 10) {
        if (stored[10] != ' ' && stored[10] != 'T') return false;
        if (!parse_clock(stored.substr(11), c, next_day)) return false;
    }
    if (next_day) {
        using namespace std::chrono;
        const year_month_day ymd{sys_days{year{d.year} / month(d.month) / day(d.day)} + days{1}};
        if (static_cast<int>(ymd.year()) > 9999) {
            c = Clock{23, 59, 59, 999}; // the four-digit year has no room for the carry
        } else {
            d = Date{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                     static_cast<int>(static_cast<unsigned>(ymd.day()))};
        }
    }
    Out o(out);
    o.date(d);
    o.put('T');
    o.clock(c);
    o.put('Z');
    return true;
}

bool format_guid(std::string_view stored, ShortText& out) {
    if (stored.size() == 38 && stored.front() == '{' && stored.back() == '}') stored = stored.substr(1, 36);
    if (stored.size() != 36) return false;
    Out o(out);
    o.put('{');
    for (std::size_t i = 0; i < 36; ++i) {
        const char c = stored[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!is_hex(c)) {
            return false;
        }
        o.put(c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    o.put('}');
    return true;
}

void base64(std::string_view bytes, std::string& out) {
    namespace b64 = boost::beast::detail::base64;
    out.resize(b64::encoded_size(bytes.size()));
    out.resize(b64::encode(out.data(), bytes.data(), bytes.size()));
}

} // namespace json
