// The line parser of language and settings files, lookups down the fallback chain, and placeholders.
#include "client/base/text_table.hpp"

namespace pelmora::client {

namespace {

// Turns "key = value" text into a table, resolves keys through a chain of tables and fills
// numbered placeholders. Parsing cuts the text into views line by line and makes strings just for
// what it stores, trimming before it unescapes. Lookups return views into the table that holds the
// key, so a later parse or clear can leave such a view dangling. The two formatting forms share
// one template, and the form that writes into a caller's buffer empties it first.
bool isLeadingBlank(char c) { return c == ' ' || c == '\t'; }
bool isTrailingBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A carriage return is cut at the back but not at the front, which is enough for CRLF text: the
// line feed is already gone and "\r" is the last character left. A line holding just "\r" becomes
// empty.
std::string_view trim(std::string_view text) {
    while (!text.empty() && isLeadingBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isTrailingBlank(text.back())) text.remove_suffix(1);
    return text;
}

// "\n" is a line feed, a backslash before any other character is that character, and a backslash at
// the very end stays.
std::string unescape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // The bound check keeps a final backslash from reading past the end; it falls to the other
        // branch and is copied as it stands.
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
            out.push_back(value[i] == 'n' ? '\n' : value[i]);
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

}  // namespace

std::size_t TextTable::parse(std::string_view text) {
    // The casts matter where char is signed: byte 0xEF would then be negative and would not equal
    // 0xEF.
    if (text.size() > 2 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF) {
        text.remove_prefix(3);
    }
    std::size_t stored = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // Without a final line feed end is npos, and npos + 1 wraps to 0, so nothing would be
        // removed and the loop would not end.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, equals));
        if (key.empty()) continue;
        std::string value = unescape(trim(line.substr(equals + 1)));
        // The transparent hash and comparison let the view be looked up directly; a key string is
        // built just for a new entry.
        auto found = entries.find(key);
        if (found != entries.end()) {
            found->second = std::move(value);
        } else {
            entries.emplace(std::string(key), std::move(value));
        }
        ++stored;
    }
    return stored;
}

bool TextTable::contains(std::string_view key) const {
    // The chain has to end in a null fallback. In a cycle, a key that no table holds would keep
    // this loop running for ever.
    for (const TextTable* table = this; table != nullptr; table = table->fallback) {
        if (table->entries.find(key) != table->entries.end()) return true;
    }
    return false;
}

std::string_view TextTable::translate(std::string_view key) const {
    for (const TextTable* table = this; table != nullptr; table = table->fallback) {
        auto found = table->entries.find(key);
        if (found != table->entries.end()) return found->second;
    }
    return key;
}

std::string TextTable::translateArgs(std::string_view key, const std::vector<std::string>& args) const {
    return formatPlaceholders(translate(key), args);
}

void TextTable::translateArgsInto(std::string& out, std::string_view key,
                                  std::span<const std::string_view> args) const {
    // The buffer is cleared before the text is read, so neither key nor args may view the contents
    // of out. A key without an entry comes back as the text itself.
    formatPlaceholdersInto(out, translate(key), args);
}

void TextTable::clear() {
    entries.clear();
    fallback = nullptr;
}

namespace {

template <typename Args>
void appendFormatted(std::string& out, std::string_view text, const Args& args) {
    out.reserve(out.size() + text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '{') {
            const std::size_t close = text.find('}', i + 1);
            if (close != std::string_view::npos && close > i + 1) {
                bool digits = true;
                std::size_t index = 0;
                for (std::size_t k = i + 1; k < close && digits; ++k) {
                    const char c = text[k];
                    if (c < '0' || c > '9') {
                        // This stops the number from overflowing. With two arguments, "{99}"
                        // reaches 9, which is past 2, and the second digit is ignored; 9 has no
                        // argument, so the placeholder stays.
                        digits = false;
                    } else if (index <= args.size()) {
                        // Once the number passes the argument count it has no argument, however long.
                        index = index * 10 + static_cast<std::size_t>(c - '0');
                    }
                }
                if (digits && index < args.size()) {
                    out += args[index];
                    i = close + 1;
                    continue;
                }
            }
        }
        // Just one character is copied after a failed match, so the scan resumes inside the
        // braces: "{{0}}" copies the first brace and then replaces "{0}".
        out.push_back(text[i]);
        ++i;
    }
}

}  // namespace

std::string formatPlaceholders(std::string_view text, const std::vector<std::string>& args) {
    std::string out;
    appendFormatted(out, text, args);
    return out;
}

void formatPlaceholdersInto(std::string& out, std::string_view text, std::span<const std::string_view> args) {
    out.clear();
    appendFormatted(out, text, args);
}

std::string chooseLanguage(std::string_view languageSetting, std::string_view userLocale) {
    const std::string_view chosen = languageSetting == "auto" ? userLocale : languageSetting;
    return chosen == "fr" ? "fr" : "en";
}

std::string languageFilePath(std::string_view code) {
    std::string path = "lang/";
    path += code;
    path += ".lang";
    return path;
}

}  // namespace pelmora::client
