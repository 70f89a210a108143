// Token keys in hexadecimal and the server link from the settings.
#include "client/base/server_link_settings.hpp"

#include <algorithm>

#include "engine/bytes.hpp"

namespace pelmora::client {

namespace {

// Turns settings text into what the server link needs: fixed-size tokens, a list of ICE servers
// and a ServerSettings record. Token text goes through hexToBytes, which yields the full decoded
// bytes or all zeros, and toArray copies them into an array of the token's size. Nothing here
// keeps state, and bad input gives zeros, a default port or a shorter list, not an error.
template <std::size_t N>
std::array<std::uint8_t, N> toArray(const std::vector<std::uint8_t>& bytes) {
    std::array<std::uint8_t, N> out{};
    std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
    return out;
}

}  // namespace

std::string bytesToHex(std::span<const std::uint8_t> bytes) { return engine::formatHexBytes(bytes); }

std::vector<std::uint8_t> hexToBytes(std::string_view text, std::size_t count) {
    std::vector<std::uint8_t> bytes(count, 0);
    // This check also keeps text[2 * i + 1] in range: with count 4, the last index read is 7.
    if (text.size() != count * 2) return bytes;
    for (std::size_t i = 0; i < count; ++i) {
        const int high = engine::hexDigitValue(text[2 * i]);
        const int low = engine::hexDigitValue(text[2 * i + 1]);
        // A fresh vector is needed because bytes may be partly filled: "deadbeeg" fails at i = 3,
        // after de, ad and be were stored.
        if (high < 0 || low < 0) return std::vector<std::uint8_t>(count, 0);
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return bytes;
}

net::srv::Token accountTokenFromSettings(const Settings& settings) {
    return toArray<32>(hexToBytes(settings.account_token, 32));
}

SeatToken seatTokenFromHex(std::string_view text) { return toArray<16>(hexToBytes(text, 16)); }

std::vector<std::string> splitIceServers(std::string_view text) {
    std::vector<std::string> servers;
    while (true) {
        const std::size_t comma = text.find(',');
        // Without a comma, substr(0, npos) takes the whole rest, so the last piece is trimmed like
        // the others.
        std::string_view piece = text.substr(0, comma);
        while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
        if (!piece.empty()) servers.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return servers;
}

ServerSettings serverSettingsFrom(const Settings& settings) {
    ServerSettings server;
    server.host = settings.server_host;
    // The settings keep the port within 1..65535 when they are read; a record changed in memory since
    // falls back to the default rather than wrap.
    if (settings.server_port >= 1 && settings.server_port <= 65535) {
        server.port = static_cast<std::uint16_t>(settings.server_port);
    }
    server.tls = settings.server_tls;
    server.caFile = settings.server_ca_file;
    server.iceServers = splitIceServers(settings.ice_servers);
    return server;
}

}  // namespace pelmora::client
