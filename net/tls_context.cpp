// TLS contexts: the common set-up of both sides, the client's trusted roots and verification mode, the
// server's certificate and key.
#include "net/tls_context.hpp"

#include "net/tls_context_record.hpp"
#include "net/tls_roots.hpp"
#include "platform/services.hpp"

#include <fstream>
#include <iterator>
#include <vector>

namespace pelmora::net {

// Every library object is initialised before anything can fail, so the destructor can free all of
// them even when a maker gives up half-way, for instance when seeding fails and no certificate was
// parsed.
TlsContext::TlsContext() : record_(std::make_unique<Record>()) {
    mbedtls_entropy_init(&record_->entropy);
    mbedtls_ctr_drbg_init(&record_->drbg);
    mbedtls_ssl_config_init(&record_->config);
    mbedtls_x509_crt_init(&record_->caChain);
    mbedtls_x509_crt_init(&record_->ownChain);
    mbedtls_pk_init(&record_->ownKey);
}

// Frees in the reverse order of the constructor, because the configuration holds pointers to the
// chains, the key and the generator. The Record's own memory goes afterwards, when record_ is
// destroyed.
TlsContext::~TlsContext() {
    mbedtls_pk_free(&record_->ownKey);
    mbedtls_x509_crt_free(&record_->ownChain);
    mbedtls_x509_crt_free(&record_->caChain);
    mbedtls_ssl_config_free(&record_->config);
    mbedtls_ctr_drbg_free(&record_->drbg);
    mbedtls_entropy_free(&record_->entropy);
}

bool TlsContext::isServer() const { return record_->server; }
std::uint64_t TlsContext::caCount() const { return record_->caCount; }

namespace {

// Turns a library error code into text; the buffer starts zeroed and the library cuts longer
// descriptions to fit its 160 bytes.
std::string describe(int code) {
    char text[160] = {};
    mbedtls_strerror(code, text, sizeof text);
    return text;
}

// A null error pointer drops the text. Callers reach this on failure paths only, which is what
// leaves the string untouched on success.
void report(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The part both makers share. On false the caller returns null and the half-made context is freed
// with its shared pointer.
bool setUp(TlsContext::Record& record, bool server, std::string* error) {
    record.server = server;
    if (tls_compat::initPsaCrypto() != 0) {
        report(error, "psa_crypto_init");
        return false;
    }
    static const char personalisation[] = "pelmora-tls";
    // Subtracting 1 leaves out the terminating NUL, so the 11 characters of the text are mixed
    // into the seed.
    int code = mbedtls_ctr_drbg_seed(&record.drbg, mbedtls_entropy_func, &record.entropy,
                                     reinterpret_cast<const unsigned char*>(personalisation), sizeof personalisation - 1);
    if (code != 0) {
        report(error, "drbg : " + describe(code));
        return false;
    }
    // The defaults are loaded first because they fill the whole configuration; the random
    // generator and the minimum version set below would be overwritten if they came earlier.
    code = mbedtls_ssl_config_defaults(&record.config, server ? MBEDTLS_SSL_IS_SERVER : MBEDTLS_SSL_IS_CLIENT,
                                       MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
    if (code != 0) {
        report(error, "configuration : " + describe(code));
        return false;
    }
    // The configuration keeps this pointer to the generator, which therefore has to stay at the
    // same address inside the Record for as long as the configuration is used.
    mbedtls_ssl_conf_rng(&record.config, mbedtls_ctr_drbg_random, &record.drbg);
    tls_compat::setMinimumTls12(&record.config);
    return true;
}

// A certificate file parsed as mbedtls_x509_crt_parse_file does, but opened through the UTF-8 path:
// the library's own fopen would read the name in the ANSI code page on Windows, and a CA file in a
// data folder such as C:\Users\Hélène would not be found.
int parseCertificateFile(mbedtls_x509_crt* chain, const std::string& path) {
    std::ifstream in(platform::pathFromUtf8(path), std::ios::binary);
    if (!in) return MBEDTLS_ERR_X509_FILE_IO_ERROR;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file is normal here; only bad() tells a real read error, which would
    // otherwise pass as a shorter file.
    if (in.bad()) return MBEDTLS_ERR_X509_FILE_IO_ERROR;
    bytes.push_back(0);  // the PEM reader wants the terminating NUL counted, as the library's loader gives it
    return mbedtls_x509_crt_parse(chain, bytes.data(), bytes.size());
}

}  // namespace

std::shared_ptr<TlsContext> makeClientTlsContext(const TlsClientOptions& options, std::string* error) {
    auto context = std::make_shared<TlsContext>();
    TlsContext::Record& record = context->record();
    if (!setUp(record, false, error)) return nullptr;

    // sizeof counts the terminating NUL of the array, 2731 bytes in all, as the PEM reader
    // requires.
    if (options.builtInRoots)
        mbedtls_x509_crt_parse(&record.caChain, reinterpret_cast<const unsigned char*>(kBuiltInRootBundle),
                               sizeof kBuiltInRootBundle);
    if (options.systemRoots) {
        // Certificates the library cannot read are skipped: system roots never fail the context.
        const platform::CaSources sources = platform::systemCaCertificates();
        for (const auto& der : sources.derCertificates) mbedtls_x509_crt_parse_der(&record.caChain, der.data(), der.size());
        for (const auto& file : sources.files) parseCertificateFile(&record.caChain, file);
        for (const auto& folder : sources.directories) mbedtls_x509_crt_parse_path(&record.caChain, folder.c_str());
    }
    for (const std::string& path : options.caFiles) {
        const int code = parseCertificateFile(&record.caChain, path);
        // A positive code is the number of certificates in the file that could not be read while
        // others were. Such a file is accepted with what it gave; only a negative code fails the
        // context.
        if (code < 0) {
            report(error, "CA " + path + " : " + describe(code));
            return nullptr;
        }
    }
    // The head of the chain is part of the Record and exists even when nothing was parsed, so each
    // entry is asked whether it holds a certificate. No roots gives 0, the built-in bundle alone
    // gives 2.
    for (const mbedtls_x509_crt* entry = &record.caChain; entry != nullptr && tls_compat::holdsCertificate(entry);
         entry = entry->next)
        ++record.caCount;
    mbedtls_ssl_conf_ca_chain(&record.config, &record.caChain, nullptr);
    // With verification required and an empty chain the handshake fails for every certificate;
    // without verification the chain plays no part.
    mbedtls_ssl_conf_authmode(&record.config, options.verify ? MBEDTLS_SSL_VERIFY_REQUIRED : MBEDTLS_SSL_VERIFY_NONE);
    return context;
}

std::shared_ptr<TlsContext> makeServerTlsContext(const std::string& certificatePath, const std::string& keyPath,
                                                 std::string* error) {
    auto context = std::make_shared<TlsContext>();
    TlsContext::Record& record = context->record();
    if (!setUp(record, true, error)) return nullptr;
    int code = mbedtls_x509_crt_parse_file(&record.ownChain, certificatePath.c_str());
    // Stricter than the client's CA files: a positive code, meaning that part of the chain was
    // unreadable, also refuses the context.
    if (code != 0) {
        report(error, "certificat " + certificatePath + " : " + describe(code));
        return nullptr;
    }
    // The key parser is handed the random generator, so this has to come after setUp has seeded
    // it.
    code = tls_compat::parseKeyFile(&record.ownKey, keyPath.c_str(), &record.drbg);
    if (code != 0) {
        report(error, "clé " + keyPath + " : " + describe(code));
        return nullptr;
    }
    // Stores pointers to the chain and key rather than copies, so both stay in the Record beside
    // the configuration.
    code = mbedtls_ssl_conf_own_cert(&record.config, &record.ownChain, &record.ownKey);
    if (code != 0) {
        report(error, "certificat et clé : " + describe(code));
        return nullptr;
    }
    return context;
}

}  // namespace pelmora::net
