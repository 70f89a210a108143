// The player's settings: the record with its defaults and clamps, the text form of settings.ini and its
// owner-only writing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::client {

inline constexpr std::string_view kSettingsFileName = "settings.ini";
inline constexpr std::string_view kSettingsComment = "# Réglages du joueur (générés automatiquement)";
// The game server the client connects to out of the box (a build-time choice).
std::string_view defaultServerHost();

// Every field is named after its key; the declaration order is the order of the lines in the file.
struct Settings {
    std::string player_name;
    bool orbit_camera = false;
    std::string last_address;
    std::string last_room_code;
    std::string last_host_address;
    std::string last_seat_token;
    std::string server_host{defaultServerHost()};
    std::int32_t server_port = 4242;
    bool server_tls = true;
    std::string server_ca_file;
    std::string ice_servers;
    std::string account_token;
    bool room_listed = true;
    std::string language = "auto";
    std::int32_t ui_scale = 100;
    std::int32_t quality = 2;
    std::int32_t fps_limit = 60;
    std::int32_t music_volume = 40;
    std::int32_t effects_volume = 80;
    std::int32_t board_theme = 0;
    bool colorblind = false;
    std::int32_t animations = 2;
    std::int32_t board_style = 1;

    // The whole content of a settings file; never fails (unknown keys and malformed lines are skipped,
    // malformed numbers read as 0 or keep the default port), and the result is normalised.
    static Settings parse(std::string_view text);
    // Clamps every field to its range: language fr/en/auto, ui_scale 90..130, quality 0..2, fps_limit
    // 0/30/60, volumes 0..100, board_theme 0..3, animations 0..2, board_style 0..3.
    void normalize();
    // The comment line and 23 "key = value" lines, each ended by a line feed.
    std::string serialize() const;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// A text value as written in the file: carriage returns and line feeds dropped, backslashes doubled.
std::string escapeSettingValue(std::string_view value);

// The quality a new player gets where the GL rasterises on the processor: no multisampling.
inline constexpr std::int32_t kSoftwareRendererQuality = 1;

// The file's settings, or none when it cannot be read (the caller keeps its defaults); holdsQuality,
// when given, tells whether the file has a quality line.
std::optional<Settings> loadSettingsFile(const std::filesystem::path& path, bool* holdsQuality = nullptr);
// serialize through a 0600 temporary file and a rename, so the tokens in it are never readable by
// others and a failed write keeps the previous file. False when it could not be written, with the cause
// (naming the path) in *error when one is given.
bool saveSettingsFile(const std::filesystem::path& path, const Settings& settings, std::string* error = nullptr);

}  // namespace pelmora::client
