// Language tables: the line syntax, lookups down the fallback chain, placeholders and the language rule.
#include "client/base/text_table.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/services.hpp"

namespace pelmora::client {
namespace {

// Checks the table against literal texts: what parsing stores and counts, what a lookup returns
// and from whose memory, how placeholders are filled and which language is chosen. The tests build
// their own tables, so they share no table state. The last one changes process-wide environment
// variables and puts them back at its end.
TEST(TextTableParse, LinesAsTheyAreWritten) {
    TextTable table;
    const std::size_t stored = table.parse(
        "a = b = c\n"
        " \t key \t=\t value \t\r\n"
        "empty =\n"
        "= no key\n"
        "# comment = skipped\n"
        "   # indented comment\n"
        "hash = #value\n"
        "no equals sign\n"
        "\n"
        "newline = one\\ntwo\n"
        "backslash = a\\\\b\n"
        "kept = \\  spaced\n"
        "tail = end\\\n"
        "other = \\x\\=\n"
        "last = no line feed");
    // Fifteen lines go in and five are skipped: the one with an empty key, two comments, the one
    // without an equals sign and the blank one.
    EXPECT_EQ(stored, 10u);
    EXPECT_EQ(table.entries.size(), 10u);
    // The split is at the first equals sign, so later ones belong to the value.
    EXPECT_EQ(table.translate("a"), "b = c");
    EXPECT_EQ(table.translate("key"), "value");
    // An empty value is still an entry. Since translate gives a key without an entry back as
    // itself, contains is what tells the two cases apart.
    EXPECT_TRUE(table.contains("empty"));
    EXPECT_EQ(table.translate("empty"), "");
    EXPECT_EQ(table.translate("hash"), "#value");
    // Had the comment line been parsed, its key would have been "# comment", the text before its
    // equals sign.
    EXPECT_FALSE(table.contains("# comment"));
    EXPECT_EQ(table.translate("newline"), "one\ntwo");
    EXPECT_EQ(table.translate("backslash"), "a\\b");
    // The backslash shields both blanks from trimming, because trimming stops at it and unescaping
    // then drops it.
    EXPECT_EQ(table.translate("kept"), "  spaced");
    // The text is cut into lines before unescaping, so this backslash is the last character of its
    // value and does not join the next line on.
    EXPECT_EQ(table.translate("tail"), "end\\");
    EXPECT_EQ(table.translate("other"), "x=");
    EXPECT_EQ(table.translate("last"), "no line feed");
}

TEST(TextTableParse, RepeatedKeysReplaceAndCount) {
    TextTable table;
    // The return value counts lines and not distinct keys: two lines stored, one entry left.
    EXPECT_EQ(table.parse("k = 1\nk = 2\n"), 2u);
    EXPECT_EQ(table.entries.size(), 1u);
    EXPECT_EQ(table.translate("k"), "2");
    // A second parse adds to the table and overwrites what it names.
    EXPECT_EQ(table.parse("k = 3\nj = 4"), 2u);
    EXPECT_EQ(table.translate("k"), "3");
    EXPECT_EQ(table.translate("j"), "4");
}

TEST(TextTableParse, ByteOrderMarkAndLineEnds) {
    const std::string bom = "\xEF\xBB\xBF";
    TextTable onlyMark;
    EXPECT_EQ(onlyMark.parse(bom), 0u);
    TextTable markAndLine;
    EXPECT_EQ(markAndLine.parse(bom + "menu.quit = Quitter"), 1u);
    // The count alone would be 1 even with the mark left in, since the mark would just become part
    // of the key. This lookup is what shows that it was removed.
    EXPECT_EQ(markAndLine.translate("menu.quit"), "Quitter");

    TextTable crlf;
    crlf.parse(bom + "a = 1\r\nb = 2\r\n");
    TextTable lf;
    lf.parse("a = 1\nb = 2\n");
    // Map equality ignores iteration order, so this compares keys and values alone. A carriage
    // return left on a value would make the maps differ.
    EXPECT_EQ(crlf.entries, lf.entries);

    // A mark that is not at the start, or a partial one, is part of the text.
    TextTable partial;
    // Two bytes are too short for the mark check, so they are read as a line without an equals
    // sign and skipped.
    EXPECT_EQ(partial.parse("\xEF\xBB"), 0u);
    TextTable empty;
    EXPECT_EQ(empty.parse(""), 0u);
}

TEST(TextTableLookup, FallbackChainThenTheKeyItself) {
    TextTable french;
    french.parse("menu.quit = Quitter\nmenu.play = Jouer\n");
    TextTable english;
    english.parse("menu.quit = Quit\n");
    // The table keeps a plain pointer, so french has to outlive its use through english. It is
    // declared first and is therefore destroyed last.
    english.fallback = &french;

    EXPECT_EQ(english.translate("menu.quit"), "Quit");
    EXPECT_EQ(english.translate("menu.play"), "Jouer");
    EXPECT_EQ(english.translate("menu.none"), "menu.none");
    EXPECT_TRUE(english.contains("menu.play"));
    EXPECT_FALSE(english.contains("menu.none"));
    EXPECT_FALSE(french.contains("menu.none"));

    // The missing key comes back as a view of the caller's text; a stored one as a view of the table.
    const std::string key = "menu.none";
    // Comparing data pointers shows that no copy was made, which equal text would not prove.
    EXPECT_EQ(english.translate(key).data(), key.data());
    EXPECT_EQ(english.translate("menu.quit").data(), english.entries.find("menu.quit")->second.data());

    EXPECT_EQ(english.translateArgs("menu.none", {"x"}), "menu.none");
    english.clear();
    EXPECT_TRUE(english.entries.empty());
    EXPECT_EQ(english.fallback, nullptr);
    // This key was found through the fallback before clear. Getting the key back shows that the
    // link went as well as the entries.
    EXPECT_EQ(english.translate("menu.play"), "menu.play");
}

TEST(TextTablePlaceholders, OnlyDigitsWithAnArgumentAreReplaced) {
    const std::vector<std::string> ab{"A", "B"};
    const std::vector<std::string> a{"A"};
    // The cases cover a number without an argument, a leading zero, a sign, empty braces, a
    // letter, a missing closing brace, nested braces, a blank inside and a number too long for an
    // index.
    const struct {
        std::string_view text;
        const std::vector<std::string>* args;
        std::string_view expected;
    } cases[] = {
        {"{0} vs {1}", &ab, "A vs B"},
        {"{0} vs {1}", &a, "A vs {1}"},
        {"{00}", &a, "A"},
        {"{-1}", &a, "{-1}"},
        {"{}", &a, "{}"},
        {"{x}", &a, "{x}"},
        {"{0", &a, "{0"},
        {"{{0}}", &a, "{A}"},
        {"{0 }", &a, "{0 }"},
        {"{99999999999999999999999}", &a, "{99999999999999999999999}"},
        {"no braces", &ab, "no braces"},
        {"{1}{0}{1}", &ab, "BAB"},
    };
    // The form that writes over a kept buffer gives the same text whatever the buffer held before.
    std::string reused = "left over from an earlier, longer text";
    for (const auto& c : cases) {
        EXPECT_EQ(formatPlaceholders(c.text, *c.args), c.expected) << c.text;
        // The views point into the strings of ab and a, which live to the end of the test.
        const std::vector<std::string_view> views(c.args->begin(), c.args->end());
        formatPlaceholdersInto(reused, c.text, views);
        EXPECT_EQ(reused, c.expected) << c.text;
    }

    // An argument's own braces are never read again.
    EXPECT_EQ(formatPlaceholders("{0}{1}", {"{1}", "B"}), "{1}B");

    TextTable table;
    table.parse("game.won = {0} gagne avec {1} points");
    EXPECT_EQ(table.translateArgs("game.won", {"Ana", "10"}), "Ana gagne avec 10 points");
    const std::string_view args[] = {"Ana", "10"};
    table.translateArgsInto(reused, "game.won", args);
    EXPECT_EQ(reused, "Ana gagne avec 10 points");
}

TEST(TextTableLanguage, FrenchOnlyWhenChosenOrTheLocaleIsFrench) {
    // The match is exact: "fra" and "FR" both give "en". An empty setting does not count as
    // "auto", so even a French locale gives "en" there.
    const struct {
        std::string_view setting, locale, expected;
    } cases[] = {
        {"fr", "", "fr"},     {"fr", "de", "fr"},   {"en", "fr", "en"},   {"auto", "fr", "fr"},
        {"auto", "de", "en"}, {"auto", "", "en"},   {"auto", "fra", "en"}, {"auto", "en", "en"},
        {"FR", "fr", "en"},   {"", "fr", "en"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseLanguage(c.setting, c.locale), c.expected) << c.setting << " / " << c.locale;
    }
    EXPECT_EQ(languageFilePath("fr"), "lang/fr.lang");
    EXPECT_EQ(languageFilePath("en"), "lang/en.lang");
}

#if !defined(_WIN32)
// "auto" follows LC_ALL, then LC_MESSAGES, then LANG, as the platform reads them.
TEST(TextTableLanguage, AutoFollowsTheEnvironmentLocale) {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        // The value is copied because the pointer from getenv may no longer be good once setenv or
        // unsetenv has run.
        saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    // A null argument removes its variable, so a call fixes all three and nothing leaks in from
    // the previous call or from the machine.
    auto set = [](const char* all, const char* messages, const char* lang) {
        const char* values[] = {all, messages, lang};
        const char* keys[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        for (int i = 0; i < 3; ++i) {
            if (values[i] != nullptr) ::setenv(keys[i], values[i], 1);
            else ::unsetenv(keys[i]);
        }
        return chooseLanguage("auto", platform::userLocale());
    };
    EXPECT_EQ(set("fr_CA.UTF-8", nullptr, nullptr), "fr");
    EXPECT_EQ(set(nullptr, "fr-BE", "de_DE.UTF-8"), "fr");
    // The first variable that names a language decides, even when the later ones say French.
    EXPECT_EQ(set("de_DE.UTF-8", "fr_FR.UTF-8", "fr_FR.UTF-8"), "en");
    EXPECT_EQ(set(nullptr, nullptr, "fr_FR.UTF-8"), "fr");
    // "C" names no language, so the search goes on to LANG. With nothing after it, the result is
    // "en".
    EXPECT_EQ(set("C", nullptr, "fr_FR.UTF-8"), "fr");
    EXPECT_EQ(set(nullptr, nullptr, nullptr), "en");
    EXPECT_EQ(set(nullptr, nullptr, "C"), "en");
    // The failed expectations above do not leave the function, so this restore still runs after
    // one, and a variable that was unset before is removed again.
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) ::setenv(names[i], saved[i]->c_str(), 1);
        else ::unsetenv(names[i]);
    }
}
#endif

}  // namespace
}  // namespace pelmora::client
