// The network controller's joining: by a LAN or typed address, by room code (the LAN beacons, then the
// game server), and through the game server; and the two operations that make the game client.
#include <utility>

#include "client/netplay/network_controller.hpp"
#include "client/netplay/online_rooms.hpp"
#include "net/room_code.hpp"
#include "net/tcp_connection.hpp"
#include "net/tcp_listener.hpp"

namespace pelmora::client {

// Also fills the options of the host this client may become in a migration. Both start functions
// replace the 0.5 bot delay with the controller's own.
GameClient::Options NetworkController::defaultClientOptions(const std::string& name, const std::string& code) {
    GameClient::Options options;
    options.roomCode = code;
    options.playerName = name;
    options.silenceTimeout = 10.0f;
    options.migrationDelay = 8.0f;
    GameHost::Options& host = options.hostOptions;
    host.botDelay = 0.5f;
    host.joinTimeout = 5.0f;
    host.silenceTimeout = 12.0f;
    host.pingInterval = 2.0f;
    host.maxActionsPerSecond = 30;
    return options;
}

// Hands out the rejoin token only for the room it belongs to; otherwise the result is a default
// SeatToken. With resumeSeat the matching code is enough. Without it the path must match too, so a
// seat from an online room is not claimed at a LAN address, even under the same code.
SeatToken NetworkController::tokenFor(const std::string& code, const std::string& path) const {
    if (code != rejoinCode) return SeatToken{};
    if (resumeSeat) return rejoinToken;
    if (path == onlineAddressMarker || rejoinHost == onlineAddressMarker) {
        return path == rejoinHost ? rejoinToken : SeatToken{};
    }
    // Two hosts on one machine differ only by their ports: the address and the port must both match.
    const std::optional<platform::Address> issuer = platform::parseHostPort(rejoinHost, kDefaultGamePort);
    const std::optional<platform::Address> target = platform::parseHostPort(path, kDefaultGamePort);
    if (issuer && target && *issuer == *target) return rejoinToken;
    return SeatToken{};
}

// The online marker is tested before resolving because it is not a network address. Both failures
// return before startClient calls stop(), so a running game is not stopped by a bad address or
// code.
bool NetworkController::join(const std::string& name, const std::string& address, const std::string& code) {
    std::optional<std::string> normal = net::normalizeRoomCode(code);
    if (address == onlineAddressMarker && normal) return joinOnline(name, *normal);
    std::optional<platform::Address> resolved = platform::resolveHostPort(address, kDefaultGamePort);
    if (!resolved) {
        status = Status::Failed;
        return false;
    }
    if (!normal) {
        status = Status::Failed;
        return false;
    }
    startClient(name, *resolved, *normal);
    return true;
}

void NetworkController::joinByCode(const std::string& name, const std::string& code, const std::string& address) {
    std::optional<std::string> normal = net::normalizeRoomCode(code);
    if (!normal) {
        status = Status::Failed;
        return;
    }
    // A true result means only that a client was started, not that a host answered. After a false
    // one the search below goes on, and Searching replaces the Failed status that join set.
    if (!address.empty() && join(name, address, *normal)) return;
    stop();
    if (!lanBrowser_) startLanBrowser();
    pendingName = name;
    pendingCode = *normal;
    searchTime = 0;
    onlineTried = false;
    status = Status::Searching;
}

bool NetworkController::joinOnline(const std::string& name, const std::string& code) {
    std::optional<std::string> normal = net::normalizeRoomCode(code);
    if (!normal || !server_ || !onlineRoomsAvailable()) {
        status = Status::Failed;
        return false;
    }
    startOnlineClient(name, *normal);
    return true;
}

void NetworkController::startClient(const std::string& name, const platform::Address& address, const std::string& code) {
    stop();
    GameClient::Options options = defaultClientOptions(name, code);
    options.hostOptions.botDelay = botDelay;
    // The address is captured by value because the connector can be called after this function has
    // returned.
    options.connector = [address]() -> std::unique_ptr<net::Connection> { return net::openTcpConnection(address, 5.0f); };
    options.backupConnector = tcpEndpointConnector;
    options.token = tokenFor(code, address.toString());
    hostAddress = address.host + ":" + std::to_string(address.port);
    joinCode = code;
    // Opened in advance so that this client has a listener ready if it takes over as host. Joining
    // continues without one, and listenPort then keeps its default.
    std::unique_ptr<net::TcpListenerTransport> standby = net::TcpListenerTransport::open(0, false);
    if (standby) {
        options.listenPort = standby->port();
        options.migrationListener = std::move(standby);
    }
    // Read before start takes the options by move.
    listenPort = options.listenPort;
    playerName = name;
    client_ = GameClient::start(std::move(options));
    status = Status::Connecting;
}

void NetworkController::startOnlineClient(const std::string& name, const std::string& code) {
    stop();
    const std::vector<std::string> ice = iceServerList();
    GameClient::Options options = defaultClientOptions(name, code);
    options.hostOptions.botDelay = botDelay;
    // The connectors hold their own share of the link, so they stay usable for a reconnect after
    // server_ is replaced or reset.
    std::shared_ptr<net::ServerClient> link = server_;
    options.connector = [link, code, ice]() -> std::unique_ptr<net::Connection> {
        return connectOnlineRoom(*link, code, ice, 25.0f);
    };
    // The endpoint argument is ignored: an online room is reached by its code, whichever player
    // hosts it.
    options.backupConnector = [link, code, ice](const std::string&) -> std::unique_ptr<net::Connection> {
        return connectOnlineRoom(*link, code, ice, 25.0f);
    };
    options.migrationListener = openOnlineRoomListener(*server_, ice);
    options.listenPort = 1;
    // With fallbackStart_ set and resumeSeat not, the token is withheld even if the code matches
    // rejoinCode.
    options.token = fallbackStart_ && !resumeSeat ? SeatToken{} : tokenFor(code, onlineAddressMarker);
    hostAddress = onlineAddressMarker;
    joinCode = code;
    server_->joinRoom(code);
    playerName = name;
    online = true;
    client_ = GameClient::start(std::move(options));
    status = Status::Connecting;
}

// Takes a ready-made client, so hostAddress, joinCode and playerName are not set here.
void NetworkController::adoptClient(std::unique_ptr<GameClient> client) {
    stop();
    client_ = std::move(client);
    status = Status::Connecting;
}

}  // namespace pelmora::client
