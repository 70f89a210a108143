// The network controller's roles, its per-frame update, the LAN browser and beacon and the queries of
// the lobby and join screens.
#include "client/netplay/network_controller.hpp"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <utility>

#include "client/netplay/online_rooms.hpp"
#include "net/room_code.hpp"
#include "net/tcp_connection.hpp"
#include "net/tcp_listener.hpp"

namespace pelmora::client {

namespace {

// Only a dotted IPv4 text: anything else would need a name look-up.
bool isDottedIpv4(const std::string& host) {
    in_addr parsed{};
    return inet_pton(AF_INET, host.c_str(), &parsed) == 1;
}

std::uint8_t occupiedSeats(const std::vector<LobbySeat>& seats) {
    std::uint8_t count = 0;
    for (const LobbySeat& seat : seats) {
        if (seat.kind != LobbySeat::kOpen) ++count;
    }
    return count;
}

}  // namespace

std::unique_ptr<net::Connection> tcpEndpointConnector(const std::string& address) {
    std::optional<platform::Address> parsed = platform::parseHostPort(address, kDefaultGamePort);
    if (!parsed || !isDottedIpv4(parsed->host)) return nullptr;
    return net::openTcpConnection(*parsed, 5.0f);
}

NetworkController::NetworkController() = default;
NetworkController::~NetworkController() = default;

// Ends the game but keeps the server link and the LAN browser. The room is closed while host_ and
// published still hold their values, since both decide whether there is a room to close.
void NetworkController::stop() {
    if (client_) client_->leave();
    if (server_ && host_ && published) server_->closeRoom();
    client_.reset();
    host_.reset();
    lanBeacon_.reset();
    resultSubmitted = false;
    online = false;
    published = false;
    listenPort = 0;
    status = Status::Idle;
}

bool NetworkController::signedIn() const { return server_ && server_->state == net::ServerClient::kSignedIn; }

void NetworkController::update(float dt) {
    if (lanBrowser_) lanBrowser_->update(dt);

    if (status == Status::Searching) {
        searchTime += dt;
        if (lanBrowser_) {
            if (std::optional<net::LanGame> game = lanBrowser_->find(pendingCode)) {
                // The new client gets its first update on the next frame, because this one ends
                // here.
                startClient(pendingName, game->address, pendingCode);
                return;
            }
        }
        // The LAN alone gets the first 1.5 s. After that the server is tried once, as soon as it
        // can be: a sign-in completed at 3 s still leads to an attempt. A search still running
        // after 5 s with no server attempt to make ends as NotFound.
        if (searchTime > 1.5f) {
            if (signedIn() && !onlineTried && onlineRoomsAvailable()) {
                onlineTried = true;
                startOnlineClient(pendingName, pendingCode);
            } else if (searchTime > 5.0f) {
                status = Status::NotFound;
            }
        }
    }

    syncHub(dt);

    if (client_) {
        client_->update(dt);
        // Only a LAN client still without a seat after more than one attempt moves to the server;
        // a seated one is left alone.
        if (!online && client_->seat == engine::kNoSeat && client_->attempts > 1 && signedIn() && !onlineTried &&
            onlineRoomsAvailable()) {
            // Copies, because startOnlineClient takes references: passed directly, the members
            // would change under it if it assigned or cleared them.
            const std::string name = playerName;
            const std::string code = joinCode;
            // A fallback the player did not choose: the stored seat is not offered to the server path
            // unless the player resumes it explicitly.
            fallbackStart_ = true;
            startOnlineClient(name, code);
            fallbackStart_ = false;
            onlineTried = true;
        }
        // client_ is tested again because the fallback above may have replaced it. An empty answer
        // means nothing is known yet, so the client keeps waiting; only a refusal while Connecting
        // drops it.
        if (client_ && online && client_->seat == engine::kNoSeat && server_) {
            std::optional<net::ServerClient::RoomJoin> answer = server_->roomJoinState(joinCode);
            if (answer && !answer->joined && status == Status::Connecting) {
                client_.reset();
                online = false;
                status = Status::NotFound;
                return;
            }
        }
        if (client_ && client_->state == GameClient::State::Promoted) {
            // The new host must be moved out before client_ is reset, since the client owns it
            // until then. The host block below then updates it in this same call.
            host_ = std::move(client_->promotedHost);
            const std::string code = host_ ? host_->lobby().roomCode : std::string();
            client_.reset();
            if (host_ && listenPort == 0) {
                // An online keeper had no TCP listener of its own; the promoted host is reachable on
                // the LAN like every hosted room.
                std::unique_ptr<net::TcpListenerTransport> listener = net::TcpListenerTransport::open(gamePort, false);
                // If gamePort can't be opened, port 0 asks for any free one, which is why
                // listenPort is read back from the listener.
                if (!listener) listener = net::TcpListenerTransport::open(0, false);
                if (listener) {
                    listenPort = listener->port();
                    host_->listen(std::move(listener));
                }
            }
            startLanBeacon();
            if (online && server_ && host_) {
                // The room goes to the server under the code it already had. Setting published
                // afterwards makes stop close it there and lets setRoomListed update it.
                server_->createRoom(code, listed, playerName, 1, static_cast<std::uint8_t>(host_->lobby().seats.size()));
                published = true;
            }
        } else if (client_ && client_->state == GameClient::State::Refused) {
            status = Status::Failed;
        }
    }

    if (host_) {
        // The host runs first, so the beacon describes the lobby as this frame left it.
        host_->update(dt);
        if (lanBeacon_) {
            const protocol::msg::LobbyState& lobby = host_->lobby();
            net::LanBeacon beacon;
            beacon.roomCode = lobby.roomCode;
            // A hostSeat outside the list gives an empty name: with 4 seats, only 0 to 3 are
            // looked up.
            beacon.hostName = lobby.hostSeat < lobby.seats.size() ? lobby.seats[lobby.hostSeat].name : std::string();
            beacon.players = occupiedSeats(lobby.seats);
            beacon.seats = static_cast<std::uint8_t>(lobby.seats.size());
            beacon.started = lobby.started;
            beacon.port = listenPort;
            lanBeacon_->update(dt, beacon);
        }
    }
}

// The pointer refers to the lobby's own string. Copy the text to keep it past an update or stop,
// which can change or destroy that lobby.
const char* NetworkController::roomCode() const {
    const protocol::msg::LobbyState* lobby = currentLobby();
    return lobby ? lobby->roomCode.c_str() : nullptr;
}

const protocol::msg::LobbyState* NetworkController::currentLobby() const {
    if (host_) return &host_->lobby();
    if (client_ && client_->seat != engine::kNoSeat) return &client_->lobby;
    return nullptr;
}

// A client must also have received a view; being InGame is not enough.
bool NetworkController::gameStarted() const {
    if (host_) return host_->lobby().started;
    return client_ && client_->state == GameClient::State::InGame && client_->hasView;
}

// Keeps an open browser and the games it has found. If opening failed, the next call tries again.
void NetworkController::ensureLanBrowser() {
    if (!lanBrowser_) startLanBrowser();
}

void NetworkController::closeLanBrowser() { lanBrowser_.reset(); }

void NetworkController::startLanBrowser() {
    // Closes the old browser before opening the new one, so that both never hold lanPort at the
    // same time.
    lanBrowser_.reset();
    lanBrowser_ = net::LanBrowser::open(lanPort);
}

void NetworkController::startLanBeacon() {
    lanBeacon_.reset();
    lanBeacon_ = net::LanAnnouncer::open(lanPort);
    if (lanBeacon_) lanBeacon_->destinations = beaconDestinations;
}

std::vector<net::LanGame> NetworkController::lanGames() const {
    return lanBrowser_ ? lanBrowser_->games() : std::vector<net::LanGame>{};
}

std::string NetworkController::lanAddressText() const {
    std::vector<std::string> addresses = platform::localAddressStrings();
    // Without a listener there is no port to connect to, so the text is empty even when the
    // machine has addresses.
    if (addresses.empty() || listenPort == 0) return {};
    return addresses.front() + ":" + std::to_string(listenPort);
}

std::string NetworkController::inviteLink() const {
    net::JoinLink link;
    if (host_) {
        link.roomCode = host_->lobby().roomCode;
        // An unpublished room can't be found through the server, so its link also carries the LAN
        // address. A joined client's link has the code alone.
        if (!published) link.lanAddress = lanAddressText();
    } else if (client_ && client_->seat != engine::kNoSeat) {
        link.roomCode = client_->lobby.roomCode;
    } else {
        return {};
    }
    return net::makeJoinLink(urlScheme, link);
}

void NetworkController::setRoomListed(bool value) {
    // An unchanged value sends nothing. For a room not published, the new value is only stored,
    // and a later createRoom call uses it.
    if (value == listed) return;
    listed = value;
    if (published && host_ && server_) {
        server_->createRoom(host_->lobby().roomCode, listed, playerName, 1,
                            static_cast<std::uint8_t>(host_->lobby().seats.size()));
    }
}

}  // namespace pelmora::client
