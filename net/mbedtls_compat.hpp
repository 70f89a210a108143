// The few Mbed TLS calls that differ between the 2.28 and 3.x series, behind one set of names, so that
// the TLS code builds against either. Nothing else of the library is wrapped.
#pragma once

#include <mbedtls/version.h>  // brings in the configuration header of either series
#if MBEDTLS_VERSION_MAJOR >= 3
#include <mbedtls/build_info.h>
#else
#include <mbedtls/config.h>
#endif

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/net_sockets.h>  // MBEDTLS_ERR_NET_CONN_RESET
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#if defined(MBEDTLS_PSA_CRYPTO_C)
#include <psa/crypto.h>
#endif

#include <cstddef>

namespace pelmora::net::tls_compat {

// TLS 1.2 as the lowest version; 2.28 still builds the older versions in and would offer them.
inline void setMinimumTls12(mbedtls_ssl_config* config) {
#if MBEDTLS_VERSION_MAJOR >= 3
    mbedtls_ssl_conf_min_tls_version(config, MBEDTLS_SSL_VERSION_TLS1_2);
#else
    mbedtls_ssl_conf_min_version(config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
#endif
}

// 3.x takes a random generator for key blinding; 2.28 does not.
inline int parseKeyFile(mbedtls_pk_context* key, const char* path, mbedtls_ctr_drbg_context* drbg) {
#if MBEDTLS_VERSION_MAJOR >= 3
    return mbedtls_pk_parse_keyfile(key, path, nullptr, mbedtls_ctr_drbg_random, drbg);
#else
    (void)drbg;
    return mbedtls_pk_parse_keyfile(key, path, nullptr);
#endif
}

// A TLS 1.3 session ticket consumed by a read; the 2.28 series speaks no TLS 1.3 and has no such code.
inline bool isNewSessionTicket(int code) {
#if defined(MBEDTLS_ERR_SSL_RECEIVED_NEW_SESSION_TICKET)
    return code == MBEDTLS_ERR_SSL_RECEIVED_NEW_SESSION_TICKET;
#else
    (void)code;
    return false;
#endif
}

// 0 on success. Later calls find the layer ready.
inline int initPsaCrypto() {
#if defined(MBEDTLS_PSA_CRYPTO_C)
    return psa_crypto_init() == PSA_SUCCESS ? 0 : -1;
#else
    return 0;
#endif
}

// Whether a chain entry holds a certificate.
inline bool holdsCertificate(const mbedtls_x509_crt* entry) { return entry->raw.p != nullptr && entry->raw.len != 0; }

}  // namespace pelmora::net::tls_compat
