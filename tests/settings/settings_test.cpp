// The settings file's place beside the executable, and the API credentials read at start.
#include "settings/settings.h"

#include "support/temp_files.h"

#include <gtest/gtest.h>

namespace {

using testing_files::TempFolder;
using testing_files::write_file;

struct PathCase {
    const char* executable;
    const char* settings;
};

class SettingsPathRule : public ::testing::TestWithParam<PathCase> {};

TEST_P(SettingsPathRule, CutsTheNameBeforeItsFirstDot) {
    EXPECT_EQ(settings::settings_path(GetParam().executable), std::filesystem::path(GetParam().settings));
}

INSTANTIATE_TEST_SUITE_P(
    SettingsPath, SettingsPathRule,
    ::testing::Values(PathCase{"/opt/zorvel/WinZorvelAPI", "/opt/zorvel/WinZorvelAPI.ini"},
                      PathCase{"/svc/Api.exe", "/svc/Api.ini"}, PathCase{"/svc/Api.Prod.exe", "/svc/Api.ini"},
                      PathCase{"/svc/Api.Prod.v2.exe", "/svc/Api.ini"},
                      // dots in folder names do not count
                      PathCase{"/srv/v1.2/Api", "/srv/v1.2/Api.ini"},
                      PathCase{"/srv/v1.2/Api.bin", "/srv/v1.2/Api.ini"},
                      PathCase{"bin/App.x86.exe", "bin/App.ini"}, PathCase{"App", "App.ini"},
                      // a name that starts with a dot leaves nothing before it
                      PathCase{"/svc/.tool", "/svc/.ini"}));

TEST(SettingsCredentials, ReadFromTheDefaultSection) {
    TempFolder folder;
    write_file(folder / "api.ini", "[default]\napiuser = admin\nApiPassword = \" s3cr=t \"\n");
    const auto credentials = settings::read_api_credentials(folder / "api.ini");
    EXPECT_EQ(credentials.user, "admin");
    EXPECT_EQ(credentials.password, " s3cr=t ");
}

TEST(SettingsCredentials, AreEmptyWhenAnythingIsMissing) {
    TempFolder folder;
    write_file(folder / "other.ini", "[Other]\nApiUser=admin\nApiPassword=x\n");
    write_file(folder / "user_only.ini", "[DEFAULT]\nApiUser=admin\n");
    for (const char* name : {"missing.ini", "other.ini"}) {
        const auto credentials = settings::read_api_credentials(folder / name);
        EXPECT_EQ(credentials.user, "") << name;
        EXPECT_EQ(credentials.password, "") << name;
    }
    const auto user_only = settings::read_api_credentials(folder / "user_only.ini");
    EXPECT_EQ(user_only.user, "admin");
    EXPECT_EQ(user_only.password, "");
    // A folder where the file should be cannot be read: nobody is accepted, and nothing is thrown.
    EXPECT_EQ(settings::read_api_credentials(folder.path()).user, "");
}

} // namespace
