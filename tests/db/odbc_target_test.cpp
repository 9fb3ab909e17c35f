// The rules of the SQL Server backend that need no driver: the forms of the Server setting, values in the
// connection string, and the message made of the driver's diagnostic records. (That the driver reads the
// connection string back as meant is shown through the driver itself in tests/tds/odbc_driver_test.cpp.)
#include "db/odbc_handles.h"
#include "db/odbc_target.h"

#include <gtest/gtest.h>

namespace {

using namespace db::odbc;

// One spelling of the Server setting and the three parts expected from it. In the table below an
// instance and a port never come together: a named instance leaves the port empty, since it still
// has to be looked up, and a known port leaves the instance empty.
struct ServerCase {
    const char* setting;
    const char* host;
    const char* instance;
    const char* port;
};

TEST(OdbcTarget, ServerSettingForms) {
    const ServerCase cases[] = {
        {"dbhost", "dbhost", "", "1433"},
        {"10.0.0.5", "10.0.0.5", "", "1433"},
        {"(local)", "127.0.0.1", "", "1433"},
        {"(LOCAL)", "127.0.0.1", "", "1433"},
        {".", "127.0.0.1", "", "1433"},
        {"", "127.0.0.1", "", "1433"},
        {"(local)\\SQLEXPRESS", "127.0.0.1", "SQLEXPRESS", ""},
        {".\\SQLEXPRESS", "127.0.0.1", "SQLEXPRESS", ""},
        {"dbhost\\ERP", "dbhost", "ERP", ""},
        {"dbhost,14330", "dbhost", "", "14330"},
        {"dbhost , 14330", "dbhost", "", "14330"},
        {"(local),2433", "127.0.0.1", "", "2433"},
        // An explicit port needs no lookup, so the instance's name plays no part.
        {"dbhost\\ERP,2433", "dbhost", "", "2433"},
        {"tcp:dbhost,1500", "dbhost", "", "1500"},
        {"TCP:(local)", "127.0.0.1", "", "1433"},
        {"localhost", "localhost", "", "1433"},
    };
    for (const auto& c : cases) {
        // The second argument is used when the setting names neither a port nor an instance:
        // dbhost gives 1433, but dbhost\ERP gives an empty port, not the default.
        const auto address = resolve_server(c.setting, "1433");
        EXPECT_EQ(address.host, c.host) << c.setting;
        EXPECT_EQ(address.instance, c.instance) << c.setting;
        EXPECT_EQ(address.port, c.port) << c.setting;
    }
}

TEST(OdbcTarget, PortsOutsideTheRangeAreRefused) {
    // What follows the comma must be a whole number from 1 to 65535. 0 and 65536 lie just beyond
    // the two ends, and 14x has a tail after its digits. The default does not fill in for a
    // missing number, so "dbhost," throws instead of giving 1433.
    for (const char* setting : {"dbhost,", "dbhost,0", "dbhost,65536", "dbhost,14x", "dbhost,-1"})
        EXPECT_THROW(resolve_server(setting, "1433"), db::Error) << setting;
}

TEST(OdbcTarget, ValuesAreWrittenInAFormThatCannotEndTheAttribute) {
    // Braces are the usual form, and blanks, semicolons and an opening brace are plain text inside
    // them. A closing brace would end them early, so a value that holds one is written bare, as
    // a}b is.
    const std::pair<const char*, const char*> written[] = {
        {"plain", "{plain}"},       {"", "{}"},     {"p;w=1", "{p;w=1}"}, {"{abc", "{{abc}"},
        {" blanks ", "{ blanks }"}, {"a}b", "a}b"}, {"ab}", "ab}"},       {"S\xC3\xA3o}", "S\xC3\xA3o}"},
    };
    for (const auto& [value, expected] : written)
        EXPECT_EQ(attribute_value(value), expected) << value;
    // Each of these holds a closing brace, so it cannot go in braces, and also something that
    // cannot go bare: a semicolon, an opening brace at the start or a blank at either end. With no
    // form left it throws. In braces the first would read {x};DATABASE={master}, a second
    // attribute.
    for (const char* refused : {"x};DATABASE={master", "a;b}", "{a}", " a}", "a} "})
        EXPECT_THROW(attribute_value(refused), db::Error) << refused;
}

TEST(OdbcTarget, ConnectionString) {
    Target target;
    target.server = "(local)";
    target.default_port = "1433";
    target.database = "VALDORIM";
    target.user = "sa";
    target.password = "x;y";
    // No driver was set, so this is the default one, FreeTDS. It takes the port as an attribute of
    // its own. The password's semicolon does not end PWD because it stands in braces.
    EXPECT_EQ(connection_string(target),
              "DRIVER={/usr/lib/x86_64-linux-gnu/odbc/"
              "libtdsodbc.so};SERVER={127.0.0.1};PORT=1433;DATABASE={VALDORIM};"
              "UID={sa};PWD={x;y};APP={WinZorvelAPI};TDS_Version=7.4;ClientCharset=UTF-8");

    // A named instance gets no port (the driver asks SQL Browser); an empty database is left to the login.
    target.server = ".\\SQLEXPRESS";
    target.database.clear();
    const auto named = connection_string(target);
    // Finding UID directly after SERVER shows that nothing was written between them; the two
    // searches below cover the rest of the string.
    EXPECT_NE(named.find(";SERVER={127.0.0.1\\SQLEXPRESS};UID="), std::string::npos) << named;
    EXPECT_EQ(named.find("PORT="), std::string::npos) << named;
    EXPECT_EQ(named.find("DATABASE="), std::string::npos) << named;
}

TEST(OdbcTarget, RefusedValueNamesItsSettingButNotThePassword) {
    Target target;
    target.server = "dbhost";
    target.default_port = "1433";
    target.user = "sa";
    // The closing brace together with the semicolon leaves this value no form, so building the
    // string must throw.
    target.password = "segredo};UID={outro";
    try {
        connection_string(target);
        FAIL() << "accepted";
    } catch (const db::Error& e) {
        const std::string message = e.what();
        // The message uses the setting's name, PasswordSQL, not the PWD attribute or the field's
        // name.
        EXPECT_NE(message.find("PasswordSQL"), std::string::npos) << message;
        EXPECT_EQ(message.find("segredo"), std::string::npos) << message;
    }
}

TEST(OdbcTarget, DiagnosticMessage) {
    struct Case {
        const char* name;
        std::vector<DiagRecord> records;
        const char* expected;
    };
    // A state of class 01 is a warning and counts only when no error is present. Errors are joined
    // by a blank in the order they came, and a repeat is dropped even when another record stands
    // between. Only bracketed parts at the start of a text are prefixes.
    const Case cases[] = {
        {"driver prefixes removed",
         {{"23000", 547,
           "[FreeTDS][SQL Server]The DELETE statement conflicted with the REFERENCE constraint."}},
         "The DELETE statement conflicted with the REFERENCE constraint."},
        {"Microsoft's prefixes too",
         {{"42000", 18456,
           "[Microsoft][ODBC Driver 17 for SQL Server][SQL Server]Login failed for user 'sa'."}},
         "Login failed for user 'sa'."},
        {"informational records left out when there is an error",
         {{"23000", 547, "[FreeTDS][SQL Server]Conflict."},
          {"01000", 3621, "[FreeTDS][SQL Server]The statement has been terminated."}},
         "Conflict."},
        {"several errors joined, duplicates once",
         {{"42000", 18456, "[FreeTDS][SQL Server]Login failed for user 'sa'."},
          {"08001", 0, "[FreeTDS][SQL Server]Unable to connect to data source"},
          {"42000", 18456, "[FreeTDS][SQL Server]Login failed for user 'sa'."}},
         "Login failed for user 'sa'. Unable to connect to data source"},
        {"only warnings: they are the message",
         {{"01000", 0, "[FreeTDS]Something to know"}},
         "Something to know"},
        {"a bracket inside the text stays",
         {{"42S02", 208, "[FreeTDS][SQL Server]Invalid object name '[x]'."}},
         "Invalid object name '[x]'."},
        {"nothing reported", {}, "unknown ODBC failure"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(diagnostic_message(c.records), c.expected) << c.name;
}

} // namespace

namespace {

TEST(OdbcTarget, WindowsDriverChoice) {
    using db::odbc::choose_driver;
    // The list's order does not decide: the plain SQL Server driver comes first and still loses to
    // the numbered one.
    EXPECT_EQ(
        choose_driver({"SQL Server", "ODBC Driver 17 for SQL Server", "Microsoft Access Driver (*.mdb)"}),
        "ODBC Driver 17 for SQL Server");
    EXPECT_EQ(choose_driver({"sql server", "ODBC Driver 18 for SQL Server"}),
              "ODBC Driver 18 for SQL Server");
    EXPECT_EQ(choose_driver({"Microsoft Excel Driver (*.xls)", "FreeTDS"}), "FreeTDS");
    // With no suitable driver the result is empty, not an exception, so a caller has to test for
    // it.
    EXPECT_EQ(choose_driver({"Microsoft Excel Driver (*.xls)"}), "");
    EXPECT_TRUE(db::odbc::is_freetds("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"));
    EXPECT_TRUE(db::odbc::is_freetds("FreeTDS"));
    EXPECT_FALSE(db::odbc::is_freetds("ODBC Driver 17 for SQL Server"));
}

TEST(OdbcTarget, MicrosoftDriversTakeThePortWithTheHost) {
    db::odbc::Target target;
    target.driver = "ODBC Driver 18 for SQL Server";
    target.server = "(local)";
    target.default_port = "1433";
    target.database = "VALDORIM";
    target.user = "sa";
    target.password = "pw";
    EXPECT_EQ(db::odbc::connection_string(target),
              "DRIVER={ODBC Driver 18 for SQL Server};SERVER={127.0.0.1,1433};DATABASE={VALDORIM};UID={sa};"
              "PWD={pw};APP={WinZorvelAPI};Encrypt=Optional");
    target.driver = "SQL Server";
    // A named instance again leaves out the port, although the target still holds the default
    // 1433. This driver gets no Encrypt attribute either, unlike version 18 above.
    target.server = "erp\\SQLEXPRESS";
    EXPECT_EQ(db::odbc::connection_string(target),
              "DRIVER={SQL Server};SERVER={erp\\SQLEXPRESS};DATABASE={VALDORIM};UID={sa};PWD={pw};"
              "APP={WinZorvelAPI}");
}

// Read-only work says so to every driver; MultiSubnetFailover only goes to Microsoft's drivers, since
// FreeTDS has no such attribute (and connects to all of a name's addresses at once anyway).
TEST(OdbcTarget, ReadOnlyIntentAndMultiSubnetFailover) {
    db::Params params;
    params.server = "erp-ag,1433";
    params.database = "VALDORIM";
    params.user = "sa";
    params.password = "pw";
    params.intent = db::Intent::read_only;
    params.multi_subnet_failover = true;
    auto target = db::odbc::target_from(params);
    EXPECT_EQ(db::odbc::connection_string(target),
              "DRIVER={/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so};SERVER={erp-ag};PORT=1433;"
              "DATABASE={VALDORIM};UID={sa};PWD={pw};APP={WinZorvelAPI};TDS_Version=7.4;ClientCharset=UTF-8;"
              "ApplicationIntent=ReadOnly");
    // Only the driver changes on the same target, and MultiSubnetFailover appears: target_from had
    // carried the flag over, and it is the building of the string that leaves it out for FreeTDS.
    target.driver = "ODBC Driver 17 for SQL Server";
    EXPECT_EQ(db::odbc::connection_string(target),
              "DRIVER={ODBC Driver 17 for SQL Server};SERVER={erp-ag,1433};DATABASE={VALDORIM};UID={sa};"
              "PWD={pw};APP={WinZorvelAPI};ApplicationIntent=ReadOnly;MultiSubnetFailover=Yes");
    params.intent = db::Intent::read_write;
    // This replaces the whole target, so the driver has to be set again. Read-write work is then
    // shown by the absence of ApplicationIntent, not by another value of it.
    target = db::odbc::target_from(params);
    target.driver = "ODBC Driver 17 for SQL Server";
    EXPECT_EQ(db::odbc::connection_string(target),
              "DRIVER={ODBC Driver 17 for SQL Server};SERVER={erp-ag,1433};DATABASE={VALDORIM};UID={sa};"
              "PWD={pw};APP={WinZorvelAPI};MultiSubnetFailover=Yes");
}

} // namespace
