// The listening keys: ports, the certificate's files, and the combinations that cannot serve.
#include "settings/listening.h"

#include "support/temp_files.h"

#include <gtest/gtest.h>

namespace {

using testing_files::TempFolder;
using testing_files::write_file;

// One file has the section but no listening keys, the other does not exist. Both must give the
// same defaults, so a missing file is no error here.
TEST(SettingsListening, DefaultsArePlainHttpOn8082) {
    TempFolder folder;
    write_file(folder / "api.ini", "[DEFAULT]\nApiUser=a\n");
    for (const auto& file : {folder / "api.ini", folder / "missing.ini"}) {
        const auto listening = settings::read_listening(file);
        EXPECT_EQ(listening.http_port, 8082);
        EXPECT_EQ(listening.https_port, 0);
        EXPECT_TRUE(listening.certificate_file.empty());
    }
}

// Port 0 turns plain HTTP off, which is accepted because HTTPS has a port and a certificate. The
// quotes keep the password's outer blanks, and its second equals sign belongs to the value.
TEST(SettingsListening, HttpsKeysWithFilesBesideTheSettings) {
    TempFolder folder;
    write_file(folder / "api.ini", "[DEFAULT]\nhttpport = 0\nHttpsPort=8443\nCertificateFile=tls/chain.pem\n"
                                   "PrivateKeyFile=/etc/zorvel/key.pem\nCertificatePassword=\" p=w \"\n");
    const auto listening = settings::read_listening(folder / "api.ini");
    EXPECT_EQ(listening.http_port, 0);
    EXPECT_EQ(listening.https_port, 8443);
    // A relative path is taken from the settings file's folder, not from the working directory;
    // the absolute key path below stays as written.
    EXPECT_EQ(listening.certificate_file, folder.path() / "tls/chain.pem");
    EXPECT_EQ(listening.private_key_file, std::filesystem::path("/etc/zorvel/key.pem"));
    EXPECT_EQ(listening.certificate_password, " p=w ");
}

TEST(SettingsListening, RefusesWhatCannotServe) {
    struct Case {
        const char* keys;
        const char* message;
    };
    // Each message is a piece of the expected text. 65536 is one above the highest port, and "80
    // 80" and "8443x" begin with a valid number, so the whole value has to be checked, not just
    // its leading digits.
    const Case cases[] = {
        {"HttpPort=http", "HttpPort must be a port number from 0 to 65535, not \"http\""},
        {"HttpPort=65536", "HttpPort must be a port number"},
        {"HttpPort=-1", "HttpPort must be a port number"},
        {"HttpPort=+80", "HttpPort must be a port number"},
        {"HttpPort=80 80", "HttpPort must be a port number"},
        {"HttpsPort=8443x\nCertificateFile=c.pem", "HttpsPort must be a port number"},
        {"HttpsPort=8443", "HttpsPort is set but CertificateFile is not"},
        {"HttpPort=0", "HttpPort is 0 and HttpsPort is not set: there is nothing to listen on"},
        {"HttpPort=0\nHttpsPort=0\nCertificateFile=c.pem", "nothing to listen on"},
        {"HttpPort=8443\nHttpsPort=8443\nCertificateFile=c.pem", "HttpPort and HttpsPort are both 8443"},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        // The same file is written anew for each case, so no key is left over from the case
        // before.
        write_file(folder / "api.ini", std::string("[DEFAULT]\n") + c.keys + "\n");
        try {
            settings::read_listening(folder / "api.ini");
            // Reached only when nothing was thrown. It records a failure without ending the test,
            // so the remaining cases still run.
            ADD_FAILURE() << c.keys << ": accepted";
        } catch (const settings::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.keys << ": " << e.what();
        }
    }
}

TEST(SettingsListening, EmptyOrZeroHttpsPortIsOff) {
    TempFolder folder;
    // An empty value counts as not set: an empty HttpPort gives 8082, whereas HttpPort=0 would
    // switch plain HTTP off. With HTTPS off, a CertificateFile may be present or missing.
    for (const char* keys : {"HttpsPort=\nCertificateFile=c.pem", "HttpsPort=0", "HttpPort=\nHttpsPort="}) {
        write_file(folder / "api.ini", std::string("[DEFAULT]\n") + keys + "\n");
        const auto listening = settings::read_listening(folder / "api.ini");
        EXPECT_EQ(listening.https_port, 0) << keys;
        EXPECT_EQ(listening.http_port, 8082) << keys;
    }
}

} // namespace
