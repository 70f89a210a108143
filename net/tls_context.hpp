// Shared TLS configurations for the client and server sides: random generator, library configuration,
// trusted roots and, on a server, the certificate chain and key. Immutable once made; a new
// certificate means a new context, while streams made on the old one keep it alive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelmora::net {

class TlsContext {
public:
    struct Record;  // the library objects, in net/tls_context_record.hpp

    TlsContext();
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    bool isServer() const;
    // Certificates in the trusted chain of a client context.
    std::uint64_t caCount() const;
    Record& record() { return *record_; }

private:
    std::unique_ptr<Record> record_;
};

// Every member starts at the safe value: roots trusted and the server verified. Only a probe of the
// server's own port on this machine turns everything off (localProbe).
struct TlsClientOptions {
    bool builtInRoots = true;
    bool systemRoots = true;
    std::vector<std::string> caFiles;
    bool verify = true;

    // No roots and no verification: for the health check against the server's own local port only.
    static TlsClientOptions localProbe() { return TlsClientOptions{false, false, {}, false}; }
};

// None on failure; the reason then goes to *error when given (untouched on success).
std::shared_ptr<TlsContext> makeClientTlsContext(const TlsClientOptions& options, std::string* error = nullptr);
std::shared_ptr<TlsContext> makeServerTlsContext(const std::string& certificatePath, const std::string& keyPath,
                                                 std::string* error = nullptr);

}  // namespace pelmora::net
