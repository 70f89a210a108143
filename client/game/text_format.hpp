// The one place where the game texts reach the language table: a key without arguments, or a key with
// its arguments in placeholder order. Each call names its key as a literal at the call site, so that the
// language check can compare the number of arguments with the placeholders of the texts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "client/text_table.hpp"

namespace pelmora::client {

inline std::string_view translateKey(const TextTable& texts, std::string_view key) { return texts.translate(key); }

inline std::string textWith(const TextTable& texts, std::string_view key, std::initializer_list<std::string_view> args) {
    std::vector<std::string> list;
    list.reserve(args.size());
    for (std::string_view arg : args) list.emplace_back(arg);
    return texts.translateArgs(key, list);
}

// Whether a count takes the singular form in the table's language: one always does, and zero as well
// where the language file says so ("plural.zero = singular", as French does).
inline bool singularCount(const TextTable& texts, std::int64_t count) {
    return count == 1 || (count == 0 && texts.translate("plural.zero") == "singular");
}

// textWith for a text that shows a count: the key's ".one" entry when the count is singular and the
// table has that entry, else the key itself (the plural form).
inline std::string countedTextWith(const TextTable& texts, std::string_view key,
                                   std::initializer_list<std::string_view> args, std::int64_t count) {
    if (singularCount(texts, count)) {
        const std::string singular = std::string(key) + ".one";
        if (texts.contains(singular)) return textWith(texts, singular, args);
    }
    return textWith(texts, key, args);
}

// A number inside a text: plain decimal, a leading "-" when negative, no grouping.
inline std::string decimal(std::int64_t value) { return std::to_string(value); }

}  // namespace pelmora::client
