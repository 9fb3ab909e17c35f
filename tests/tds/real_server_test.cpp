// The resource tests against a real SQL Server, when one is at hand: the same rows, answers and texts as
// the scripted TDS server gives, so a difference between the two shows where the scripted server's
// assumptions are wrong.
//
// Set ZORVEL_TEST_MSSQL to the server's settings, in the settings file's key names:
//   ZORVEL_TEST_MSSQL='Server=dbhost,1433;UserSQL=sa;PasswordSQL={p;ss}'
// (a value holding ";" goes in braces, with "}" doubled). The login must be allowed to create a database:
// the tests create their own, ZorvelTest_<time>_<random>, fill it, and drop it at the end. Without the
// variable every test here is skipped.
//
// Meant to pass on any server that speaks TDS and T-SQL, not only Microsoft's: nothing here depends on a
// server's wording (a refusal is recognised by the service's text and the server's error number), the
// teardown falls back to a plain DROP DATABASE where SET SINGLE_USER is refused, and a test database
// that an earlier run left behind (a run killed before its teardown) is dropped by a later run once it
// is an hour old, so it never gets in the way.
//
// Servers it has been run against: none in this form. No SQL Server, nor any other real T-SQL server, was at
// hand where it was written; there it was built and seen to skip. An earlier form was reported to pass four
// of its five tests against a T-SQL engine that is not Microsoft's, failing on the two points above (that run
// is not repeated here).
#include "db/odbc_connection.h"
#include "tds/every_type.h"
#include "tds/tds_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace {

using namespace testing_tds;

constexpr const char* kVariable = "ZORVEL_TEST_MSSQL";
// The names of the test databases begin with this; a LIKE pattern finds them (the "_" escaped).
constexpr const char* kDatabasePrefix = "ZorvelTest_";
constexpr const char* kDatabasePattern = "ZorvelTest[_]%";
// SQL Server's error number for a statement that conflicts with a constraint (a REFERENCE among them).
constexpr long kConstraintConflict = 547;

// "Key=value;Key={va;lue}" -> map; nullopt when the variable is absent or empty.
std::optional<std::map<std::string, std::string>> server_settings() {
    const char* text = std::getenv(kVariable);
    if (text == nullptr || *text == '\0') return std::nullopt;
    std::map<std::string, std::string> settings;
    const std::string s = text;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const auto equals = s.find('=', pos);
        // Text with no further "=" ends the parsing; the pairs read so far are kept.
        if (equals == std::string::npos) break;
        const std::string key = s.substr(pos, equals - pos);
        std::string value;
        pos = equals + 1;
        if (pos < s.size() && s[pos] == '{') {
            // Braced: up to the "}" that is not doubled.
            for (++pos; pos < s.size(); ++pos) {
                // A "}" followed by another stands for one "}", so {a}}b;c} gives a}b;c, and the
                // first single "}" ends the value.
                if (s[pos] == '}' && (pos + 1 >= s.size() || s[pos + 1] != '}')) break;
                value += s[pos];
                if (s[pos] == '}') ++pos;
            }
            // Steps from the closing brace to the ";" after it. Without a closing brace pos ends
            // one past the size, which the comparisons below allow for.
            ++pos;
        } else {
            const auto end = s.find(';', pos);
            value = s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            pos = end == std::string::npos ? s.size() : end;
        }
        // A key given twice keeps its last value.
        settings[key] = value;
        if (pos < s.size() && s[pos] == ';') ++pos;
    }
    return settings;
}

class OdbcRealServer : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto settings = server_settings();
        if (!settings) return;
        const auto setting = [&](const char* key, const char* fallback) {
            return settings->count(key) ? settings->at(key) : std::string(fallback);
        };
        server_ = setting("Server", "(local)");
        user_ = setting("UserSQL", "sa");
        password_ = setting("PasswordSQL", "");
        try {
            const auto master = connect("master");
            drop_leftovers(master);
            // The time in the name keeps runs apart even where random numbers repeat from run to run.
            std::random_device random;
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
            const std::string name =
                kDatabasePrefix + std::to_string(seconds) + "_" + std::to_string(random() % 1000000u);
            run(master, "CREATE DATABASE [" + name + "] COLLATE SQL_Latin1_General_CP1_CI_AS");
            database_ = name;
            fill(connect(database_));
        } catch (const std::exception& e) {
            setup_error_ = e.what();
        }
    }

    static void fill(const std::unique_ptr<db::Connection>& db) {
        // CategEQP and its rows come first because the foreign key of Modelo refers to them.
        run(db, create_table("CategEQP", every_type_columns(), "IdCatEQP"));
        for (const auto& row : every_type_rows())
            run(db, insert("CategEQP", every_type_columns(), row));
        run(db, "CREATE TABLE [Modelo] ([IdMDL] int NOT NULL PRIMARY KEY, [OrdemMDL] tinyint, [NomeMDL] "
                "varchar(60), "
                "[TipoMDL] tinyint, [IdCatEQP] int CONSTRAINT [FK_Modelo_CategEQP] REFERENCES [CategEQP] "
                "([IdCatEQP]))");
        // Model 10 refers to category 1, which is what makes the server refuse to delete that
        // category later.
        run(db, "INSERT INTO [Modelo] VALUES (10, 1, 'LaserJet Pro', 2, 1), (11, 2, 'ThinkPad T14', 1, 2)");
        run(db,
            "CREATE TABLE [Bairros] ([UFE_SG] char(2), [BAI_NO] varchar(72), [BAI_NO_ABREV] varchar(36), "
            "[NOME_DISTRITO] varchar(50), [ZONA_DISTRITO] varchar(20), [IdBairro] int NOT NULL PRIMARY KEY)");
        // The rows tell near cases apart: "50%" holds a literal wildcard, and ZONA_DISTRITO is ''
        // in row 2 but NULL in row 3, so a comparison with '' finds only row 2.
        run(db, "INSERT INTO [Bairros] VALUES ('SP', 'Vila Mariana', 'V Mariana', NULL, 'Urbana', 1), "
                "('RJ', 'Vila Isabel', '50%', NULL, '', 2), ('SP', 'Centro', 'Ctr', NULL, NULL, 3)");
    }

    // Runs after every test's fixture is gone, and with it each test's service and the connections its
    // pool held in the database; fill()'s connection closed when fill() returned. What may still be
    // connected is someone else's (a tool looking at the database): SET SINGLE_USER puts them out where
    // the server allows it, else the DROP alone is tried.
    static void TearDownTestSuite() {
        if (database_.empty()) return;
        try {
            drop_database(connect("master"), database_);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "could not drop the test database " << database_ << ": " << e.what();
        }
        database_.clear();
    }

    static void drop_database(const std::unique_ptr<db::Connection>& master, const std::string& name) {
        try {
            run(master, "ALTER DATABASE [" + name + "] SET SINGLE_USER WITH ROLLBACK IMMEDIATE");
        } catch (const db::Error&) {
            // Refused by servers that have no single-user mode: the plain DROP below still works when
            // nothing else is connected.
        }
        run(master, "DROP DATABASE [" + name + "]");
    }

    // Test databases of earlier runs that ended before their teardown, an hour old or more (a run still
    // under way elsewhere keeps its own). Each is dropped if it can be; one that cannot stays, and is no
    // hindrance, since every run creates a database of a new name.
    static void drop_leftovers(const std::unique_ptr<db::Connection>& master) {
        std::vector<std::string> leftovers;
        {
            const auto found =
                master->prepare(std::string("SELECT name FROM sys.databases WHERE name LIKE '") +
                                kDatabasePattern + "' AND create_date < DATEADD(hour, -1, GETDATE())");
            while (found->step())
                leftovers.emplace_back(found->text(0));
        }
        for (const auto& name : leftovers) {
            try {
                drop_database(master, name);
            } catch (const db::Error& e) {
                std::cerr << "could not drop " << name << ", left by an earlier run: " << e.what() << '\n';
            }
        }
    }

    void SetUp() override {
        // The order matters: without a server there is neither a setup error to report nor a
        // database to start a service on.
        if (server_.empty()) GTEST_SKIP() << kVariable << " is not set: no real SQL Server to test against";
        ASSERT_TRUE(setup_error_.empty()) << "preparing the test database failed: " << setup_error_;
        service_.emplace(sqlserver_settings(server_, user_, password_, database_));
    }

    Answer get(const std::string& target) {
        return service_->client().send(request("GET", target, auth_header()));
    }
    Answer del(const std::string& target) {
        return service_->client().send(request("DELETE", target, auth_header()));
    }

    // Goes straight to the ODBC layer, past the service, so preparing and dropping the database
    // does not depend on the code under test. It reads the static account fields, which must be
    // set first.
    static std::unique_ptr<db::Connection> connect(const std::string& database) {
        db::odbc::Target target;
        target.server = server_;
        target.default_port = "1433";
        target.user = user_;
        target.password = password_;
        target.database = database;
        return db::odbc::open(target);
    }

    static void run(const std::unique_ptr<db::Connection>& connection, const std::string& sql) {
        connection->prepare(sql)->execute();
    }

    static std::string create_table(const std::string& table, const std::vector<tds::Column>& columns,
                                    const std::string& key) {
        std::string sql = "CREATE TABLE [" + table + "] (";
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const auto& c = columns[i];
            sql += (i == 0 ? "[" : ", [") + c.name + "] " + c.type.declaration() +
                   (c.nullable ? " NULL" : " NOT NULL");
            // The primary key is clustered by default, which gives the row order that the test of
            // every type expects. A key that matches no column name would leave the table without
            // one.
            if (c.name == key) sql += " PRIMARY KEY";
        }
        return sql + ")";
    }

    // The statement names no columns, so the row must hold one value for each column, in the order
    // the table was created with.
    static std::string insert(const std::string& table, const std::vector<tds::Column>& columns,
                              const tds::Row& row) {
        std::string sql = "INSERT INTO [" + table + "] VALUES (";
        for (std::size_t i = 0; i < columns.size(); ++i)
            sql += (i == 0 ? "" : ", ") + tds::sql_literal(columns[i].type, row[i]);
        return sql + ")";
    }

    // Shared by the whole suite, and empty means something in each of two: no server_ skips the
    // tests, no database_ leaves nothing to drop. A setup_error_ that is not empty fails them.
    static inline std::string server_, user_, password_, database_, setup_error_;
    std::optional<RunningService> service_;
};

TEST_F(OdbcRealServer, EveryTypeAsClientsReceiveIt) {
    // Two rows in a table clustered on its key: the server reads them in key order.
    const auto a = get("/categeqp");
    EXPECT_EQ(a.status, 200);
    // Compared as whole text, so column order, number formats and escapes count as much as the
    // values.
    EXPECT_EQ(a.body, kEveryTypeJson);
}

// The service sends filter values in upper case, so "thinkpad*" arrives as THINKPAD% and finds
// "ThinkPad T14" only because the collation ignores case. A list without rows answers 404.
TEST_F(OdbcRealServer, FiltersCompareWithoutRegardToCase) {
    EXPECT_EQ(get("/categeqp?GrupoEQP=tipos").status, 200);
    EXPECT_EQ(get("/categeqp?GrupoEQP=ti*").status, 200);
    EXPECT_EQ(get("/categeqp?GrupoEQP=NONE").status, 404);
    EXPECT_EQ(get("/modelo?NomeMDL=thinkpad*").body,
              R"([{"idmdl":11,"ordemmdl":2,"nomemdl":"ThinkPad T14","tipomdl":1,"idcateqp":2}])");
    // Equality takes "%" literally; an empty value compares with ''.
    EXPECT_EQ(
        get("/bairros?BAI_NO_ABREV=50%25").body,
        R"([{"ufeSg":"RJ","baiNo":"Vila Isabel","baiNoAbrev":"50%","nomeDistrito":null,"zonaDistrito":"",)"
        R"("idbairro":2}])");
    EXPECT_EQ(get("/bairros?ZONA_DISTRITO=&UFE_SG=rj").status, 200);
    EXPECT_EQ(get("/bairros?UFE_SG=sp&BAI_NO=vila*mar*").body,
              R"([{"ufeSg":"SP","baiNo":"Vila Mariana","baiNoAbrev":"V Mariana","nomeDistrito":null,)"
              R"("zonaDistrito":"Urbana","idbairro":1}])");
}

TEST_F(OdbcRealServer, DeletesPresentMissingAndRefused) {
    // The refusal by the service's own text and the server's error number, whatever the server's words.
    const auto refused = del("/categeqp/1");
    EXPECT_EQ(refused.status, 400);
    EXPECT_TRUE(refused.body.starts_with("Erro ao excluir CategEQP:")) << refused.body;
    EXPECT_GT(refused.body.size(), std::string_view("Erro ao excluir CategEQP:").size()) << refused.body;
    const std::string number = "native " + std::to_string(kConstraintConflict) + ")";
    EXPECT_TRUE(service_->log().wait_for("delete from CategEQP refused: ")) << service_->log().text();
    EXPECT_NE(service_->log().text().find(number), std::string::npos) << service_->log().text();
    EXPECT_EQ(del("/modelo/10").body, R"({"IdMDL":"10"})");
    EXPECT_EQ(del("/modelo/10").body, R"({"IdMDL":"10"})"); // now missing: the same answer
    EXPECT_EQ(get("/modelo?NomeMDL=laserjet*").status, 404);
}

// A refused SELECT gives a general error page with status 500, unlike a refused DELETE, which
// gives 400 and the server's message.
TEST_F(OdbcRealServer, RefusedListAnswersTheErrorPage) {
    // This database has no table Bancos.
    const auto a = get("/bancos");
    EXPECT_EQ(a.status, 500);
    EXPECT_NE(a.body.find("Error 500: Internal Server Error"), std::string::npos) << a.body;
}

TEST_F(OdbcRealServer, LoginRefused) {
    // A second service beside the one from SetUp. The suffix makes the password differ from the
    // right one, whatever that is.
    RunningService wrong(sqlserver_settings(server_, user_, password_ + "-wrong", database_));
    const auto a = wrong.client().send(request("GET", "/categeqp", auth_header()));
    EXPECT_EQ(a.status, 500);
    EXPECT_EQ(a.body, "Erro ao conectar com o Banco de Dados !");
}

} // namespace
