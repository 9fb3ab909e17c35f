// Where the service listens and, for HTTPS, with which certificate: the keys HttpPort, HttpsPort,
// CertificateFile, PrivateKeyFile and CertificatePassword of the settings file. Read once, when the
// service starts, like the port itself; a change needs a restart.
#pragma once

#include "settings/error.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace settings {

inline constexpr std::uint16_t kDefaultHttpPort = 8082;

// The keys, as the settings file spells them.
inline constexpr std::string_view kHttpPortKey = "HttpPort";
inline constexpr std::string_view kHttpsPortKey = "HttpsPort";
inline constexpr std::string_view kCertificateFileKey = "CertificateFile";
inline constexpr std::string_view kPrivateKeyFileKey = "PrivateKeyFile";
inline constexpr std::string_view kCertificatePasswordKey = "CertificatePassword";

struct Listening {
    std::uint16_t http_port = kDefaultHttpPort; // key HttpPort; 0: no plain HTTP
    std::uint16_t https_port = 0;               // key HttpsPort; 0 (or absent): no HTTPS
    // Key CertificateFile, made absolute against the settings file's folder: a PEM chain (leaf first),
    // or a PKCS#12 (PFX) file holding the key too. Empty when absent.
    std::filesystem::path certificate_file;
    // Key PrivateKeyFile, made absolute likewise: a PEM key. Empty when absent: the key is then in the
    // certificate file.
    std::filesystem::path private_key_file;
    std::string certificate_password; // key CertificatePassword: of the key or the PFX; never printed
};

// Reads the keys. A missing settings file gives the defaults (plain HTTP on 8082, no HTTPS). Throws
// settings::Error, naming the key, when the file exists but cannot be read, when a port is not a number
// from 0 to 65535, when HTTPS is asked for without CertificateFile, when both ports are the same, or when
// both are off.
Listening read_listening(const std::filesystem::path& settings_file);

} // namespace settings
