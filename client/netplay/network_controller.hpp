// The network controller: everything the client needs for network games. It holds at most one game (a
// GameHost while this client hosts, a GameClient while it is joined), the LAN browser and beacon, a
// join by room code still looking for its room, the shared link to the game server with copies of what
// the server last reported, and whether the hosted room is published. Driven once per frame by update.
// Hosting and publication are in network_hosting.cpp, joining in network_joining.cpp. Tests reach the
// rest through NetworkControllerTestAccess (network_controller_fixture.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/netplay/game_client.hpp"
#include "client/netplay/game_host.hpp"
#include "client/session/game_session.hpp"
#include "client/session/save_file.hpp"
#include "net/lan_discovery.hpp"
#include "net/server_client.hpp"
#include "net/tcp_listener.hpp"
#include "platform/address.hpp"

namespace pelmora::client {

// The host address of a room joined through the game server.
inline constexpr const char* onlineAddressMarker = "@online";

// The application's server settings.
struct ServerSettings {
    std::string host;
    std::uint16_t port = net::srv::kDefaultPort;
    bool tls = true;
    std::string caFile;
    std::vector<std::string> iceServers;
};

// The TCP port a host listens on for its players, and the one assumed where an address names none.
inline constexpr std::uint16_t kDefaultGamePort = 4244;

// The connector that reaches an announced backup host: a dotted IPv4 address with an optional port
// (4244 when none); anything else (a host name, an online peer id) gives no connection, so no name
// look-up ever runs on the frame loop.
std::unique_ptr<net::Connection> tcpEndpointConnector(const std::string& address);

class NetworkController {
public:
    enum class Status : std::uint32_t { Idle = 0, Searching = 1, Connecting = 2, NotFound = 3, Failed = 4 };

    struct ServerErrorNote {
        std::uint16_t requestTag = 0;
        std::uint8_t code = 0;
        bool operator==(const ServerErrorNote&) const = default;
    };

    NetworkController();
    // Sends nothing; the application calls stop first.
    ~NetworkController();
    NetworkController(const NetworkController&) = delete;
    NetworkController& operator=(const NetworkController&) = delete;

    // --- Game roles ---
    void stop();
    void update(float dt);
    const char* roomCode() const;
    // The last lobby of the hosted or joined room, or null (a client without a seat has none).
    const protocol::msg::LobbyState* currentLobby() const;
    bool gameStarted() const;
    GameHost* gameHost() const { return host_.get(); }
    GameClient* gameClient() const { return client_.get(); }
    const std::shared_ptr<net::ServerClient>& serverClient() const { return server_; }

    // --- LAN ---
    void ensureLanBrowser();
    // Closes the LAN browser and drops its list of found games.
    void closeLanBrowser();
    std::vector<net::LanGame> lanGames() const;
    std::string lanAddressText() const;
    std::string inviteLink() const;
    void setRoomListed(bool listed);

    // --- Hosting and the server link ---
    bool host(const std::string& name, const RoomSettings& settings, bool listed);
    bool hostSaved(const std::string& name, const SaveRecord& save, bool listed);
    void connectServer(const ServerSettings& settings, const net::srv::Token& token);

    // --- Joining ---
    bool join(const std::string& name, const std::string& address, const std::string& code);
    void joinByCode(const std::string& name, const std::string& code, const std::string& address);
    bool joinOnline(const std::string& name, const std::string& code);

    // --- Members read and written by the application, the screens and the driver ---
    std::string hostAddress;
    std::string rejoinCode;
    SeatToken rejoinToken{};
    // Where rejoinToken was issued: the stored host address ("IP:port" or "@online").
    std::string rejoinHost;
    // The player asked to take the stored seat back on whatever path this join takes.
    bool resumeSeat = false;
    Status status = Status::Idle;
    // No ICE server at all, not even the list the server sent: only host candidates are gathered.
    bool noIceServers = false;
    std::vector<net::srv::RoomListEntry> rooms;
    std::vector<net::srv::LeaderboardEntry> leaderboard;
    std::optional<ServerErrorNote> lastError;
    std::optional<std::uint16_t> lastOk;
    std::vector<std::string> newAchievements;
    bool resultRecorded = false;
    bool online = false;
    bool published = false;

    // Where the LAN parts reach: the discovery port the browser binds and the beacon sends to, and the
    // beacon's destinations (the interfaces' broadcast addresses unless pointed elsewhere).
    std::uint16_t lanPort = net::kLanDiscoveryPort;
    std::function<std::vector<std::string>()> beaconDestinations = platform::broadcastAddresses;
    // The host's bot pace, 0.5 s unless the driver asks for another.
    float botDelay = 0.5f;

private:
    friend class NetworkControllerTestAccess;

    // connectServer over a server client made by the caller (tests hand one over a scripted server), and the
    // end of the link (closing the hosted room on the server first when it is published).
    void adoptServer(std::shared_ptr<net::ServerClient> server);
    void disconnectServer();
    // Installs a game client made by the caller, as the start operations do (tests hand over one on
    // in-memory connections).
    void adoptClient(std::unique_ptr<GameClient> client);
    // The GameClient options both start operations begin from.
    static GameClient::Options defaultClientOptions(const std::string& name, const std::string& code);
    // The token to present when joining `code` along `path` (a host's "IP:port", or onlineAddressMarker):
    // rejoinToken only when the code is rejoinCode and the path is the one that issued it (the host IP and
    // port of rejoinHost, 4244 where either names no port, or the server for a room stored as "@online"),
    // or when resumeSeat is set.
    SeatToken tokenFor(const std::string& code, const std::string& path) const;

    // The port other players reach this client on (the hosted game's, or a joined client's stand-by
    // listener; 0 while none), and the port tried first when one opens.
    std::uint16_t listenPort = 0;
    std::uint16_t gamePort = kDefaultGamePort;
    // The room code a join by code still searches for, and whether a join has tried the server yet.
    std::string pendingCode;
    bool onlineTried = false;
    // The finished game's result went to the server.
    bool resultSubmitted = false;
    // The player's name and the room code of the game hosted or joined.
    std::string playerName;
    std::string joinCode;

    // The steps of update, hosting and joining.
    void startLanBrowser();
    void startLanBeacon();
    void publishRoom();
    std::vector<std::string> iceServerList() const;
    void syncHub(float dt);
    void submitResult();
    void startClient(const std::string& name, const platform::Address& address, const std::string& code);
    void startOnlineClient(const std::string& name, const std::string& code);

    std::string urlScheme = "tarvo";
    // The name of a join by code still searching, and how long it has searched.
    std::string pendingName;
    float searchTime = 0;
    // The server link's settings of the last connectServer.
    std::string serverHost;
    std::uint16_t serverPort = net::srv::kDefaultPort;
    bool serverTls = true;
    std::string serverCaFile;
    std::vector<std::string> iceServers;
    std::optional<net::srv::AccountProfile> viewedProfile;
    // The hosted room is listed on the server (setRoomListed).
    bool listed = true;

    std::unique_ptr<GameHost> host_;
    std::unique_ptr<GameClient> client_;
    std::unique_ptr<net::LanAnnouncer> lanBeacon_;
    std::unique_ptr<net::LanBrowser> lanBrowser_;
    std::shared_ptr<net::ServerClient> server_;
    // Set while update switches a LAN join to the server on its own: that path gets no stored token.
    bool fallbackStart_ = false;

    GameHost::Options hostOptions(const std::string& name) const;
    // The common end of host and hostSaved: the host takes the listener, the beacon starts and the room
    // is published when it can be.
    void beginHosting(std::unique_ptr<GameHost> host, std::unique_ptr<net::TcpListenerTransport> listener,
                      const std::string& name, bool listed);
    void clearServerCopies();
    bool signedIn() const;
};

// The session of a network game for the game screen, over the controller's host or client.
std::unique_ptr<GameSession> makeNetworkGameSession(NetworkController& controller);

}  // namespace pelmora::client
