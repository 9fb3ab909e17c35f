// The one account the scripted TDS server accepts in the tests: its user, password and database, shared by
// the in-process fixture (tds_fixture.h) and the standalone server (tds_server_main.cpp).
#pragma once

namespace testing_tds {

inline constexpr const char* kDbUser = "zorvel_app";
inline constexpr const char* kDbPassword = "s3nh@;F0rte=";
inline constexpr const char* kDatabase = "VALDORIM";

} // namespace testing_tds
