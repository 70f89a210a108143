// POSIX platform services: locale from the environment, the program path from /proc, the XDG
// configuration folder as data directory, and the system CA bundle file.
#include "platform/posix/services_internal.hpp"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmora::platform {

// Finds out about the user's environment from environment variables and the file system. The
// locale, the data folder and the CA bundle are each taken from the first usable source in a fixed
// order. Failures show only in the result: the locale and the program path come back empty and the
// CA sources without a file, while the data folder's path is returned even if it could not be
// created.
std::string userLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        const std::string_view text(value);
        // These two values name no language, so the search goes on: LC_ALL=C with LANG=de_DE.UTF-8
        // uses LANG.
        if (text == "C" || text == "POSIX") continue;
        return localeCode(text);
    }
    return {};
}

std::string executablePath() {
    std::string buffer(256, '\0');
    while (true) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        // readlink cuts a long path without an error and adds no final zero, so a full buffer may
        // hold only part of it. A path of exactly 256 bytes is therefore read again with 512.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        // Ends the doubling after a try with 1 MiB, so the loop cannot go on forever.
        if (buffer.size() >= (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string appDataDir(std::string_view applicationName) {
    std::string folder = dataDirOverride();
    if (folder.empty()) {
        const char* configHome = std::getenv("XDG_CONFIG_HOME");
        std::string base;
        if (configHome != nullptr && *configHome != '\0') {
            base = configHome;
        } else {
            const char* home = std::getenv("HOME");
            base = std::string(home != nullptr ? home : ".") + "/.config";
        }
        folder = base + "/" + std::string(applicationName);
    }
    std::error_code ignored;
    // The error_code overload reports a failure without throwing. A folder that already exists is
    // not an error.
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

CaSources caSourcesFrom(std::span<const std::string> candidates) {
    CaSources sources;
    for (const std::string& path : candidates) {
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            sources.files.push_back(path);
            break;
        }
    }
    return sources;
}

CaSources systemCaCertificates() {
    static const std::array<std::string, 3> candidates = {
        "/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt", "/etc/ssl/cert.pem"};
    return caSourcesFrom(candidates);
}

}  // namespace pelmora::platform
