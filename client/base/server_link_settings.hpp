// The stored token keys and the game-server link as the settings describe them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/session/game_protocol.hpp"
#include "client/netplay/network_controller.hpp"
#include "client/base/settings.hpp"
#include "net/server_protocol.hpp"

namespace pelmora::client {

// Two lower-case hexadecimal digits per byte, high four bits first.
std::string bytesToHex(std::span<const std::uint8_t> bytes);
// count bytes from exactly 2 * count hexadecimal digits (either case). Any other length, or any
// character that is not a hexadecimal digit, gives count zero bytes: never a wrong token.
std::vector<std::uint8_t> hexToBytes(std::string_view text, std::size_t count);

// The stored session token (account_token) and seat token (last_seat_token); all zero unless the key
// holds a token of the right length.
net::srv::Token accountTokenFromSettings(const Settings& settings);
SeatToken seatTokenFromHex(std::string_view text);

// The ice_servers value cut at every ',', each piece stripped of leading and trailing spaces, empty
// pieces dropped, in order.
std::vector<std::string> splitIceServers(std::string_view text);

// host, port, TLS flag, CA file and ICE servers from the server_* keys and ice_servers.
ServerSettings serverSettingsFrom(const Settings& settings);

}  // namespace pelmora::client
