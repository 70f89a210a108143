// The POSIX platform services: locale, executable path, data folder, CA bundle and the URL scheme entry.
#include "platform/services.hpp"
#include "platform/posix/services_internal.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace pp = pelmora::platform;
namespace fs = std::filesystem;

namespace {

// Runs the POSIX services against a temporary folder and changed environment variables, so that
// the user's own settings stay as they are. PlatformEnvironment saves and restores the variables
// and the working folder around each test; UrlScheme adds a fake xdg-mime that logs its arguments
// and exits with a chosen status. The tests then compare return values, written files and log
// lines. Environment, working folder and override belong to the whole process, so these tests
// cannot run side by side in threads of one process.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A temporary folder, and the environment variables and working folder that the services read,
// restored afterwards.
class PlatformEnvironment : public ::testing::Test {
protected:
    fs::path root;

    void SetUp() override {
        // mkdtemp replaces the six X in place, so the string has to be writable and holds the real
        // folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "pelmora-platform-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // An empty optional records that the variable was unset, which is not the same as set
            // to an empty text; TearDown then unsets it again.
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        savedCwd_ = fs::current_path();
        // An override left over from elsewhere would hide the variables that the tests set.
        pp::setDataDirOverride("");
    }

    void TearDown() override {
        pp::setDataDirOverride("");
        // Leaves the temporary folder before it is removed, since some tests make it the working
        // folder.
        fs::current_path(savedCwd_);
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // A null value unsets the variable, so that a test can tell unset from empty.
    static void set(const char* name, const char* value) {
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }

private:
    // A test that changes another variable has to add it here, or the change stays in place for
    // the tests after it.
    static constexpr const char* kNames[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "PATH",
                                             "LC_ALL", "LC_MESSAGES", "LANG", "FAKE_XDG_LOG", "FAKE_XDG_STATUS"};
    std::map<std::string, std::optional<std::string>> saved_;
    fs::path savedCwd_;
};

}  // namespace

// The order is LC_ALL, LC_MESSAGES, LANG. Unset, empty, C and POSIX pass on to the next variable,
// so C with LANG fr_FR.UTF-8 gives fr. Other values decide the result even when they hold no code:
// C.UTF-8 or english gives an empty text although LANG names French.
TEST_F(PlatformEnvironment, UserLocaleTakesTheFirstMeaningfulVariable) {
    const struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, "fr_FR.UTF-8", "fr"}, {"C", nullptr, "fr_FR.UTF-8", "fr"},
        {nullptr, "POSIX", nullptr, ""},         {"", "de", "fr_FR", "de"},
        {"C.UTF-8", nullptr, "fr_FR", ""},       {nullptr, nullptr, nullptr, ""},
        {"en-US", "de", "fr", "en"},             {nullptr, "english", "fr", ""},
    };
    for (const auto& c : cases) {
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", c.lcMessages);
        set("LANG", c.lang);
        EXPECT_EQ(pp::userLocale(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST(ExecutablePath, NamesThisProgram) {
    const fs::path path = pp::executablePath();
    EXPECT_TRUE(path.is_absolute());
    // This is the name of the test program itself, so renaming its build target means changing
    // this line.
    EXPECT_EQ(path.filename(), "pelmora_platform_test");
    EXPECT_TRUE(fs::is_regular_file(path));
}

TEST_F(PlatformEnvironment, AppDataDirFollowsXdgHomeAndTheOverride) {
    const std::string config = (root / "config").string();
    const std::string home = (root / "home").string();

    set("XDG_CONFIG_HOME", config.c_str());
    set("HOME", home.c_str());
    EXPECT_EQ(pp::appDataDir("pelmora"), config + "/pelmora");
    EXPECT_TRUE(fs::is_directory(root / "config" / "pelmora"));

    set("XDG_CONFIG_HOME", "");
    // An empty XDG_CONFIG_HOME counts as unset, and the folder goes under HOME.
    EXPECT_EQ(pp::appDataDir("pelmora"), home + "/.config/pelmora");
    EXPECT_TRUE(fs::is_directory(root / "home" / ".config" / "pelmora"));

    set("XDG_CONFIG_HOME", nullptr);
    set("HOME", nullptr);
    // With neither variable set the result is relative to the working folder, so the test moves to
    // the temporary folder first to have the directory created there.
    fs::current_path(root);
    EXPECT_EQ(pp::appDataDir("pelmora"), "./.config/pelmora");
    EXPECT_TRUE(fs::is_directory(root / ".config" / "pelmora"));

    // Two missing levels, to check that parent folders are created as well.
    const std::string chosen = (root / "chosen" / "deeper").string();
    pp::setDataDirOverride(chosen);
    EXPECT_EQ(pp::appDataDir("pelmora"), chosen);
    // The override is the final directory: the application name is not added, so both names give
    // the same path.
    EXPECT_EQ(pp::appDataDir("other"), chosen);
    EXPECT_TRUE(fs::is_directory(chosen));
    pp::setDataDirOverride("");
    EXPECT_EQ(pp::appDataDir("pelmora"), "./.config/pelmora");
}

// The files appear from the last path to the first, so each step shows that an earlier usable path
// wins over the later ones.
TEST_F(PlatformEnvironment, CaBundleIsTheFirstRegularFile) {
    const std::vector<std::string> paths = {(root / "first.crt").string(), (root / "second.crt").string(),
                                            (root / "third.pem").string()};
    EXPECT_TRUE(pp::caSourcesFrom(paths).files.empty());

    writeFile(paths[2], "third");
    EXPECT_EQ(pp::caSourcesFrom(paths).files, (std::vector<std::string>{paths[2]}));

    fs::create_directory(paths[0]);  // a folder is no bundle
    writeFile(paths[1], "second");
    EXPECT_EQ(pp::caSourcesFrom(paths).files, (std::vector<std::string>{paths[1]}));

    fs::remove(paths[0]);
    fs::create_symlink(paths[2], paths[0]);  // links are followed
    const pp::CaSources sources = pp::caSourcesFrom(paths);
    EXPECT_EQ(sources.files, (std::vector<std::string>{paths[0]}));
    EXPECT_TRUE(sources.derCertificates.empty());
    EXPECT_TRUE(sources.directories.empty());

    // What the system holds depends on the machine, so only the form is checked: at most one file,
    // and one that exists.
    const pp::CaSources system = pp::systemCaCertificates();
    EXPECT_LE(system.files.size(), 1u);
    for (const std::string& file : system.files) EXPECT_TRUE(fs::is_regular_file(file)) << file;
}

// Puts a fake xdg-mime in front of the real one, so that the tests neither need the desktop tools
// nor change the user's handlers.
class UrlScheme : public PlatformEnvironment {
protected:
    fs::path log;
    fs::path applications;

    void SetUp() override {
        PlatformEnvironment::SetUp();
        const fs::path bin = root / "bin";
        fs::create_directory(bin);
        // Each run adds one line to the log, with every argument in brackets so that its limits
        // can be seen. The exit status is taken from FAKE_XDG_STATUS, or 0 when that is unset.
        writeFile(bin / "xdg-mime",
                  "#!/bin/sh\n"
                  "for a in \"$@\"; do printf '[%s]' \"$a\" >> \"$FAKE_XDG_LOG\"; done\n"
                  "echo >> \"$FAKE_XDG_LOG\"\n"
                  "echo noise; echo noise >&2\n"
                  "exit ${FAKE_XDG_STATUS:-0}\n");
        // Without execute permission the script could not be started.
        fs::permissions(bin / "xdg-mime", fs::perms::owner_all);
        log = root / "xdg.log";
        set("PATH", (bin.string() + ":/usr/bin:/bin").c_str());
        set("FAKE_XDG_LOG", log.string().c_str());
        set("FAKE_XDG_STATUS", nullptr);
        set("HOME", (root / "home").string().c_str());
        set("XDG_DATA_HOME", nullptr);
        applications = root / "home" / ".local" / "share" / "applications";
    }

    // Counts the runs by log lines; before the first run there is no log, no line can be read and
    // the result is 0.
    int runs() {
        std::ifstream in(log);
        int lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        return lines;
    }
};

TEST_F(UrlScheme, WritesTheEntryAndRunsXdgMimeOnce) {
    // The space in the path checks that the Exec line keeps it inside quotes.
    const std::string exe = "/opt/my games/pelmora-client";
    ASSERT_TRUE(pp::registerUrlScheme("tarvo", "Pelmora", exe));
    const fs::path entry = applications / "tarvo-handler-Pelmora.desktop";
    EXPECT_EQ(readFile(entry),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Pelmora\n"
              "Exec=\"/opt/my games/pelmora-client\" %u\n"
              "Terminal=false\n"
              "NoDisplay=true\n"
              "MimeType=x-scheme-handler/tarvo;\n");
    EXPECT_EQ(readFile(log), "[default][tarvo-handler-Pelmora.desktop][x-scheme-handler/tarvo]\n");

    EXPECT_TRUE(pp::registerUrlScheme("tarvo", "Pelmora", exe));  // already in place: nothing run
    EXPECT_EQ(runs(), 1);

    EXPECT_TRUE(pp::registerUrlScheme("tarvo", "Pelmora", "/usr/games/pelmora-client"));  // moved program
    // The new path changes the text of the entry, so the file is rewritten and the command runs a
    // second time.
    EXPECT_EQ(runs(), 2);
    EXPECT_NE(readFile(entry).find("Exec=\"/usr/games/pelmora-client\" %u\n"), std::string::npos);
}

// HOME is set by the fixture too, so this shows that XDG_DATA_HOME is preferred.
TEST_F(UrlScheme, XdgDataHomeChoosesTheFolder) {
    set("XDG_DATA_HOME", (root / "data").string().c_str());
    ASSERT_TRUE(pp::registerUrlScheme("tarvo", "Pelmora", "/bin/true"));
    EXPECT_TRUE(fs::is_regular_file(root / "data" / "applications" / "tarvo-handler-Pelmora.desktop"));
}

TEST_F(UrlScheme, FailuresGiveFalse) {
    EXPECT_FALSE(pp::registerUrlScheme("tarvo", "Pelmora", ""));
    // An empty executable is refused before any folder is created.
    EXPECT_FALSE(fs::exists(applications));

    set("XDG_DATA_HOME", "");
    set("HOME", nullptr);
    EXPECT_FALSE(pp::registerUrlScheme("tarvo", "Pelmora", "/bin/true"));
    // With no base folder the function returns before it starts the command.
    EXPECT_EQ(runs(), 0);

    set("HOME", (root / "home").string().c_str());
    set("FAKE_XDG_STATUS", "3");
    EXPECT_FALSE(pp::registerUrlScheme("tarvo", "Pelmora", "/bin/true"));
    // The command did run here; its exit status 3 is what makes the result false.
    EXPECT_EQ(runs(), 1);

    // Removes the entry that the call above wrote. With the same text still in place, the next
    // call would return true without starting the command.
    fs::remove_all(applications);
    set("PATH", (root / "nothing-here").string().c_str());  // xdg-mime not installed
    EXPECT_FALSE(pp::registerUrlScheme("tarvo", "Pelmora", "/bin/true"));
    // The entry is written before the command is started, so it is there even though the call
    // failed.
    EXPECT_TRUE(fs::is_regular_file(applications / "tarvo-handler-Pelmora.desktop"));
}

TEST_F(UrlScheme, NamesReachTheCommandAsOneArgumentEach) {
    // A shell would create the marker in the working folder, which therefore has to be the folder
    // checked below.
    fs::current_path(root);
    const fs::path marker = root / "marker";
    // In a shell command the quote would end the argument and the semicolon would start touch as a
    // command of its own.
    const std::string name = "x' ; touch marker ; '";
    pp::registerUrlScheme("tarvo", name, "/bin/true");
    EXPECT_FALSE(fs::exists(marker));
    // One pair of brackets around the whole file name shows that it arrived as a single argument.
    EXPECT_EQ(readFile(log), "[default][tarvo-handler-" + name + ".desktop][x-scheme-handler/tarvo]\n");
}
