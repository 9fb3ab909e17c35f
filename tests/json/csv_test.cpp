// A list's JSON answer as CSV: fields as the JSON gives them, quoting where RFC 4180 needs it, and the
// byte-order mark.
#include "json/csv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string csv(std::string_view json_rows) {
    std::string out;
    json::rows_to_csv(json_rows, out);
    return out;
}

const std::string kMark = "\xEF\xBB\xBF";

TEST(JsonCsv, FieldsAreTheJsonValuesQuotedWhereNeeded) {
    struct Case {
        const char* json;
        std::string csv;
    } cases[] = {
        {R"([{"id":1,"nome":"ABC"},{"id":2,"nome":"D"}])", "id,nome\r\n1,ABC\r\n2,D\r\n"},
        // Numbers and booleans as written; null as nothing.
        {R"([{"a":1378.9,"b":-1E-7,"c":true,"d":false,"e":null}])", "a,b,c,d,e\r\n1378.9,-1E-7,true,false,\r\n"},
        // Escapes undone: \u (with a surrogate pair), \/ and the others; quotes doubled inside quotes.
        {R"([{"s\u00E3o":"S\u00E3o Paulo \uD83D\uDE00","p":"a\/b","q":"say \"hi\", then\r\ngo"}])",
         "s\xC3\xA3o,p,q\r\nS\xC3\xA3o Paulo \xF0\x9F\x98\x80,a/b,\"say \"\"hi\"\", then\r\ngo\"\r\n"},
        // Embedded JSON as its text.
        {R"([{"j":{"a":[1,"x,}"]},"k":[]}])", "j,k\r\n\"{\"\"a\"\":[1,\"\"x,}\"\"]}\",[]\r\n"},
        {R"([])", ""},
        {" [ { \"a\" : 1 } , { \"a\" : 2 } ] ", "a\r\n1\r\n2\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(csv(c.json), kMark + c.csv) << c.json;
}

TEST(JsonCsv, TextThatIsNoListOfRowsFailsAndAddsNothing) {
    for (const char* bad : {"", "{}", "[1]", R"([{"a":1})", R"([{"a":"\x"}])", R"([{"a":"\u12"}])",
                            R"([{"a":1}] x)", R"([{"a":{"b":1}])"}) {
        std::string out = "kept";
        EXPECT_THROW(json::rows_to_csv(bad, out), json::Error) << bad;
        EXPECT_EQ(out, "kept") << bad;
    }
}

} // namespace
