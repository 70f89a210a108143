// Test support: reads the hand-written fixture files of testdata/ (hex byte pairs, '#' starts a comment)
// and turns hex text into bytes.
#pragma once

#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelmora::engine::testing {

// Pairs the hex digits of a text into bytes, one character at a time, and loads fixture files
// through the same parser; an odd digit count or a file that cannot be opened throws
// std::runtime_error.
inline std::vector<std::uint8_t> bytesFromHex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    // First digit of an open pair, or -1 between pairs: '4' then 'd' gives 4 * 16 + 13 = 77.
    int high = -1;
    bool comment = false;
    for (char c : text) {
        if (c == '\n') comment = false;
        if (comment) continue;
        if (c == '#') {
            comment = true;
            continue;
        }
        // Skipping leaves an open pair open, so its two digits may stand apart.
        if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
        int value = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + value));
            high = -1;
        }
    }
    if (high >= 0) throw std::runtime_error("odd number of hex digits");
    return bytes;
}

inline std::vector<std::uint8_t> loadHexFixture(const std::string& name) {
    // Resolved against the working directory, which must contain testdata/.
    std::ifstream file("testdata/" + name);
    if (!file) throw std::runtime_error("missing fixture testdata/" + name);
    std::stringstream content;
    content << file.rdbuf();
    return bytesFromHex(content.str());
}

}  // namespace pelmora::engine::testing
