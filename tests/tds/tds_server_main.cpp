// The scripted TDS server as a program of its own, for tests whose client is another process: the
// Windows service under Wine reaches it through Wine's ODBC and the host's FreeTDS (tests/wine/run.sh).
//
//     tds_script_server [--instance NAME]
//
// With --instance it also answers as the SQL Server Browser on UDP 127.0.0.1:1434 (tds::Browser), giving
// its port for the instance NAME, so that a client can name it as "127.0.0.1\NAME"; it then waits for the
// machine-wide lock of that port (/tmp/zorvel-1434.lock) before it starts, and holds it while it runs.
//
// It accepts the account the in-process tests use (tds_account.h: kDbUser, kDbPassword, kDatabase) and
// answers with the script of the resource tests (resources_test.cpp), so that a client expects the same
// answers as those tests do:
//   - CategEQP: the rows {1, "IMPRESSORA"} and {2, NULL}; a DELETE is refused with error 547 (the
//     REFERENCE constraint FK_Modelo_CategEQP);
//   - Bancos: one row that holds non-ASCII text in a column's name and in a value.
// Any other statement fails with the server's error 50000 naming it.
//
// The first line on standard output is the loopback port it listens on. Then every line read on standard
// input asks for what arrived since the last such line: one line per login and per statement, then
// "end". Logins are shown without their password:
//     login<TAB>USER<TAB>DATABASE[<TAB>read-only]          (read-only: the login's read-only intent flag)
//     request<TAB>KIND<TAB>STATEMENT<TAB>DECLARATIONS[<TAB>TYPE=VALUE]...      (NULL for a NULL value)
// It runs until standard input closes or it gets SIGTERM or SIGINT, and exits 0.
#include "tds/tds_account.h"
#include "tds/tds_server.h"

#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

// Taken by whoever uses the server: the input thread while it prints the records, the main thread before
// the server goes, after which `stopping` keeps the input thread away. Both outlive main's scope, since
// the input thread may still be waiting for a line when main returns.
std::mutex in_use;
bool stopping = false;

void script(tds::Server& server) {
    using namespace tds;
    server.answer(
        "DELETE FROM [CategEQP]",
        Failure{547,
                "The DELETE statement conflicted with the REFERENCE constraint \"FK_Modelo_CategEQP\". "
                "The conflict occurred in database \"VALDORIM\", table \"dbo.Modelo\", column "
                "'IdCatEQP'.",
                0, 16});
    server.answer("FROM [CategEQP]", Rows{{{"IdCatEQP", int_(), false}, {"GrupoEQP", varchar(40)}},
                                          {{"1", "IMPRESSORA"}, {"2", std::nullopt}}});
    server.answer("FROM [Bancos]",
                  Rows{{{"IdBanco", int_(), false},
                        {"Banco", char_(3)},
                        {"NomeBanco", varchar(60)},
                        {"Agência", varchar(10)},
                        {"Rateio", bit(), false},
                        {"Obs", tds::text()},
                        {"SaldoConta", real()}},
                       {{"3", "341", "ITA\xC3\x9A UNIBANCO", "0001", "0", "[1, 2]", "1500.25"}}});
}

// Writes the logins and statements recorded after the first `shown_logins` and `shown_requests`, and
// moves both counts past them.
void print_records(const tds::Server& server, std::size_t& shown_logins, std::size_t& shown_requests) {
    const auto logins = server.logins();
    for (; shown_logins < logins.size(); ++shown_logins) {
        const auto& login = logins[shown_logins];
        std::cout << "login\t" << login.user << '\t' << login.database
                  << (login.read_only_intent ? "\tread-only" : "") << '\n';
    }
    const auto requests = server.requests();
    for (; shown_requests < requests.size(); ++shown_requests) {
        const auto& request = requests[shown_requests];
        std::cout << "request\t" << request.kind << '\t' << request.text << '\t' << request.declarations;
        for (const auto& param : request.params)
            std::cout << '\t' << param.type << '=' << (param.value ? *param.value : "NULL");
        std::cout << '\n';
    }
    std::cout << "end" << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    std::string instance;
    if (argc == 3 && std::string_view(argv[1]) == "--instance") {
        instance = argv[2];
    } else if (argc != 1) {
        std::cerr << "usage: tds_script_server [--instance NAME]\n";
        return 2;
    }

    // The signals are taken by sigwait below, in this thread only: every thread started from here on
    // inherits the blocked mask.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    {
        tds::Server server({testing_tds::kDbUser, testing_tds::kDbPassword, testing_tds::kDatabase});
        script(server);
        std::optional<tds::Browser> browser;
        if (!instance.empty()) {
            browser.emplace();
            browser->add_instance(instance, server.port());
        }
        std::cout << server.port() << std::endl;

        // Standard input is read on a thread of its own, whose end (input closed) is turned into the same
        // signal as a stop from outside.
        std::thread input([&server] {
            std::size_t shown_logins = 0, shown_requests = 0;
            std::string line;
            while (std::getline(std::cin, line)) {
                const std::lock_guard lock(in_use);
                if (stopping) return;
                print_records(server, shown_logins, shown_requests);
            }
            kill(getpid(), SIGTERM);
        });
        input.detach();

        int signal = 0;
        sigwait(&stop_signals, &signal);
        const std::lock_guard lock(in_use);
        stopping = true;
    }
    // The input thread may still wait for a line; leaving main ends it with the process.
    return 0;
}
