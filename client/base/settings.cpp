// Settings: reading through the text-table parser, clamping, the fixed text form and its writing.
#include "client/base/settings.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <span>

#include "client/session/atomic_file.hpp"
#include "client/base/text_table.hpp"

#ifndef PELMORA_DEFAULT_SERVER
// Reads, clamps and writes the player's settings, with one table, kFields, driving both
// directions. Settings::parse lets TextTable split the text, stores each known key through its
// field's member pointer, then calls normalize. serialize walks the same table, so a field added
// there is both read and written. loadSettingsFile and saveSettingsFile add the file access around
// these two and report failure through their results. The name defined here is the default host
// for builds that set none.
#define PELMORA_DEFAULT_SERVER "localhost"
#endif

namespace pelmora::client {

namespace {

// An optional sign and digits at the start of the value, the rest ignored; 0 without digits. Values
// beyond 32 bits saturate, so they clamp like any other out-of-range number.
std::int32_t readDecimal(std::string_view value) {
    std::size_t i = 0;
    bool negative = false;
    // The sign is tested and stepped over in one expression: "-3" leaves i at 1 and negative true.
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    std::int64_t number = 0;
    std::size_t digits = 0;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') {
        // Capping after each digit keeps number * 10 far inside 64 bits however long the text is.
        // The cap itself lies beyond the 32-bit range, so the clamp at the end still saturates:
        // 99999999999999 gives INT32_MAX.
        number = std::min<std::int64_t>(number * 10 + (value[i] - '0'), std::int64_t{1} << 32);
        ++i;
        ++digits;
    }
    if (digits == 0) return 0;
    if (negative) number = -number;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, INT32_MIN, INT32_MAX));
}

// Each key once, in file order, with how it is read and written.
struct Field {
    std::string_view key;
    // A field must have exactly one of the three member pointers set, as the helpers below ensure.
    // parse and serialize test text and flag, then use number without testing it.
    std::string Settings::*text = nullptr;
    std::int32_t Settings::*number = nullptr;
    bool Settings::*flag = nullptr;
    bool flagDefault = false;  // false: true only for "1"; true: false only for "0"
};

constexpr Field text(std::string_view key, std::string Settings::*member) { return Field{key, member, nullptr, nullptr, false}; }
constexpr Field number(std::string_view key, std::int32_t Settings::*member) { return Field{key, nullptr, member, nullptr, false}; }
constexpr Field flag(std::string_view key, bool Settings::*member, bool byDefault) {
    return Field{key, nullptr, nullptr, member, byDefault};
}

const Field kFields[] = {
    text("player_name", &Settings::player_name),
    flag("orbit_camera", &Settings::orbit_camera, false),
    text("last_address", &Settings::last_address),
    text("last_room_code", &Settings::last_room_code),
    text("last_host_address", &Settings::last_host_address),
    text("last_seat_token", &Settings::last_seat_token),
    text("server_host", &Settings::server_host),
    number("server_port", &Settings::server_port),
    flag("server_tls", &Settings::server_tls, true),
    text("server_ca_file", &Settings::server_ca_file),
    text("ice_servers", &Settings::ice_servers),
    text("account_token", &Settings::account_token),
    flag("room_listed", &Settings::room_listed, true),
    text("language", &Settings::language),
    number("ui_scale", &Settings::ui_scale),
    number("quality", &Settings::quality),
    number("fps_limit", &Settings::fps_limit),
    number("music_volume", &Settings::music_volume),
    number("effects_volume", &Settings::effects_volume),
    number("board_theme", &Settings::board_theme),
    flag("colorblind", &Settings::colorblind, false),
    number("animations", &Settings::animations),
    number("board_style", &Settings::board_style),
};
// The count must change together with the table. The written file has one line more, for the
// comment.
static_assert(std::size(kFields) == 23);

}  // namespace

std::string_view defaultServerHost() { return PELMORA_DEFAULT_SERVER; }

Settings Settings::parse(std::string_view text) {
    TextTable table;
    table.parse(text);
    Settings settings;
    // Walking the table and not the text leaves unknown keys unread, and an absent key keeps the
    // default already in settings.
    for (const Field& field : kFields) {
        if (!table.contains(field.key)) continue;
        const std::string_view value = table.translate(field.key);
        if (field.text != nullptr) {
            settings.*field.text = std::string(value);
        } else if (field.flag != nullptr) {
            // For a flag that defaults to true, an empty value or "no" still reads as true. For
            // the others "true" and "01" read as false.
            settings.*field.flag = field.flagDefault ? value != "0" : value == "1";
        } else if (field.number == &Settings::server_port) {
            const std::int32_t port = readDecimal(value);
            // normalize does not touch the port, so the range is enforced here. 0, 70000 or "http"
            // keep the default, where a clamp would have chosen port 1 or 65535.
            if (port >= 1 && port <= 65535) settings.server_port = port;
        } else {
            settings.*field.number = readDecimal(value);
        }
    }
    // Text without digits was read as 0, so "ui_scale = abc" ends here as 90, the lowest scale,
    // and not as the default 100.
    settings.normalize();
    return settings;
}

void Settings::normalize() {
    // The comparison is case-sensitive: "FR" becomes "auto".
    if (language != "fr" && language != "en") language = "auto";
    ui_scale = std::clamp(ui_scale, 90, 130);
    quality = std::clamp(quality, 0, 2);
    // These are three separate choices and not a range, so 45 becomes 60 although it is no nearer
    // to 60 than to 30.
    if (fps_limit != 0 && fps_limit != 30) fps_limit = 60;
    music_volume = std::clamp(music_volume, 0, 100);
    effects_volume = std::clamp(effects_volume, 0, 100);
    board_theme = std::clamp(board_theme, 0, 3);
    animations = std::clamp(animations, 0, 2);
    board_style = std::clamp(board_style, 0, 3);
}

std::string escapeSettingValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        // A line break kept inside a value would start a new line in the file, and the rest of a
        // player name could then be read as another key.
        if (c == '\r' || c == '\n') continue;
        if (c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::string Settings::serialize() const {
    std::string out(kSettingsComment);
    out += '\n';
    for (const Field& field : kFields) {
        out += field.key;
        out += " = ";
        if (field.text != nullptr) {
            out += escapeSettingValue(this->*field.text);
        } else if (field.flag != nullptr) {
            out += this->*field.flag ? '1' : '0';
        } else {
            out += std::to_string(this->*field.number);
        }
        out += '\n';
    }
    return out;
}

std::optional<Settings> loadSettingsFile(const std::filesystem::path& path, bool* holdsQuality) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    if (holdsQuality) {
        // The returned record cannot tell a written "quality = 2" from the default 2, so the table
        // is asked directly.
        TextTable table;
        table.parse(text);
        *holdsQuality = table.contains("quality");
    }
    return Settings::parse(text);
}

bool saveSettingsFile(const std::filesystem::path& path, const Settings& settings, std::string* error) {
    const std::string text = settings.serialize();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // The optional holds the cause of a failure and is empty on success. bytes points into text,
    // which stays alive until the call returns.
    std::optional<std::string> failure =
        writeFileAtomic(path, std::span<const std::uint8_t>(bytes, text.size()), FileAccess::OwnerOnly);
    // On success *error is left as it was, so callers must go by the returned bool.
    if (failure && error != nullptr) *error = std::move(*failure);
    return !failure;
}

}  // namespace pelmora::client
