// Tests of the server configuration: defaults and printing, INI syntax, value kinds, error texts
// and their order, environment overrides, the Welcome bounds and the file loader.
#include "server/config.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <cstdio>
#include <filesystem>
#include <map>
#include <unistd.h>

using namespace pelmora::server;

namespace {

// The golden output of --print-config with every default.
std::string goldenDefaultPrint() {
    // PELMORA_SERVER_TESTDATA has to be a string literal from the build, because it is joined to
    // the file name at compile time. Binary mode keeps every byte as stored, which matters since
    // the text is compared byte for byte.
    std::FILE* file = std::fopen(PELMORA_SERVER_TESTDATA "/print-config-default.ini", "rb");
    std::string text;
    if (file == nullptr) {
        // ADD_FAILURE records the failure without leaving the function, so it works here where a
        // value must be returned. The caller gets an empty text.
        ADD_FAILURE() << "golden file missing";
        return text;
    }
    char buffer[4096];
    // The buffer has no terminating zero, so append takes the count that fread returned. A count
    // of 0 ends the loop, at the end of the file or on a read error.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    std::fclose(file);
    return text;
}

const std::string& defaultPrint() {
    // Read once per process, on the first call, and shared by the tests that compare with it. If
    // the file is missing, only that first call reports it; later comparisons run against the
    // empty text.
    static const std::string text = goldenDefaultPrint();
    return text;
}

// The map is captured by value, so the returned lookup stays valid after the argument is gone. A
// name mapped to "" comes back as set but empty, which is not the same as nullopt for a name that
// is absent.
EnvLookup envOf(std::map<std::string, std::string> vars) {
    return [vars](const std::string& name) -> std::optional<std::string> {
        auto found = vars.find(name);
        if (found == vars.end()) return std::nullopt;
        return found->second;
    };
}

// For texts that must parse. On failure the error text is shown and the defaults are returned, so
// the calling test goes on without dereferencing an empty optional. The default `env` is an empty
// callback, meaning no environment.
ServerConfig parsed(const std::string& text, const EnvLookup& env = {}) {
    ConfigResult result = parseServerConfig(text, env);
    EXPECT_TRUE(result.ok()) << result.error;
    return result.ok() ? *result.config : ServerConfig{};
}

// Counterpart of parsed() for texts that must be refused. The error is returned so that callers
// can compare it whole, line number included.
std::string errorOf(const std::string& text, const EnvLookup& env = {}) {
    ConfigResult result = parseServerConfig(text, env);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.error.empty());
    return result.error;
}

// The printed value of one setting after parsing "[section]\nkey = value".
std::optional<std::string> printedAfter(const std::string& section, const std::string& key,
                                        const std::string& value) {
    // The value goes into the line untouched, so blanks at its end reach the parser: "10 " becomes
    // "key = 10 " before the line break. A refusal by the parser is the nullopt that the value
    // table expects.
    ConfigResult result = parseServerConfig("[" + section + "]\n" + key + " = " + value + "\n", {});
    if (!result.ok()) return std::nullopt;
    for (const ConfigKey& row : keys()) {
        // Comparing a `const char*` with a std::string compares the characters, not the pointers.
        // Section and key must be spelled exactly as in the table, since no case folding happens
        // here.
        if (row.section == section && row.key == key) return row.get(*result.config);
    }
    // Reached only if the parser accepted the setting but no row carries its name. The recorded
    // failure keeps this nullopt from passing as a refused value.
    ADD_FAILURE() << "no row " << section << "." << key;
    return std::nullopt;
}

}  // namespace

TEST(ConfigPrint, DefaultsPrintTheGoldenText) {
    // Three routes must give the same defaults: an untouched record, the empty text, and a text
    // holding only blank lines and a comment.
    EXPECT_EQ(printServerConfig(ServerConfig{}), defaultPrint());
    EXPECT_EQ(printServerConfig(parsed("")), defaultPrint());
    EXPECT_EQ(printServerConfig(parsed("\n\n# rien\n")), defaultPrint());
    // Pins the size of the key table. Adding or removing a setting means updating this number and
    // the golden file together.
    EXPECT_EQ(keys().size(), 32u);
}

TEST(ConfigPrint, PrintedTextParsesBackToTheSameConfiguration) {
    // The input uses spellings that differ from the printed ones: "localhost" for an address,
    // "off" and "oui" for booleans, "MIN" in capitals. The "#" inside motd belongs to the value,
    // because a comment is only recognised at the start of a line.
    ServerConfig c = parsed(
        "[server]\nbind = localhost\nport = 4300\ntls = off\nmotd = Bonjour à tous # bienvenue\n"
        "[proxy]\nenabled = oui\ntrusted = 10.0.0.0/8, 192.0.2.1\n"
        "[accounts]\nargon2 = MIN\n[database]\nbackup_interval_hours = 0.5\n"
        "[webrtc]\nice_servers = stun:a.example:3478, turn:b.example:3478\n"
        "[limits]\nmessage_burst = 1500.25\n");
    std::string printed = printServerConfig(c);
    // ServerConfig declares no equality operator, so the printed text stands in for the record:
    // parsing it and printing again must give the same text. invite_code is left out of the input
    // because its printed form is a placeholder and not the value.
    EXPECT_EQ(printServerConfig(parsed(printed)), printed);
    EXPECT_NE(printed.find("bind = 127.0.0.1\n"), std::string::npos);
    EXPECT_NE(printed.find("motd = Bonjour à tous # bienvenue\n"), std::string::npos);
    EXPECT_NE(printed.find("trusted = 10.0.0.0/8, 192.0.2.1\n"), std::string::npos);
    EXPECT_NE(printed.find("argon2 = min\n"), std::string::npos);
    EXPECT_NE(printed.find("backup_interval_hours = 0.5\n"), std::string::npos);
    EXPECT_NE(printed.find("message_burst = 1500.25\n"), std::string::npos);
}

TEST(ConfigPrint, InviteCodeIsNeverShown) {
    ServerConfig c = parsed("[accounts]\ninvite_code = Secret42\n");
    // The record keeps the real code; only the printer replaces it. The search for "Secret42"
    // covers the whole output, so the code may not turn up under another key either.
    EXPECT_EQ(c.inviteCode, "Secret42");
    std::string printed = printServerConfig(c);
    EXPECT_NE(printed.find("invite_code = (défini)\n"), std::string::npos);
    EXPECT_EQ(printed.find("Secret42"), std::string::npos);
}

TEST(ConfigPrint, FormatNumberShortestSixDigits) {
    // 1500.25 uses exactly six digits and stays whole, while 12.3456789 is rounded to 12.3457.
    // 1234567 would need seven digits, so it changes to exponent form, whereas 100000 still fits.
    // 0.0001 is the smallest power of ten that the general form writes without an exponent.
    const std::pair<double, const char*> cases[] = {
        {10, "10"}, {0.1, "0.1"}, {1500.25, "1500.25"}, {12.3456789, "12.3457"},
        {0, "0"},   {86400, "86400"}, {100000, "100000"}, {1234567, "1.23457e+06"}, {0.0001, "0.0001"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(formatNumber(value), text) << value;
}

TEST(ConfigSyntax, SectionsKeysCommentsAndLines) {
    // Line ends are mixed, CRLF and LF, and the carriage return must not end up in a value.
    // Section and key names match in any case, with blanks allowed inside the brackets. The line
    // is cut at its first "=", so motd keeps the second one and its quotes. For the repeated
    // hash_threads the later 4 replaces 3.
    ServerConfig c = parsed(
        "  ; indented comment\r\n"
        "[ SerVer ]\r\n"
        "PORT = 4300\r\n"
        "MOTD = Salut \"toi\" = moi\r\n"
        "\t# another\n"
        "[limits]\n"
        "hash_threads = 3\n"
        "hash_threads = 4\n");
    EXPECT_EQ(c.port, 4300);
    EXPECT_EQ(c.motd, "Salut \"toi\" = moi");
    EXPECT_EQ(c.hashThreads, 4);
}

TEST(ConfigErrors, TextsAndWhichOneWins) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"[server\nport = 1\n", "ligne 1 : section mal fermée"},
        {"\n\n[", "ligne 3 : section mal fermée"},
        {"[server]\nport\n", "ligne 2 : « clé = valeur » attendu"},
        // Syntax errors win over bad values found earlier in the file.
        {"[server]\nport = 0\n[limits\n", "ligne 3 : section mal fermée"},
        {"[server]\nport = 4242 # remark\n", "ligne 2 : valeur invalide pour server.port"},
        // Bad values are reported in table order, not file order.
        {"[limits]\nhash_threads = 0\n[server]\nport = 0\n", "ligne 4 : valeur invalide pour server.port"},
        // The last occurrence counts, both ways.
        {"[server]\nport = 0\nport = 80\n[limits]\nhash_threads = 99\n",
         "ligne 5 : valeur invalide pour limits.hash_threads"},
        {"[server]\nport = 80\nport = x\n", "ligne 3 : valeur invalide pour server.port"},
        // Unknown keys come last, the first in byte order.
        {"port = 80\n", "ligne 1 : clé inconnue .port"},
        {"[]\nport = 80\n", "ligne 2 : clé inconnue .port"},
        {"[zz]\na = 1\n[server]\nport = 0\n", "ligne 4 : valeur invalide pour server.port"},
        {"\n[zz]\na = 1\n\n\n\n[aa]\nB = 2\n", "ligne 8 : clé inconnue aa.b"},
        {"[zz]\na=1\n\n\n\n\n\n[AA]\nb=2\n", "ligne 9 : clé inconnue aa.b"},
        // A byte order mark is not white space.
        {"\xEF\xBB\xBF[server]\nport = 80\n", "ligne 1 : « clé = valeur » attendu"},
    };
    // The texts are compared whole, so changing the wording of a message means changing this table
    // too.
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.text), c.error) << c.text;
}

TEST(ConfigValues, AcceptedAndRefusedValues) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* printed;  // nullptr: refused
    };
    // Integers take plain decimal digits only: "080" is 80 and not octal, while a sign, a point or
    // an exponent is refused. 4294967297 is 2^32 + 1 and would turn into 1 if it were cut to 32
    // bits before the range check. Real numbers also take exponents and a bare point on either
    // side, but not hexadecimal, a plus sign, "inf", "nan" or an overflow such as 1e999. Pairs
    // such as 0.1 and 0.09 sit on either side of a limit, and the limit itself is accepted.
    const Case cases[] = {
        {"server", "port", "080", "80"},
        {"server", "port", "65535", "65535"},
        {"server", "port", "1", "1"},
        {"server", "port", "0", nullptr},
        {"server", "port", "65536", nullptr},
        {"server", "port", "99999999999999999999", nullptr},
        {"server", "port", "+80", nullptr},
        {"server", "port", "-1", nullptr},
        {"server", "port", "", nullptr},
        {"server", "max_connections", "100000", "100000"},
        {"server", "max_connections", "-0", nullptr},
        {"server", "max_connections", "10.0", nullptr},
        {"server", "max_connections", "1e3", nullptr},
        {"server", "max_connections", "+5", nullptr},
        {"server", "max_connections", "100001", nullptr},
        {"server", "max_connections", "4294967297", nullptr},
        {"server", "max_connections", "12a", nullptr},
        {"accounts", "session_days", "3650", "3650"},
        {"accounts", "session_days", "0", nullptr},
        {"limits", "message_burst", "1e3", "1000"},
        {"limits", "message_burst", "1E+3", "1000"},
        {"limits", "message_burst", "2.", "2"},
        {"limits", "messages_per_second", ".5e1", "5"},
        {"limits", "message_burst", "0x10", nullptr},
        {"limits", "message_burst", "+10", nullptr},
        {"limits", "message_burst", "1e", nullptr},
        {"limits", "message_burst", ".", nullptr},
        {"limits", "message_burst", "inf", nullptr},
        {"limits", "message_burst", "nan", nullptr},
        {"limits", "message_burst", "1e999", nullptr},
        {"limits", "message_burst", "10 ", "10"},
        {"limits", "message_burst", "1 0", nullptr},
        {"limits", "auth_per_minute_per_ip", "0.1", "0.1"},
        {"limits", "auth_per_minute_per_ip", "0.09", nullptr},
        {"limits", "result_timeout", "-5", nullptr},
        {"database", "backup_interval_hours", "0", "0"},
        {"database", "backup_interval_hours", "-0", "-0"},
        {"database", "backup_interval_hours", "8760.1", nullptr},
        {"server", "handshake_timeout", "12.3456789", "12.3457"},
        {"server", "bind", "*", "0.0.0.0"},
        {"server", "bind", "", "0.0.0.0"},
        {"server", "bind", "LOCALHOST", "127.0.0.1"},
        {"server", "bind", "127.0.0.1", "127.0.0.1"},
        {"server", "bind", "::1", nullptr},
        {"server", "bind", "192.168.1.2", nullptr},
        {"accounts", "argon2", "Moderate", "moderate"},
        {"accounts", "argon2", "min", "min"},
        {"accounts", "argon2", "sensitive", nullptr},
        {"server", "tls", "OuI", "true"},
        {"server", "tls", "Off", "false"},
        {"server", "tls", "NON", "false"},
        {"server", "tls", "1", "true"},
        {"server", "tls", "y", nullptr},
        {"server", "tls", "2", nullptr},
        {"proxy", "trusted", "10.0.0.1, , 10.0.0.0/8,", "10.0.0.1, 10.0.0.0/8"},
        {"proxy", "trusted", "", ""},
        {"webrtc", "ice_servers", "", ""},
        {"server", "cert", "/etc/x y.pem", "/etc/x y.pem"},
    };
    for (const Case& c : cases) {
        std::optional<std::string> printed = printedAfter(c.section, c.key, c.value);
        if (c.printed == nullptr) {
            EXPECT_FALSE(printed.has_value()) << c.section << "." << c.key << " = " << c.value;
        } else {
            // value_or turns an unexpected refusal into a readable mismatch instead of reading an
            // empty optional.
            EXPECT_EQ(printed.value_or("(refused)"), c.printed) << c.section << "." << c.key << " = " << c.value;
        }
    }
}

TEST(ConfigValues, NumbersDoNotFollowTheLocale) {
    // Decimal commas in both the C++ global locale and, where one is installed, the C locale must
    // change neither reading nor printing.
    struct CommaPunct : std::numpunct<char> {
        // This facet is what makes streams using the global C++ locale write 12.5 as "12,5".
        char do_decimal_point() const override { return ','; }
    };
    // The new locale takes ownership of the facet and deletes it, so there is no delete here. The
    // call returns the former global locale, kept for the restore at the end.
    std::locale savedGlobal = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    // A null second argument only asks for the current C locale. The returned string may be
    // overwritten by a later setlocale call, so it is copied before the next one.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    std::string savedC = previous ? previous : "C";
    // setlocale returns null and changes nothing when a locale is not installed. On a machine with
    // neither of the two, only the C++ half of the test uses commas.
    if (std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr) std::setlocale(LC_ALL, "de_DE.UTF-8");

    ServerConfig c = parsed("[limits]\nmessages_per_second = 12.5\n");
    // 12.5 has an exact binary form, so comparing with == is reliable here.
    EXPECT_EQ(c.messagesPerSecond, 12.5);
    EXPECT_EQ(formatNumber(1500.25), "1500.25");
    EXPECT_NE(printServerConfig(c).find("messages_per_second = 12.5\n"), std::string::npos);
    // The comma stays refused even while both locales would call it the decimal point.
    EXPECT_FALSE(parseServerConfig("[limits]\nmessages_per_second = 12,5\n", {}).ok());

    // Both locales are process-wide, so leaving them changed would affect later tests in the same
    // run. The checks above are EXPECT and not ASSERT, so a failed one still reaches these two
    // lines.
    std::setlocale(LC_ALL, savedC.c_str());
    std::locale::global(savedGlobal);
}

TEST(ConfigEnvironment, OverridesAreTrimmedValidatedAndWinOverTheFile) {
    // Port shows the trimming of blanks and the priority over the file's 4000. An empty motd
    // variable counts as set and clears "bonjour". The list variable is cut at commas just as a
    // file value is.
    ServerConfig c = parsed("[server]\nport = 4000\nmotd = bonjour\n",
                            envOf({{"PELMORA_SERVER_PORT", "  4300 \t"},
                                   {"PELMORA_SERVER_MOTD", ""},
                                   {"PELMORA_LIMITS_CONNECTIONS_PER_MINUTE_PER_IP", "12"},
                                   {"PELMORA_PROXY_TRUSTED", "10.0.0.0/8,127.0.0.1"}}));
    EXPECT_EQ(c.port, 4300);
    EXPECT_EQ(c.motd, "");
    EXPECT_EQ(c.connectionsPerMinutePerIp, 12);
    EXPECT_EQ(c.trustedRelays, (std::vector<std::string>{"10.0.0.0/8", "127.0.0.1"}));

    // Lower-case names are not the variables.
    EXPECT_EQ(parsed("", envOf({{"pelmora_server_port", "1"}})).port, 4242);

    // Empty is a value like any other: motd takes it, but port needs digits and refuses it.
    EXPECT_EQ(errorOf("", envOf({{"PELMORA_SERVER_PORT", ""}})), "variable PELMORA_SERVER_PORT : valeur invalide");
    // A bad file value is still reported when the environment replaces it.
    EXPECT_EQ(errorOf("[server]\nport = 0\n", envOf({{"PELMORA_SERVER_PORT", "4300"}})),
              "ligne 2 : valeur invalide pour server.port");
    // Table order decides between the file and the environment.
    EXPECT_EQ(errorOf("[limits]\nhash_threads = 0\n", envOf({{"PELMORA_SERVER_TLS", "peut-être"}})),
              "variable PELMORA_SERVER_TLS : valeur invalide");
    // Unknown keys are reported only when the environment is valid too.
    EXPECT_EQ(errorOf("[x]\ny = 1\n", envOf({{"PELMORA_LIMITS_HASH_THREADS", "65"}})),
              "variable PELMORA_LIMITS_HASH_THREADS : valeur invalide");
}

TEST(ConfigEnvironment, EveryKeyHasItsVariable) {
    // Each row, given a value that its kind refuses through the environment, names its own variable.
    for (const ConfigKey& row : keys()) {
        // The name is rebuilt here from the row's section and key, so the test checks the naming
        // scheme itself: "limits" and "hash_threads" must give PELMORA_LIMITS_HASH_THREADS.
        std::string variable = "PELMORA_";
        // The cast is needed because toupper is undefined for negative values, which a plain char
        // can hold.
        for (const char* p = row.section; *p; ++p) variable += char(std::toupper(static_cast<unsigned char>(*p)));
        variable += "_";
        for (const char* p = row.key; *p; ++p) variable += char(std::toupper(static_cast<unsigned char>(*p)));
        bool seen = false;
        // The spy reports every variable as not set, so parsing succeeds with the defaults; all it
        // does is note whether the parser asked for this name. It captures by reference and must
        // not outlive this turn of the loop.
        EnvLookup spy = [&](const std::string& name) -> std::optional<std::string> {
            if (name == variable) seen = true;
            return std::nullopt;
        };
        EXPECT_TRUE(parseServerConfig("", spy).ok());
        EXPECT_TRUE(seen) << variable;

        // The variable and the file line set the same value.
        ServerConfig defaults;
        // The printed default serves as the input, so every row must also accept what it prints
        // for a default record.
        std::string value = row.get(defaults);
        ServerConfig fromEnv = parsed("", envOf({{variable, value}}));
        // Starting from a std::string makes each following + a concatenation; two `const char*`
        // operands could not be added.
        ServerConfig fromFile = parsed(std::string("[") + row.section + "]\n" + row.key + " = " + value + "\n");
        EXPECT_EQ(printServerConfig(fromEnv), printServerConfig(fromFile)) << variable;
    }
    // The loop above uses defaults only, so it cannot notice a row that writes to the wrong field.
    // Here every value differs from its default, and a misdirected setter leaves a default behind
    // that one of the checks below finds. The four settings missing from this list, port, motd,
    // trusted and connections_per_minute_per_ip, are covered by the previous test.
    ServerConfig c = parsed("", envOf({{"PELMORA_SERVER_BIND", "localhost"},
                                       {"PELMORA_SERVER_TLS", "false"},
                                       {"PELMORA_SERVER_CERT", "/c.pem"},
                                       {"PELMORA_SERVER_KEY", "/k.pem"},
                                       {"PELMORA_SERVER_MAX_CONNECTIONS", "9"},
                                       {"PELMORA_SERVER_MAX_CONNECTIONS_PER_IP", "3"},
                                       {"PELMORA_SERVER_HANDSHAKE_TIMEOUT", "2.5"},
                                       {"PELMORA_SERVER_IDLE_TIMEOUT", "30"},
                                       {"PELMORA_PROXY_ENABLED", "yes"},
                                       {"PELMORA_ACCOUNTS_ARGON2", "moderate"},
                                       {"PELMORA_ACCOUNTS_ALLOW_REGISTRATION", "no"},
                                       {"PELMORA_ACCOUNTS_INVITE_CODE", "abc"},
                                       {"PELMORA_ACCOUNTS_ALLOW_GUESTS", "0"},
                                       {"PELMORA_ACCOUNTS_SESSION_DAYS", "5"},
                                       {"PELMORA_ACCOUNTS_GUEST_DAYS", "6"},
                                       {"PELMORA_DATABASE_PATH", "/d.db"},
                                       {"PELMORA_DATABASE_BACKUP_DIR", "/b"},
                                       {"PELMORA_DATABASE_BACKUP_INTERVAL_HOURS", "0"},
                                       {"PELMORA_DATABASE_BACKUP_KEEP", "2"},
                                       {"PELMORA_WEBRTC_ICE_SERVERS", "stun:x:1"},
                                       {"PELMORA_LIMITS_PER_IP_WITHOUT_PROXY", "on"},
                                       {"PELMORA_LIMITS_MESSAGES_PER_SECOND", "7"},
                                       {"PELMORA_LIMITS_MESSAGE_BURST", "8"},
                                       {"PELMORA_LIMITS_AUTH_PER_MINUTE_PER_IP", "0.5"},
                                       {"PELMORA_LIMITS_AUTH_PER_MINUTE", "11"},
                                       {"PELMORA_LIMITS_MAX_PENDING_HASHES", "4"},
                                       {"PELMORA_LIMITS_HASH_THREADS", "5"},
                                       {"PELMORA_LIMITS_RESULT_TIMEOUT", "6"}}));
    EXPECT_TRUE(c.bindLoopback);
    EXPECT_FALSE(c.tls);
    EXPECT_EQ(c.certFile, "/c.pem");
    EXPECT_EQ(c.keyFile, "/k.pem");
    EXPECT_EQ(c.maxConnections, 9);
    EXPECT_EQ(c.maxConnectionsPerIp, 3);
    EXPECT_EQ(c.handshakeTimeout, 2.5);
    EXPECT_EQ(c.idleTimeout, 30);
    EXPECT_TRUE(c.proxyEnabled);
    EXPECT_EQ(c.passwordProfile, PasswordModerate);
    EXPECT_FALSE(c.allowRegistration);
    EXPECT_EQ(c.inviteCode, "abc");
    EXPECT_FALSE(c.allowGuests);
    EXPECT_EQ(c.sessionDays, 5);
    EXPECT_EQ(c.guestDays, 6);
    EXPECT_EQ(c.databasePath, "/d.db");
    EXPECT_EQ(c.backupDir, "/b");
    EXPECT_EQ(c.backupIntervalHours, 0);
    EXPECT_EQ(c.backupKeep, 2);
    EXPECT_EQ(c.iceServers, std::vector<std::string>{"stun:x:1"});
    EXPECT_TRUE(c.perIpWithoutProxy);
    EXPECT_EQ(c.messagesPerSecond, 7);
    EXPECT_EQ(c.messageBurst, 8);
    EXPECT_EQ(c.authPerMinutePerIp, 0.5);
    EXPECT_EQ(c.authPerMinute, 11);
    EXPECT_EQ(c.maxPendingHashes, 4);
    EXPECT_EQ(c.hashThreads, 5);
    EXPECT_EQ(c.resultTimeout, 6);
}

TEST(ConfigWelcome, ValuesAClientWouldRefuseAreRefused) {
    std::string sixteen, seventeen;
    // Both lists end with a comma. The empty item after it is dropped, so they count 16 and 17
    // servers.
    for (int i = 0; i < 17; ++i) {
        std::string item = "stun:s" + std::to_string(i) + ".example:19302";
        if (i < 16) sixteen += item + ",";
        seventeen += item + ",";
    }
    EXPECT_EQ(parsed("[webrtc]\nice_servers = " + sixteen + "\n").iceServers.size(), 16u);
    EXPECT_EQ(errorOf("[webrtc]\nice_servers = " + seventeen + "\n"),
              "ligne 2 : valeur invalide pour webrtc.ice_servers");
    // 5 bytes of "turn:" and 251 letters make 256, the longest server accepted. The refused case
    // below adds a single "a" to reach 257.
    std::string longest = "turn:" + std::string(251, 'a');
    EXPECT_EQ(parsed("[webrtc]\nice_servers = " + longest + "\n").iceServers.front().size(), 256u);
    EXPECT_EQ(errorOf("[webrtc]\nice_servers = " + longest + "a\n"),
              "ligne 2 : valeur invalide pour webrtc.ice_servers");

    // The limits are written out as numbers here, so changing a kWelcome constant makes this test
    // fail and shows that the accepted range has moved.
    EXPECT_EQ(parsed("[server]\nmotd = " + std::string(512, 'm') + "\n").motd.size(), 512u);
    EXPECT_EQ(errorOf("[server]\nmotd = " + std::string(513, 'm') + "\n"),
              "ligne 2 : valeur invalide pour server.motd");
    // Values from the environment meet the same bounds, but the error names the variable since
    // there is no line to point at.
    EXPECT_EQ(errorOf("", envOf({{"PELMORA_SERVER_MOTD", std::string(600, 'x')}})),
              "variable PELMORA_SERVER_MOTD : valeur invalide");
    EXPECT_EQ(errorOf("", envOf({{"PELMORA_WEBRTC_ICE_SERVERS", seventeen}})),
              "variable PELMORA_WEBRTC_ICE_SERVERS : valeur invalide");
}

TEST(ConfigWelcome, LargestAcceptedWelcomeFitsTheClientFrame) {
    // tag 2, version 4+7, clientId 4, count 4, one server 4+5, motd 4+3, two bools.
    EXPECT_EQ(welcomeEncodedSize(7, {"stun:"}, 3), 2u + 11 + 4 + 4 + 9 + 7 + 2);
    // Every variable part is at its maximum: 16 servers of 256 bytes, a 32-byte version and a
    // 512-byte motd.
    std::vector<std::string> largest(kWelcomeIceServersMax, std::string(kWelcomeIceServerMaxBytes, 's'));
    std::size_t size = welcomeEncodedSize(kWelcomeVersionMaxBytes, largest, kWelcomeMotdMaxBytes);
    // Each text costs 4 bytes more than its content: 36 for the version, 260 per server and 516
    // for the motd. The sum is 4724 bytes.
    EXPECT_EQ(size, 2u + 36 + 4 + 4 + 16 * 260 + 516 + 2);
    // 4724 is far below the frame limit of 65536. This check guards later increases of the maxima,
    // which could otherwise let a configuration through whose Welcome no client can receive.
    EXPECT_LE(size, kClientMaxFrameBytes);
}

TEST(ConfigLoad, FilesAndPaths) {
    // An empty path means that no file is read, yet the environment still applies, so a server can
    // be configured by variables alone.
    ConfigResult none = loadServerConfig("", envOf({{"PELMORA_SERVER_PORT", "5000"}}));
    // ASSERT stops the test here, because the next line dereferences the optional.
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.config->port, 5000);

    // The process id in the name keeps test programs running at the same time out of each other's
    // directory.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("pelmora-config-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::path empty = dir / "empty.ini";
    std::filesystem::path file = dir / "server.ini";
    { std::FILE* f = std::fopen(empty.c_str(), "wb"); std::fclose(f); }
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        std::fputs("[server]\nport = 4343\n", f);
        std::fclose(f);
    }
    // A file of zero bytes is readable and valid and gives the defaults, unlike a missing file,
    // which is an error.
    ConfigResult fromEmpty = loadServerConfig(empty.string(), {});
    ASSERT_TRUE(fromEmpty.ok());
    EXPECT_EQ(printServerConfig(*fromEmpty.config), defaultPrint());
    ConfigResult fromFile = loadServerConfig(file.string(), {});
    ASSERT_TRUE(fromFile.ok());
    EXPECT_EQ(fromFile.config->port, 4343);

    std::string missing = (dir / "absent.ini").string();
    EXPECT_EQ(loadServerConfig(missing, {}).error, "fichier de configuration illisible : " + missing);
    // On Linux a directory can be opened for reading although reading from it fails, so the loader
    // must notice failed reads as well as failed opens.
    EXPECT_EQ(loadServerConfig(dir.string(), {}).error, "fichier de configuration illisible : " + dir.string());
    std::filesystem::remove_all(dir);
}
