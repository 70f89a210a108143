// The server configuration: the ServerConfig record, the one key table that names every setting,
// the INI parser with its environment overrides, and the printer behind --print-config.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/server_protocol.hpp"

namespace pelmora::server {

// Argon2id cost of new password hashes.
enum PasswordProfile : std::int32_t {
    PasswordMin = 0,
    PasswordInteractive = 1,
    PasswordModerate = 2,
};

struct ServerConfig {
    // [server]
    bool bindLoopback = false;
    std::uint16_t port = net::srv::kDefaultPort;
    bool tls = true;
    std::string certFile = "/data/tls/fullchain.pem";
    std::string keyFile = "/data/tls/privkey.pem";
    std::int32_t maxConnections = 256;
    std::int32_t maxConnectionsPerIp = 8;
    double handshakeTimeout = 10;
    double idleTimeout = 60;
    std::string motd;
    // [proxy]
    bool proxyEnabled = false;
    std::vector<std::string> trustedRelays;
    // [accounts]
    PasswordProfile passwordProfile = PasswordInteractive;
    bool allowRegistration = true;
    std::string inviteCode;
    bool allowGuests = true;
    std::int32_t sessionDays = 90;
    std::int32_t guestDays = 30;
    // [database]
    std::string databasePath = "/data/pelmora.db";
    std::string backupDir = "/data/backups";
    double backupIntervalHours = 24;
    std::int32_t backupKeep = 7;
    // [webrtc]
    std::vector<std::string> iceServers{"stun:stun.l.google.com:19302"};
    // [limits]
    bool perIpWithoutProxy = false;
    double messagesPerSecond = 30;
    double messageBurst = 120;
    double authPerMinutePerIp = 10;
    double authPerMinute = 120;
    double connectionsPerMinutePerIp = 30;
    std::int32_t maxPendingHashes = 16;
    std::int32_t hashThreads = 2;
    double resultTimeout = 120;
};

// One row of the key table. `set` stores the (trimmed) value text and returns true, or returns
// false and leaves the record unchanged; `get` gives the value as printed.
struct ConfigKey {
    const char* section;
    const char* key;
    std::function<bool(ServerConfig&, const std::string&)> set;
    std::function<std::string(const ServerConfig&)> get;
};

// The 32 rows in printing order; built once, on first use, and kept until exit.
const std::vector<ConfigKey>& keys();

// Either a complete configuration or one error text.
struct ConfigResult {
    std::optional<ServerConfig> config;
    std::string error;

    bool ok() const { return config.has_value(); }
};

// Returns the value of an environment variable, or nothing when it is not set. An empty callback
// means that no environment is consulted.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

// Builds a configuration from the whole text of an INI file, then the environment overrides
// PELMORA_<SECTION>_<KEY>.
ConfigResult parseServerConfig(const std::string& text, const EnvLookup& env);

// Reads and parses the file at `path`; an empty path parses the empty text.
ConfigResult loadServerConfig(const std::string& path, const EnvLookup& env);

// The effective configuration as INI text, one "key = value" line per setting under its section.
std::string printServerConfig(const ServerConfig& config);

// True with `out` set for "1", "on", "yes", "oui", "true" and "0", "off", "no", "non", "false"
// in any case; false with `out` untouched otherwise.
bool parseBool(const std::string& text, bool& out);

std::string trim(const std::string& text);
std::string toLower(const std::string& text);
// Cuts at every ",", trims each item and drops the empty ones.
std::vector<std::string> splitList(const std::string& text);
std::string joinList(const std::vector<std::string>& items);
// Shortest general form with at most 6 significant digits; independent of the locale.
std::string formatNumber(double value);

// What a client accepts in the Welcome that answers its Hello: the field maxima of the message
// and the largest frame of the client's server link. Settings that would break either are
// refused when the configuration is loaded.
inline constexpr std::size_t kWelcomeVersionMaxBytes = 32;
inline constexpr std::size_t kWelcomeIceServersMax = 16;
inline constexpr std::size_t kWelcomeIceServerMaxBytes = 256;
inline constexpr std::size_t kWelcomeMotdMaxBytes = 512;
inline constexpr std::size_t kClientMaxFrameBytes = 0x10000;

// Encoded size of a Welcome: u16 tag, text serverVersion, u32 clientId, list of text iceServers,
// text motd, two bools (texts and lists carry a u32 length in front).
std::size_t welcomeEncodedSize(std::size_t versionBytes, const std::vector<std::string>& iceServers,
                               std::size_t motdBytes);

}  // namespace pelmora::server
