// The application's network persistence against real peers: the account token against the real
// pelmora-server on loopback, and the rejoin keys against a host on loopback. The application runs in
// this process on SDL's offscreen driver; the network is driven in real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "client/app/app.hpp"
#include "client/app/all_screens.hpp"
#include "client/base/server_link_settings.hpp"
#include "client/app/app_fixture.hpp"
#include "client/netplay/network_controller_fixture.hpp"
#include "gfx_testing.hpp"
#include "testing/server_process_fixture.hpp"

namespace pelmora::client {
namespace {

namespace fs = std::filesystem;
using testing::storedSetting;

bool allZero(const net::srv::Token& token) {
    return std::all_of(token.begin(), token.end(), [](std::uint8_t b) { return b == 0; });
}

class AppNetworkTest : public pelmora::testing::ServerOnLoopback, public testing::TestApp {
protected:
    void TearDown() override { app.reset(); }

    std::string serverSettings() const {
        return "server_host = 127.0.0.1\nserver_port = " + std::to_string(port) + "\nserver_tls = 0\n";
    }
    // Frames (with `each` after every one) until the condition holds or 20 s have passed.
    bool framesUntil(const std::function<bool()>& condition, const std::function<void()>& each = {}) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            app->frame();
            if (each) each();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
};

TEST_F(AppNetworkTest, AccountTokenFollowsSignInAndSignOutWithinAFrame) {
    startServer();
    writeSettings(serverSettings());
    App& a = start();
    EXPECT_EQ(a.networkController.serverClient(), nullptr);  // no token stored: no connection at start
    a.ensureServerConnection();
    const auto server = a.networkController.serverClient();
    ASSERT_NE(server, nullptr);
    server->guestLogin("Ana");
    // After every frame the stored key is the live token.
    auto invariant = [&] {
        const std::string expected = allZero(server->sessionToken) ? std::string() : bytesToHex(server->sessionToken);
        EXPECT_EQ(a.settings.account_token, expected);
    };
    ASSERT_TRUE(framesUntil([&] { return !allZero(server->sessionToken); }, invariant)) << server->state;
    const std::string token = bytesToHex(server->sessionToken);
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(storedSetting(settingsFile(), "account_token"), token);

    // A new link from the stored key resumes the session without signing in again.
    a.connectServer();
    const auto resumed = a.networkController.serverClient();
    ASSERT_NE(resumed, server);
    EXPECT_EQ(bytesToHex(resumed->sessionToken), token);
    ASSERT_TRUE(framesUntil([&] { return resumed->state == net::ServerClient::kSignedIn; })) << resumed->state;

    resumed->logout();
    a.frame();
    EXPECT_EQ(a.settings.account_token, "");
    EXPECT_EQ(storedSetting(settingsFile(), "account_token"), "");
}

TEST_F(AppNetworkTest, ATokenOfTheWrongLengthConnectsWithoutResuming) {
    startServer();
    for (std::size_t length : {63u, 65u}) {
        writeSettings(serverSettings() + "account_token = " + std::string(length, 'a') + "\n");
        App& a = start();
        const auto server = a.networkController.serverClient();
        ASSERT_NE(server, nullptr) << "a stored token connects at start";
        EXPECT_TRUE(allZero(server->sessionToken));
        ASSERT_TRUE(framesUntil([&] { return server->state == net::ServerClient::kConnected; })) << server->state;
        EXPECT_NE(server->state, net::ServerClient::kSignedIn);
        app.reset();
    }
}

TEST_F(AppNetworkTest, RejoinKeysAreSetOnceSeatedAndClearedWhenRemoved) {
    writeSettings("player_name = Joueur\n");
    App& a = start();
    NetworkController host;
    host.beaconDestinations = [] { return std::vector<std::string>{"127.0.0.1"}; };
    inside(host).gamePort = pelmora::testing::freeLoopbackPort();
    RoomSettings room;
    room.config.players = 2;
    ASSERT_TRUE(host.host("Hote", room, false));
    const std::string code = host.roomCode();
    const std::string address = "127.0.0.1:" + std::to_string(inside(host).gamePort);

    a.openJoinScreen(net::JoinLink{code, address});
    ASSERT_EQ(internals(a).screen(), Screen::Join);
    ASSERT_TRUE(a.networkController.join(a.defaultPlayerName(), address, code));
    a.frame();
    EXPECT_EQ(internals(a).screen(), Screen::Lobby) << "the first frame with a game client shows the lobby";
    auto pump = [&] { host.update(1.0f / 60.0f); };
    ASSERT_TRUE(framesUntil([&] { return a.networkController.gameClient()->seat != engine::kNoSeat; }, pump));
    a.frame();
    GameClient* client = a.networkController.gameClient();
    const std::string token = bytesToHex(client->token);
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(a.settings.last_room_code, code);
    EXPECT_EQ(a.settings.last_host_address, address);
    EXPECT_EQ(a.settings.last_seat_token, token);
    EXPECT_EQ(storedSetting(settingsFile(), "last_room_code"), code);
    EXPECT_EQ(storedSetting(settingsFile(), "last_host_address"), address);
    EXPECT_EQ(storedSetting(settingsFile(), "last_seat_token"), token);
    EXPECT_EQ(a.networkController.rejoinCode, code);
    EXPECT_EQ(a.networkController.rejoinHost, address);
    EXPECT_EQ(a.networkController.rejoinToken, client->token);
    // The stored seat goes back only to the host it came from.
    EXPECT_EQ(inside(a.networkController).tokenFor(code, address), client->token);
    EXPECT_EQ(inside(a.networkController).tokenFor(code, "127.0.0.1:" + std::to_string(inside(host).gamePort + 1)),
              SeatToken{});
    EXPECT_EQ(inside(a.networkController).tokenFor(code, "10.1.2.3:" + std::to_string(inside(host).gamePort)),
              SeatToken{});
    EXPECT_EQ(inside(a.networkController).tokenFor(code, onlineAddressMarker), SeatToken{});
    EXPECT_EQ(inside(a.networkController).tokenFor("QRS789", address), SeatToken{});

    // The host removes the player: the three keys go, in memory and in the file.
    host.gameHost()->kick(client->seat);
    ASSERT_TRUE(framesUntil([&] { return a.settings.last_room_code.empty(); }, pump));
    EXPECT_EQ(a.settings.last_host_address, "");
    EXPECT_EQ(a.settings.last_seat_token, "");
    EXPECT_EQ(storedSetting(settingsFile(), "last_seat_token"), "");
    EXPECT_EQ(a.networkController.rejoinCode, "");
    EXPECT_EQ(a.networkController.rejoinToken, SeatToken{});
    host.stop();
}

TEST_F(AppNetworkTest, AHostedGameGoesFromLobbyToGameAndIsAutosaved) {
    // Rejoin keys of an earlier joined game: hosting leaves them alone.
    const std::string earlier = "last_room_code = QRS789\nlast_host_address = 10.1.2.3:4244\nlast_seat_token = " +
                                std::string(32, '7') + "\n";
    // The cheapest board: the first autosave comes a second of the fixed clock (60 frames) after the start.
    writeSettings(earlier + "quality = 0\nanimations = 0\nboard_style = 0\n");
    App& a = start();
    a.hostGame();
    ASSERT_EQ(internals(a).screen(), Screen::Lobby);
    GameHost* host = a.networkController.gameHost();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(internals(a).autosaveName().empty());
    for (std::uint8_t seat = 1; seat < 4; ++seat) host->setSeatKind(seat, 2);
    ASSERT_TRUE(host->start(9));
    a.frame();
    ASSERT_EQ(internals(a).screen(), Screen::Game);
    EXPECT_TRUE(internals(a).networkGameOnScreen());
    EXPECT_EQ(internals(a).autosaveName(), std::string("host-") + a.networkController.roomCode());
    EXPECT_TRUE(a.autosaveActive());
    const fs::path save = config.path() / "pelmora" / "saves" / (internals(a).autosaveName() + ".pms");
    ASSERT_TRUE(framesUntil([&] { return fs::exists(save); }));
    const std::vector<SaveEntry> saves = a.saveStore.list(false);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].record.kind, SaveKind::Hosted);
    EXPECT_EQ(saves[0].record.resume.roomCode, a.networkController.roomCode());
    EXPECT_EQ(a.settings.last_room_code, "QRS789");
    EXPECT_EQ(a.settings.last_host_address, "10.1.2.3:4244");
    EXPECT_EQ(a.settings.last_seat_token, std::string(32, '7'));
    // Leaving the network game stops hosting and keeps its save.
    internals(a).gameScreen()->leaveRequested = true;
    a.frame();
    EXPECT_EQ(internals(a).screen(), Screen::MainMenu);
    EXPECT_EQ(a.networkController.gameHost(), nullptr);
    EXPECT_TRUE(fs::exists(save));
    // The save hosts the room again and opens its lobby.
    ASSERT_TRUE(a.resumeSave(saves[0].record));
    EXPECT_EQ(internals(a).screen(), Screen::Lobby);
    ASSERT_NE(a.networkController.gameHost(), nullptr);
    a.leaveToMenu();
}

}  // namespace
}  // namespace pelmora::client
