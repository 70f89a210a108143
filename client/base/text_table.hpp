// Key-to-text tables for the interface languages, with a fallback table, and the line parser that the
// language files and the settings file share.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pelmora::client {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

struct TextTable {
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> entries;
    const TextTable* fallback = nullptr;  // not owned; followed to the end of the chain

    // Adds the "key = value" lines of the text (a key seen again replaces its value) and gives the number
    // of lines stored, replacements included. Skips a leading byte order mark, blank lines, "#" comments,
    // lines without "=" and lines with an empty key.
    std::size_t parse(std::string_view text);
    // In this table or anywhere down its fallback chain.
    bool contains(std::string_view key) const;
    // The text of the first table in the chain that holds the key, else the key itself. A view of the
    // stored text (valid while the table is unchanged) or of the caller's key.
    std::string_view translate(std::string_view key) const;
    // translate, then formatPlaceholders.
    std::string translateArgs(std::string_view key, const std::vector<std::string>& args) const;
    // The same written over `out`, which keeps its storage (what a frame drawn again and again uses).
    void translateArgsInto(std::string& out, std::string_view key, std::span<const std::string_view> args) const;
    // No entries and no fallback.
    void clear();
};

// Replaces {0}, {1} ... by the arguments; a placeholder whose braces hold anything but decimal digits, or
// whose number has no argument, stays as written. Arguments are never scanned again.
std::string formatPlaceholders(std::string_view text, const std::vector<std::string>& args);
void formatPlaceholdersInto(std::string& out, std::string_view text, std::span<const std::string_view> args);

// The interface language for the language setting ("fr", "en" or "auto") and the user's locale code
// (two or three lower-case letters, or empty): "fr" when the setting, or for "auto" the locale, is
// exactly "fr"; "en" in every other case.
std::string chooseLanguage(std::string_view languageSetting, std::string_view userLocale);

// "lang/" code ".lang", relative to the assets directory.
std::string languageFilePath(std::string_view code);

}  // namespace pelmora::client
