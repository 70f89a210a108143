// Key lookup for recorded items and the JSON line of one probed frame.
#include "ui_probe.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pelmora::client::ui {

namespace {

// Splits a text at its placeholders ("{" digits "}"); a text without one gives a single piece.
std::vector<std::string_view> splitAtPlaceholders(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    std::size_t at = 0;
    while ((at = text.find('{', at)) != std::string_view::npos) {
        const std::size_t close = text.find('}', at + 1);
        if (close == std::string_view::npos) break;
        const std::string_view inside = text.substr(at + 1, close - at - 1);
        const bool digits =
            !inside.empty() && std::all_of(inside.begin(), inside.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits) {
            ++at;
            continue;
        }
        pieces.push_back(text.substr(start, at - start));
        start = close + 1;
        at = start;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Whether the bytes at `p` start a well-formed UTF-8 sequence of `length` bytes (no overlong forms,
// no surrogates, nothing above U+10FFFF).
bool wellFormed(const unsigned char* p, std::size_t length) {
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return false;
    }
    if (length == 3) {
        if (p[0] == 0xE0 && p[1] < 0xA0) return false;
        if (p[0] == 0xED && p[1] > 0x9F) return false;
    } else if (length == 4) {
        if (p[0] == 0xF0 && p[1] < 0x90) return false;
        if (p[0] == 0xF4 && p[1] > 0x8F) return false;
    }
    return true;
}

void appendString(std::string& out, std::string_view text) {
    out.push_back('"');
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            switch (c) {
                case '"': out.append("\\\""); break;
                case '\\': out.append("\\\\"); break;
                case '\n': out.append("\\n"); break;
                case '\r': out.append("\\r"); break;
                case '\t': out.append("\\t"); break;
                default:
                    if (c < 0x20 || c == 0x7F) {
                        char escaped[8];
                        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                        out.append(escaped);
                    } else {
                        out.push_back(static_cast<char>(c));
                    }
            }
            ++i;
            continue;
        }
        const std::size_t length = sequenceLength(c);
        if (length == 0 || i + length > text.size() || !wellFormed(bytes + i, length)) {
            out.append("\xEF\xBF\xBD");
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    out.push_back('"');
}

// A number as JSON: whole values without decimals unless `keepPoint`, others with at most `decimals`
// decimals and no trailing zeros. Values that JSON cannot carry (infinities, NaN) are written as 0.
void appendNumber(std::string& out, double value, int decimals, bool keepPoint) {
    if (!std::isfinite(value)) value = 0.0;
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
    std::string_view text(digits);
    if (text.find('.') != std::string_view::npos) {
        while (text.back() == '0') text.remove_suffix(1);
        if (text.back() == '.') text.remove_suffix(1);
    }
    if (text == "-0") text = "0";
    out.append(text);
    if (keepPoint && text.find('.') == std::string_view::npos) out.append(".0");
}

void appendBool(std::string& out, bool value) { out.append(value ? "true" : "false"); }

// The panel an item was drawn on: the latest panel before it whose rectangle holds the item's centre,
// so that a dialog drawn over a screen owns its own widgets and a widget that strays out of its panel
// falls to whatever lies under it. -1 when no panel holds it.
std::int64_t owningPanel(std::span<const ProbeItem> items, std::size_t index) {
    const Rectangle r = items[index].rect;
    const float cx = r.x + r.width / 2.0f;
    const float cy = r.y + r.height / 2.0f;
    for (std::size_t i = index; i-- > 0;) {
        const ProbeItem& candidate = items[i];
        if (candidate.kind != "panel") continue;
        const Rectangle p = candidate.rect;
        if (cx >= p.x && cy >= p.y && cx <= p.x + p.width && cy <= p.y + p.height) return static_cast<std::int64_t>(i);
    }
    return -1;
}

// Lower-case words of letters, digits and "_", the first starting with a letter, joined by dots: the
// shape of every text key ("menu.start", "house.points.tip").
bool looksLikeKey(std::string_view text) {
    bool dotted = false;
    bool wordStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool lower = c >= 'a' && c <= 'z';
        const bool digit = c >= '0' && c <= '9';
        if (c == '.') {
            if (wordStart) return false;
            dotted = true;
            wordStart = true;
            continue;
        }
        if (!lower && !digit && c != '_') return false;
        if (i == 0 && !lower) return false;
        wordStart = false;
    }
    return dotted && !wordStart;
}

}  // namespace

void ProbeKeys::clear() {
    byKey_.clear();
    byOrigin_.clear();
    byText_.clear();
    templates_.clear();
}

void ProbeKeys::add(std::string_view key, std::string_view text) {
    if (!byKey_.emplace(key, text).second) return;
    byOrigin_.emplace(text.data(), key);
    if (text.empty()) return;
    const auto [found, added] = byText_.emplace(text, key);
    if (!added && key < found->second) found->second = key;
    std::vector<std::string_view> pieces = splitAtPlaceholders(text);
    if (pieces.size() < 2) return;
    std::size_t literal = 0;
    for (const std::string_view piece : pieces) literal += piece.size();
    // A text made of placeholders alone would match anything.
    if (literal == 0) return;
    templates_.push_back({key, std::move(pieces), literal});
}

bool ProbeKeys::fills(const Template& pattern, std::string_view text) {
    const std::string_view first = pattern.pieces.front();
    const std::string_view last = pattern.pieces.back();
    if (text.size() < first.size() + last.size()) return false;
    if (text.substr(0, first.size()) != first || text.substr(text.size() - last.size()) != last) return false;
    // The middle pieces in order, each as early as it can be: if any placement fits, this one does.
    std::size_t at = first.size();
    const std::size_t end = text.size() - last.size();
    for (std::size_t i = 1; i + 1 < pattern.pieces.size(); ++i) {
        const std::string_view piece = pattern.pieces[i];
        const std::size_t found = text.substr(0, end).find(piece, at);
        if (found == std::string_view::npos) return false;
        at = found + piece.size();
    }
    return at <= end;
}

std::string_view ProbeKeys::keyOf(const ProbeItem& item) const {
    if (!item.key.empty()) return item.key;
    if (item.origin == nullptr) return {};
    if (const auto found = byOrigin_.find(item.origin); found != byOrigin_.end()) {
        // The item's text must still be the stored text (or a shortened form of it): a caller's own
        // string that merely starts where a stored one did is not that text.
        const std::string_view whole = item.whole.empty() ? std::string_view(item.text) : std::string_view(item.whole);
        if (byKey_.at(found->second) == whole) return found->second;
    }
    const std::string_view text = item.whole.empty() ? std::string_view(item.text) : std::string_view(item.whole);
    if (text.empty()) return {};
    if (const auto found = byText_.find(text); found != byText_.end()) return found->second;
    const Template* best = nullptr;
    for (const Template& pattern : templates_) {
        if (!fills(pattern, text)) continue;
        if (best == nullptr || pattern.literalBytes > best->literalBytes ||
            (pattern.literalBytes == best->literalBytes && pattern.key < best->key)) {
            best = &pattern;
        }
    }
    if (best != nullptr) return best->key;
    // A key that no table holds is shown as the key itself.
    return looksLikeKey(text) ? text : std::string_view{};
}

void appendProbeLine(std::string& out, const ProbeFrame& frame, std::span<const ProbeItem> items,
                     const ProbeKeys& keys) {
    out.append("{\"frame\": ");
    appendNumber(out, static_cast<double>(frame.frame), 0, false);
    out.append(", \"clock\": ");
    appendNumber(out, frame.clock, 3, true);
    out.append(", \"screen\": ");
    appendString(out, frame.screen);
    out.append(", \"mode\": ");
    appendNumber(out, frame.mode, 0, false);
    out.append(", \"window\": [");
    appendNumber(out, frame.width, 0, false);
    out.append(", ");
    appendNumber(out, frame.height, 0, false);
    out.append("], \"scale\": ");
    appendNumber(out, frame.scale, 4, true);
    out.append(", \"items\": [");
    for (std::size_t index = 0; index < items.size(); ++index) {
        const ProbeItem& item = items[index];
        if (index > 0) out.append(", ");
        out.append("{\"kind\": ");
        appendString(out, item.kind);
        out.append(", \"key\": ");
        appendString(out, keys.keyOf(item));
        out.append(", \"text\": ");
        appendString(out, item.text);
        out.append(", \"rect\": [");
        const float rect[4] = {item.rect.x, item.rect.y, item.rect.width, item.rect.height};
        for (int i = 0; i < 4; ++i) {
            if (i > 0) out.append(", ");
            appendNumber(out, rect[i], 2, false);
        }
        out.append("], \"enabled\": ");
        appendBool(out, item.enabled);
        out.append(", \"field\": ");
        appendNumber(out, item.field, 0, false);
        out.append(", \"focus\": ");
        appendBool(out, item.focus);
        out.append(", \"panel\": ");
        appendNumber(out, static_cast<double>(owningPanel(items, index)), 0, false);
        // The toolkit keeps the caller's text in `whole` only when it drew a shortened form of it.
        out.append(", \"cut\": ");
        appendBool(out, !item.whole.empty());
        out.append("}");
    }
    out.append("]");
    if (!frame.game.empty()) {
        out.append(", \"game\": ");
        out.append(frame.game);
    }
    out.append("}\n");
}

}  // namespace pelmora::client::ui
