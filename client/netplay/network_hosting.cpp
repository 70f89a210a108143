// The network controller's hosting: a new or saved room, its publication on the game server, the
// per-frame server work with the result report, and the server link itself.
#include <filesystem>
#include <system_error>
#include <type_traits>
#include <utility>

#include "client/session/game_result.hpp"
#include "client/netplay/network_controller.hpp"
#include "client/netplay/online_rooms.hpp"
#include "net/room_code.hpp"
#include "net/tcp_listener.hpp"
#include "platform/services.hpp"
#include "pelmora_version.hpp"

namespace pelmora::client {

namespace {

// Bots count as well as humans: one human, one bot and two open seats give 2.
std::uint8_t occupied(const std::vector<LobbySeat>& seats) {
    std::uint8_t count = 0;
    for (const LobbySeat& seat : seats) {
        if (seat.kind != LobbySeat::kOpen) ++count;
    }
    return count;
}

// The game listener: the game port, else any port the system picks.
std::unique_ptr<net::TcpListenerTransport> openGameListener(std::uint16_t port) {
    std::unique_ptr<net::TcpListenerTransport> listener = net::TcpListenerTransport::open(port, false);
    // The port picked here is not known in advance, which is why beginHosting reads the port back
    // from the listener instead of trusting gamePort.
    if (!listener) listener = net::TcpListenerTransport::open(0, false);
    return listener;
}

}  // namespace

// Shared by new and saved rooms. The room code and the settings are left for the caller. The two
// timeouts, the ping interval and the action limit are repeated in defaultClientOptions for a
// client that becomes host, so change both places together.
GameHost::Options NetworkController::hostOptions(const std::string& name) const {
    GameHost::Options options;
    options.playerName = name;
    options.botDelay = botDelay;
    options.joinTimeout = 5.0f;
    options.silenceTimeout = 12.0f;
    options.pingInterval = 2.0f;
    options.maxActionsPerSecond = 30;
    return options;
}

// The listener is opened before the host is made, so when no port opens the call returns false
// without a host. stop() has already run by then, so a failed call does not bring the previous
// game back.
bool NetworkController::host(const std::string& name, const RoomSettings& settings, bool listedFlag) {
    stop();
    std::unique_ptr<net::TcpListenerTransport> listener = openGameListener(gamePort);
    if (!listener) return false;
    GameHost::Options options = hostOptions(name);
    options.roomCode = net::generateRoomCode();
    options.settings = settings;
    beginHosting(std::make_unique<GameHost>(std::move(options)), std::move(listener), name, listedFlag);
    return true;
}

// Unlike host, this generates no room code and sets no room settings; the host is rebuilt from the
// saved resume data, actions and seat. When fromSave gives null, the listener just opened is
// destroyed on return.
bool NetworkController::hostSaved(const std::string& name, const SaveRecord& save, bool listedFlag) {
    stop();
    std::unique_ptr<net::TcpListenerTransport> listener = openGameListener(gamePort);
    if (!listener) return false;
    std::unique_ptr<GameHost> made = GameHost::fromSave(hostOptions(name), save.resume, save.actions, save.seat);
    if (!made) return false;
    beginHosting(std::move(made), std::move(listener), name, listedFlag);
    return true;
}

void NetworkController::beginHosting(std::unique_ptr<GameHost> made, std::unique_ptr<net::TcpListenerTransport> listener,
                                     const std::string& name, bool listedFlag) {
    host_ = std::move(made);
    // The port has to be read before the next line moves the listener away and leaves the pointer
    // null.
    listenPort = listener->port();
    host_->listen(std::move(listener));
    playerName = name;
    listed = listedFlag;
    startLanBeacon();
    publishRoom();
}

// The first match wins: noIceServers forces an empty list, then the configured servers, then those
// from the server's welcome.
std::vector<std::string> NetworkController::iceServerList() const {
    if (noIceServers) return {};
    if (!iceServers.empty()) return iceServers;
    if (server_) return server_->welcome.iceServers;
    return {};
}

// Can be called again and again: published prevents a second online listener and a second
// createRoom. A room hosted before the sign-in is skipped here at first and published by a later
// syncHub.
void NetworkController::publishRoom() {
    if (!host_ || published) return;
    if (!signedIn() || !onlineRoomsAvailable()) return;
    host_->listen(openOnlineRoomListener(*server_, iceServerList()));
    // The 1 is only a starting count; the next updateRoom in syncHub replaces it, with 3 for a
    // host and two bots.
    server_->createRoom(host_->lobby().roomCode, listed, playerName, 1,
                        static_cast<std::uint8_t>(host_->lobby().seats.size()));
    published = true;
}

void NetworkController::syncHub(float dt) {
    if (!server_) return;
    server_->update(dt);
    for (net::ServerClient::Event& event : server_->takeEvents()) {
        // The body is a non-const reference so that the long lists can be moved out. Event types
        // without a branch are ignored.
        std::visit(
            [this](auto& body) {
                using T = std::decay_t<decltype(body)>;
                if constexpr (std::is_same_v<T, net::srv::msg::Error>) {
                    lastError = ServerErrorNote{body.requestTag, body.code};
                } else if constexpr (std::is_same_v<T, net::srv::msg::Ok>) {
                    lastOk = body.requestTag;
                } else if constexpr (std::is_same_v<T, net::srv::msg::Profile>) {
                    viewedProfile = body.profile;
                } else if constexpr (std::is_same_v<T, net::srv::msg::Leaderboard>) {
                    leaderboard = std::move(body.entries);
                } else if constexpr (std::is_same_v<T, net::srv::msg::RoomList>) {
                    rooms = std::move(body.rooms);
                } else if constexpr (std::is_same_v<T, net::srv::msg::ResultRecorded>) {
                    // Any other outcome leaves resultRecorded as it was. Achievements are
                    // appended, so earlier ones stay until the list is cleared.
                    if (body.outcome == 1) {
                        resultRecorded = true;
                        newAchievements.insert(newAchievements.end(), body.achievements.begin(), body.achievements.end());
                    }
                }
            },
            event);
    }
    // Publishing comes first, so a room published in this pass gets its real seat counts at once.
    if (host_) {
        publishRoom();
        if (published) {
            const protocol::msg::LobbyState& lobby = host_->lobby();
            server_->updateRoom(occupied(lobby.seats), static_cast<std::uint8_t>(lobby.seats.size()),
                                lobby.started ? 1 : 0);
        }
    }
    submitResult();
}

// Called on every syncHub pass, so the early returns are the normal case until the game is over.
// resultSubmitted then limits it to one report. The caller has already checked that server_ is
// set.
void NetworkController::submitResult() {
    if (resultSubmitted || !signedIn()) return;
    const engine::GameState* state = nullptr;
    const std::vector<LobbySeat>* seats = nullptr;
    std::uint8_t seat = engine::kNoSeat;
    const std::string* code = nullptr;
    if (host_) {
        if (!host_->lobby().started) return;
        state = &host_->hostView();
        seats = &host_->lobby().seats;
        seat = host_->hostSeat();
        code = &host_->lobby().roomCode;
    } else if (client_) {
        if (client_->state != GameClient::State::InGame || !client_->hasView) return;
        state = &client_->view;
        seats = &client_->lobby.seats;
        seat = client_->seat;
        code = &client_->lobby.roomCode;
    } else {
        return;
    }
    if (state->phase != engine::Phase::GameOver || seat == engine::kNoSeat) return;
    server_->submitResult(net::srv::buildResult(*state, *seats, seat, *code));
    resultSubmitted = true;
    resultRecorded = false;
}

// resultSubmitted is not reset here, so a game already reported is not sent again over a new link.
void NetworkController::clearServerCopies() {
    rooms.clear();
    leaderboard.clear();
    newAchievements.clear();
    viewedProfile.reset();
    lastError.reset();
    lastOk.reset();
    resultRecorded = false;
}

void NetworkController::connectServer(const ServerSettings& settings, const net::srv::Token& token) {
    serverHost = settings.host;
    serverPort = settings.port;
    serverTls = settings.tls;
    serverCaFile = settings.caFile;
    iceServers = settings.iceServers;
    net::ServerClient::Config config;
    config.host = settings.host;
    config.port = settings.port;
    config.tls = settings.tls;
    if (!settings.caFile.empty()) config.tlsOptions.caFiles.push_back(settings.caFile);
    // The extra CA certificate of the per-user data folder, when there is one.
    const std::filesystem::path userCa = std::filesystem::path(platform::appDataDir("pelmora")) / "server-ca.pem";
    // With the error code overload, a file that is missing or can't be examined counts as absent
    // instead of throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(userCa, error)) config.tlsOptions.caFiles.push_back(userCa.string());
    config.clientVersion = PELMORA_VERSION;
    auto made = std::make_shared<net::ServerClient>(std::move(config));
    made->sessionToken = token;
    adoptServer(std::move(made));
}

void NetworkController::adoptServer(std::shared_ptr<net::ServerClient> server) {
    // The previous link goes without CloseRoom; a live online connect function keeps it alive.
    server_ = std::move(server);
    clearServerCopies();
    // Lets the next syncHub publish a room that is still being hosted on the new link.
    published = false;
}

void NetworkController::disconnectServer() {
    // closeRoom needs the link, so it comes before the reset. The host itself is left running.
    if (server_ && host_ && published) server_->closeRoom();
    server_.reset();
    published = false;
    clearServerCopies();
}

}  // namespace pelmora::client
