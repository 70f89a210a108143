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
    : config_(configIn), db_(dbIn), workers_(workersIn), clock_(std::move(clockIn)), version_(std::move(versionIn)),
      rooms_(configIn.maxConnections, configIn.resultTimeout,
            [](std::uint8_t* buffer, std::size_t length) { randomBytes(buffer, length); }),
      results_(configIn.resultTimeout, 4 * static_cast<std::size_t>(configIn.maxConnections > 0 ? configIn.maxConnections : 1)) {
    connectionLimiter_ = RateLimiter(config_.connectionsPerMinutePerIp / 60.0, config_.connectionsPerMinutePerIp);
    authIpLimiter_ = RateLimiter(config_.authPerMinutePerIp / 60.0, config_.authPerMinutePerIp);
    authBucket_ = TokenBucket{config_.authPerMinute / 60.0, config_.authPerMinute, config_.authPerMinute, 0};
    dummyHash_ = hashPassword(dummyPassword(), config_.passwordProfile);
}

Server::~Server() { closeAll(); }

bool Server::addClient(std::unique_ptr<net::Connection>& connection, const std::string& ip, std::int64_t socket) {
    const bool perIp = perIpLimits() && !ip.empty();
    std::int64_t sameIp = 0;
    for (const auto& entry : clients_) {
        if (entry.second->ip == ip) ++sameIp;
    }
    bool refused = false;
    if (std::int64_t(clients_.size()) >= config_.maxConnections) {
        refused = true;
    } else if (perIp) {
        // The limiter is asked only once both counts passed, so a refusal by count spends no token.
        refused = sameIp >= config_.maxConnectionsPerIp || !connectionLimiter_.take(ip, serverClock_, 1);
    }
    if (refused) {
        logLine(LogWarn, "connexion refusée (limite atteinte) depuis " + (ip.empty() ? std::string("?") : ip));
        connection->close();
        return false;
    }

    auto client = std::make_unique<Client>();
    std::uint32_t id = 0;
    while (id == 0 || clients_.count(id) != 0) {
        std::uint8_t bytes[4];
        randomBytes(bytes, sizeof bytes);
        std::memcpy(&id, bytes, sizeof id);
    }
    client->id = id;
    client->connection = std::move(connection);
    client->ip = ip;
    client->socket = socket;
    client->connectedAt = serverClock_;
    client->lastReceive = serverClock_;
    client->messageBucket = TokenBucket{config_.messagesPerSecond, config_.messageBurst, config_.messageBurst, 0};
    client->messageBucket.take(serverClock_, 0);
    clients_.emplace(id, std::move(client));
    return true;
}

void Server::tick(double dt) {
    serverClock_ += dt;
    workers_.runCompletions();
    for (auto& entry : clients_) pumpClient(*entry.second);

    for (auto it = clients_.begin(); it != clients_.end();) {
        Client& client = *it->second;
        const bool closed = client.connection->state() == net::ConnectionState::Closed;
        const bool drained = client.closing() && (client.connection->pendingOutBytes() == 0 ||
                                                  serverClock_ - client.closeAt > kCloseDrainSeconds);
        if (closed || drained) {
            onDisconnect(client);
            client.connection->close();
            it = clients_.erase(it);
        } else {
            ++it;
        }
    }

    for (const ResultDecision& decision : results_.collect(serverClock_)) recordGameResult(decision);

    if (serverClock_ - lastMaintenance_ > kMaintenancePeriod) {
        lastMaintenance_ = serverClock_;
        maintenance();
    }
}

void Server::pumpClient(Client& client) {
    client.connection->update();
    if (client.closing()) return;
    const std::int32_t dropLimit = 3 * std::int32_t(config_.messageBurst);
    while (true) {
        std::optional<std::vector<std::uint8_t>> bytes = client.connection->receive();
        if (!bytes) {
            if (!client.helloDone && serverClock_ - client.connectedAt > config_.handshakeTimeout) {
                closeLater(client);
            } else if (serverClock_ - client.lastReceive > config_.idleTimeout) {
                closeLater(client);
            } else if (client.connection->pendingOutBytes() > kMaxPendingOutput) {
                logLine(LogWarn, "connexion fermée (client trop lent) depuis " + client.ip);
                closeLater(client);
            }
            return;
        }
        client.lastReceive = serverClock_;
        if (!client.messageBucket.take(serverClock_, 1)) {
            if (client.violations++ == 0) sendError(client, net::srv::kNoRequestTag, net::ServerError::RateLimited);
            if (client.violations > dropLimit) {
                logLine(LogWarn, "connexion fermée (débit abusif) depuis " + client.ip);
                closeLater(client);
                return;
            }
            continue;
        }
        std::optional<net::srv::Message> message = net::srv::decode(*bytes);
        if (!message) {
            if (!client.helloDone) sendError(client, net::srv::kNoRequestTag, net::ServerError::BadProtocol);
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
            sendError(client, net::srv::kNoRequestTag, net::ServerError::BadProtocol);
            closeLater(client);
            return;
        }
        client.helloDone = true;
        msg::Welcome welcome;
        welcome.serverVersion = version_;
        welcome.clientId = client.id;
        welcome.iceServers = config_.iceServers;
        welcome.motd = config_.motd;
        welcome.registrationOpen = config_.allowRegistration;
        welcome.inviteRequired = !config_.inviteCode.empty();
        send(client, welcome);
        return;
    }

    std::visit(
        [&](auto& body) {
            using T = std::decay_t<decltype(body)>;
            constexpr net::srv::Admission admission = net::srv::admissionOf<T>;
            if (admission == net::srv::Admission::SignedOut && client.signedIn) {
                return sendError(client, net::srv::tagOf<T>, net::ServerError::AlreadyAuthenticated);
            }
            if (admission == net::srv::Admission::SignedIn && !client.signedIn) {
                return sendError(client, net::srv::tagOf<T>, net::ServerError::NotAuthenticated);
            }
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
    rooms_.dropAbandoned(serverClock_);
    connectionLimiter_.purgeIdle(serverClock_);
    authIpLimiter_.purgeIdle(serverClock_);
    const std::int64_t purged = storage::purgeExpired(db_, clock_(), config_.guestDays);
    if (purged > 0) {
        logLine(LogDebug, "entretien : " + std::to_string(purged) + " sessions ou invités expirés supprimés");
    }
}

void Server::pollDescriptors(std::vector<std::int64_t>& list) const {
    for (const auto& entry : clients_) {
        if (entry.second->socket != -1) list.push_back(entry.second->socket);
    }
}

bool Server::hasPendingWork() {
    if (workers_.pending() != 0) return true;
    for (const auto& entry : clients_) {
        const Client& client = *entry.second;
        if (client.connection->pendingOutBytes() != 0 ||
            client.connection->state() == net::ConnectionState::Connecting || client.closing()) {
            return true;
        }
    }
    return false;
}

void Server::closeAll() {
    for (auto& entry : clients_) entry.second->connection->close();
    clients_.clear();
    rooms_.clear();
}

Server::Client* Server::findClient(std::uint32_t id) {
    auto it = clients_.find(id);
    if (it == clients_.end() || it->second->closing()) return nullptr;
    return it->second.get();
}

void Server::send(Client& client, const net::srv::Message& message) {
    client.connection->send(net::srv::encode(message));
}

void Server::sendError(Client& client, std::uint16_t tag, net::ServerError code) {
    send(client, net::srv::msg::Error{tag, std::uint8_t(code)});
}

void Server::closeLater(Client& client) {
    if (client.closeAt < 0) client.closeAt = serverClock_;
}

void Server::onDisconnect(Client& client) {
    releaseHostedRoom(client);
    if (client.signedIn) storage::touchLastSeen(db_, client.accountId, clock_());
}

void Server::releaseHostedRoom(Client& client) {
    rooms_.signOut(client.id, serverClock_);
    client.hostedRoom.clear();
}

}  // namespace pelmora::server
