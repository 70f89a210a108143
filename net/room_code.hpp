// Room codes (generation, normalisation of typed codes) and join links (building and parsing).
// Stateless free functions; codes are drawn from the platform's random source or from one the caller gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::net {

// 23 upper-case letters without I, L and O, then the digits 2 to 9.
inline constexpr std::string_view kRoomCodeAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t kRoomCodeLength = 6;

// Fills a buffer of the given length from a cryptographic random source. The programs pass the platform's:
//   generateRoomCode([](std::uint8_t* data, std::size_t size) { platform::randomBytes(data, size); })
using RandomBytes = std::function<void(std::uint8_t* buffer, std::size_t length)>;

struct JoinLink {
    std::string roomCode;    // a normalised room code
    std::string lanAddress;  // empty, or the host's IPv4 address:port on the LAN
    bool operator==(const JoinLink&) const = default;
};

// A fresh code: one random byte per character, bytes above 247 drawn again so all 31 are equally likely.
// Without an argument the bytes come from the platform's cryptographic source.
std::string generateRoomCode();
std::string generateRoomCode(const RandomBytes& randomBytes);

// Drops spaces and hyphens and upper-cases a-z; the result is a code only when it is 6 alphabet characters.
std::optional<std::string> normalizeRoomCode(std::string_view text);

// scheme "://join/" code, then "?lan=" address when the address is not empty. Escapes and checks nothing.
std::string makeJoinLink(std::string_view scheme, const JoinLink& link);

// Accepts a link with the prefix (case-insensitive) or a bare code; no value when no room code can be read.
// Of the query only "lan=" pieces count, and the last acceptable one wins.
std::optional<JoinLink> parseJoinLink(std::string_view scheme, std::string_view link);

}  // namespace pelmora::net
