// The TLS context over OpenSSL; see tls.h.
//
// The files are read into memory first (std::filesystem paths, so a Windows path with any character
// opens) and parsed from there, which also lets every failure name the file it came from.
#include "http/tls.h"

#include "http/tls_context.h"
#include "text/path.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <ctime>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace http {
namespace {

// TLS 1.2 suites: key exchange with forward secrecy and authenticated encryption only. TLS 1.3's own
// suites all qualify.
constexpr const char* kTls12Ciphers = "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                      "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                      "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
// Kept apart from the list above because OpenSSL sets the TLS 1.3 suites through a call of their
// own; its cipher list call does not touch them.
constexpr const char* kTls13Suites =
    "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";
// Certificates and keys are small; anything larger is not one.
constexpr std::uintmax_t kLargestFile = 1024 * 1024;

// These deleters let unique_ptr own OpenSSL's objects, so a throw halfway through loading releases
// what was read so far. For certificates and keys, freeing drops one reference; the object goes
// when the last holder lets go.
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
    void operator()(X509* x509) const { X509_free(x509); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct Pkcs12Free {
    void operator()(PKCS12* p12) const { PKCS12_free(p12); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using Certificate = std::unique_ptr<X509, X509Free>;
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// OpenSSL's reason for the last failure, and an empty error queue.
std::string openssl_reason() {
    unsigned long code = 0;
    std::string reason;
    while (const unsigned long next = ERR_get_error())
        code = next;
    if (code != 0) {
        const char* text = ERR_reason_error_string(code);
        reason = text ? text : "error " + std::to_string(ERR_GET_REASON(code));
    }
    return reason.empty() ? "unknown reason" : reason;
}

// Empties OpenSSL's error queue as a side effect, so call it once per failure and before anything
// else clears the queue.
std::string with_reason(std::string message) {
    return message + " (" + openssl_reason() + ")";
}

std::string quoted(const std::filesystem::path& file) {
    return text::utf8_path(file);
}

// `what` names the file's role in the messages. The size is checked before the buffer is
// allocated; a file of exactly 1048576 bytes still passes, and an empty one gives an empty string.
// A file that shrinks after its size was taken fails the read and throws.
std::string read_file(const std::filesystem::path& file, const char* what) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        throw std::runtime_error("Cannot read the " + std::string(what) + " " + quoted(file) + ": " +
                                 error.message());
    if (size > kLargestFile)
        throw std::runtime_error("The " + std::string(what) + " " + quoted(file) + " is too large to be one");
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("Cannot read the " + std::string(what) + " " + quoted(file));
    return bytes;
}

// The BIO reads straight from `bytes` without copying, so the string must outlive it. The length
// has to fit an int, which the size limit in read_file ensures.
Bio memory_bio(const std::string& bytes) {
    Bio bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    if (!bio) throw std::runtime_error("Out of memory reading a certificate");
    return bio;
}

// Looks for the marker anywhere, not just at the start, because PEM files may carry text before
// the first block.
bool is_pem(const std::string& bytes) {
    return bytes.find("-----BEGIN ") != std::string::npos;
}

// Hands the password to OpenSSL when a key turns out to be encrypted, and remembers that it was asked.
struct PasswordRequest {
    // Points at the caller's string, which must stay alive while the key is being read.
    const std::string* password;
    bool asked = false;
};

// OpenSSL calls this when it meets an encrypted key. The result is the password's length, with no
// terminator written; -1 reports a password longer than the buffer rather than cutting it short.
int give_password(char* buffer, int size, int, void* data) {
    auto& request = *static_cast<PasswordRequest*>(data);
    request.asked = true;
    if (request.password->size() > static_cast<std::size_t>(size)) return -1;
    request.password->copy(buffer, request.password->size());
    return static_cast<int>(request.password->size());
}

struct Loaded {
    Certificate leaf;
    std::vector<Certificate> chain;
    Key key;
};

// A PEM private key from `bytes`; null (with no error) when `optional` and the file holds none.
Key read_pem_key(const std::string& bytes, const std::filesystem::path& file, const std::string& password,
                 bool optional) {
    const Bio bio = memory_bio(bytes);
    // Whether the callback ran is what separates the failures below: if it was asked, the key is
    // there but could not be decrypted; if not, no key was read at all.
    PasswordRequest request{&password};
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, give_password, &request));
    if (key) return key;
    if (request.asked && password.empty())
        throw std::runtime_error("The private key in " + quoted(file) +
                                 " is encrypted and CertificatePassword is empty");
    if (request.asked)
        throw std::runtime_error(
            with_reason("Cannot decrypt the private key in " + quoted(file) + ": wrong CertificatePassword"));
    if (optional) {
        // A missing key is an expected outcome here, so its error must not linger and turn up as
        // the reason for a later failure.
        ERR_clear_error();
        return nullptr;
    }
    throw std::runtime_error(
        with_reason("The private key file " + quoted(file) + " holds no PEM private key"));
}

// The first certificate in the file becomes the leaf and the ones after it the chain, in file
// order. The PEM reader skips blocks of other kinds, so a private key in the same file does no
// harm; read_pem_key finds it with a BIO of its own that starts again from the beginning.
Loaded read_pem(const std::string& bytes, const std::filesystem::path& file) {
    const Bio bio = memory_bio(bytes);
    Loaded loaded;
    loaded.leaf.reset(PEM_read_bio_X509_AUX(bio.get(), nullptr, nullptr, nullptr));
    if (!loaded.leaf)
        throw std::runtime_error(
            with_reason("The certificate file " + quoted(file) + " holds no PEM certificate"));
    while (Certificate next{PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)})
        loaded.chain.push_back(std::move(next));
    ERR_clear_error(); // the end of the file ends the chain
    return loaded;
}

// Unlike the PEM path, this yields key, leaf and chain from one file, and the password covers all
// of it. Bytes that do not decode as PKCS#12 are reported as neither format, since read_files has
// already ruled out PEM.
Loaded read_pkcs12(const std::string& bytes, const std::filesystem::path& file, const std::string& password) {
    const Bio bio = memory_bio(bytes);
    const std::unique_ptr<PKCS12, Pkcs12Free> p12(d2i_PKCS12_bio(bio.get(), nullptr));
    if (!p12)
        throw std::runtime_error(
            with_reason("The certificate file " + quoted(file) + " is neither PEM nor PKCS#12 (PFX)"));
    // The integrity check tells a wrong password from a damaged file (a file without one gets no check).
    if (PKCS12_mac_present(p12.get()) &&
        !PKCS12_verify_mac(p12.get(), password.c_str(), static_cast<int>(password.size())) &&
        !(password.empty() && PKCS12_verify_mac(p12.get(), nullptr, 0))) {
        ERR_clear_error();
        throw std::runtime_error("Cannot open the PFX file " + quoted(file) + ": wrong CertificatePassword");
    }
    // PKCS12_parse hands over ownership through these pointers, and they move into `loaded` right
    // after it succeeds. They start as null because a file may lack some of the parts.
    EVP_PKEY* key = nullptr;
    X509* leaf = nullptr;
    STACK_OF(X509)* chain = nullptr;
    if (!PKCS12_parse(p12.get(), password.c_str(), &key, &leaf, &chain))
        throw std::runtime_error(with_reason("Cannot read the PFX file " + quoted(file)));
    Loaded loaded;
    loaded.key.reset(key);
    loaded.leaf.reset(leaf);
    for (int i = 0; chain != nullptr && i < sk_X509_num(chain); ++i)
        loaded.chain.emplace_back(sk_X509_value(chain, i));
    // Frees the stack alone, not its elements; sk_X509_pop_free here would free the certificates
    // twice. A null stack is accepted.
    sk_X509_free(chain); // the certificates now belong to `loaded`
    if (!loaded.leaf) throw std::runtime_error("The PFX file " + quoted(file) + " holds no certificate");
    if (!loaded.key) throw std::runtime_error("The PFX file " + quoted(file) + " holds no private key");
    return loaded;
}

// The certificate file's content, not its name, decides the path: without a PEM marker it is read
// as PKCS#12, which must bring its own key. A PEM certificate takes its key from the separate file
// if one is set, else from the same file.
Loaded read_files(const TlsFiles& files) {
    const std::string certificate = read_file(files.certificate, "certificate file");
    if (!is_pem(certificate)) {
        if (!files.private_key.empty())
            throw std::runtime_error("The certificate file " + quoted(files.certificate) +
                                     " is not PEM, which a separate PrivateKeyFile needs");
        return read_pkcs12(certificate, files.certificate, files.password);
    }
    Loaded loaded = read_pem(certificate, files.certificate);
    if (files.private_key.empty()) {
        // Passed as optional so that a file without a key comes back as null and gets the message
        // below, which tells the user which setting to add.
        loaded.key = read_pem_key(certificate, files.certificate, files.password, true);
        if (!loaded.key)
            throw std::runtime_error("The certificate file " + quoted(files.certificate) +
                                     " holds no private key: set PrivateKeyFile");
    } else {
        loaded.key = read_pem_key(read_file(files.private_key, "private key file"), files.private_key,
                                  files.password, false);
    }
    return loaded;
}

// Builds the text for TlsContext::summary(). It does not throw over an odd certificate: a subject
// that is empty or cannot be printed becomes "no subject", and an unreadable end date is left out.
std::string describe(X509* certificate) {
    const Bio bio(BIO_new(BIO_s_mem()));
    std::string subject = "no subject";
    if (bio && X509_NAME_print_ex(bio.get(), X509_get_subject_name(certificate), 0, XN_FLAG_RFC2253) >= 0) {
        char* data = nullptr;
        // The data belongs to the BIO and has no terminator, so it is copied by length while the
        // BIO is alive.
        const long size = BIO_get_mem_data(bio.get(), &data);
        if (size > 0) subject.assign(data, static_cast<std::size_t>(size));
    }
    std::tm until{};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(certificate), &until) != 1) return subject;
    // The format gives 19 characters for a four-digit year, as in "2027-03-01 12:00:00", plus the
    // terminator.
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &until);
    return subject + ", valid until " + date + " UTC";
}

// Must run before the certificate and key are installed: OpenSSL holds them against the security
// level at that moment, so a weak key is refused at load instead of slipping in under a lower
// level.
void configure(SSL_CTX* context) {
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(context, TLS1_3_VERSION);
    SSL_CTX_set_options(context,
                        SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    // RSA keys of at least 2048 bits, 112-bit security; no SHA-1 signatures.
    SSL_CTX_set_security_level(context, 2);
    if (SSL_CTX_set_cipher_list(context, kTls12Ciphers) != 1 ||
        SSL_CTX_set_ciphersuites(context, kTls13Suites) != 1)
        throw std::runtime_error(with_reason("Cannot set the TLS ciphers"));
}

} // namespace

TlsContext::TlsContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr cannot delete an incomplete type.
TlsContext::~TlsContext() = default;

// Everything is read and checked before a TlsContext exists, so a caller gets a fully working
// context or an exception.
std::shared_ptr<TlsContext> TlsContext::load(const TlsFiles& files) {
    // Errors left on this thread by earlier OpenSSL work would otherwise be reported as the reason
    // for a failure here.
    ERR_clear_error();
    Loaded loaded = read_files(files);
    auto impl = std::make_unique<Impl>();
    SSL_CTX* context = impl->context.native_handle();
    configure(context);
    // Checked ahead of installing either one, so that a mismatch gets a message naming both files
    // instead of OpenSSL's general reason.
    if (X509_check_private_key(loaded.leaf.get(), loaded.key.get()) != 1) {
        ERR_clear_error();
        const auto& key_file = files.private_key.empty() ? files.certificate : files.private_key;
        throw std::runtime_error("The private key in " + quoted(key_file) +
                                 " does not match the certificate in " + quoted(files.certificate));
    }
    if (SSL_CTX_use_certificate(context, loaded.leaf.get()) != 1)
        throw std::runtime_error(
            with_reason("The certificate in " + quoted(files.certificate) + " cannot be used"));
    // The add1 form takes a reference of its own, so `loaded` can still release its certificates
    // at the end of this function. The leaf and the key are shared with the context in the same
    // way.
    for (const auto& link : loaded.chain)
        if (SSL_CTX_add1_chain_cert(context, link.get()) != 1)
            throw std::runtime_error(
                with_reason("The chain in " + quoted(files.certificate) + " cannot be used"));
    if (SSL_CTX_use_PrivateKey(context, loaded.key.get()) != 1 || SSL_CTX_check_private_key(context) != 1)
        throw std::runtime_error(
            with_reason("The private key for " + quoted(files.certificate) + " cannot be used"));
    impl->summary = describe(loaded.leaf.get());
    // Compared once, at load, and kept. An expired certificate does not fail the load; it just
    // sets the flag. The comparison gives 0 when the date cannot be read, which counts as not
    // expired.
    impl->expired = X509_cmp_current_time(X509_get0_notAfter(loaded.leaf.get())) < 0;
    // The constructor is private, which rules out make_shared.
    return std::shared_ptr<TlsContext>(new TlsContext(std::move(impl)));
}

const std::string& TlsContext::summary() const {
    return impl_->summary;
}

bool TlsContext::expired() const {
    return impl_->expired;
}

// tls_unavailable.cpp defines the same functions for a build without OpenSSL and answers false
// here; a build takes one of the two.
bool tls_available() {
    return true;
}

} // namespace http
