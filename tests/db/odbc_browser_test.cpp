// The SQL Server Browser's answers as the backend reads them. (That the request reaches a Browser and the
// driver logs in to the port it gives is shown through FreeTDS in tests/tds/named_instance_test.cpp.)
#include "db/odbc_browser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace db::odbc;

// An SVR_RESP datagram around `text`, with the length it declares (the text's own unless told).
std::string answer(const std::string& text, std::size_t declared = std::string::npos) {
    if (declared == std::string::npos) declared = text.size();
    std::string out(1, '\x05');
    out += static_cast<char>(declared & 0xFF);
    out += static_cast<char>(declared >> 8);
    return out + text;
}

TEST(OdbcBrowser, RequestNamesTheInstance) {
    EXPECT_EQ(make_browser_request("SQLEXPRESS"), std::string("\x04SQLEXPRESS\0", 12));
}

TEST(OdbcBrowser, PortOfTheInstanceInAnAnswer) {
    const std::string one = "ServerName;ERP01;InstanceName;SQLEXPRESS;IsClustered;No;Version;16.0.1000.6;tcp;"
                            "49172;np;\\\\ERP01\\pipe\\MSSQL$SQLEXPRESS\\sql\\query;;";
    const std::string two =
        "ServerName;ERP01;InstanceName;OTHER;IsClustered;No;Version;15.0;tcp;1500;;" + one;
    struct Case {
        std::string datagram;
        const char* instance;
        std::optional<unsigned short> port;
    };
    const Case cases[] = {
        {answer(one), "SQLEXPRESS", 49172},
        {answer(one), "sqlexpress", 49172}, // names compare without regard to case
        {answer(two), "SQLEXPRESS", 49172}, // the instance's own entry among others
        {answer(two), "OTHER", 1500},
        {answer(one), "ERP", std::nullopt}, // another instance only
        {answer("ServerName;ERP01;InstanceName;SQLEXPRESS;IsClustered;No;np;\\\\ERP01\\pipe\\sql\\query;;"),
         "SQLEXPRESS", std::nullopt}, // no TCP port: TCP is off for the instance
        {answer("ServerName;ERP01;InstanceName;SQLEXPRESS;tcp;0;;"), "SQLEXPRESS", std::nullopt},
        {answer("ServerName;ERP01;InstanceName;SQLEXPRESS;tcp;70000;;"), "SQLEXPRESS", std::nullopt},
        {answer("ServerName;ERP01;InstanceName;SQLEXPRESS;tcp;14x;;"), "SQLEXPRESS", std::nullopt},
        {answer(one, one.size() + 1), "SQLEXPRESS", std::nullopt}, // declares more than it holds
        {"\x04" + one, "SQLEXPRESS", std::nullopt},                // not an answer
        {"\x05\x01", "SQLEXPRESS", std::nullopt},
        {"", "SQLEXPRESS", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(port_in_browser_answer(c.datagram, c.instance), c.port)
            << c.datagram << " / " << c.instance;
}

} // namespace
