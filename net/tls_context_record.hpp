// The library objects behind a TlsContext, for the TLS stream.
#pragma once

#include "net/mbedtls_compat.hpp"
#include "net/tls_context.hpp"

namespace pelmora::net {

struct TlsContext::Record {
    bool server = false;
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    mbedtls_ssl_config config;
    mbedtls_x509_crt caChain;
    mbedtls_x509_crt ownChain;
    mbedtls_pk_context ownKey;
    std::uint64_t caCount = 0;
};

}  // namespace pelmora::net
