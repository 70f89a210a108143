// The two language files against the client: every key the client's sources name and every key of the
// generated families is in both files, both files hold the same keys with the same placeholders, no call
// passes more arguments than its text uses (nor fewer than it shows), and every character of both files
// is one the UI fonts draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/game/game_text_keys.hpp"
#include "client/base/text_table.hpp"
#include "engine/board.hpp"
#include "engine/rule_error.hpp"
#include "gfx_font_file.hpp"
#include "net/server_protocol.hpp"

namespace pelmora::client {
namespace {

namespace fs = std::filesystem;

// The tests run in client/game: the client's sources are one folder up.
const fs::path kClientDir = "..";
const fs::path kLanguageDir = kClientDir / "assets" / "lang";

std::string readFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

TextTable loadTable(const char* code) {
    TextTable table;
    table.parse(readFile(kLanguageDir / (std::string(code) + ".lang")));
    return table;
}

// The placeholder numbers a text uses, as formatPlaceholders would replace them.
std::set<int> placeholders(std::string_view text) {
    std::set<int> used;
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        const std::size_t close = text.find('}', open);
        if (close == std::string_view::npos) break;
        const std::string_view inside = text.substr(open + 1, close - open - 1);
        if (inside.empty() || inside.size() > 3 ||
            !std::all_of(inside.begin(), inside.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        used.insert(std::stoi(std::string(inside)));
    }
    return used;
}

// A string literal of the sources and the call arguments that follow it as `"key", {a, b}`, when they do.
struct Literal {
    std::string text;
    std::string file;
    int arguments = -1;  // -1: no argument list follows
    std::string function;  // the text call the literal is an argument of, when it is one
};

// Counts the top-level elements of the brace list that starts at text[open].
int countListElements(const std::string& text, std::size_t open) {
    int depth = 0;
    int elements = 0;
    bool content = false;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {  // skip a literal inside the list
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == '\\') ++i;
            content = true;
            continue;
        }
        if (c == '{' || c == '(' || c == '[') {
            if (depth++ > 0) content = true;
            continue;
        }
        if (c == '}' || c == ')' || c == ']') {
            if (--depth == 0) return elements + (content ? 1 : 0);
            continue;
        }
        if (depth == 1 && c == ',') {
            ++elements;
            content = false;
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            content = true;
        }
    }
    return -1;
}

// The text call whose argument the literal starting at text[start] is: translateArgs(key, {...}),
// textWith(texts, key, {...}), countedTextWith(texts, key, {...}, count) or the game screen's
// countedText(key, {...}, count), the call's name right before
// its opening parenthesis; empty when it is none of them.
std::string textCallOf(const std::string& text, std::size_t start) {
    std::size_t open = start;
    int inner = 0;  // parentheses of earlier arguments, as in texts(), passed over
    while (open > 0) {
        const char c = text[--open];
        if (c == ')') {
            ++inner;
        } else if (c == '(') {
            if (inner == 0) break;
            --inner;
        } else if (c == ';' || c == '{' || c == '}' || c == '"') {
            return {};
        }
    }
    if (open == 0 || text[open] != '(') return {};
    std::size_t end = open;
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    std::size_t begin = end;
    while (begin > 0 && (std::isalnum(static_cast<unsigned char>(text[begin - 1])) || text[begin - 1] == '_')) --begin;
    std::string name = text.substr(begin, end - begin);
    if (name == "translateArgs" || name == "textWith" || name == "countedTextWith") return name;
    // The game screen's own counted text, which writes into its kept buffers, follows the same rule.
    if (name == "countedText") return "countedTextWith";
    return {};
}

// The string literals of one source file, outside comments and #include lines.
std::vector<Literal> literalsOf(const std::string& text, const std::string& file) {
    std::vector<Literal> literals;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = text.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i = text.find("*/", i + 2);
            if (i == std::string::npos) break;
            i += 2;
            continue;
        }
        if (c == '#') {  // a preprocessor line: #include "..." names a file, not a text
            const std::size_t end = text.find('\n', i);
            const std::string line = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
            if (line.rfind("#include", 0) == 0) {
                i = end == std::string::npos ? text.size() : end;
                continue;
            }
        }
        // A quote after a digit or letter is a digit separator (100'000), not a character literal.
        if (c == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
            for (++i; i < text.size() && text[i] != '\''; ++i)
                if (text[i] == '\\') ++i;
            ++i;
            continue;
        }
        if (c == 'R' && i + 1 < text.size() && text[i + 1] == '"') {  // raw string: skipped whole
            const std::size_t paren = text.find('(', i);
            const std::string delimiter = ")" + text.substr(i + 2, paren - i - 2) + "\"";
            const std::size_t end = text.find(delimiter, paren);
            i = end == std::string::npos ? text.size() : end + delimiter.size();
            continue;
        }
        if (c == '"') {
            const std::size_t start = i;
            std::string value;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                value += text[i];
            }
            ++i;
            Literal literal{value, file, -1, {}};
            std::size_t next = i;
            while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next]))) ++next;
            if (next < text.size() && text[next] == ',') {
                ++next;
                while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next]))) ++next;
                if (next < text.size() && text[next] == '{') {
                    literal.function = textCallOf(text, start);
                    if (!literal.function.empty()) literal.arguments = countListElements(text, next);
                }
            }
            literals.push_back(std::move(literal));
            continue;
        }
        ++i;
    }
    return literals;
}

bool isTestSource(const fs::path& path) {
    const std::string name = path.filename().string();
    const auto endsWith = [&](std::string_view end) {
        return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    if (endsWith("_test.cpp") || endsWith("_fuzz.cpp") || endsWith("_bench.cpp") || endsWith("fixture.hpp") ||
        name.find("testing") != std::string::npos || name.find("test_support") != std::string::npos)
        return true;
    for (const auto& part : path)
        if (part == "fuzz" || part == "testing") return true;
    return false;
}

// Dotted literals of the sources that are no text keys: file names by their extension, and the few
// others listed by name.
bool isKeyShaped(const std::string& text) {
    // [a-z][a-z0-9_]* then one or more "." [A-Za-z0-9_]+
    if (text.empty() || text[0] < 'a' || text[0] > 'z' || text.back() == '.') return false;
    bool dotted = false;
    bool afterDot = false;
    for (char c : text) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                          (dotted && c >= 'A' && c <= 'Z');
        if (c == '.') {
            if (afterDot) return false;  // an empty segment
            dotted = afterDot = true;
        } else if (word) {
            afterDot = false;
        } else {
            return false;
        }
    }
    if (!dotted) return false;
    static const std::set<std::string> extensions{
        "bin", "cpp", "csv", "db", "dll", "exe", "glb", "gltf", "h", "hpp", "ini", "jpg", "json", "lang", "log", "md",
        "mtl", "obj", "ogg", "otf", "pem", "pmm", "PMM", "pmr", "pms", "pmsg", "png", "py", "sh", "so", "sqlite",
        "svg", "tmp", "ttf", "txt", "wav", "xml",
    };
    const std::string last = text.substr(text.rfind('.') + 1);
    if (extensions.count(last) != 0) return false;
    if (text.find(".so.") != std::string::npos) return false;  // a versioned shared library, "libx.so.2"
    static const std::set<std::string> notKeys{
        "reject.NAME",  // the form of a result line of the headless netplay driver
    };
    return notKeys.count(text) == 0;
}

struct SourceScan {
    std::set<std::string> keys;
    std::vector<Literal> calls;  // key literals followed by an argument list
};

const SourceScan& scanSources() {
    static const SourceScan scan = [] {
        SourceScan result;
        for (const auto& entry : fs::recursive_directory_iterator(kClientDir)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".hpp")) continue;
            if (isTestSource(path)) continue;
            for (Literal& literal : literalsOf(readFile(path), path.string())) {
                if (!isKeyShaped(literal.text)) continue;
                result.keys.insert(literal.text);
                if (literal.arguments >= 0) result.calls.push_back(std::move(literal));
            }
        }
        return result;
    }();
    return scan;
}

// The keys the code builds from its own tables rather than naming them as literals.
std::set<std::string> generatedKeys() {
    std::set<std::string> keys;
    for (int code = 0; code <= engine::kRuleErrorCount; ++code)
        keys.insert("error." + std::string(engine::ruleErrorName(static_cast<engine::RuleError>(code))));
    for (int code = 0; code <= 8; ++code)
        keys.insert("board.error." + std::string(engine::boardErrorName(static_cast<engine::BoardError>(code))));
    for (int code = 0; code <= 255; ++code)
        keys.insert("server.error." + std::string(net::srv::errorName(static_cast<std::uint8_t>(code))));
    for (const auto* table : {&kResourceKeys, &kResourceTipKeys})
        for (std::string_view key : *table) keys.insert(std::string(key));
    for (std::string_view key : kDevCardKeys) {
        keys.insert(std::string(key));
        keys.insert(std::string(key) + ".desc");
    }
    for (std::string_view key : kProgressCardKeys) {
        keys.insert(std::string(key));
        keys.insert(std::string(key) + ".desc");
    }
    for (const auto& table : {kTrackKeys, kBotLevelKeys, kPortsModeKeys})
        for (std::string_view key : table) keys.insert(std::string(key));
    for (std::string_view key : kEventCardKeys) keys.insert(std::string(key));
    for (std::string_view key : kTerrainKeys) keys.insert(std::string(key));
    // The seat refusals of a game host, the reasons a server link closed, the quick messages and the
    // achievements of the account screen: named by their screens as prefix plus identifier.
    for (const char* name : {"BadProtocol", "WrongRoom", "RoomFull", "GameInProgress", "InvalidToken", "Kicked"})
        keys.insert(std::string("reject.") + name);
    for (const char* name : {"none", "resolve", "connect", "timeout", "tls", "certificate", "lost"})
        keys.insert(std::string("failure.") + name);
    for (int code = 0; code <= 7; ++code) keys.insert("emote." + std::to_string(code));
    for (const char* id : {"first_game", "first_win", "games_10", "games_50", "wins_10", "streak_3", "longest_road",
                           "largest_army", "big_win", "full_table", "giant_slayer"}) {
        keys.insert(std::string("achievement.") + id);
        keys.insert(std::string("achievement.") + id + ".desc");
    }
    return keys;
}

class LanguageFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        french = new TextTable(loadTable("fr"));
        english = new TextTable(loadTable("en"));
    }
    static void TearDownTestSuite() {
        delete french;
        delete english;
    }
    static TextTable* french;
    static TextTable* english;
};
TextTable* LanguageFiles::french = nullptr;
TextTable* LanguageFiles::english = nullptr;

TEST_F(LanguageFiles, BothFilesHoldTheSameKeysAndPlaceholders) {
    ASSERT_GT(french->entries.size(), 500u) << "the French file is missing or nearly empty";
    for (const auto& [key, text] : french->entries) {
        auto other = english->entries.find(key);
        if (other == english->entries.end()) {
            ADD_FAILURE() << "en.lang lacks " << key;
            continue;
        }
        EXPECT_EQ(placeholders(text), placeholders(other->second)) << key;
        EXPECT_FALSE(text.empty()) << "fr " << key;
        EXPECT_FALSE(other->second.empty()) << "en " << key;
    }
    for (const auto& [key, text] : english->entries)
        EXPECT_TRUE(french->entries.count(key)) << "fr.lang lacks " << key;
}

TEST_F(LanguageFiles, EveryKeyOfTheSourcesAndOfTheGeneratedFamilies) {
    const SourceScan& scan = scanSources();
    EXPECT_GT(scan.keys.size(), 150u) << "the scan found too few keys: is the working directory client/game?";
    std::set<std::string> keys = scan.keys;
    const std::set<std::string> generated = generatedKeys();
    keys.insert(generated.begin(), generated.end());
    for (const std::string& key : keys) {
        EXPECT_TRUE(french->entries.count(key)) << "fr.lang lacks " << key;
        EXPECT_TRUE(english->entries.count(key)) << "en.lang lacks " << key;
    }
}

TEST_F(LanguageFiles, CallsPassTheArgumentsTheirTextsUse) {
    const SourceScan& scan = scanSources();
    EXPECT_GT(scan.calls.size(), 50u);
    for (const Literal& call : scan.calls) {
        for (const TextTable* table : {french, english}) {
            auto entry = table->entries.find(call.text);
            if (entry == table->entries.end()) continue;  // reported by the key test
            const std::set<int> used = placeholders(entry->second);
            const int highest = used.empty() ? -1 : *used.rbegin();
            EXPECT_LT(highest, call.arguments) << call.text << " in " << call.file << ": a placeholder without argument";
            EXPECT_EQ(highest + 1, call.arguments) << call.text << " in " << call.file << ": an argument no text shows";
        }
    }
}

bool endsWithOne(const std::string& key) { return key.size() > 4 && key.compare(key.size() - 4, 4, ".one") == 0; }

// A count that can be one has its singular text, and the code reaches that text: a counted key has its
// ".one" entry in both files, a ".one" entry belongs to a key the code calls as counted (never as a plain
// text, which would show "1 points"), and an English text that puts a count before a plural noun has
// its singular unless that count never drops below two.
TEST_F(LanguageFiles, CountsThatCanBeOneHaveASingularTheCodeUses) {
    std::map<std::string, std::set<std::string>> callsOf;  // key -> the text calls that name it
    for (const Literal& call : scanSources().calls) callsOf[call.text].insert(call.function);
    for (const auto& [key, functions] : callsOf) {
        if (functions.count("countedTextWith") == 0) continue;
        EXPECT_EQ(functions.size(), 1u) << key << " is called both as a counted and as a plain text";
        for (const TextTable* table : {french, english})
            EXPECT_TRUE(table->contains(key + ".one")) << key << ".one is missing";
    }
    for (const auto& [key, text] : english->entries) {
        if (!endsWithOne(key)) continue;
        const std::string base = key.substr(0, key.size() - 4);
        EXPECT_EQ(callsOf[base], std::set<std::string>{"countedTextWith"})
            << key << ": its key is not called as counted";
    }
    // Seats of a room (a fraction), the game's winning score and the harbour master's points: never one.
    const std::set<std::string> neverOne{"join.room_line", "log.won", "log.harbormaster"};
    const std::regex countedNoun(
        R"(\{[0-9]\} (free |victory )?(cards|hexes|players|points|pts|resources|roads|ships|knights)\b)");
    for (const auto& [key, text] : english->entries) {
        if (endsWithOne(key) || neverOne.count(key) != 0 || !std::regex_search(text, countedNoun)) continue;
        EXPECT_TRUE(english->contains(key + ".one")) << key << " = " << text << ": no singular";
    }
}

TEST_F(LanguageFiles, RulesSectionsHaveHeadings) {
    for (const char* section : {"goal", "setup", "turn", "build", "robber", "trade", "dev", "awards", "extension",
                                "maremond", "keldar", "variants", "controls"}) {
        for (const TextTable* table : {french, english}) {
            const std::string key = std::string("rules.") + section + ".body";
            auto entry = table->entries.find(key);
            ASSERT_NE(entry, table->entries.end()) << key;
            EXPECT_TRUE(entry->second.rfind("# ", 0) == 0 || entry->second.find("\n# ") != std::string::npos) << key;
            EXPECT_GT(entry->second.size(), 200u) << key << " is too short to explain anything";
        }
    }
}

// The code points of a UTF-8 text; -1 for a malformed sequence.
std::vector<int> codePoints(const std::string& text) {
    std::vector<int> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        int length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
            points.push_back(-1);
            ++i;
            continue;
        }
        int point = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next >> 6) != 2) point = -1;
            if (point >= 0) point = point << 6 | (next & 0x3F);
        }
        points.push_back(point);
        i += static_cast<std::size_t>(length);
    }
    return points;
}

// The 328 characters the UI fonts are rasterised with; anything else draws as the fallback glyph.
bool inGlyphSet(int point) {
    if (point >= 0x20 && point <= 0x7E) return true;
    if (point >= 0xA0 && point <= 0x17F) return true;
    for (int extra : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC})
        if (point == extra) return true;
    return false;
}

TEST_F(LanguageFiles, EveryCharacterIsDrawnByBothFonts) {
    std::vector<std::string> fontData;
    std::vector<gfx::FontFile> fonts;
    for (const char* path : {PELMORA_FONT_REGULAR, PELMORA_FONT_BOLD}) {
        fontData.push_back(readFile(path));
        gfx::FontFile font;
        ASSERT_TRUE(gfx::checkFontFile(reinterpret_cast<const unsigned char*>(fontData.back().data()),
                                       fontData.back().size(), font))
            << path;
        fonts.push_back(font);
    }
    for (const char* code : {"fr", "en"}) {
        const std::string text = readFile(kLanguageDir / (std::string(code) + ".lang"));
        std::set<int> reported;
        int line = 1;
        for (int point : codePoints(text)) {
            if (point == '\n') {
                ++line;
                continue;
            }
            if (point == '\t' || point == '\r' || reported.count(point)) continue;
            const bool drawn = point > 0 && inGlyphSet(point) &&
                               std::all_of(fonts.begin(), fonts.end(), [&](const gfx::FontFile& font) {
                                   return gfx::safeGlyphIndex(font, point) != 0;
                               });
            if (!drawn) {
                reported.insert(point);
                ADD_FAILURE() << code << ".lang line " << line << ": U+" << std::hex << std::uppercase << point
                              << std::dec << " is not drawn by the UI fonts";
            }
        }
    }
}

}  // namespace
}  // namespace pelmora::client
