// Settings::parse and TextTable::parse on arbitrary text. Beyond not crashing: a parsed record is within
// its ranges, its file text has 24 lines, and once read back a record reads back unchanged; a table's
// keys are never empty and never hold an '='.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "client/base/settings.hpp"
#include "client/base/text_table.hpp"

using pelmora::client::Settings;
using pelmora::client::TextTable;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const Settings parsed = Settings::parse(text);
    Settings normalized = parsed;
    normalized.normalize();
    if (!(normalized == parsed)) std::abort();
    const std::string file = parsed.serialize();
    std::size_t lines = 0;
    for (char c : file) lines += c == '\n';
    if (lines != 24 || file.find('\r') != std::string::npos) std::abort();
    // Reading drops the line breaks and the outer blanks of a value; after one round nothing changes.
    const Settings once = Settings::parse(file);
    if (!(Settings::parse(once.serialize()) == once)) std::abort();

    TextTable table;
    const std::size_t stored = table.parse(text);
    if (stored < table.entries.size()) std::abort();
    for (const auto& [key, value] : table.entries) {
        if (key.empty() || key.find('=') != std::string::npos || key.find('\n') != std::string::npos) std::abort();
        if (table.translate(key) != value) std::abort();
        (void)pelmora::client::formatPlaceholders(value, {"a", "{0}", "{1}"});
    }
    return 0;
}
