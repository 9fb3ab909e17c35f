// The connection's life from the settings file: the database keys with their texts and defaults, opening
// real SQLite files (and an unreachable SQL Server), re-reading of the file, and closing.
#include "app/connect.h"
#include "db/open.h"
#include "settings/database.h"

#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_files::make_database;
using testing_files::TempFolder;
using testing_files::write_file;

// Writes a settings file into a folder of the test's own, then either reads its keys alone through
// read_keys() or opens the database it names through app::open_database(). Both paths turn a
// thrown error into its text, so the tests compare messages as a user would see them. The
// CloseConnection tests need no settings: they pass a fake connection to db::close_connection()
// and look at a Probe that outlives it, since the connection itself is gone by then.
std::string utf8(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

using Fields = std::vector<std::string>;

// The order here (driver, server, port, database, user, password) is the order of every expected
// list below.
Fields fields(const settings::Database& d) {
    return {d.driver, d.server, d.port, d.database, d.user, d.password};
}

// What a failed read leaves: nothing, the caller's values stay as they were.
Fields untouched() {
    // The values differ from each other and from anything the tests expect of a successful read,
    // so a single overwritten field shows in the comparison.
    return {"d", "s", "p", "b", "u", "w"};
}

// Reads the database keys into `out`: "Ok", or the settings error's text with `out` left alone.
std::string read_keys(Fields& out, const std::filesystem::path& settings_file) {
    try {
        // The assignment runs only after read_database() has returned, so a throw leaves `out` as
        // the caller filled it.
        out = fields(settings::read_database(settings_file));
        return "Ok";
    } catch (const settings::Error& e) {
        return e.what();
    }
}

// Message of the failure that opening throws; fails the test when it opens.
std::string connect_error(const std::filesystem::path& settings_file) {
    // Opening can fail while reading the settings or in the database layer, and the two have
    // separate error types. An exception of another type escapes and fails the test.
    try {
        app::open_database(settings_file);
    } catch (const settings::Error& e) {
        return e.what();
    } catch (const db::Error& e) {
        return e.what();
    }
    // ADD_FAILURE records the failure but does not leave the function, so an empty text still goes
    // back to the caller.
    ADD_FAILURE() << "the database opened";
    return {};
}

// Returns a string of its own, which stays valid after the statement is destroyed on return. The
// marker "(no row)" keeps an empty result apart from a row that holds an empty text.
std::string first_text(db::Connection& connection, const char* sql) {
    auto statement = connection.prepare(sql);
    if (!statement->step()) return "(no row)";
    return std::string(statement->text(0));
}

// `folder` must stay declared before `ini`, whose initializer uses it. GoogleTest builds a new
// fixture for each test, and `ini` is only a path, so a test starts without a settings file until
// it writes one.
class SettingsConnection : public ::testing::Test {
protected:
    TempFolder folder;
    const std::filesystem::path ini = folder / "WinZorvelAPI.ini";
};

TEST_F(SettingsConnection, SetupWithoutFileNamesItsFullPathAndSetsNothing) {
    Fields params = untouched();
    EXPECT_EQ(read_keys(params, ini), "Arquivi INI não encontrado: " + utf8(ini));
    EXPECT_EQ(params, untouched());
}

TEST_F(SettingsConnection, SetupGivesDefaultsForAbsentKeys) {
    // Server is set, but in another section, so its value must not be taken: the expected list
    // still has the default "(local)".
    write_file(ini, "[Other]\nServer=elsewhere\n");
    Fields params = untouched();
    EXPECT_EQ(read_keys(params, ini), "Ok");
    EXPECT_EQ(params, (std::vector<std::string>{"MSSQL", "(local)", "1433", "VALDORIM", "sa", ""}));
}

TEST_F(SettingsConnection, SetupReadsTheKeysInAnyCase) {
    // The quotes around the password are dropped and the blank inside is kept. The driver written
    // as "mssql" comes back in the fixed spelling "MSSQL", and the port, which is absent, as 1433.
    write_file(ini, "[DEFAULT]\nserver=SRV01\\ERP\ndatabase=Loja\nUSERSQL=api\nPasswordSQL='p@ss word'\n"
                    "Driver=mssql\n");
    Fields params;
    EXPECT_EQ(read_keys(params, ini), "Ok");
    EXPECT_EQ(params, (std::vector<std::string>{"MSSQL", "SRV01\\ERP", "1433", "Loja", "api", "p@ss word"}));
}

TEST_F(SettingsConnection, SetupKeepsEmptyValuesEmpty) {
    // A key that is present with nothing after the equals sign gives an empty text, not its
    // default. Only the port, absent here, still falls back to 1433.
    write_file(ini, "[DEFAULT]\nServer=\nDataBase=\nUserSQL=\nDriver=SQLITE\n");
    Fields params = untouched();
    EXPECT_EQ(read_keys(params, ini), "Ok");
    EXPECT_EQ(params, (std::vector<std::string>{"SQLite", "", "1433", "", "", ""}));
}

TEST_F(SettingsConnection, SetupRefusesAnUnknownDriverWithoutShowingSecrets) {
    // A password stands beside the bad driver so that a message quoting the file's contents would
    // be caught by the search for it below.
    write_file(ini, "[DEFAULT]\nDriver=Oracle\nPasswordSQL=Hunter2\n");
    Fields params = untouched();
    const std::string result = read_keys(params, ini);
    EXPECT_TRUE(result.starts_with("Erro ao configurar o banco: ")) << result;
    EXPECT_NE(result.find("Oracle"), std::string::npos) << result;
    EXPECT_EQ(result.find("Hunter2"), std::string::npos) << result;
    EXPECT_EQ(params, untouched()); // the driver is the first parameter set
}

TEST_F(SettingsConnection, SetupReportsAnUnreadableFile) {
    std::filesystem::create_directory(ini); // exists, but cannot be read as a file
    Fields params = untouched();
    const std::string result = read_keys(params, ini);
    EXPECT_TRUE(result.starts_with("Erro ao configurar o banco: ")) << result;
    EXPECT_EQ(params, untouched());
}

TEST_F(SettingsConnection, ConnectOpensASqliteFileRelativeToTheSettingsFolder) {
    // The database lies under the settings file's folder, not the test's working directory, so the
    // relative DataBase value opens only when it is resolved against that folder.
    make_database(folder / "data" / "erp.db", "CREATE TABLE Bancos (NomeBanco nvarchar(40));"
                                              "INSERT INTO Bancos VALUES ('Itaú');");
    write_file(ini, "[DEFAULT]\nDriver=SQLite\nDataBase=data/erp.db\n");
    auto connection = app::open_database(ini);
    // Stops the test on null, because the next lines dereference the pointer.
    ASSERT_NE(connection, nullptr);
    EXPECT_TRUE(connection->is_open());
    EXPECT_EQ(connection->dialect(), db::Dialect::sqlite);
    EXPECT_EQ(first_text(*connection, "SELECT NomeBanco FROM Bancos"), "Itaú");
}

TEST_F(SettingsConnection, ConnectFailsOnAMissingDatabaseWithoutCreatingIt) {
    write_file(ini, "[DEFAULT]\nDriver=SQLite\nDataBase=nope.db\nPasswordSQL=Hunter2\n");
    const std::string message = connect_error(ini);
    EXPECT_NE(message.find(utf8(folder / "nope.db")), std::string::npos) << message;
    EXPECT_EQ(message.find("Hunter2"), std::string::npos) << message;
    // SQLite's plain open call creates a missing file, which would turn a mistyped path into an
    // empty database.
    EXPECT_FALSE(std::filesystem::exists(folder / "nope.db"));
}

TEST_F(SettingsConnection, ConnectFailsWithTheSettingsText) {
    EXPECT_EQ(connect_error(ini), "Arquivi INI não encontrado: " + utf8(ini));
    // An empty Driver is a bad value and not an absent one: it is refused instead of falling back
    // to MSSQL.
    write_file(ini, "[DEFAULT]\nDriver=\n");
    EXPECT_TRUE(connect_error(ini).starts_with("Erro ao configurar o banco: "));
}

TEST_F(SettingsConnection, UnreachableSqlServerFailsWithoutShowingThePassword) {
    // Nothing listens on loopback port 1433 here: the driver's refusal comes back, never the password.
    write_file(ini, "[DEFAULT]\nServer=127.0.0.1\nUserSQL=zorvel\nPasswordSQL=Hunter2\n");
    // Driver and port are left out of the file, so the defaults MSSQL and 1433 decide where this
    // attempt goes.
    const auto message = connect_error(ini);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find("Hunter2"), std::string::npos) << message;
}

TEST_F(SettingsConnection, ForeignKeysRefuseADeleteWithTheDatabasesMessage) {
    make_database(folder / "fk.db", R"(
        CREATE TABLE Estados (Id int PRIMARY KEY);
        CREATE TABLE Bairros (Id int PRIMARY KEY, Estado int REFERENCES Estados (Id));
        INSERT INTO Estados VALUES (1);
        INSERT INTO Bairros VALUES (10, 1);
    )");
    write_file(ini, "[DEFAULT]\nDriver=SQLite\nDataBase=" + utf8(folder / "fk.db") + "\n");
    auto connection = app::open_database(ini);
    // SQLite by default leaves foreign keys unenforced unless the connection turns them on, so the
    // refusal below shows that open_database() returns a connection with them on.
    auto remove = connection->prepare("DELETE FROM Estados WHERE Id = ?");
    // Parameters count from 1, while the columns read by text() count from 0.
    remove->bind_int(1, 1);
    try {
        remove->execute();
        ADD_FAILURE() << "deleted a referenced row";
    } catch (const db::Error& e) {
        EXPECT_STREQ(e.what(), "FOREIGN KEY constraint failed");
    }
    EXPECT_EQ(first_text(*connection, "SELECT count(*) FROM Estados"), "1");
}

TEST_F(SettingsConnection, EveryConnectReadsTheFileAfresh) {
    make_database(folder / "a.db", "CREATE TABLE Origem (Nome text); INSERT INTO Origem VALUES ('A');");
    make_database(folder / "b.db", "CREATE TABLE Origem (Nome text); INSERT INTO Origem VALUES ('B');");
    write_file(ini, "[DEFAULT]\nDriver=SQLite\nDataBase=a.db\n");
    // The temporary connection lives until the end of the full expression, long enough for
    // first_text() to copy the value out.
    EXPECT_EQ(first_text(*app::open_database(ini), "SELECT Nome FROM Origem"), "A");

    write_file(ini, "[DEFAULT]\nDriver=SQLite\nDataBase=b.db\n");
    EXPECT_EQ(first_text(*app::open_database(ini), "SELECT Nome FROM Origem"), "B");

    // Removed while running: connections fail; put back: the next one works, no restart needed.
    std::filesystem::rename(ini, folder / "saved.ini");
    EXPECT_TRUE(connect_error(ini).starts_with("Arquivi INI não encontrado: "));
    std::filesystem::rename(folder / "saved.ini", ini);
    EXPECT_EQ(first_text(*app::open_database(ini), "SELECT Nome FROM Origem"), "B");
}

// Records what closing does to a connection.
struct Probe {
    // Kept outside the connection, because close_connection() destroys the object whose calls are
    // to be counted.
    int closes = 0;
    bool released = false;
};

// Holds its Probe by reference and writes to it in the destructor, so a test must declare the
// Probe before the connection.
class FakeConnection : public db::Connection {
public:
    FakeConnection(Probe& probe, bool open, bool close_fails = false)
        : probe_(probe), open_(open), close_fails_(close_fails) {}
    ~FakeConnection() override { probe_.released = true; }
    db::Dialect dialect() const override { return db::Dialect::sqlite; }
    std::unique_ptr<db::Statement> prepare(std::string_view) override { throw db::Error("not used"); }
    bool is_open() const override { return open_; }
    bool link_lost() const override { return false; }
    void close() override {
        // Counted before the possible throw, so a failed close still shows as one call. `open_`
        // then stays true.
        ++probe_.closes;
        if (close_fails_) throw db::Error("close failed");
        open_ = false;
    }

private:
    Probe& probe_;
    bool open_;
    bool close_fails_;
};

TEST(CloseConnection, DoesNothingWithoutAConnection) {
    std::unique_ptr<db::Connection> none;
    db::close_connection(none);
    EXPECT_EQ(none, nullptr);
}

TEST(CloseConnection, ClosesAnOpenConnectionThenReleasesIt) {
    Probe probe;
    std::unique_ptr<db::Connection> connection = std::make_unique<FakeConnection>(probe, true);
    db::close_connection(connection);
    EXPECT_EQ(probe.closes, 1);
    EXPECT_TRUE(probe.released);
    EXPECT_EQ(connection, nullptr);
}

TEST(CloseConnection, OnlyReleasesAClosedConnection) {
    Probe probe;
    std::unique_ptr<db::Connection> connection = std::make_unique<FakeConnection>(probe, false);
    db::close_connection(connection);
    // The fake reports itself as not open, so close() must be skipped while the object is still
    // destroyed.
    EXPECT_EQ(probe.closes, 0);
    EXPECT_TRUE(probe.released);
    EXPECT_EQ(connection, nullptr);
}

TEST(CloseConnection, ReleasesEvenWhenCloseFails) {
    Probe probe;
    std::unique_ptr<db::Connection> connection = std::make_unique<FakeConnection>(probe, true, true);
    // An exception leaving this call would fail the test, so the error from close() has to end
    // inside close_connection(), with the pointer reset all the same.
    db::close_connection(connection);
    EXPECT_EQ(probe.closes, 1);
    EXPECT_TRUE(probe.released);
    EXPECT_EQ(connection, nullptr);
}

TEST_F(SettingsConnection, CloseReleasesARealConnection) {
    make_database(folder / "erp.db", "CREATE TABLE t (x int);");
    write_file(ini, "[DEFAULT]\nDriver=SQLite\nDataBase=erp.db\n");
    auto connection = app::open_database(ini);
    db::close_connection(connection);
    EXPECT_EQ(connection, nullptr);
    // The file is free again: it can be removed and replaced while the service runs.
    EXPECT_TRUE(std::filesystem::remove(folder / "erp.db"));
}

} // namespace
