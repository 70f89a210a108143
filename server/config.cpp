// The server configuration: key table, value kinds, INI parser, environment overrides and printer.
// Number reading and writing go through from_chars/to_chars, so the locale never changes them.
#include "server/config.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <system_error>

namespace pelmora::server {

namespace {

// A fixed ASCII set, compared directly: the result does not depend on the locale, and bytes of
// accented UTF-8 letters, negative where char is signed, never match.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Changes ASCII letters only and is used to build variable names; the underscore in
// max_connections stays as it is.
std::string toUpper(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Optional "-", then decimal digits, the whole text, fitting 32 bits signed.
std::optional<std::int32_t> parseInteger(const std::string& text) {
    std::size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
    // Refuses both the empty text and a lone "-".
    if (start == text.size()) return std::nullopt;
    // from_chars alone would stop at the first foreign character, so the whole text is checked
    // first.
    for (std::size_t i = start; i < text.size(); ++i) {
        if (!isDigit(text[i])) return std::nullopt;
    }
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits that do not fit set ec: 2147483647 is accepted, 2147483648 is refused.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// [-] (digits [. digits*] | . digits) [(e|E) [+|-] digits], the whole text, finite.
std::optional<double> parseNumber(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && text[i] == '-') ++i;
    // Counts the digits on both sides of the point, so "5." and ".5" are numbers while "." and "-"
    // are not. Words such as "inf" or "nan", which from_chars would accept, also fail for lack of
    // a digit.
    std::size_t digits = 0;
    while (i < n && isDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < n && isDigit(text[i])) ++i, ++exponentDigits;
        // An exponent sign without digits is refused, as in "1e" or "1e+".
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + n, value, std::chars_format::general);
    // The shape is already right at this point; this catches values beyond the range of a double,
    // such as 1e999.
    if (ec != std::errc() || end != text.data() + n || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Decimal digits only, 1-65535; leading zeros allowed.
std::optional<std::uint16_t> parsePort(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so value is at most 65535 before the next multiplication and
        // 32 bits cannot overflow however long the text is. For "65536" the last step gives 6553 *
        // 10 + 6 = 65536, which is refused.
        if (value > 65535) return std::nullopt;
    }
    if (value == 0) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

using Setter = std::function<bool(ServerConfig&, const std::string&)>;
using Getter = std::function<std::string(const ServerConfig&)>;

// Field is a pointer to a member of ServerConfig, captured by both functions, so one row reads and
// writes the same field. As with the other row builders, the setter returns false for a refused
// value and leaves the field as it was; parseBool writes its output only on success.
template <typename Field>
ConfigKey boolKey(const char* section, const char* key, Field field) {
    return {section, key,
            [field](ServerConfig& c, const std::string& v) { return parseBool(v, c.*field); },
            [field](const ServerConfig& c) { return std::string(c.*field ? "true" : "false"); }};
}

// The limit counts bytes, not characters: an accented letter takes two in UTF-8. Without a limit
// any text is accepted, the empty one included.
template <typename Field>
ConfigKey textKey(const char* section, const char* key, Field field, std::size_t maxBytes = SIZE_MAX) {
    return {section, key,
            [field, maxBytes](ServerConfig& c, const std::string& v) {
                if (v.size() > maxBytes) return false;
                c.*field = v;
                return true;
            },
            [field](const ServerConfig& c) { return c.*field; }};
}

// A path that may not be empty: an empty database path would give a temporary database that is
// gone at the next start.
template <typename Field>
ConfigKey pathKey(const char* section, const char* key, Field field) {
    return {section, key,
            [field](ServerConfig& c, const std::string& v) {
                // Values arrive trimmed from parseServerConfig, so a value made only of blanks is
                // refused here too.
                if (v.empty()) return false;
                c.*field = v;
                return true;
            },
            [field](const ServerConfig& c) { return c.*field; }};
}

// Both bounds are inclusive. For max_connections, with 1 and 100000, the texts "1" and "100000"
// pass while "0" and "100001" are refused.
template <typename Field>
ConfigKey integerKey(const char* section, const char* key, Field field, std::int32_t lo, std::int32_t hi) {
    return {section, key,
            [field, lo, hi](ServerConfig& c, const std::string& v) {
                auto value = parseInteger(v);
                if (!value || *value < lo || *value > hi) return false;
                c.*field = *value;
                return true;
            },
            [field](const ServerConfig& c) { return std::to_string(c.*field); }};
}

template <typename Field>
ConfigKey numberKey(const char* section, const char* key, Field field, double lo, double hi) {
    return {section, key,
            [field, lo, hi](ServerConfig& c, const std::string& v) {
                auto value = parseNumber(v);
                if (!value || *value < lo || *value > hi) return false;
                c.*field = *value;
                return true;
            },
            [field](const ServerConfig& c) { return formatNumber(c.*field); }};
}

// The limits apply after splitting, so empty items between commas do not count towards maxItems.
// The field is replaced only once every item has passed.
template <typename Field>
ConfigKey listKey(const char* section, const char* key, Field field, std::size_t maxItems = SIZE_MAX,
                  std::size_t maxItemBytes = SIZE_MAX) {
    return {section, key,
            [field, maxItems, maxItemBytes](ServerConfig& c, const std::string& v) {
                std::vector<std::string> items = splitList(v);
                if (items.size() > maxItems) return false;
                for (const std::string& item : items) {
                    if (item.size() > maxItemBytes) return false;
                }
                c.*field = std::move(items);
                return true;
            },
            [field](const ServerConfig& c) { return joinList(c.*field); }};
}

// One row per key drives file reading, environment overrides and printing. The order matters:
// values are applied and errors found in it, and printServerConfig starts a new header whenever
// the section changes, so the rows of a section must stay together.
std::vector<ConfigKey> buildKeys() {
    using C = ServerConfig;
    std::vector<ConfigKey> table;
    // Matches the 32 rows below, which avoids moving them while the table grows. It is a capacity,
    // not a limit.
    table.reserve(32);
    table.push_back({"server", "bind",
                     [](C& c, const std::string& v) {
                         if (v.empty() || v == "0.0.0.0" || v == "*") {
                             c.bindLoopback = false;
                             return true;
                         }
                         if (v == "127.0.0.1" || toLower(v) == "localhost") {
                             c.bindLoopback = true;
                             return true;
                         }
                         return false;
                     },
                     [](const C& c) { return std::string(c.bindLoopback ? "127.0.0.1" : "0.0.0.0"); }});
    // Uses parsePort instead of an integer row, which yields the 16-bit type directly and refuses
    // every sign.
    table.push_back({"server", "port",
                     [](C& c, const std::string& v) {
                         auto port = parsePort(v);
                         if (!port) return false;
                         c.port = *port;
                         return true;
                     },
                     [](const C& c) { return std::to_string(c.port); }});
    table.push_back(boolKey("server", "tls", &C::tls));
    table.push_back(textKey("server", "cert", &C::certFile));
    table.push_back(textKey("server", "key", &C::keyFile));
    table.push_back(integerKey("server", "max_connections", &C::maxConnections, 1, 100000));
    table.push_back(integerKey("server", "max_connections_per_ip", &C::maxConnectionsPerIp, 1, 100000));
    table.push_back(numberKey("server", "handshake_timeout", &C::handshakeTimeout, 1, 600));
    table.push_back(numberKey("server", "idle_timeout", &C::idleTimeout, 5, 3600));
    // A longer message of the day would make every client refuse the Welcome.
    table.push_back(textKey("server", "motd", &C::motd, kWelcomeMotdMaxBytes));

    table.push_back(boolKey("proxy", "enabled", &C::proxyEnabled));
    table.push_back(listKey("proxy", "trusted", &C::trustedRelays));

    table.push_back({"accounts", "argon2",
                     [](C& c, const std::string& v) {
                         // The word may be written in any case; the getter prints it in lower
                         // case.
                         std::string word = toLower(v);
                         if (word == "min") c.passwordProfile = PasswordMin;
                         else if (word == "interactive") c.passwordProfile = PasswordInteractive;
                         else if (word == "moderate") c.passwordProfile = PasswordModerate;
                         else return false;
                         return true;
                     },
                     [](const C& c) {
                         if (c.passwordProfile == PasswordMin) return std::string("min");
                         if (c.passwordProfile == PasswordModerate) return std::string("moderate");
                         return std::string("interactive");
                     }});
    table.push_back(boolKey("accounts", "allow_registration", &C::allowRegistration));
    table.push_back({"accounts", "invite_code",
                     [](C& c, const std::string& v) {
                         c.inviteCode = v;
                         return true;
                     },
                     // The printed configuration never shows the code itself.
                     [](const C& c) { return std::string(c.inviteCode.empty() ? "" : "(défini)"); }});
    table.push_back(boolKey("accounts", "allow_guests", &C::allowGuests));
    table.push_back(integerKey("accounts", "session_days", &C::sessionDays, 1, 3650));
    table.push_back(integerKey("accounts", "guest_days", &C::guestDays, 1, 3650));

    table.push_back(pathKey("database", "path", &C::databasePath));
    table.push_back(textKey("database", "backup_dir", &C::backupDir));
    // The lower bound 0 is the value that turns periodic backups off; anything above it makes
    // backup_dir mandatory, which parseServerConfig checks once all rows are applied.
    table.push_back(numberKey("database", "backup_interval_hours", &C::backupIntervalHours, 0, 8760));
    table.push_back(integerKey("database", "backup_keep", &C::backupKeep, 1, 1000));

    // Bounded by what a client reads from the Welcome.
    table.push_back(listKey("webrtc", "ice_servers", &C::iceServers, kWelcomeIceServersMax,
                            kWelcomeIceServerMaxBytes));

    table.push_back(boolKey("limits", "per_ip_without_proxy", &C::perIpWithoutProxy));
    table.push_back(numberKey("limits", "messages_per_second", &C::messagesPerSecond, 1, 10000));
    table.push_back(numberKey("limits", "message_burst", &C::messageBurst, 1, 100000));
    // The one limit here that may go below 1: 0.1 per minute amounts to one every ten minutes.
    table.push_back(numberKey("limits", "auth_per_minute_per_ip", &C::authPerMinutePerIp, 0.1, 10000));
    table.push_back(numberKey("limits", "auth_per_minute", &C::authPerMinute, 1, 100000));
    table.push_back(
        numberKey("limits", "connections_per_minute_per_ip", &C::connectionsPerMinutePerIp, 1, 100000));
    table.push_back(integerKey("limits", "max_pending_hashes", &C::maxPendingHashes, 1, 10000));
    table.push_back(integerKey("limits", "hash_threads", &C::hashThreads, 1, 64));
    table.push_back(numberKey("limits", "result_timeout", &C::resultTimeout, 5, 86400));
    return table;
}

// Only the error text is filled in; values applied before the failure stay in the caller's local
// configuration and are dropped with it.
ConfigResult failure(std::string text) {
    ConfigResult result;
    result.error = std::move(text);
    return result;
}

// A value from the file together with its line number, kept because values are checked only after
// the whole text has been read.
struct FileValue {
    std::string value;
    std::size_t line = 0;
};

}  // namespace

// Built on the first call and shared afterwards; C++ makes that first initialisation safe between
// threads. The reference stays valid for the rest of the run.
const std::vector<ConfigKey>& keys() {
    static const std::vector<ConfigKey> table = buildKeys();
    return table;
}

// Accepts English and French words in any case. On an unknown word, the empty one included, out is
// not touched, and the setters of the boolean rows rely on that.
bool parseBool(const std::string& text, bool& out) {
    std::string word = toLower(text);
    if (word == "1" || word == "on" || word == "yes" || word == "oui" || word == "true") {
        out = true;
        return true;
    }
    if (word == "0" || word == "off" || word == "no" || word == "non" || word == "false") {
        out = false;
        return true;
    }
    return false;
}

// The second loop stops at begin, so a text made only of blanks gives an empty result instead of
// running past the front. Inner blanks stay: "  a b " becomes "a b".
std::string trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// ASCII letters only, so the bytes of accented letters pass through unchanged and UTF-8 text stays
// valid.
std::string toLower(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Items are trimmed and empty ones dropped: "a,, b ," gives "a" and "b", and an empty text gives
// an empty list.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        std::string item = trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!item.empty()) items.push_back(std::move(item));
        if (comma == std::string::npos) break;
        // After a trailing comma start equals the text size, which substr accepts; the empty item
        // it yields is dropped and the loop ends.
        start = comma + 1;
    }
    return items;
}

// The reverse of splitList for lists it produced: their items contain no comma, and the added
// blank is trimmed when read again.
std::string joinList(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += items[i];
    }
    return out;
}

// Six significant digits without trailing zeros: 600 gives "600", 0.1 gives "0.1" and 1000000
// gives "1e+06", a form parseNumber reads back. to_chars writes no terminating zero, hence the
// string built from the range up to end.
std::string formatNumber(double value) {
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    if (ec != std::errc()) return "0";
    return std::string(text, end);
}

// Each variable-length text costs 4 bytes on top of its own length. For a version of 5 bytes, one
// server of 8 and a message of 10: 2 + 4 + 5 + 4 + 4 = 19, plus 12 makes 31, plus 4 + 10 + 1 + 1
// makes 47.
std::size_t welcomeEncodedSize(std::size_t versionBytes, const std::vector<std::string>& iceServers,
                               std::size_t motdBytes) {
    std::size_t size = 2 + 4 + versionBytes + 4 + 4;
    for (const std::string& server : iceServers) size += 4 + server.size();
    return size + 4 + motdBytes + 1 + 1;
}

// The file beats the defaults and the environment beats the file. Since the whole text is scanned
// before any value is checked, a syntax error on the last line is reported ahead of a bad value on
// the first.
ConfigResult parseServerConfig(const std::string& text, const EnvLookup& env) {
    // First pass: syntax, and the last value of every full name with its line.
    std::map<std::string, FileValue> values;
    std::string section;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    // The comparison includes the end, so an empty text still makes one pass and sees a single
    // empty line.
    while (start <= text.size()) {
        std::size_t newline = text.find('\n', start);
        std::size_t end = newline == std::string::npos ? text.size() : newline;
        ++lineNumber;
        // Trimming also removes the carriage return of files with CRLF line ends.
        std::string line = trim(text.substr(start, end - start));
        start = end + 1;
        // A comment takes a whole line. A # or ; further on belongs to the value, as in "motd =
        // hello # world".
        if (line.empty() || line[0] == '#' || line[0] == ';') {
            if (newline == std::string::npos) break;
            continue;
        }
        if (line[0] == '[') {
            if (line.size() < 2 || line.back() != ']') {
                return failure("ligne " + std::to_string(lineNumber) + " : section mal fermée");
            }
            section = toLower(trim(line.substr(1, line.size() - 2)));
        } else {
            // Only the first = separates, so "motd = a=b" gives the value "a=b".
            std::size_t equals = line.find('=');
            if (equals == std::string::npos) {
                return failure("ligne " + std::to_string(lineNumber) + " : « clé = valeur » attendu");
            }
            std::string key = toLower(trim(line.substr(0, equals)));
            // A repeated key replaces the earlier value and its line, also when its section was
            // opened a second time. A key before the first section gets a name beginning with a
            // dot, which matches no row and ends up as unknown.
            values[section + "." + key] = FileValue{trim(line.substr(equals + 1)), lineNumber};
        }
        if (newline == std::string::npos) break;
    }

    // Second pass: defaults, then file values and environment overrides in table order. The error a
    // refused value gets names where it came from.
    ServerConfig config;
    // Filled before each setter runs and kept for accepted values too, because the backup check
    // after the loop may refuse a value that was valid on its own and has to name its source.
    std::map<std::string, std::string> refusal;
    for (const ConfigKey& row : keys()) {
        std::string fullName = std::string(row.section) + "." + row.key;
        auto found = values.find(fullName);
        if (found != values.end()) {
            refusal[fullName] = "ligne " + std::to_string(found->second.line) + " : valeur invalide pour " + fullName;
            // A bad value in the file stops here even if a variable would have replaced it.
            if (!row.set(config, found->second.value)) return failure(refusal[fullName]);
            // Taking known keys out leaves just the unknown ones for the third pass. found is
            // invalid from here on.
            values.erase(found);
        }
        // An empty lookup function means that there are no overrides.
        if (env) {
            // For max_connections in the server section this gives PELMORA_SERVER_MAX_CONNECTIONS.
            std::string variable = "PELMORA_" + toUpper(row.section) + "_" + toUpper(row.key);
            if (std::optional<std::string> value = env(variable)) {
                // Replaces the message naming the file line, since the variable is now the source.
                // A variable that is set but empty still reaches the setter, which may accept it,
                // as for motd, or refuse it, as for port.
                refusal[fullName] = "variable " + variable + " : valeur invalide";
                if (!row.set(config, trim(*value))) return failure(refusal[fullName]);
            }
        }
    }
    // A folder for the periodic backups is needed once they are on.
    if (config.backupIntervalHours > 0 && config.backupDir.empty()) return failure(refusal["database.backup_dir"]);

    // Third pass: the first unknown key in byte order of the full names.
    if (!values.empty()) {
        // The map is sorted by full name, so its first entry is not necessarily the first in the
        // file. The line reported is that of the key's last occurrence.
        const auto& [fullName, entry] = *values.begin();
        return failure("ligne " + std::to_string(entry.line) + " : clé inconnue " + fullName);
    }
    ConfigResult result;
    result.config = std::move(config);
    return result;
}

ConfigResult loadServerConfig(const std::string& path, const EnvLookup& env) {
    // No path means no file, but the environment overrides still apply to the defaults.
    if (path.empty()) return parseServerConfig(std::string(), env);
    // A directory opens but cannot be read: the read error reports it like a missing file.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return failure("fichier de configuration illisible : " + path);
    std::string text;
    char buffer[8192];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    // fread returns 0 both at the end and on an error, so the stream has to be asked, and before
    // fclose, after which it may no longer be used.
    bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    // What was read before the error is discarded: a cut-off text could parse well and silently
    // lose settings.
    if (readFailed) return failure("fichier de configuration illisible : " + path);
    return parseServerConfig(text, env);
}

// Writes the rows in table order through their getters, so values appear in their fixed spelling
// and the invite code stays masked.
std::string printServerConfig(const ServerConfig& config) {
    std::string out;
    const char* section = nullptr;
    for (const ConfigKey& row : keys()) {
        // Compares the characters, not the pointers, as equal literals in different rows need not
        // share an address. The null check covers the first row, which gets a header but no blank
        // line before it.
        if (section == nullptr || std::string(section) != row.section) {
            if (section != nullptr) out += "\n";
            section = row.section;
            out += "[";
            out += section;
            out += "]\n";
        }
        out += row.key;
        out += " = ";
        out += row.get(config);
        out += "\n";
    }
    return out;
}

}  // namespace pelmora::server
