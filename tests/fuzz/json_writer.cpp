// The streaming writer driven by the input: a well-formed sequence of calls (keys before members,
// balanced containers, marks rolled back) with strings, doubles and integers from the input must always
// produce valid JSON, and every double must read back to itself within its 15 significant digits.
#include "json/writer.h"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <fuzzer/FuzzedDataProvider.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

boost::json::value parse(const std::string& text) {
    boost::json::parse_options options;
    options.max_depth = 1000;
    boost::system::error_code error;
    auto value = boost::json::parse(text, error, {}, options);
    check(!error);
    return value;
}

void check_number(double value) {
    std::string out;
    json::append_number(out, value);
    const auto parsed = parse(out);
    if (!std::isfinite(value)) {
        check(parsed.is_null());
        return;
    }
    const double back = parsed.to_number<double>();
    // Within 15 digits of the largest double, the rounded text lies beyond it and reads back as infinity.
    if (std::isinf(back) && std::fabs(value) > 1.79769313486231e308) return;
    if (std::fabs(value) >= DBL_MIN && !(std::fabs(back - value) <= std::fabs(value) * 1e-14)) {
        std::fprintf(stderr, "%.17g written as %s reads back as %.17g\n", value, out.c_str(), back);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::string out;
    json::Writer writer(out);
    std::vector<bool> open; // true for an object
    const auto value = [&](int kind) {
        switch (kind) {
        case 0:
            writer.string(in.ConsumeRandomLengthString(64));
            break;
        case 1: {
            const double d = in.ConsumeFloatingPoint<double>();
            check_number(d);
            writer.number(d);
            break;
        }
        case 2:
            writer.integer(in.ConsumeIntegral<std::int64_t>());
            break;
        case 3:
            writer.boolean(in.ConsumeBool());
            break;
        case 4:
            writer.null();
            break;
        case 5:
            writer.number_literal(std::to_string(in.ConsumeIntegral<std::int32_t>()));
            break;
        case 6:
            writer.begin_array();
            open.push_back(false);
            break;
        default:
            writer.begin_object();
            open.push_back(true);
            break;
        }
    };
    writer.begin_array();
    open.push_back(false);
    static const json::EscapedKey fixed_key("Código/\"x\"");
    while (in.remaining_bytes() > 0 && !open.empty()) {
        const int op = in.ConsumeIntegralInRange(0, 10);
        if (op == 10 || open.size() > 200) {
            if (open.back())
                writer.end_object();
            else
                writer.end_array();
            open.pop_back();
            continue;
        }
        const auto mark = writer.mark();
        const auto depth = open.size();
        if (open.back()) {
            if (op % 2)
                writer.key(in.ConsumeRandomLengthString(32));
            else
                writer.key(fixed_key);
        }
        value(in.ConsumeIntegralInRange(0, 7));
        if (op == 9 && open.size() == depth) writer.rollback(mark); // a finished value taken back
    }
    while (!open.empty()) {
        if (open.back())
            writer.end_object();
        else
            writer.end_array();
        open.pop_back();
    }
    parse(out);
    return 0;
}
