// Player-name and typed-text cleaning.
#include "net/player_name.hpp"

namespace pelmora::net {

std::string sanitizePlayerName(std::string_view name) { return cleanTypedText(name, 48); }

std::string cleanTypedText(std::string_view text, std::size_t maxBytes) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte != 127) clean.push_back(c);
    }
    if (clean.size() > maxBytes) {
        std::size_t cut = maxBytes;
        // Step back while the first byte cut off continues a character (10xxxxxx).
        while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
        clean.resize(cut);
    }
    std::size_t end = clean.size();
    while (end > 0 && clean[end - 1] == ' ') --end;
    std::size_t begin = 0;
    while (begin < end && clean[begin] == ' ') ++begin;
    return clean.substr(begin, end - begin);
}

}  // namespace pelmora::net
