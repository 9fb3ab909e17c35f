// Texts of the service host: names, the description and the outcome messages of the command line.
#pragma once

#include <string_view>

namespace app::texts {

inline constexpr std::string_view kServiceName = "ZorvelService";
inline constexpr std::string_view kDisplayName = "ZorvelAPIService";
inline constexpr std::string_view kDescription = "Serviço de End Points (API porta 8082) do ERP ZORVEL";

inline constexpr std::string_view kInstalled = "Service installed successfully";
inline constexpr std::string_view kUninstalled = "Service uninstalled successfully";
inline constexpr std::string_view kInstallFailed = " failed to install with error: ";
inline constexpr std::string_view kUninstallFailed = " failed to uninstall with error: ";
// "Service failed on %s: %s", with the control that failed and its message.
inline constexpr std::string_view kServiceFailedOn = "Service failed on ";

} // namespace app::texts
