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

// The value of the two digits at s[pos], or -1 when they are not two digits (or not there).
int two_digits_at(std::string_view s, std::size_t pos) {
    if (pos + 2 > s.size()) return -1;
    const auto high = static_cast<unsigned>(s[pos] - '0');
    const auto low = static_cast<unsigned>(s[pos + 1] - '0');
    return high < 10 && low < 10 ? static_cast<int>(high * 10 + low) : -1;
}

struct Date {
    int year, month, day;
};

// The zeros matter: parse_clock leaves the seconds and milliseconds alone when the text lacks
// them, and format_datetime uses an untouched Clock as midnight.
struct Clock {
    int hour = 0, minute = 0, second = 0, milli = 0;
};

// `month` must be 1 to 12, since it indexes the table. February has 28 days in 1900 but 29 in
// 2000.
int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : days[month - 1];
}

// Year 0000 is accepted. On failure `d` may already be partly filled.
bool parse_date(std::string_view s, Date& d) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    const int century = two_digits_at(s, 0), year = two_digits_at(s, 2);
    d.month = two_digits_at(s, 5);
    d.day = two_digits_at(s, 8);
    // The month has to pass here before days_in_month may use it as an index.
    if (century < 0 || year < 0 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    d.year = century * 100 + year;
    return d.day <= days_in_month(d.year, d.month);
}

// 'HH:MM[:SS[.f...]]' with up to nine fraction digits, rounded half up to the millisecond. Returns through
// `next_day` whether the rounding carried past 23:59:59.999, in which case the clock reads 00:00:00.000.
bool parse_clock(std::string_view s, Clock& c, bool& next_day) {
    if (s.size() < 5 || s[2] != ':') return false;
    c.hour = two_digits_at(s, 0);
    c.minute = two_digits_at(s, 3);
    if (c.hour < 0 || c.minute < 0) return false;
    std::size_t pos = 5;
    if (pos < s.size()) {
        // two_digits_at gives -1 for a cut-off field such as "12:30:5", so the step of 3 below
        // cannot run past the end.
        if (s[pos] != ':' || (c.second = two_digits_at(s, pos + 1)) < 0) return false;
        pos += 3;
    }
    bool round_up = false;
    if (pos < s.size()) {
        if (s[pos] != '.') return false;
        const std::size_t digits = s.size() - pos - 1;
        if (digits < 1 || digits > 9) return false;
        // The fourth digit alone decides the rounding; later ones are only checked to be digits.
        // So .1234999 gives 123 and .1235 gives 124.
        for (std::size_t i = 1; i <= digits; ++i) {
            const char ch = s[pos + i];
            if (!is_digit(ch)) return false;
            if (i <= 3)
                c.milli = c.milli * 10 + (ch - '0');
            else if (i == 4)
                round_up = ch >= '5';
        }
        // Scales a short fraction to milliseconds: ".5" is read as 5 and becomes 500.
        for (std::size_t i = digits; i < 3; ++i)
            c.milli *= 10;
    }
    // Tested before the carry, so a stored second of 60 is rejected rather than carried into the
    // minute.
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

// Writes into a ShortText from its start; its size is set when the writer goes.
class Out {
public:
    explicit Out(ShortText& t) : t_(t), p_(t.data.data()) {}
    // Runs on early returns too, so format_guid leaves the part written so far in the ShortText
    // when it fails.
    ~Out() { t_.size = static_cast<std::size_t>(p_ - t_.data.data()); }
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;

    // No writer checks bounds. The longest text is the GUID, 38 characters of the 40 available.
    void put(char c) { *p_++ = c; }
    // `v` must be 0 to 99.
    void two_digits(int v) {
        p_[0] = static_cast<char>('0' + v / 10);
        p_[1] = static_cast<char>('0' + v % 10);
        p_ += 2;
    }
    void date(const Date& d) {
        two_digits(d.year / 100);
        two_digits(d.year % 100);
        put('-');
        two_digits(d.month);
        put('-');
        two_digits(d.day);
    }
    void clock(const Clock& c) {
        two_digits(c.hour);
        put(':');
        two_digits(c.minute);
        put(':');
        two_digits(c.second);
        put('.');
        put(static_cast<char>('0' + c.milli / 100));
        two_digits(c.milli % 100);
    }

private:
    ShortText& t_;
    char* p_;
};

bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

bool format_date(std::string_view stored, ShortText& out) {
    Date d;
    if (!parse_date(stored, d)) return false;
    // The temporary ends with this statement, which sets the size before the return.
    Out(out).date(d);
    return true;
}

bool format_time(std::string_view stored, ShortText& out) {
    Clock c;
    bool next_day;
    if (!parse_clock(stored, c, next_day)) return false;
    // The day carry is dropped: 23:59:59.9996 becomes 00:00:00.000.
    Out(out).clock(c);
    return true;
}

bool format_datetime(std::string_view stored, ShortText& out) {
    Date d;
    // A stored text under 10 characters yields a shorter piece, which parse_date refuses by its
    // length.
    if (!parse_date(stored.substr(0, 10), d)) return false;
    Clock c;
    bool next_day = false;
    if (stored.size() > 10) {
        if (stored[10] != ' ' && stored[10] != 'T') return false;
        if (!parse_clock(stored.substr(11), c, next_day)) return false;
    }
    if (next_day) {
        using namespace std::chrono;
        // Going through a day count carries into month and year: 2023-12-31 becomes 2024-01-01.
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
    // Braces come off only as a pair; with just one, the length test below fails.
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
    // Sized first because encode writes through a raw pointer; the second resize cuts to the count
    // it returns. `bytes` must not point into `out`.
    out.resize(b64::encoded_size(bytes.size()));
    out.resize(b64::encode(out.data(), bytes.data(), bytes.size()));
}

std::string base64url(std::string_view bytes) {
    std::string out;
    base64(bytes, out);
    // A single input byte encodes to four characters, two of them padding, so two remain.
    while (!out.empty() && out.back() == '=')
        out.pop_back();
    for (char& c : out)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    return out;
}

} // namespace json
