// Certificates made for a test by the openssl command-line tool, in a temporary folder: a root, an
// intermediate signed by it, and a leaf for localhost and 127.0.0.1 signed by the intermediate (all
// P-256, valid for three days), with the leaf's key as plain PEM, encrypted PEM and PFX, plus a key that
// belongs to no certificate.
#pragma once

#include "support/temp_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testing_tls {

inline constexpr const char* kKeyPassword = "ch4ve-secreta";

class TestCertificates {
public:
    TestCertificates() {
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3";
        const std::string ca =
            " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign";
        run("req -x509" + ec + " -keyout " + q("root.key") + " -out " + q("root.pem") +
            " -subj /CN=Zorvel-Test-Root" + ca);
        run("req -x509" + ec + " -keyout " + q("inter.key") + " -out " + q("inter.pem") +
            " -subj /CN=Zorvel-Test-Intermediate -CA " + q("root.pem") + " -CAkey " + q("root.key") + ca);
        run("req -x509" + ec + " -keyout " + q("leaf.key") + " -out " + q("leaf.pem") +
            " -subj /CN=localhost -CA " + q("inter.pem") + " -CAkey " + q("inter.key") +
            " -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -addext basicConstraints=CA:FALSE");
        run("genpkey -algorithm ec -pkeyopt ec_paramgen_curve:prime256v1 -out " + q("other.key"));
        run("pkey -in " + q("leaf.key") + " -aes256 -passout pass:" + kKeyPassword + " -out " +
            q("leaf-encrypted.key"));
        concatenate({"leaf.pem", "inter.pem"}, "chain.pem");
        concatenate({"leaf.key", "leaf.pem", "inter.pem"}, "key-and-chain.pem");
        run("pkcs12 -export -in " + q("chain.pem") + " -inkey " + q("leaf.key") +
            " -passout pass:" + kKeyPassword + " -out " + q("leaf.pfx"));
        testing_files::write_file(folder_ / "garbage.pem", "-----BEGIN CERTIFICATE-----\nnot base64\n");
    }

    std::filesystem::path operator/(std::string_view name) const { return folder_ / name; }
    // The leaf and the intermediate: what the service serves.
    std::filesystem::path chain() const { return folder_ / "chain.pem"; }
    std::filesystem::path key() const { return folder_ / "leaf.key"; }
    // What clients trust.
    std::filesystem::path root() const { return folder_ / "root.pem"; }

    // Settings keys that turn HTTPS on with the chain and its plain key.
    std::string https_settings(const std::string& port = "8443") const {
        return "HttpsPort=" + port + "\nCertificateFile=" + chain().string() +
               "\nPrivateKeyFile=" + key().string() + "\n";
    }

private:
    std::string q(std::string_view name) const { return "'" + (folder_ / name).string() + "'"; }

    static void run(const std::string& arguments) {
        const std::string command = "openssl " + arguments + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    }

    void concatenate(std::initializer_list<const char*> parts, const char* name) const {
        std::string all;
        for (const char* part : parts) {
            std::ifstream in(folder_ / part, std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), {});
        }
        testing_files::write_file(folder_ / name, all);
    }

    testing_files::TempFolder folder_;
};

} // namespace testing_tls
