// Windows platform services: the ROOT certificate store, the user's locale, the program path, the
// APPDATA data directory and the UTF-16 conversions.
#include "platform/windows/services_internal.hpp"

#include <windows.h>
#include <wincrypt.h>

#include <filesystem>

namespace pelmora::platform {

// Reads system facts through the wide Windows calls and hands text out as UTF-8, so the two
// conversions here carry the locale, the program path and the data directory. Each conversion
// calls the system twice, first to measure and then to fill. A failed lookup of the program path
// or the store shows as an empty result, while an unset APPDATA makes the data directory relative
// to the working directory.
std::string wideToUtf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                             nullptr, nullptr);
    if (length <= 0) return {};
    std::string result(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length, nullptr,
                          nullptr);
    return result;
}

std::wstring utf8ToWide(std::string_view text) {
    if (text.empty()) return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

bool keepStoreCertificate(std::uint32_t encodingType) { return encodingType == X509_ASN_ENCODING; }

CaSources systemCaCertificates() {
    CaSources sources;
    HCERTSTORE store = ::CertOpenSystemStoreW(0, L"ROOT");
    if (store == nullptr) return sources;
    // Each call frees the certificate passed in, so the loop must not free it or keep it; once
    // null comes back nothing is left to release before the store closes.
    for (PCCERT_CONTEXT certificate = ::CertEnumCertificatesInStore(store, nullptr); certificate != nullptr;
         certificate = ::CertEnumCertificatesInStore(store, certificate)) {
        if (!keepStoreCertificate(certificate->dwCertEncodingType)) continue;
        const BYTE* bytes = certificate->pbCertEncoded;
        // The bytes are copied here because the next step of the loop frees the certificate they
        // belong to.
        sources.derCertificates.emplace_back(bytes, bytes + certificate->cbCertEncoded);
    }
    ::CertCloseStore(store, 0);
    return sources;
}

std::string userLocale() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = ::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    return localeCode(length > 0 ? wideToUtf8(name) : std::string());
}

std::string modulePathFrom(ModuleNameSource source) {
    std::wstring buffer;
    // The sizes tried are 1040, 2080, 4160, 8320, 16640 and then 32768, since doubling once more
    // to 33280 would pass the limit.
    for (std::uint32_t size = kModulePathFirst;; size = size * 2 > kModulePathLimit ? kModulePathLimit : size * 2) {
        buffer.assign(size, L'\0');
        const std::uint32_t length = source(buffer.data(), size);
        if (length == 0) return {};
        // A length equal to size means a cut path: 1039 characters fit the first buffer, 1040 need
        // the second.
        if (length < size) return wideToUtf8(std::wstring_view(buffer.data(), length));
        if (size == kModulePathLimit) return {};  // never hand out a cut path
    }
}

namespace {

std::uint32_t systemModuleName(wchar_t* buffer, std::uint32_t size) {
    return ::GetModuleFileNameW(nullptr, buffer, size);
}

}  // namespace

std::string executablePath() { return modulePathFrom(systemModuleName); }

std::string appDataDir(std::string_view applicationName) {
    std::string folder = dataDirOverride();
    if (folder.empty()) {
        const DWORD needed = ::GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
        std::wstring base;
        if (needed > 0) {
            // needed counts the terminating NUL but the second call's result does not: a value of
            // 4 characters gives 5, then 4, and the resize drops the NUL that would otherwise end
            // up inside the path.
            base.assign(needed, L'\0');
            const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", base.data(), needed);
            base.resize(length < needed ? length : 0);
        }
        folder = (needed > 0 ? wideToUtf8(base) : std::string(".")) + "\\" + std::string(applicationName);
    }
    std::error_code ignored;
    // The error code keeps a failure from throwing; the caller gets the path even when the folder
    // could not be created.
    std::filesystem::create_directories(pathFromUtf8(folder), ignored);
    return folder;
}

}  // namespace pelmora::platform
