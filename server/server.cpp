// The server object: admission of connections, the per-client pump (Hello, rate limit, time-outs,
// closing with a drain), dispatch by message tag, removal of finished clients and maintenance.
#include "server/server.hpp"

#include <cstring>
#include <type_traits>
#include <utility>

#include "server/log.hpp"
#include "server/password.hpp"

namespace pelmora::server {

namespace {

constexpr std::uint64_t kMaxPendingOutput = 0x100000;  // exactly 1 MiB is still allowed
constexpr double kCloseDrainSeconds = 2.0;
constexpr double kMaintenancePeriod = 60.0;

// Assembled piece by piece so that the text never sits whole in the binary; only its hash is used.
std::string dummyPassword() {
    std::string text;
    const char* parts[] = {"pm", "-d", "um", "my", "-x", "7Q", "k2", "-v", "9r", "Lw", "3z"};
    for (const char* part : parts) text += part;
    return text;  // 22 characters
}

}  // namespace

Server::Server(const ServerConfig& configIn, Db& dbIn, WorkerPool& workersIn, WallClock clockIn, std::string versionIn)
    : config(configIn), db(dbIn), workers(workersIn), clock(std::move(clockIn)), version(std::move(versionIn)),
      rooms(configIn.maxConnections, configIn.resultTimeout,
            [](std::uint8_t* buffer, std::size_t length) { randomBytes(buffer, length); }),
      results(configIn.resultTimeout, 4 * static_cast<std::size_t>(configIn.maxConnections > 0 ? configIn.maxConnections : 1)) {
    connectionLimiter = RateLimiter(config.connectionsPerMinutePerIp / 60.0, config.connectionsPerMinutePerIp);
    authIpLimiter = RateLimiter(config.authPerMinutePerIp / 60.0, config.authPerMinutePerIp);
    authBucket = TokenBucket{config.authPerMinute / 60.0, config.authPerMinute, config.authPerMinute, 0};
    dummyHash = hashPassword(dummyPassword(), config.passwordProfile);
}

Server::~Server() { closeAll(); }

bool Server::addClient(std::unique_ptr<net::Connection>& connection, const std::string& ip, std::int64_t socket) {
    const bool perIp = perIpLimits() && !ip.empty();
    std::int64_t sameIp = 0;
    for (const auto& entry : clients) {
        if (entry.second->ip == ip) ++sameIp;
    }
    bool refused = false;
    if (std::int64_t(clients.size()) >= config.maxConnections) {
        refused = true;
    } else if (perIp) {
        // The limiter is asked only once both counts passed, so a refusal by count spends no token.
        refused = sameIp >= config.maxConnectionsPerIp || !connectionLimiter.take(ip, serverClock, 1);
    }
    if (refused) {
        logLine(LogWarn, "connexion refusée (limite atteinte) depuis " + (ip.empty() ? std::string("?") : ip));
        connection->close();
        return false;
    }

    auto client = std::make_unique<Client>();
    std::uint32_t id = 0;
    while (id == 0 || clients.count(id) != 0) {
        std::uint8_t bytes[4];
        randomBytes(bytes, sizeof bytes);
        std::memcpy(&id, bytes, sizeof id);
    }
    client->id = id;
    client->connection = std::move(connection);
    client->ip = ip;
    client->socket = socket;
    client->connectedAt = serverClock;
    client->lastReceive = serverClock;
    client->messageBucket = TokenBucket{config.messagesPerSecond, config.messageBurst, config.messageBurst, 0};
    client->messageBucket.take(serverClock, 0);
    clients.emplace(id, std::move(client));
    return true;
}

void Server::tick(double dt) {
    serverClock += dt;
    workers.runCompletions();
    for (auto& entry : clients) pumpClient(*entry.second);

    for (auto it = clients.begin(); it != clients.end();) {
        Client& client = *it->second;
        const bool closed = client.connection->state() == net::ConnectionState::Closed;
        const bool drained = client.closing() && (client.connection->pendingOutBytes() == 0 ||
                                                  serverClock - client.closeAt > kCloseDrainSeconds);
        if (closed || drained) {
            onDisconnect(client);
            client.connection->close();
            it = clients.erase(it);
        } else {
            ++it;
        }
    }

    for (const ResultDecision& decision : results.collect(serverClock)) recordGameResult(decision);

    if (serverClock - lastMaintenance > kMaintenancePeriod) {
        lastMaintenance = serverClock;
        maintenance();
    }
}

void Server::pumpClient(Client& client) {
    client.connection->update();
    if (client.closing()) return;
    const std::int32_t dropLimit = 3 * std::int32_t(config.messageBurst);
    while (true) {
        std::optional<std::vector<std::uint8_t>> bytes = client.connection->receive();
        if (!bytes) {
            if (!client.helloDone && serverClock - client.connectedAt > config.handshakeTimeout) {
                closeLater(client);
            } else if (serverClock - client.lastReceive > config.idleTimeout) {
                closeLater(client);
            } else if (client.connection->pendingOutBytes() > kMaxPendingOutput) {
                logLine(LogWarn, "connexion fermée (client trop lent) depuis " + client.ip);
                closeLater(client);
            }
            return;
        }
        client.lastReceive = serverClock;
        if (!client.messageBucket.take(serverClock, 1)) {
            if (client.violations++ == 0) sendError(client, 0, net::ServerError::RateLimited);
            if (client.violations > dropLimit) {
                logLine(LogWarn, "connexion fermée (débit abusif) depuis " + client.ip);
                closeLater(client);
                return;
            }
            continue;
        }
        std::optional<net::srv::Message> message = net::srv::decode(*bytes);
        if (!message) {
            if (!client.helloDone) sendError(client, 0, net::ServerError::BadProtocol);
            closeLater(client);
            return;
        }
        dispatch(client, *message);
        if (client.closing()) return;
    }
}

void Server::dispatch(Client& client, net::srv::Message& message) {
    namespace msg = net::srv::msg;
    if (!client.helloDone) {
        const msg::Hello* hello = std::get_if<msg::Hello>(&message);
        if (hello == nullptr || hello->protocolVersion != net::srv::kProtocolVersion) {
            sendError(client, 0, net::ServerError::BadProtocol);
            closeLater(client);
            return;
        }
        client.helloDone = true;
        msg::Welcome welcome;
        welcome.serverVersion = version;
        welcome.clientId = client.id;
        welcome.iceServers = config.iceServers;
        welcome.motd = config.motd;
        welcome.registrationOpen = config.allowRegistration;
        welcome.inviteRequired = !config.inviteCode.empty();
        send(client, welcome);
        return;
    }

    const auto tag = std::uint16_t(message.index());
    // Tags 1-4 need a client that is not signed in, 5-17 a signed-in one; 0, 18 and 19-29 neither.
    if (tag >= 1 && tag <= 4 && client.signedIn) {
        sendError(client, tag, net::ServerError::AlreadyAuthenticated);
        return;
    }
    if (tag >= 5 && tag <= 17 && !client.signedIn) {
        sendError(client, tag, net::ServerError::NotAuthenticated);
        return;
    }
    std::visit(
        [&](auto& body) {
            using T = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<T, msg::Register>) onRegister(client, body);
            else if constexpr (std::is_same_v<T, msg::Login>) onLogin(client, body);
            else if constexpr (std::is_same_v<T, msg::ResumeSession>) onResumeSession(client, body);
            else if constexpr (std::is_same_v<T, msg::GuestLogin>) onGuestLogin(client, body);
            else if constexpr (std::is_same_v<T, msg::Logout>) onLogout(client);
            else if constexpr (std::is_same_v<T, msg::UpgradeGuest>) onUpgrade(client, body);
            else if constexpr (std::is_same_v<T, msg::ChangePassword>) onChangePassword(client, body);
            else if constexpr (std::is_same_v<T, msg::UpdateProfile>) onUpdateProfile(client, body);
            else if constexpr (std::is_same_v<T, msg::GetProfile>) onGetProfile(client, body);
            else if constexpr (std::is_same_v<T, msg::GetLeaderboard>) onGetLeaderboard(client);
            else if constexpr (std::is_same_v<T, msg::CreateRoom>) onCreateRoom(client, body);
            else if constexpr (std::is_same_v<T, msg::UpdateRoom>) onUpdateRoom(client, body);
            else if constexpr (std::is_same_v<T, msg::CloseRoom>) onCloseRoom(client);
            else if constexpr (std::is_same_v<T, msg::JoinRoom>) onJoinRoom(client, body);
            else if constexpr (std::is_same_v<T, msg::ListRooms>) onListRooms(client);
            else if constexpr (std::is_same_v<T, msg::Signal>) onSignal(client, body);
            else if constexpr (std::is_same_v<T, msg::SubmitResult>) onSubmitResult(client, body);
            else if constexpr (std::is_same_v<T, msg::Ping>) send(client, msg::Pong{body.value});
            // A repeated Hello and the server-to-client messages are ignored without a reply.
        },
        message);
}

void Server::maintenance() {
    rooms.dropAbandoned(serverClock);
    connectionLimiter.purgeIdle(serverClock);
    authIpLimiter.purgeIdle(serverClock);
    const std::int64_t purged = storage::purgeExpired(db, clock(), config.guestDays);
    if (purged > 0) {
        logLine(LogDebug, "entretien : " + std::to_string(purged) + " sessions ou invités expirés supprimés");
    }
}

void Server::pollDescriptors(std::vector<std::int64_t>& list) const {
    for (const auto& entry : clients) {
        if (entry.second->socket != -1) list.push_back(entry.second->socket);
    }
}

bool Server::hasPendingWork() {
    if (workers.pending() != 0) return true;
    for (const auto& entry : clients) {
        const Client& client = *entry.second;
        if (client.connection->pendingOutBytes() != 0 ||
            client.connection->state() == net::ConnectionState::Connecting || client.closing()) {
            return true;
        }
    }
    return false;
}

void Server::closeAll() {
    for (auto& entry : clients) entry.second->connection->close();
    clients.clear();
    rooms.clear();
}

Server::Client* Server::findClient(std::uint32_t id) {
    auto it = clients.find(id);
    if (it == clients.end() || it->second->closing()) return nullptr;
    return it->second.get();
}

void Server::send(Client& client, const net::srv::Message& message) {
    client.connection->send(net::srv::encode(message));
}

void Server::sendError(Client& client, std::uint16_t tag, net::ServerError code) {
    send(client, net::srv::msg::Error{tag, std::uint8_t(code)});
}

void Server::closeLater(Client& client) {
    if (client.closeAt < 0) client.closeAt = serverClock;
}

void Server::onDisconnect(Client& client) {
    releaseHostedRoom(client);
    if (client.signedIn) storage::touchLastSeen(db, client.accountId, clock());
}

void Server::releaseHostedRoom(Client& client) {
    rooms.signOut(client.id, serverClock);
    client.hostedRoom.clear();
}

}  // namespace pelmora::server
