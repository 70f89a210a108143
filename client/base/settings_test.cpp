// The settings file: defaults, read rules and clamps, the fixed text form, round trips, and writing
// through an owner-only temporary file.
#include "client/base/settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "client/base/small_disk_fixture.hpp"
#include "platform/services.hpp"

namespace pelmora::client {
namespace {

namespace fs = std::filesystem;

// Covers the settings from text to disk: the exact default text, the read rules and clamps, round
// trips, access rights and the survival of the old file when a write fails. The lines helper cuts
// a text so that tests can count its lines or rebuild it with other line endings; a final line
// feed adds no empty entry. Tests on SettingsFileOnDisk start from an emptied folder, while the
// full-disk test makes its own small disk and is skipped where that is not possible.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // When end is npos, end - start is still at least the length left, so substr takes the
        // rest of the text.
        out.push_back(text.substr(start, end - start));
        // Going on would compute npos + 1, which wraps to 0 and would start over from the first
        // line without end.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

TEST(SettingsFile, DefaultRecordWritesTheCommentAnd23KeysInTableOrder) {
    const std::string text = Settings{}.serialize();
    // The whole text is compared, so a changed default, a renamed key or a moved line fails here.
    // The accented letters are spelled as UTF-8 bytes, which keeps the expectation independent of
    // how the compiler reads this source.
    const std::string expected = std::string(
        "# R\xC3\xA9glages du joueur (g\xC3\xA9n\xC3\xA9r\xC3\xA9s automatiquement)\n"
        "player_name = \n"
        "orbit_camera = 0\n"
        "last_address = \n"
        "last_room_code = \n"
        "last_host_address = \n"
        "last_seat_token = \n"
        "server_host = ") + std::string(defaultServerHost()) + "\n"
        "server_port = 4242\n"
        "server_tls = 1\n"
        "server_ca_file = \n"
        "ice_servers = \n"
        "account_token = \n"
        "room_listed = 1\n"
        "language = auto\n"
        "ui_scale = 100\n"
        "quality = 2\n"
        "fps_limit = 60\n"
        "music_volume = 40\n"
        "effects_volume = 80\n"
        "board_theme = 0\n"
        "colorblind = 0\n"
        "animations = 2\n"
        "board_style = 1\n";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(lines(text).size(), 24u);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // The expected name is a macro that the build must define for this test, so the check follows
    // the build's choice of server.
    EXPECT_EQ(defaultServerHost(), PELMORA_EXPECTED_DEFAULT_SERVER);
}

TEST(SettingsFile, EmptyOrCommentOnlyTextGivesTheDefaults) {
    EXPECT_EQ(Settings::parse(""), Settings{});
    EXPECT_EQ(Settings::parse(std::string(kSettingsComment) + "\n"), Settings{});
    // Three lines that set nothing: an unknown key, a known key without '=', and a value without a
    // key.
    EXPECT_EQ(Settings::parse("unknown = 5\nplayer_name\n= x\n"), Settings{});
}

TEST(SettingsFile, ReadRulesAndClamps) {
    // Each entry is a complete one-line file, parsed on its own. Numbers pass two stages: "abc"
    // reads as 0 and is then raised to 90, while "110%" stops at the '%' and stays 110. The
    // lambdas capture nothing, so they convert to the plain function pointer in check.
    const struct {
        std::string_view line;
        void (*check)(const Settings&);
    } cases[] = {
        {"ui_scale = 500", [](const Settings& s) { EXPECT_EQ(s.ui_scale, 130); }},
        {"ui_scale = abc", [](const Settings& s) { EXPECT_EQ(s.ui_scale, 90); }},
        {"ui_scale = 110%", [](const Settings& s) { EXPECT_EQ(s.ui_scale, 110); }},
        {"ui_scale = 99999999999999", [](const Settings& s) { EXPECT_EQ(s.ui_scale, 130); }},
        {"quality = -3", [](const Settings& s) { EXPECT_EQ(s.quality, 0); }},
        {"quality = 1", [](const Settings& s) { EXPECT_EQ(s.quality, 1); }},
        {"fps_limit = 45", [](const Settings& s) { EXPECT_EQ(s.fps_limit, 60); }},
        {"fps_limit = 0", [](const Settings& s) { EXPECT_EQ(s.fps_limit, 0); }},
        {"fps_limit = 30", [](const Settings& s) { EXPECT_EQ(s.fps_limit, 30); }},
        {"server_port = 0", [](const Settings& s) { EXPECT_EQ(s.server_port, 4242); }},
        {"server_port = 70000", [](const Settings& s) { EXPECT_EQ(s.server_port, 4242); }},
        {"server_port = http", [](const Settings& s) { EXPECT_EQ(s.server_port, 4242); }},
        {"server_port = 443", [](const Settings& s) { EXPECT_EQ(s.server_port, 443); }},
        {"server_port = 65535", [](const Settings& s) { EXPECT_EQ(s.server_port, 65535); }},
        {"server_tls = no", [](const Settings& s) { EXPECT_TRUE(s.server_tls); }},
        {"server_tls =", [](const Settings& s) { EXPECT_TRUE(s.server_tls); }},
        {"server_tls = 0", [](const Settings& s) { EXPECT_FALSE(s.server_tls); }},
        {"room_listed = 0", [](const Settings& s) { EXPECT_FALSE(s.room_listed); }},
        {"colorblind = true", [](const Settings& s) { EXPECT_FALSE(s.colorblind); }},
        {"colorblind = 1", [](const Settings& s) { EXPECT_TRUE(s.colorblind); }},
        {"orbit_camera = 1", [](const Settings& s) { EXPECT_TRUE(s.orbit_camera); }},
        {"orbit_camera = 01", [](const Settings& s) { EXPECT_FALSE(s.orbit_camera); }},
        {"language = FR", [](const Settings& s) { EXPECT_EQ(s.language, "auto"); }},
        {"language = en", [](const Settings& s) { EXPECT_EQ(s.language, "en"); }},
        {"language = fr", [](const Settings& s) { EXPECT_EQ(s.language, "fr"); }},
        {"language = de", [](const Settings& s) { EXPECT_EQ(s.language, "auto"); }},
        {"music_volume = 101", [](const Settings& s) { EXPECT_EQ(s.music_volume, 100); }},
        {"effects_volume = -1", [](const Settings& s) { EXPECT_EQ(s.effects_volume, 0); }},
        {"board_theme = 9", [](const Settings& s) { EXPECT_EQ(s.board_theme, 3); }},
        {"animations = 7", [](const Settings& s) { EXPECT_EQ(s.animations, 2); }},
        {"board_style = -2", [](const Settings& s) { EXPECT_EQ(s.board_style, 0); }},
        {"board_style = 2", [](const Settings& s) { EXPECT_EQ(s.board_style, 2); }},
        {"ice_servers = turn:u:p@h=1, stun:x", [](const Settings& s) { EXPECT_EQ(s.ice_servers, "turn:u:p@h=1, stun:x"); }},
        {"player_name =   Ana  ", [](const Settings& s) { EXPECT_EQ(s.player_name, "Ana"); }},
        {"Player_Name = Ana", [](const Settings& s) { EXPECT_EQ(s.player_name, ""); }},
    };
    for (const auto& c : cases) {
        // Adds the settings line to any failure message from the check.
        SCOPED_TRACE(std::string(c.line));
        c.check(Settings::parse(c.line));
    }

    // Here normalize runs on a record filled in memory, with no parse before it. Each of the four
    // values lies outside what its field allows: 10 rises to 90, 7 drops to 3, and 144 and "xx"
    // fall back to fixed choices.
    Settings wild;
    wild.ui_scale = 10;
    wild.fps_limit = 144;
    wild.language = "xx";
    wild.board_style = 7;
    wild.normalize();
    EXPECT_EQ(wild.ui_scale, 90);
    EXPECT_EQ(wild.fps_limit, 60);
    EXPECT_EQ(wild.language, "auto");
    EXPECT_EQ(wild.board_style, 3);
}

TEST(SettingsFile, TextValuesRoundTrip) {
    Settings settings;
    settings.player_name = "Ana\\Bob";
    settings.last_address = "10.0.0.2:4244";
    // The '=' inside the value shows that the line is split at the first one only.
    settings.ice_servers = "turn:user:pa=ss@host:3478";
    settings.server_ca_file = "C:\\certs\\ca.pem";
    settings.account_token = std::string(64, 'a');
    settings.language = "fr";
    // This value and the three after it differ from their defaults (4242, 60, false and true), so
    // a field that was not written or not read back would fail the comparison.
    settings.server_port = 443;
    settings.fps_limit = 0;
    settings.colorblind = true;
    settings.server_tls = false;
    const std::string text = settings.serialize();
    // The four backslashes in this literal are two characters: the name holds one and the file
    // holds it doubled.
    EXPECT_NE(text.find("player_name = Ana\\\\Bob\n"), std::string::npos);
    EXPECT_EQ(Settings::parse(text), settings);

    // A line break is dropped when written; outer blanks are lost when read.
    Settings broken;
    broken.player_name = "two\nlines\r";
    EXPECT_NE(broken.serialize().find("player_name = twolines\n"), std::string::npos);
    EXPECT_EQ(Settings::parse(broken.serialize()).player_name, "twolines");
    Settings padded;
    padded.player_name = "  Ana ";
    EXPECT_EQ(Settings::parse(padded.serialize()).player_name, "Ana");

    // Six characters go in and five come out: the two line-break characters vanish and the
    // backslash gains a second one.
    EXPECT_EQ(escapeSettingValue("a\\b\r\nc"), "a\\\\bc");
}

TEST(SettingsFile, ByteOrderMarkAndCarriageReturnsReadAlike) {
    Settings settings;
    settings.player_name = "Hélène";
    settings.ui_scale = 120;
    settings.language = "en";
    const std::string text = settings.serialize();
    std::string crlf = "\xEF\xBB\xBF";
    // Every line gets a carriage return before its line feed. If one stayed in a value, "en\r"
    // would not match "en" and the language would turn into "auto", so the comparison below would
    // fail.
    for (const std::string& line : lines(text)) crlf += line + "\r\n";
    EXPECT_EQ(Settings::parse(crlf), settings);
    // A later line wins.
    EXPECT_EQ(Settings::parse(text + "ui_scale = 95\n").ui_scale, 95);
}

// Fixture for the tests that write real files. folder is theirs alone, and path names the settings
// file inside it, which does not exist until a test saves it.
class SettingsFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test programs running at the same time out of each other's
        // folder.
        folder = fs::path(::testing::TempDir()) / ("pelmora-settings-" + std::to_string(::getpid()));
        // Files left by an earlier run that was cut short could have the same process number and
        // would upset the file count.
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = folder / kSettingsFileName;
    }
    void TearDown() override { fs::remove_all(folder); }

    // Returns the permission bits alone: the mask removes the file type, so an owner-only file
    // compares equal to 0600. A file that cannot be queried gives 0, which fails that comparison
    // as well.
    static unsigned mode(const fs::path& file) {
        struct stat info {};
        if (::stat(file.c_str(), &info) != 0) return 0;
        return info.st_mode & 07777;
    }
    static std::string read(const fs::path& file) {
        // Binary mode keeps the bytes as they are on disk, so the comparison with serialize is
        // exact.
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder;
    fs::path path;
};

TEST_F(SettingsFileOnDisk, EveryWriteLeavesAnOwnerOnlyFileWithTheWholeText) {
    Settings settings;
    settings.account_token = std::string(64, 'f');
    // The umask belongs to the whole process, so the old value is kept and put back after the
    // second save.
    const mode_t previous = ::umask(0);  // even a permissive umask gives no access to others
    ASSERT_TRUE(saveSettingsFile(path, settings));
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(read(path), settings.serialize());

    // A file that another program left readable by all is replaced by an owner-only one.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // A changed value makes the second text differ from the first, so the load further down shows
    // that the new content replaced the old.
    settings.fps_limit = 30;
    ASSERT_TRUE(saveSettingsFile(path, settings));
    ::umask(previous);
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(lines(read(path)).size(), 24u);

    auto loaded = loadSettingsFile(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, settings);
    // Nothing but the file itself is left in the folder.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++files;
    // A temporary file left beside the settings would make this 2.
    EXPECT_EQ(files, 1u);
}

// A disk that fills up during the write keeps the previous file whole, tokens and all.
TEST(SettingsFileFullDisk, AFailedWriteKeepsThePreviousFile) {
    std::string why;
    auto disk = testing::SmallDisk::make(16384, &why);
    // A machine that cannot provide the small disk skips the test with the reason, as that says
    // nothing about the settings code.
    if (!disk) GTEST_SKIP() << why;
    const fs::path path = disk->folder() / kSettingsFileName;
    Settings settings;
    settings.account_token = std::string(64, 'c');
    // This save has to succeed, because its result is the previous file that the failing save must
    // leave alone.
    ASSERT_TRUE(saveSettingsFile(path, settings));
    // Taken before player_name changes, since serialize reads the record as it is at the time of
    // the call.
    const std::string before = settings.serialize();

    settings.player_name = std::string(64 * 1024, 'x');  // more than the disk holds
    std::string error;
    EXPECT_FALSE(saveSettingsFile(path, settings, &error));
    // The message must name the path, so that a user can tell which file could not be written.
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    auto loaded = loadSettingsFile(path);
    ASSERT_TRUE(loaded);
    // Comparing the texts checks all 23 fields at once, the token among them.
    EXPECT_EQ(loaded->serialize(), before);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(disk->folder())) ++files;
    EXPECT_EQ(files, 1u);  // no temporary file left to fill the disk further
}

TEST_F(SettingsFileOnDisk, MissingFileGivesNothingToLoad) {
    // A missing file gives an empty optional and not a default record, so a caller can tell the
    // two apart.
    EXPECT_FALSE(loadSettingsFile(folder / "absent.ini"));
    std::string error;
    // Saving does not create the missing parent folder; it fails and names the path in error.
    EXPECT_FALSE(saveSettingsFile(folder / "no-such-folder" / "settings.ini", Settings{}, &error));
    EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
}

TEST_F(SettingsFileOnDisk, TheDataDirectoryOverrideHoldsTheFile) {
    platform::setDataDirOverride(folder.string());
    // The path is worked out while the override is in force and kept in inData, so the next call
    // to setDataDirOverride no longer affects it.
    const fs::path inData = fs::path(platform::appDataDir("pelmora")) / kSettingsFileName;
    platform::setDataDirOverride("");
    Settings settings;
    // 0 differs from the default 2, so reading it back through path shows that the value came from
    // the file saved through inData.
    settings.quality = 0;
    ASSERT_TRUE(saveSettingsFile(inData, settings));
    EXPECT_EQ(inData, path);
    EXPECT_EQ(loadSettingsFile(path)->quality, 0);
}

}  // namespace
}  // namespace pelmora::client
