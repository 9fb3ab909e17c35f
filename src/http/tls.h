// The server side of TLS: the certificate, its key and the protocol rules the HTTPS listener serves with.
//
// Only TLS 1.2 and 1.3, with forward-secret AEAD ciphers (ECDHE with AES-GCM or ChaCha20-Poly1305 for
// TLS 1.2; TLS 1.3's own suites), no compression, no renegotiation. The files are read once, when the
// context is made; the password is used for that and not kept.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace http {

struct TlsFiles {
    // A PEM file with the certificate and then its chain, or a PKCS#12 (PFX) file with the key in it.
    std::filesystem::path certificate;
    // A PEM private key; empty when the key is in the certificate file (PFX, or PEM holding both).
    std::filesystem::path private_key;
    // The password of an encrypted key or of the PFX; empty when there is none. Never shown.
    std::string password;
};

class TlsContext {
public:
    // Reads the files and checks that the key belongs to the certificate. Throws std::runtime_error with
    // a message naming the file at fault (never the password): missing or unreadable, no certificate or
    // key in it, a wrong password, a key that does not match, or a build without TLS support.
    static std::shared_ptr<TlsContext> load(const TlsFiles& files);

    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    // The certificate for the start line: its subject and the date it expires, "CN=api.example, valid
    // until 2027-03-01 12:00:00 UTC".
    const std::string& summary() const;
    // Whether the certificate's validity has ended (clients will refuse it).
    bool expired() const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    explicit TlsContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Whether this build can serve HTTPS (the Windows build needs OpenSSL's cross-built libraries).
bool tls_available();

} // namespace http
