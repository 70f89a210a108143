// The frame probe's text side: finding the text key behind what a widget showed, and writing one frame
// of recorded items as one JSON line for the screen tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui.hpp"

namespace pelmora::client::ui {

// Finds the key of a recorded item among the language texts: first by where its text was stored (a
// view handed out by the language table), then by equal text, then by a text with placeholders that the
// shown text fills. The views given to `add` must stay valid while the index is used.
class ProbeKeys {
public:
    void clear();
    // Adds one entry; an entry added earlier wins over a later one with the same key.
    void add(std::string_view key, std::string_view text);
    std::size_t size() const { return byKey_.size(); }
    // The item's attached key, else the key found for it, else empty.
    std::string_view keyOf(const ProbeItem& item) const;

private:
    struct Template {
        std::string_view key;
        std::vector<std::string_view> pieces;  // the literal parts around the placeholders, first and last included
        std::size_t literalBytes = 0;
    };
    static bool fills(const Template& pattern, std::string_view text);

    std::unordered_map<std::string_view, std::string_view> byKey_;
    std::unordered_map<const char*, std::string_view> byOrigin_;
    std::unordered_map<std::string_view, std::string_view> byText_;  // the smallest key of each text
    std::vector<Template> templates_;
};

// What the probe line says about the frame besides its items.
struct ProbeFrame {
    std::int64_t frame = 0;
    double clock = 0.0;
    std::string_view screen;
    std::int32_t mode = 0;
    int width = 0;
    int height = 0;
    float scale = 1.0f;
    // A screen's own JSON object, written as the member "game" when not empty (the game screen's state).
    std::string_view game;
};

// Appends the frame's JSON line, with its line feed, to `out`. Texts that are not valid UTF-8 carry
// U+FFFD in place of each bad byte, so every line parses. Each item also says which panel it lies on
// ("panel": the index among the items of the latest earlier panel that holds its centre, -1 for none)
// and whether its text was shortened with an ellipsis to fit ("cut").
void appendProbeLine(std::string& out, const ProbeFrame& frame, std::span<const ProbeItem> items,
                     const ProbeKeys& keys);

}  // namespace pelmora::client::ui
