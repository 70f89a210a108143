// The certificates of the system's ROOT store are whole DER certificates that Mbed TLS accepts.
#include "platform/services.hpp"

#include <gtest/gtest.h>

#include <mbedtls/x509_crt.h>

TEST(WindowsRootStore, EveryCertificateParsesWithMbedTls) {
    const pelmora::platform::CaSources sources = pelmora::platform::systemCaCertificates();
    if (sources.derCertificates.empty()) GTEST_SKIP() << "this system's ROOT store is empty";
    std::size_t parsed = 0;
    for (const auto& der : sources.derCertificates) {
        mbedtls_x509_crt one;
        mbedtls_x509_crt_init(&one);
        if (mbedtls_x509_crt_parse_der(&one, der.data(), der.size()) == 0) ++parsed;
        mbedtls_x509_crt_free(&one);
    }
    EXPECT_EQ(parsed, sources.derCertificates.size());
}
