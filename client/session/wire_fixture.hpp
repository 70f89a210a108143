// Test support: messages and files put together byte by byte from their formats, apart from the codecs
// under test (little-endian fields, hex text, and the game protocol's room settings and lobby seats).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora::client::protocol::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes hex(const std::string& text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Little-endian bytes put together field by field, independent of the codec under test.
struct Wire {
    Bytes bytes;
    Wire& u8(std::uint8_t v) { bytes.push_back(v); return *this; }
    Wire& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Wire& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Wire& u64(std::uint64_t v) { return u32(static_cast<std::uint32_t>(v)).u32(static_cast<std::uint32_t>(v >> 32)); }
    Wire& raw(const Bytes& b) { bytes.insert(bytes.end(), b.begin(), b.end()); return *this; }
    Wire& fill(std::size_t count, std::uint8_t v) { bytes.insert(bytes.end(), count, v); return *this; }
    Wire& str(std::size_t length, char c = 'a') { u32(static_cast<std::uint32_t>(length)); return fill(length, c); }
    Wire& text(const std::string& s) { u32(static_cast<std::uint32_t>(s.size())); return raw(Bytes(s.begin(), s.end())); }
    // The default GameConfig: 4 players, 10 points, discard limit 7, random board, no hexes, no ports,
    // rule flags 0, house rules 0.
    Wire& config() { return raw(hex("04 0A 07 00 00000000 00000000 00 00")); }
    // hostDeparture, botTakeover, takeoverDelay, turnTimer [, takeoverLevel]
    Wire& settings(std::uint16_t turnTimer = 0, int takeoverLevel = 1) {
        config().u8(0).u8(1).u16(30).u16(turnTimer);
        return takeoverLevel >= 0 ? u8(static_cast<std::uint8_t>(takeoverLevel)) : *this;
    }
    Wire& seat(std::size_t nameLength = 3, int botLevel = 1, std::uint8_t kind = 1, std::uint8_t connected = 1) {
        u8(kind).str(nameLength).u8(connected).u8(0);
        return botLevel >= 0 ? u8(static_cast<std::uint8_t>(botLevel)) : *this;
    }
    Wire& seats(std::size_t count, int botLevel = 1) {
        u32(static_cast<std::uint32_t>(count));
        for (std::size_t i = 0; i < count; ++i) seat(3, botLevel);
        return *this;
    }
};

}  // namespace pelmora::client::protocol::testing
