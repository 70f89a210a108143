// Room-code generation and normalisation, join-link builder and parser.
#include "net/room_code.hpp"

#include <utility>

#include "platform/services.hpp"

namespace pelmora::net {

namespace {

// 248 = 8 x 31: bytes 0-247 map evenly onto the alphabet, the rest are drawn again.
constexpr std::uint8_t kLastUsableByte = 247;
constexpr std::string_view kLinkPath = "://join/";
constexpr std::string_view kLanKey = "lan=";
constexpr std::string_view kLanAddressBytes = "0123456789.:";
constexpr std::size_t kLanAddressMax = 21;  // "255.255.255.255:65535"

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Folds ASCII letters only and ignores the locale; other bytes pass unchanged.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && isAsciiSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool startsWithFolded(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (asciiLower(text[i]) != asciiLower(prefix[i])) return false;
    }
    return true;
}

// Checks length and characters, not structure. An empty value passes too and leaves the address
// empty.
bool isLanAddressValue(std::string_view value) {
    return value.size() <= kLanAddressMax && value.find_first_not_of(kLanAddressBytes) == std::string_view::npos;
}

}  // namespace

// Draws one byte per attempt until the code is full, so randomBytes must sooner or later give
// values up to 247.
std::string generateRoomCode(const RandomBytes& randomBytes) {
    std::string code;
    code.reserve(kRoomCodeLength);
    while (code.size() < kRoomCodeLength) {
        std::uint8_t byte = 0;
        randomBytes(&byte, 1);
        if (byte > kLastUsableByte) continue;
        // Byte 200 gives index 200 - 6 x 31 = 14. Taking 248 to 255 as well would make the first
        // eight characters of the alphabet more likely.
        code.push_back(kRoomCodeAlphabet[byte % kRoomCodeAlphabet.size()]);
    }
    return code;
}

std::string generateRoomCode() {
    return generateRoomCode([](std::uint8_t* buffer, std::size_t length) { platform::randomBytes(buffer, length); });
}

// Drops spaces and hyphens wherever they stand and raises lower-case letters before the alphabet
// is checked, so "abc-def" is tested as "ABCDEF".
std::optional<std::string> normalizeRoomCode(std::string_view text) {
    std::string code;
    for (char c : text) {
        if (c == ' ' || c == '-') continue;
        if (code.size() == kRoomCodeLength) return std::nullopt;  // a seventh character: too long already
        code.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
    }
    if (code.size() != kRoomCodeLength) return std::nullopt;
    for (char c : code) {
        if (kRoomCodeAlphabet.find(c) == std::string_view::npos) return std::nullopt;
    }
    return code;
}

// Joins the parts without checking or escaping them, so the caller must pass a valid code and
// address.
std::string makeJoinLink(std::string_view scheme, const JoinLink& link) {
    std::string text;
    text.append(scheme).append(kLinkPath).append(link.roomCode);
    if (!link.lanAddress.empty()) text.append("?").append(kLanKey).append(link.lanAddress);
    return text;
}

std::optional<JoinLink> parseJoinLink(std::string_view scheme, std::string_view link) {
    std::string_view text = trim(link);
    std::string prefix = std::string(scheme) + std::string(kLinkPath);
    // The prefix is optional, so a bare room code typed by hand is parsed too. Its case does not
    // matter.
    if (startsWithFolded(text, prefix)) text.remove_prefix(prefix.size());

    std::size_t question = text.find('?');
    // Without a question mark the position is npos, and substr then takes the whole text.
    std::string_view codePart = text.substr(0, question);
    while (!codePart.empty() && codePart.back() == '/') codePart.remove_suffix(1);

    std::optional<std::string> code = normalizeRoomCode(codePart);
    if (!code) return std::nullopt;

    JoinLink result;
    result.roomCode = std::move(*code);
    if (question == std::string_view::npos) return result;

    std::string_view query = text.substr(question + 1);
    // Each turn cuts off one piece up to the next '&', so the loop ends once the query is used up.
    // Pieces with other keys are skipped, and unlike the prefix the key must match in case.
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view piece = query.substr(0, amp);
        query = (amp == std::string_view::npos) ? std::string_view{} : query.substr(amp + 1);
        if (piece.size() < kLanKey.size() || piece.substr(0, kLanKey.size()) != kLanKey) continue;
        std::string_view value = piece.substr(kLanKey.size());
        // A value that fails the check is ignored and the link still parses. With several good
        // values the last one wins. Nothing is percent-decoded, so a value with an encoded colon
        // fails on its '%'.
        if (isLanAddressValue(value)) result.lanAddress = std::string(value);
    }
    return result;
}

}  // namespace pelmora::net
