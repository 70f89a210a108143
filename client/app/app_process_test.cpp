// pelmora-client as a user starts it: screenshots of the start screen and of the demonstration board in
// every style (pixel probes), the benchmark line, the refusals without a display or a writable
// screenshot path, the hand-over of a join link to a running client inside a network namespace of the
// test's own, and the settings and rules dialogs clicked with xdotool in the real window on the
// launcher's X display.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <stb_image.h>

#include "client/base/single_instance.hpp"
#include "client/base/settings.hpp"
#include "gfx.hpp"
#include "testing/loopback_listener.hpp"
#include "testing/own_network_namespace.hpp"
#include "testing/server_process_fixture.hpp"
#include "pelmora_version.hpp"

namespace {

namespace fs = std::filesystem;
using pelmora::testing::TempDir;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};
int distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    Rgb at(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return Rgb{p[0], p[1], p[2]};
    }
    // The number of pixels of the rectangle that differ from the other image's.
    int differing(const Image& other, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (distance(at(x, y), other.at(x, y)) > 24) ++n;
        return n;
    }
};

Image loadPng(const fs::path& path) {
    Image image;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 3);
    if (!data) return Image{};
    image.rgb.assign(data, data + static_cast<std::size_t>(image.width) * image.height * 3);
    stbi_image_free(data);
    return image;
}

// Seconds a client run may take before the test takes it for hung.
constexpr double kClientBound = 900;

// One run of the client to its end, in a data folder of its own. The bound only stops a client that
// hangs: on a loaded machine software GL draws a hundred frames of the demonstration in minutes.
struct ClientRun {
    int status = -1;
    std::string out;
    std::string err;
};

class ClientProcess : public ::testing::Test {
protected:
    std::vector<std::string> environment(bool offscreen) const {
        std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir.path().string(), "LANG=en_GB.UTF-8", "LC_ALL=",
                                        "LC_MESSAGES=", "SDL_AUDIODRIVER=dummy"};
        if (offscreen) {
            env.push_back("SDL_VIDEODRIVER=offscreen");
            env.push_back("PELMORA_GFX_FIXED_FRAME_TIME=0.0166667");
        }
        return env;
    }
    ClientRun run(const std::vector<std::string>& args, std::vector<std::string> env = {}, bool offscreen = true) {
        std::vector<std::string> all = environment(offscreen);
        all.insert(all.end(), env.begin(), env.end());
        const std::string out = (dir.path() / "client.out").string(), err = (dir.path() / "client.err").string();
        const pid_t pid = pelmora::testing::spawn(PELMORA_CLIENT_BINARY, args, out, err, 0, all);
        ClientRun r;
        r.status = pelmora::testing::waitChild(pid, kClientBound);
        if (r.status == -1) ::kill(pid, SIGKILL), pelmora::testing::waitChild(pid, 5);
        r.out = readText(out);
        r.err = readText(err);
        return r;
    }
    std::string shot(const std::string& name) const { return (dir.path() / name).string(); }
    // The screen named by the last line of a probe file the client wrote ("" when there is none).
    std::string lastProbedScreen(const std::string& probe) const {
        const std::string text = readText(probe);
        const std::size_t end = text.find_last_not_of('\n');
        if (end == std::string::npos) return "";
        const std::size_t start = text.rfind('\n', end);
        const std::string line = text.substr(start == std::string::npos ? 0 : start + 1, end + 1);
        const std::string tag = "\"screen\": \"";
        const std::size_t at = line.find(tag);
        if (at == std::string::npos) return "";
        const std::size_t from = at + tag.size();
        return line.substr(from, line.find('"', from) - from);
    }

    TempDir dir;
};

TEST_F(ClientProcess, StartScreenScreenshotIsWrittenAfterThreeFrames) {
    const ClientRun r = run({"--new-instance", "--no-register", "--frames", "3", "--screenshot", shot("menu.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const Image image = loadPng(shot("menu.png"));
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 720);
    int lit = 0;
    for (int y = 0; y < 720; y += 40)
        for (int x = 0; x < 1280; x += 40)
            if (image.at(x, y).r + image.at(x, y).g + image.at(x, y).b > 90) ++lit;
    EXPECT_GT(lit, 500) << "the start screen is not black";
    // The menu's panel in the middle is light.
    const Rgb panel = image.at(640, 200);
    EXPECT_GT(panel.r + panel.g + panel.b, 600);
    // No settings change happened, so no settings file was written, but for the quality a software GL gives.
    const fs::path settings = dir.path() / "pelmora" / "settings.ini";
    if (IsSoftwareRenderer(r.err.c_str())) {
        pelmora::client::Settings expected;
        expected.quality = pelmora::client::kSoftwareRendererQuality;
        EXPECT_EQ(readText(settings.string()), expected.serialize());
    } else {
        EXPECT_FALSE(fs::exists(settings));
    }
}

// In a real window: a new player on a software rasteriser starts without multisampling and finds the
// quality written; a stored high quality stays high, with its multisampling, and the file unchanged.
TEST_F(ClientProcess, SoftwareGlGivesANewPlayerMediumQualityAndKeepsAStoredOne) {
    const fs::path settings = dir.path() / "pelmora" / "settings.ini";
    const ClientRun fresh = run({"--new-instance", "--no-register", "--frames", "2"}, {}, false);
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    if (!IsSoftwareRenderer(fresh.err.c_str())) GTEST_SKIP() << "a hardware GL: " << fresh.err;
    EXPECT_NE(fresh.err.find("GFX: no multisampling"), std::string::npos) << fresh.err;
    EXPECT_NE(readText(settings.string()).find("\nquality = 1\n"), std::string::npos);

    std::ofstream(settings) << "quality = 2\n";
    const ClientRun stored = run({"--new-instance", "--no-register", "--frames", "2"}, {}, false);
    ASSERT_EQ(stored.status, 0) << stored.err;
    EXPECT_NE(stored.err.find("4x multisampling"), std::string::npos) << stored.err;
    EXPECT_EQ(stored.err.find("no multisampling"), std::string::npos) << stored.err;
    EXPECT_EQ(readText(settings.string()), "quality = 2\n");
}

TEST_F(ClientProcess, DemonstrationBoardInEveryStyle) {
    // The four styles at once, each client in a data folder of its own.
    std::vector<pid_t> pids;
    std::vector<std::unique_ptr<TempDir>> folders;
    for (int style = 0; style < 4; ++style) {
        folders.push_back(std::make_unique<TempDir>());
        std::vector<std::string> env = environment(true);
        env.push_back("XDG_CONFIG_HOME=" + folders.back()->path().string());
        const std::string s = std::to_string(style);
        pids.push_back(pelmora::testing::spawn(
            PELMORA_CLIENT_BINARY,
            {"--new-instance", "--no-register", "--demo", "--seed", "7", "--style", s, "--frames", "300", "--screenshot",
             shot("demo" + s + ".png")},
            shot("out" + s), shot("err" + s), 0, env));
    }
    std::vector<Rgb> seas;
    for (int style = 0; style < 4; ++style) {
        const std::string s = std::to_string(style);
        ASSERT_EQ(pelmora::testing::waitChild(pids[style], kClientBound), 0) << readText(shot("err" + s));
        const Image image = loadPng(shot("demo" + s + ".png"));
        ASSERT_EQ(image.width, 1280) << style;
        ASSERT_EQ(image.height, 720) << style;
        // Sea on both sides of the board, one colour (clear of the game screen's panels and action bar); a
        // tile in the middle, far from it.
        const Rgb left = image.at(60, 400), right = image.at(1200, 450);
        EXPECT_LT(distance(left, right), 40) << style;
        const Rgb tile = image.at(640, 360);
        EXPECT_GT(distance(tile, left), 60) << style;
        seas.push_back(left);
        EXPECT_FALSE(fs::exists(folders[style]->path() / "pelmora" / "saves")) << "a demonstration is not saved";
    }
    // The four styles grade the sea apart.
    for (std::size_t i = 0; i < seas.size(); ++i)
        for (std::size_t j = i + 1; j < seas.size(); ++j) EXPECT_GT(distance(seas[i], seas[j]), 20) << i << " " << j;
}

TEST_F(ClientProcess, BenchmarkPrintsItsTwoLinesAndNothingElse) {
    const ClientRun r = run({"--new-instance", "--no-register", "--demo", "--seed", "7", "--benchmark", "100"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::regex line(R"(Benchmark : [0-9]+\.[0-9]{2} ms par image \([0-9]+ images/s\), qualité [12], plateau fusionné\n)"
                          R"(Benchmark : [0-9]+\.[0-9]{2} ms de processeur par image \(fil principal\), ([0-9]+) appels de dessin\n)");
    std::smatch figures;
    ASSERT_TRUE(std::regex_match(r.out, figures, line)) << r.out;
    // The demonstration board in one static batch and a batch per pass of what moves.
    EXPECT_GT(std::stoi(figures[1]), 3);
    EXPECT_LE(std::stoi(figures[1]), 60);
    const ClientRun direct = run({"--new-instance", "--no-register", "--demo", "--benchmark", "20", "--no-batch", "--quality", "1"});
    ASSERT_EQ(direct.status, 0) << direct.err;
    const std::regex directLine(R"(Benchmark : [0-9]+\.[0-9]{2} ms par image \([0-9]+ images/s\), qualité 1, pièce par pièce\n)"
                                R"(Benchmark : [0-9]+\.[0-9]{2} ms de processeur par image \(fil principal\), ([0-9]+) appels de dessin\n)");
    ASSERT_TRUE(std::regex_match(direct.out, figures, directLine)) << direct.out;
    EXPECT_GT(std::stoi(figures[1]), 200);
    const ClientRun limited = run({"--new-instance", "--no-register", "--demo", "--benchmark", "100", "--frames", "50"});
    ASSERT_EQ(limited.status, 0) << limited.err;
    EXPECT_EQ(limited.out, "");
}

TEST_F(ClientProcess, StoredQualityOneWithQualityTwoOnTheCommandLine) {
    fs::create_directories(dir.path() / "pelmora");
    std::ofstream(dir.path() / "pelmora" / "settings.ini") << "quality = 1\n";
    const ClientRun stored = run({"--new-instance", "--no-register", "--frames", "1"});
    ASSERT_EQ(stored.status, 0);
    EXPECT_EQ(stored.err.find("4x multisampling"), std::string::npos) << stored.err;
    const ClientRun r = run({"--new-instance", "--no-register", "--frames", "1", "--quality", "2"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("4x multisampling"), std::string::npos) << r.err;
}

TEST_F(ClientProcess, WithoutADisplayItSaysSoAndEndsWithStatusOne) {
    std::vector<std::string> env = environment(false);
    env.push_back("DISPLAY=");
    env.push_back("WAYLAND_DISPLAY=");
    env.push_back("SDL_VIDEODRIVER=");
    const std::string out = shot("out"), err = shot("err");
    const pid_t pid = pelmora::testing::spawn(PELMORA_CLIENT_BINARY, {"--new-instance", "--no-register"}, out, err, 0, env);
    EXPECT_EQ(pelmora::testing::waitChild(pid, 30), 1);
    EXPECT_NE(readText(err).find("display"), std::string::npos) << readText(err);
    EXPECT_FALSE(fs::exists(dir.path() / "pelmora" / "settings.ini"));
}

// SDL picks the audio driver itself, as on a user's machine, and ALSA's default device is on a card no
// machine has: the client says so in one line and runs on without sound; ALSA's own lines stay away.
TEST_F(ClientProcess, WithoutASoundCardItSaysSoOnceAndRunsSilent) {
    const fs::path config = dir.path() / "asound.conf";
    std::ofstream(config) << "pcm.!default { type hw card { @func card_inum card nosuchcard } }\n";
    const ClientRun r = run({"--new-instance", "--no-register", "--frames", "3"},
                            {"SDL_AUDIODRIVER=", "ALSA_CONFIG_PATH=" + config.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
    std::size_t audioLines = 0;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) audioLines += line.find("audio") != std::string::npos;
    EXPECT_LE(audioLines, 1u) << r.err;
}

TEST_F(ClientProcess, AScreenshotThatCannotBeWrittenIsReported) {
    std::ofstream(dir.path() / "plain-file") << "x";
    const std::string target = (dir.path() / "plain-file" / "shot.png").string();
    const ClientRun r = run({"--new-instance", "--no-register", "--frames", "2", "--screenshot", target});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("screenshot"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(target), std::string::npos) << r.err;
}

// ---- Single instance, inside a network namespace of the test's own --------------------------------------

// The fixed instance port is the test's alone inside a network namespace of its own with only lo up.
bool insideNamespace() { return pelmora::testing::insideOwnNetworkNamespace(); }
void rerunInNamespace() { pelmora::testing::rerunInOwnNetworkNamespace(); }
bool namespacesAvailable() { return pelmora::testing::networkNamespacesAvailable(); }

TEST_F(ClientProcess, ASecondClientHandsItsLinkOverWithoutADisplay) {
    if (!insideNamespace()) {
        if (!namespacesAvailable()) GTEST_SKIP() << "no network namespaces here";
        rerunInNamespace();
        return;
    }
    const std::uint16_t port = pelmora::client::instancePort("pelmora");
    ASSERT_EQ(port, 47979);
    const int listener = pelmora::testing::listenOnLoopback(port);
    ASSERT_GE(listener, 0);

    const std::string link = "tarvo://join/ABC123";
    std::vector<std::string> env = environment(false);
    env.push_back("DISPLAY=");
    env.push_back("SDL_VIDEODRIVER=");
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = pelmora::testing::spawn(PELMORA_CLIENT_BINARY, {link}, shot("out"), shot("err"), 0, env);
    pollfd waiting{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 20000), 1);
    const int connection = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    std::string received;
    char buffer[1024];
    for (;;) {
        pollfd readable{connection, POLLIN, 0};
        if (::poll(&readable, 1, 20000) != 1) break;
        const ssize_t n = ::read(connection, buffer, sizeof buffer);
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    const int status = pelmora::testing::waitChild(pid, 20);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ::close(connection);
    ::close(listener);
    std::string expected(4, '\0');
    expected[0] = static_cast<char>(link.size());
    expected += link;
    EXPECT_EQ(received, expected);
    EXPECT_EQ(status, 0) << readText(shot("err"));
    EXPECT_LT(seconds, 10.0);
    EXPECT_FALSE(fs::exists(dir.path() / "pelmora" / "settings.ini")) << "no settings were loaded";
}

// The screens a probe file shows, one entry per change of screen.
std::vector<std::string> probedScreenChanges(const std::string& probe) {
    std::vector<std::string> screens;
    std::ifstream in(probe);
    const std::string tag = "\"screen\": \"";
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(tag);
        if (at == std::string::npos) continue;
        const std::size_t from = at + tag.size();
        std::string screen = line.substr(from, line.find('"', from) - from);
        if (screens.empty() || screens.back() != screen) screens.push_back(std::move(screen));
    }
    return screens;
}

// Polls the condition every 50 ms until it holds or the seconds have passed; whether it held.
bool waitFor(double seconds, const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The number of mapped windows named Pelmora on the X display.
int pelmoraWindows() {
    int windows = 0;
    if (FILE* pipe = ::popen("xdotool search --onlyvisible --name '^Pelmora' 2>/dev/null", "r")) {
        char line[64];
        while (std::fgets(line, sizeof line, pipe)) ++windows;
        ::pclose(pipe);
    }
    return windows;
}

// Idle connections to the instance port, held by this process as another local program would.
struct IdleConnections {
    std::vector<int> sockets;
    IdleConnections(std::uint16_t port, int count) {
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                sockets.push_back(fd);
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    ~IdleConnections() {
        for (int fd : sockets) ::close(fd);
    }
};

// The first client draws as fast as it can (no frame limit, the lowest quality), so it reads the link
// the moment it arrives and is done with the connection long before a slow forwarder would look again.
// The second client, with no display and then on the first one's display, hands its link over, ends
// with status 0, opens no window and draws no frame; the first opens its join screen once, also while
// another program holds 300 idle connections to the port.
TEST_F(ClientProcess, ARunningClientOpensTheJoinScreenFromAForwardedLink) {
    if (!insideNamespace()) {
        if (!namespacesAvailable()) GTEST_SKIP() << "no network namespaces here";
        rerunInNamespace();
        return;
    }
    const char* display = std::getenv("DISPLAY");
    const bool onDisplay = display != nullptr && *display != '\0';
    struct Case {
        bool secondOnDisplay;
        int idleConnections;
    };
    std::vector<Case> cases = {{false, 0}, {false, 300}};
    if (onDisplay) cases.push_back({true, 0});
    for (const Case& c : cases) {
        const bool secondOnDisplay = c.secondOnDisplay;
        SCOPED_TRACE(std::string(secondOnDisplay ? "the second client has the display" : "no display for the second") +
                     ", idle connections: " + std::to_string(c.idleConnections));
        TempDir folder;
        const auto at = [&](const std::string& name) { return (folder.path() / name).string(); };
        fs::create_directories(folder.path() / "pelmora");
        std::ofstream(folder.path() / "pelmora" / "settings.ini") << "fps_limit = 0\n";
        std::vector<std::string> env = {"XDG_CONFIG_HOME=" + folder.path().string(), "LANG=en_GB.UTF-8", "LC_ALL=",
                                        "LC_MESSAGES=", "SDL_AUDIODRIVER=dummy"};
        env.push_back("PELMORA_UI_PROBE=" + at("first.probe"));
        // A real window where there is a display, so that a second one would be seen.
        if (!onDisplay) env.push_back("SDL_VIDEODRIVER=offscreen");
        const pid_t first = pelmora::testing::spawn(PELMORA_CLIENT_BINARY, {"--no-register", "--quality", "0"},
                                                    at("first.out"), at("first.err"), 0, env);
        // The listener is opened before the window, and the window before the first frame is probed.
        const bool drawing = waitFor(300, [&] { return !probedScreenChanges(at("first.probe")).empty(); });
        if (!drawing) ::kill(first, SIGKILL), pelmora::testing::waitChild(first, 5);
        ASSERT_TRUE(drawing) << readText(at("first.err"));
        const IdleConnections idle(pelmora::client::instancePort("pelmora"), c.idleConnections);
        EXPECT_EQ(idle.sockets.size(), static_cast<std::size_t>(c.idleConnections));

        std::vector<std::string> second = {"XDG_CONFIG_HOME=" + folder.path().string(), "LANG=en_GB.UTF-8",
                                           "SDL_AUDIODRIVER=dummy", "PELMORA_UI_PROBE=" + at("second.probe"),
                                           "SDL_VIDEODRIVER="};
        if (!secondOnDisplay) second.push_back("DISPLAY=");
        const auto started = std::chrono::steady_clock::now();
        const pid_t forwarder = pelmora::testing::spawn(PELMORA_CLIENT_BINARY, {"tarvo://join/QRS789"},
                                                        at("second.out"), at("second.err"), 0, second);
        const int forwarderStatus = pelmora::testing::waitChild(forwarder, 120);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (forwarderStatus == -1) ::kill(forwarder, SIGKILL), pelmora::testing::waitChild(forwarder, 5);
        EXPECT_EQ(forwarderStatus, 0) << readText(at("second.err"));
        std::printf("the second client ended after %.2f s\n", seconds);
        EXPECT_EQ(readText(at("second.err")).find("GFX: window"), std::string::npos) << readText(at("second.err"));
        EXPECT_FALSE(fs::exists(at("second.probe"))) << "the second client drew a frame";

        // The first client shows the join screen within a few frames of the link's arrival, however many
        // connections are held (a client that served the held ones first would take over a minute).
        const bool joined = waitFor(60, [&] {
            const std::vector<std::string> screens = probedScreenChanges(at("first.probe"));
            return !screens.empty() && screens.back() == "join";
        });
        if (onDisplay) {
            EXPECT_EQ(pelmoraWindows(), 1) << "windows named Pelmora on the display";
        }
        ::kill(first, SIGTERM);
        int firstStatus = pelmora::testing::waitChild(first, 120);
        if (firstStatus == -1) ::kill(first, SIGKILL), firstStatus = pelmora::testing::waitChild(first, 5);
        EXPECT_EQ(firstStatus, 0) << readText(at("first.err"));
        EXPECT_TRUE(joined);
        EXPECT_EQ(probedScreenChanges(at("first.probe")), (std::vector<std::string>{"menu", "join"}));
    }
}

TEST_F(ClientProcess, HostStartModeOpensTheLobby) {
    // Hosting opens a game port and announces the room on the LAN: inside a namespace of its own.
    if (!insideNamespace()) {
        if (!namespacesAvailable()) GTEST_SKIP() << "no network namespaces here";
        rerunInNamespace();
        return;
    }
    const ClientRun r = run({"--new-instance", "--no-register", "--host", "--frames", "30", "--screenshot", shot("lobby.png")},
                            {"PELMORA_UI_PROBE=" + shot("lobby.probe")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lastProbedScreen(shot("lobby.probe")), "lobby");
    const Image image = loadPng(shot("lobby.png"));
    EXPECT_EQ(image.width, 1280);
}

// ---- The real window, driven by xdotool ----------------------------------------------------------------

// A client of its own in a folder of its own: the program linked beside an assets folder with the fonts
// and language files of the test, so the rules hold a long section and the texts are known.
class ClientWindow : public ClientProcess {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        const fs::path bin = dir.path() / "bin";
        fs::create_directories(bin / "assets" / "lang");
        std::error_code ec;
        fs::create_hard_link(PELMORA_CLIENT_BINARY, bin / "pelmora-client", ec);
        if (ec) fs::copy_file(PELMORA_CLIENT_BINARY, bin / "pelmora-client");
        fs::create_directory_symlink(fs::path(PELMORA_CLIENT_BINARY).parent_path() / "assets" / "fonts",
                                     bin / "assets" / "fonts");
        std::string rules = "rules.goal.body = # Goal";
        for (int i = 0; i < 80; ++i) rules += "\\nRule line " + std::to_string(i);
        std::ofstream(bin / "assets" / "lang" / "fr.lang") << "settings.language_auto = Automatique ({0})\n"
                                                           << "settings.language_fr = Fran\xC3\xA7" "ais\n"
                                                           << "settings.language_en = Anglais\n"
                                                           << "settings.restart_notice = Red\xC3\xA9marrez\n"
                                                           << rules << "\n";
        std::ofstream(bin / "assets" / "lang" / "en.lang") << "settings.language_auto = Automatic ({0})\n"
                                                           << "settings.language_fr = French\n"
                                                           << "settings.language_en = English\n"
                                                           << "settings.restart_notice = Restart to apply\n";
        program = (bin / "pelmora-client").string();
        std::vector<std::string> env = environment(false);
        env.push_back("PELMORA_UI_PROBE=" + shot("window.probe"));
        pid = pelmora::testing::spawn(program, {"--new-instance", "--no-register"}, shot("out"), shot("err"), 0, env);
        // The window, once it is mapped.
        for (int i = 0; i < 600 && window.empty(); ++i) {
            window = capture("xdotool search --onlyvisible --name '^Pelmora " PELMORA_VERSION
                             "$' 2>/dev/null | head -n 1");
            if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_FALSE(window.empty()) << readText(shot("err"));
        // The frame loop runs once the menu's light panel shows.
        bool shown = false;
        for (int i = 0; i < 300 && !shown; ++i) {
            const Image image = screenshot("start.png");
            shown = image.width == 1280 && image.at(640, 200).r > 200;
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ASSERT_TRUE(shown) << readText(shot("err"));
    }
    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            if (pelmora::testing::waitChild(pid, 10) == -1) {
                ::kill(pid, SIGKILL);
                pelmora::testing::waitChild(pid, 5);
            }
        }
    }
    static std::string capture(const std::string& command) {
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
            ::pclose(pipe);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }
    // The number of frames the client has drawn, one probe line each (read on from where it was left).
    std::size_t framesDrawn() {
        std::ifstream in(shot("window.probe"), std::ios::binary);
        in.seekg(static_cast<std::streamoff>(probeRead));
        char buffer[65536];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            const auto got = static_cast<std::size_t>(in.gcount());
            probeLines += static_cast<std::size_t>(std::count(buffer, buffer + got, '\n'));
            probeRead += got;
        }
        return probeLines;
    }
    // Waits until the client has drawn `count` more frames (at most a minute), however slowly it draws.
    void waitFrames(std::size_t count) {
        const std::size_t target = framesDrawn() + count;
        for (int i = 0; i < 1200 && framesDrawn() < target; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    void xdotool(const std::string& args) {
        ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
    }
    // Moves there, and presses and releases with frames drawn in between, so that the toolkit sees the
    // pointer, the press and the release each in a frame of its own.
    void click(int x, int y) {
        xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
        waitFrames(2);
        xdotool("mousedown 1");
        waitFrames(2);
        xdotool("mouseup 1");
        waitFrames(2);
    }
    void wheelDown(int times) {
        const std::string command = "xdotool click --repeat " + std::to_string(times) + " --delay 20 5";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    Image screenshot(const std::string& name) {
        const std::string file = shot(name);
        const std::string command = "import -window " + window + " " + file;
        EXPECT_EQ(std::system(command.c_str()), 0);
        return loadPng(file);
    }
    // A screenshot once the window has settled: two in a row, three drawn frames apart, that agree.
    Image settled(const std::string& name) {
        waitFrames(3);
        Image last = screenshot(name);
        for (int i = 0; i < 30; ++i) {
            waitFrames(3);
            Image next = screenshot(name);
            if (next.width == last.width && next.width > 0 && next.differing(last, 0, 0, next.width, next.height) == 0)
                return next;
            last = std::move(next);
        }
        return last;
    }
    fs::path settingsFile() const { return dir.path() / "pelmora" / "settings.ini"; }
    std::string stored(const std::string& key) const {
        const std::string text = readText(settingsFile());
        const std::string prefix = "\n" + key + " = ";
        const std::size_t at = text.find(prefix);
        if (at == std::string::npos) return "<absent>";
        const std::size_t begin = at + prefix.size();
        return text.substr(begin, text.find('\n', begin) - begin);
    }
    std::uint64_t inode() const {
        struct stat info {};
        return ::stat(settingsFile().c_str(), &info) == 0 ? info.st_ino : 0;
    }
    // Waits until the stored value of the key is the expected one (at most a minute).
    bool waitStored(const std::string& key, const std::string& value) {
        for (int i = 0; i < 1200; ++i) {
            if (stored(key) == value) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::string program;
    std::string window;
    pid_t pid = -1;
    std::size_t probeRead = 0, probeLines = 0;
};

// The menu's buttons and the dialog's rows at 1280 × 720.
constexpr int kMenuSettings[2] = {580, 570};
constexpr int kMenuRules[2] = {460, 570};
constexpr int kClose[2] = {1050, 171};
constexpr int kLanguage[2] = {515, 260};
constexpr int kQuality[2] = {515, 356};
constexpr int kFps[2] = {515, 404};

TEST_F(ClientWindow, SettingsDialogWritesOncePerClick) {
    // At start the file is absent, or holds the quality a software GL gives a new player.
    const std::uint64_t atStart = inode();
    const int quality = atStart != 0 ? std::stoi(stored("quality")) : 2;
    click(kMenuSettings[0], kMenuSettings[1]);
    const Image before = settled("before.png");
    EXPECT_EQ(inode(), atStart) << "opening the dialog writes nothing";
    std::vector<std::uint64_t> inodes;
    for (const char* value : {"0", "30", "60"}) {
        click(kFps[0], kFps[1]);
        ASSERT_TRUE(waitStored("fps_limit", value)) << value << ": " << stored("fps_limit");
        inodes.push_back(inode());
        struct stat info {};
        ASSERT_EQ(::stat(settingsFile().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    waitFrames(20);
    EXPECT_EQ(inode(), inodes.back()) << "no write without a click";
    EXPECT_NE(inodes[0], inodes[1]);
    EXPECT_NE(inodes[1], inodes[2]);

    // The language button: automatic (English) to French; the texts follow at once.
    click(kLanguage[0], kLanguage[1]);
    ASSERT_TRUE(waitStored("language", "fr"));
    const Image french = settled("french.png");
    EXPECT_GT(french.differing(before, 400, 240, 630, 280), 40) << "the language button shows another text";

    // Quality from high to low, or from medium to high: the restart notice appears below the animations row.
    EXPECT_LT(before.differing(french, 630, 596, 1090, 656), 10);
    click(kQuality[0], kQuality[1]);
    ASSERT_TRUE(waitStored("quality", std::to_string((quality + 1) % 3)));
    const Image notice = settled("notice.png");
    EXPECT_GT(notice.differing(french, 630, 596, 1090, 656), 40) << "the restart notice is shown";
}

TEST_F(ClientWindow, RulesScrollStopsAtTheEnd) {
    click(kMenuRules[0], kMenuRules[1]);
    // The text box: x 432..1110, y 172..594.
    const Image top = settled("top.png");
    ASSERT_TRUE(std::system(("xdotool mousemove --window " + window + " 760 410").c_str()) == 0);
    wheelDown(80);
    const Image end = settled("end.png");
    wheelDown(40);
    const Image further = settled("further.png");
    EXPECT_GT(end.differing(top, 432, 202, 1110, 694), 500) << "the text scrolled";
    EXPECT_EQ(further.differing(end, 432, 202, 1110, 694), 0) << "scrolling stops at the end";
    // Closing and reopening shows the same place.
    click(kClose[0], kClose[1]);
    click(kMenuRules[0], kMenuRules[1]);
    const Image again = settled("again.png");
    EXPECT_LT(again.differing(end, 432, 202, 1110, 694), 20);
}

}  // namespace
