// ICE server URLs, the backend in use and the transport's log lines.
#include "net/rtc_backend.hpp"

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "engine/bytes.hpp"

namespace pelmora::net::rtc {

std::shared_ptr<Backend> makeDefaultBackend();  // the webrtcbin backend, in its own file

namespace {

// Guards the two variables below. Readers copy them under the lock and use the copy after
// releasing it.
std::mutex globalsMutex;
std::shared_ptr<Backend> chosenBackend;
std::function<void(const std::string&)> logSink;

// At most five digits keep the value below 100000, so it cannot overflow. The port is written only
// on success, which leaves the caller's default in place otherwise. "65535" passes; "0" and
// "65536" do not.
bool parsePort(const std::string& text, std::uint16_t& port) {
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

// Refuses control characters, spaces and DEL. The unsigned type matters: with a signed char, bytes
// from 128 up would be negative and count as control characters. Empty text passes, so callers
// check for that themselves.
bool plainText(const std::string& text) {
    for (unsigned char c : text)
        if (c <= 32 || c == 127) return false;
    return true;
}

// "%41" and the like in a URL's user part.
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // Both digits must lie inside the text. "%41" has its last digit at index 2 of 3 and
            // gives 4 * 16 + 1 = 65, the letter A; "%4" gives -1 and is refused.
            const int high = i + 2 < text.size() ? engine::hexDigitValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? engine::hexDigitValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) throw std::invalid_argument("bad escape in ICE server URL");
            out.push_back(static_cast<char>(high * 16 + low));
            // Skips the two digits; the loop's own step skips the percent sign.
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

// Cuts the URL down piece by piece: scheme, options, user part, then host and port. Each step
// relies on the earlier ones having removed their part from rest. Throws std::invalid_argument for
// whatever it does not accept.
IceServer parseIceServer(const std::string& url) {
    IceServer server;
    std::string rest;
    auto scheme = [&](const std::string& prefix) {
        // The comparison is case-sensitive and includes the colon, so "turns:" does not match
        // "turn:" and the order of the attempts below is free.
        if (url.compare(0, prefix.size(), prefix) != 0) return false;
        rest = url.substr(prefix.size());
        if (rest.compare(0, 2, "//") == 0) rest.erase(0, 2);
        return true;
    };
    if (scheme("stun:")) {
        server.kind = IceServer::Kind::Stun;
    } else if (scheme("turn:")) {
        server.kind = IceServer::Kind::Turn;
    } else if (scheme("turns:")) {
        server.kind = IceServer::Kind::Turn;
        server.transport = IceServer::Transport::Tls;
        // A default only; a port in the URL replaces it near the end.
        server.port = 5349;
    } else {
        throw std::invalid_argument("ICE server URL without stun:, turn: or turns:");
    }
    if (const auto query = rest.find('?'); query != std::string::npos) {
        const std::string options = rest.substr(query + 1);
        rest.erase(query);
        if (server.kind != IceServer::Kind::Turn) throw std::invalid_argument("STUN URL with options");
        // The whole text after the question mark is compared, so exactly one option is possible.
        // With turns: the TCP option changes nothing, as TLS stays selected.
        if (options == "transport=udp") {
            if (server.transport == IceServer::Transport::Tls) throw std::invalid_argument("turns over UDP");
        } else if (options == "transport=tcp") {
            if (server.transport != IceServer::Transport::Tls) server.transport = IceServer::Transport::Tcp;
        } else {
            throw std::invalid_argument("unknown ICE server URL option");
        }
    }
    // The last @ ends the user part, so a password may contain one unescaped. A question mark in
    // it has to be escaped, since the options were cut off at the first one.
    if (const auto at = rest.rfind('@'); at != std::string::npos) {
        const std::string user = rest.substr(0, at);
        rest.erase(0, at + 1);
        const auto colon = user.find(':');
        if (colon == std::string::npos) throw std::invalid_argument("ICE server URL user without password");
        // Split first and decoded afterwards, so an escaped colon (%3A) in the name is not taken
        // for the separator.
        server.username = percentDecoded(user.substr(0, colon));
        server.password = percentDecoded(user.substr(colon + 1));
    }
    std::string portText;
    const bool bracketed = !rest.empty() && rest[0] == '[';
    // Brackets keep the colons of an IPv6 address apart from the one before the port: "[::1]:99"
    // gives host "::1" and port text "99".
    if (bracketed) {
        const auto close = rest.find(']');
        if (close == std::string::npos) throw std::invalid_argument("ICE server URL with an open bracket");
        server.host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') throw std::invalid_argument("ICE server URL with text after the address");
            portText = after.substr(1);
            if (portText.empty()) throw std::invalid_argument("ICE server URL with an empty port");
        }
    } else {
        // Without brackets the first colon ends the host, so a bare IPv6 address fails: "::1"
        // leaves an empty host, and "fe80::1" leaves the port text ":1".
        const auto colon = rest.find(':');
        server.host = rest.substr(0, colon);
        if (colon != std::string::npos) {
            portText = rest.substr(colon + 1);
            if (portText.empty()) throw std::invalid_argument("ICE server URL with an empty port");
        }
    }
    // A colon is allowed only in a bracketed host. The slash also rules out a path after the host.
    const char* forbidden = bracketed ? "/[]@" : "/[]@:";
    if (server.host.empty() || !plainText(server.host) || server.host.find_first_of(forbidden) != std::string::npos)
        throw std::invalid_argument("ICE server URL without a usable host");
    // Without a port in the URL, the default set for the kind of server stays.
    if (!portText.empty() && !parsePort(portText, server.port))
        throw std::invalid_argument("ICE server URL with a bad port");
    if (server.kind == IceServer::Kind::Turn && server.username.empty())
        throw std::invalid_argument("TURN server URL without user and password");
    return server;
}

// A URL that cannot be read costs only itself: the others are kept in their order, and the result
// is empty when none is usable.
std::vector<IceServer> parseIceServers(const std::vector<std::string>& urls) {
    std::vector<IceServer> servers;
    for (const auto& url : urls) {
        try {
            servers.push_back(parseIceServer(url));
        } catch (const std::exception& error) {
            log("ICE server skipped (" + std::string(error.what()) + "): " + url.substr(0, 200));
        }
    }
    return servers;
}

std::shared_ptr<Backend> currentBackend() {
    {
        std::lock_guard lock(globalsMutex);
        if (chosenBackend) return chosenBackend;
    }
    // Built once, on the first call that finds no chosen backend. The lock is released before
    // that, because the mutex is not recursive and a log() call during construction would lock it
    // again.
    static const std::shared_ptr<Backend> fallback = makeDefaultBackend();
    return fallback;
}

// Takes effect with the next currentBackend(); callers that already hold the former backend keep
// it alive. A null pointer brings back the default one.
void setBackend(std::shared_ptr<Backend> backend) {
    std::lock_guard lock(globalsMutex);
    chosenBackend = std::move(backend);
}

void log(const std::string& line) {
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard lock(globalsMutex);
        // The sink is copied and then called without the lock, so it may itself call log() or
        // setLogSink() without blocking.
        sink = logSink;
    }
    if (sink)
        sink(line);
    else
        std::fprintf(stderr, "rtc: %s\n", line.c_str());
}

// An empty function sends the lines to stderr again. Another thread may still be inside the former
// sink when this returns, since log() works on a copy.
void setLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(globalsMutex);
    logSink = std::move(sink);
}

}  // namespace pelmora::net::rtc
