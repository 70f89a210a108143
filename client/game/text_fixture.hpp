// Language tables for the text tests: names of codes in plain words, "echo" entries that show which
// arguments a call passed, in which order, and how many ("log.dice[Ann|7|{2}|{3}]"), and the real files.
#pragma once

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "client/base/text_table.hpp"

namespace pelmora::client::testing {

inline void addEntry(TextTable& table, std::string_view key, std::string_view value) {
    table.entries[std::string(key)] = std::string(value);
}

inline void addEcho(TextTable& table, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) addEntry(table, key, std::string(key) + "[{0}|{1}|{2}|{3}]");
}

// Resource, card, track, terrain and event names in short English words.
inline TextTable namedTable() {
    TextTable table;
    const std::pair<std::string_view, std::string_view> names[] = {
        {"resource.brick", "brick"}, {"resource.lumber", "lumber"}, {"resource.wool", "wool"},
        {"resource.grain", "grain"}, {"resource.ore", "ore"}, {"resource.paper", "paper"},
        {"resource.cloth", "cloth"}, {"resource.coin", "coin"}, {"resource.unknown", "?res"},
        {"devcard.knight", "knight"}, {"devcard.monopoly", "monopoly"}, {"devcard.unknown", "?card"},
        {"track.trade", "trade"}, {"track.politics", "politics"}, {"track.science", "science"},
        {"progress.printing", "printing"}, {"progress.spy", "spy"}, {"progress.unknown", "?progress"},
        {"progress.wedding", "wedding"},
        {"event.good_neighbors", "good neighbours"}, {"event.none", "no event"},
        {"terrain.hills", "hills"}, {"terrain.desert", "desert"}, {"terrain.sea", "sea"},
        {"terrain.gold", "gold"}, {"terrain.fields", "fields"}, {"terrain.pasture", "pasture"},
        {"common.nothing", "nothing"},
    };
    for (const auto& [key, value] : names) addEntry(table, key, value);
    return table;
}

// A language file of the client, read from the folder the text tests run in (client/game).
inline TextTable languageFile(const char* code) {
    std::ifstream file(std::string("../assets/lang/") + code + ".lang", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    TextTable table;
    table.parse(text.str());
    return table;
}

}  // namespace pelmora::client::testing
