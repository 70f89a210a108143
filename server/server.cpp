// The server object: admission of connections, the per-client pump (Hello, rate limit, time-outs,
// closing with a drain), dispatch by message tag, removal of finished clients and maintenance.
#include "server/server.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "server/log.hpp"
#include "server/password.hpp"

namespace pelmora::server {

namespace {

constexpr std::uint64_t kMaxPendingOutput = 0x100000;  // exactly 1 MiB is still allowed
// Time a closing client gets to send its queued bytes; after that it is removed even with output
// left.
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

// Per-minute settings are divided by 60 because serverClock_ counts seconds: 30 a minute becomes a
// rate of 0.5 with a burst of 30. The room for results is four per allowed connection, with a
// floor of 4 when maxConnections is zero or negative. The dummy hash uses the configured password
// profile, so it is computed with the same settings.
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

// Takes ownership only on success. On refusal the connection is closed but stays in the caller's
// pointer, and nothing is registered. The total limit applies to everyone; the per-address limits
// are skipped when perIpLimits() is off or the address is empty.
bool Server::addClient(std::unique_ptr<net::Connection>& connection, const std::string& ip, std::int64_t socket) {
    const bool perIp = perIpLimits() && !ip.empty();
    const auto counted = perIpCount_.find(ip);
    const std::int64_t sameIp = counted == perIpCount_.end() ? 0 : counted->second;
    bool refused = false;
    // Clients still draining are in clients_ too, so they count towards the limit until
    // settleClient removes them.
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
    // Ids are drawn at random until one is neither 0 nor in use, so an id never refers to two
    // present clients at once.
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
    Client& added = *client;
    clients_.emplace(id, std::move(client));
    // Counted even when the per-address limits are off or the address is empty, because
    // removeClient lowers the count without asking.
    ++perIpCount_[ip];
    // A client enters bySocket_ only if the watch accepted its socket. Otherwise no event would
    // ever announce it, so it goes into alwaysPumped_ instead. A connection that is still
    // connecting is in both until settleClient sees it leave that state.
    if (socket != platform::kNoSocket && watch_ != nullptr && watch_->add(socket)) {
        bySocket_[socket] = id;
        if (added.connection->state() == net::ConnectionState::Connecting) alwaysPumped_.insert(id);
    } else {
        alwaysPumped_.insert(id);
    }
    // Its first pump comes in the next turn, whatever the socket says.
    listForPump(added);
    return true;
}

// One turn of the server, in a fixed order: advance the clock, run worker completions, pump,
// record results, flush, settle. Clients are removed only in the settling step, so references held
// by earlier steps stay valid; the lists hold ids that are looked up again before use.
void Server::tick(double dt) {
    serverClock_ += dt;
    workers_.runCompletions();
    // Without a watch there are no events to go by, so every client is pumped each turn.
    if (watch_ == nullptr) {
        for (auto& entry : clients_) listForPump(*entry.second);
    } else {
        for (const platform::SocketEvent& event : watch_->events()) {
            auto found = bySocket_.find(event.handle);
            if (found == bySocket_.end()) continue;
            auto client = clients_.find(found->second);
            if (client != clients_.end()) listForPump(*client->second);
        }
        // at() relies on alwaysPumped_ and deadlines_ holding only ids of present clients;
        // removeClient takes the id out of both.
        for (std::uint32_t id : alwaysPumped_) listForPump(*clients_.at(id));
        // The set is ordered by time, so the walk stops at the first deadline still ahead.
        for (auto due = deadlines_.begin(); due != deadlines_.end() && due->first <= serverClock_; ++due) {
            listForPump(*clients_.at(due->second));
        }
    }
    for (std::uint32_t id : toPump_) {
        auto found = clients_.find(id);
        if (found != clients_.end()) pumpClient(*found->second);
    }

    for (const ResultDecision& decision : results_.collect(serverClock_)) recordGameResult(decision);

    // Replies and relayed messages leave in the turn that produced them.
    for (std::size_t i = 0; i < toFlush_.size(); ++i) {
        auto found = clients_.find(toFlush_[i]);
        if (found != clients_.end()) flushClient(*found->second);
    }
    std::vector<std::uint32_t> touched;
    // Both lists are emptied before settling, so they start the next turn without this turn's ids.
    // An id from both lists is settled twice; the second call finds the client gone or its
    // deadline unchanged.
    touched.swap(toPump_);
    touched.insert(touched.end(), toFlush_.begin(), toFlush_.end());
    toFlush_.clear();
    for (std::uint32_t id : touched) settleClient(id);

    if (serverClock_ - lastMaintenance_ > kMaintenancePeriod) {
        lastMaintenance_ = serverClock_;
        maintenance();
    }
}

// The flag keeps an id from entering the list twice when an event, a deadline and alwaysPumped_
// all name the same client. settleClient clears it.
void Server::listForPump(Client& client) {
    if (client.listedForPump) return;
    client.listedForPump = true;
    toPump_.push_back(client.id);
}

void Server::listForFlush(Client& client) {
    if (client.listedForFlush) return;
    client.listedForFlush = true;
    toFlush_.push_back(client.id);
}

// The output limit is checked after the flush, so only bytes the connection could not pass on
// count against the client.
void Server::flushClient(Client& client) {
    client.connection->flush();
    if (!client.closing() && client.connection->pendingOutBytes() > kMaxPendingOutput) {
        logLine(LogWarn, "connexion fermée (client trop lent) depuis " + client.ip);
        closeLater(client);
    }
}

// Gives the earliest time at which this client needs attention without any traffic. Before Hello,
// with a handshake limit of 10 and an idle limit of 60, a silent client connected at 100 is due at
// 110; after Hello, 60 past its last message.
double Server::nextDeadline(const Client& client) const {
    if (client.closing()) return client.closeAt + kCloseDrainSeconds;
    double due = client.lastReceive + config_.idleTimeout;
    if (!client.helloDone) due = std::min(due, client.connectedAt + config_.handshakeTimeout);
    return due;
}

// Ends the turn for one client: removes it, or brings its deadline and socket interest in line
// with its new state. Returns false when the client is gone, and references to it are then dead.
bool Server::settleClient(std::uint32_t id) {
    auto it = clients_.find(id);
    if (it == clients_.end()) return false;
    Client& client = *it->second;
    client.listedForPump = false;
    client.listedForFlush = false;
    const bool closed = client.connection->state() == net::ConnectionState::Closed;
    // A closing client goes as soon as its output is empty, or once the drain time has passed.
    const bool drained = client.closing() && (client.connection->pendingOutBytes() == 0 ||
                                              serverClock_ - client.closeAt > kCloseDrainSeconds);
    if (closed || drained) {
        removeClient(it);
        return false;
    }
    const double due = nextDeadline(client);
    // deadlines_ is keyed by time and id, so the old pair must be erased with the exact stored
    // dueAt before the new one is inserted. A negative dueAt means the client has no entry yet.
    if (due != client.dueAt) {
        if (client.dueAt >= 0) deadlines_.erase({client.dueAt, id});
        deadlines_.insert({due, id});
        client.dueAt = due;
    }
    if (watch_ != nullptr && bySocket_.count(client.socket) != 0) {
        const bool wantsWrite = client.connection->pendingOutBytes() != 0;
        // Write interest is changed only when it differs. Asking for it with nothing queued would
        // keep waking the loop, since an idle socket is nearly always writable.
        if (wantsWrite != client.wantsWrite) {
            watch_->wantWrite(client.socket, wantsWrite);
            client.wantsWrite = wantsWrite;
        }
        if (client.connection->state() == net::ConnectionState::Connecting) {
            alwaysPumped_.insert(id);
        } else {
            alwaysPumped_.erase(id);
        }
    }
    return true;
}

void Server::removeClient(std::map<std::uint32_t, std::unique_ptr<Client>>::iterator it) {
    Client& client = *it->second;
    // Runs first, while the client is still complete, because it needs the id, the account and the
    // hosted room. Erasing from clients_ comes last, as it destroys the object that client refers
    // to.
    onDisconnect(client);
    if (watch_ != nullptr && bySocket_.erase(client.socket) != 0) watch_->remove(client.socket);
    client.connection->close();
    if (client.dueAt >= 0) deadlines_.erase({client.dueAt, client.id});
    alwaysPumped_.erase(client.id);
    auto counted = perIpCount_.find(client.ip);
    // The entry is dropped at zero, so addresses without clients do not pile up in the map.
    if (counted != perIpCount_.end() && --counted->second <= 0) perIpCount_.erase(counted);
    clients_.erase(it);
}

// Gives how long the loop may sleep: at most longest, at most 5 ms when something must be polled,
// and less if a deadline is nearer. A deadline 12.3 ms away gives 13 + 1 = 14 ms; one already past
// gives 1 ms.
int Server::waitMilliseconds(int longest) {
    int wait = longest;
    // Worker completions and connections without a socket to wake the loop are looked at often.
    if (watch_ == nullptr || !alwaysPumped_.empty() || workers_.pending() != 0) wait = std::min(wait, 5);
    if (!deadlines_.empty()) {
        // One millisecond past the deadline, so that the turn finds it passed.
        const double seconds = std::max(0.0, deadlines_.begin()->first - serverClock_);
        wait = static_cast<int>(std::min<double>(wait, std::ceil(seconds * 1000.0) + 1.0));
    }
    return wait;
}

// Reads everything that has arrived, message by message, until the connection is empty or the
// client is closing. A closing client still gets update(), but its input is no longer read.
void Server::pumpClient(Client& client) {
    client.connection->update();
    if (client.closing()) return;
    const std::int32_t dropLimit = 3 * std::int32_t(config_.messageBurst);
    while (true) {
        std::optional<std::vector<std::uint8_t>> bytes = client.connection->receive();
        if (!bytes) {
            // Time-outs are judged only once the input is empty, so a message that was waiting
            // first refreshes lastReceive. The handshake limit runs from connectedAt, so traffic
            // without a Hello does not extend it.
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
        // A message over the rate is dropped undecoded, and only the first one gets an error
        // reply. With a messageBurst of 20 the drop limit is 60, so the 61st dropped message
        // closes the connection. The count is not reset here when the client slows down.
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
        // Bytes that do not decode end the connection. The error is sent only before Hello, where
        // a client speaking another protocol is the likely case.
        if (!message) {
            if (!client.helloDone) sendError(client, net::srv::kNoRequestTag, net::ServerError::BadProtocol);
            closeLater(client);
            return;
        }
        dispatch(client, *message);
        // A handler may have decided to close, and messages queued behind that one must not be
        // handled.
        if (client.closing()) return;
    }
}

// Until a valid Hello has arrived nothing else is accepted: another message or a different
// protocol version gets BadProtocol and a close. Afterwards each message type is matched at
// compile time, and the sign-in rule is checked before its handler runs.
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
            // The rule belongs to the message type, so handlers need not test signedIn for it. A
            // type with neither of the two admissions below passes in both states.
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
    // Uses the wall clock, unlike the lines above, because the expiry times are stored in the
    // database and must hold across restarts, when serverClock_ starts afresh.
    const std::int64_t purged = storage::purgeExpired(db_, clock_(), config_.guestDays);
    if (purged > 0) {
        logLine(LogDebug, "entretien : " + std::to_string(purged) + " sessions ou invités expirés supprimés");
    }
}

// Closes every connection at once, without draining and without onDisconnect. Sockets leave the
// watch before they are closed, so watch_ must still exist when the destructor runs this.
void Server::closeAll() {
    for (auto& entry : clients_) {
        if (watch_ != nullptr && bySocket_.count(entry.second->socket) != 0) watch_->remove(entry.second->socket);
        entry.second->connection->close();
    }
    clients_.clear();
    rooms_.clear();
    bySocket_.clear();
    perIpCount_.clear();
    deadlines_.clear();
    alwaysPumped_.clear();
    toPump_.clear();
    toFlush_.clear();
}

// A closing client counts as absent, so nothing new is addressed to it during its drain. Callers
// must expect null.
Server::Client* Server::findClient(std::uint32_t id) {
    auto it = clients_.find(id);
    if (it == clients_.end() || it->second->closing()) return nullptr;
    return it->second.get();
}

// Only queues the message and lists the client; the bytes leave in the flush step of tick, so
// several replies in one turn share one flush.
void Server::send(Client& client, const net::srv::Message& message) {
    client.connection->send(net::srv::encode(message));
    listForFlush(client);
}

void Server::sendError(Client& client, std::uint16_t tag, net::ServerError code) {
    send(client, net::srv::msg::Error{tag, std::uint8_t(code)});
}

void Server::closeLater(Client& client) {
    // The first call fixes the time. Repeated calls cannot extend the drain, and a negative
    // closeAt means the client is not closing.
    if (client.closeAt < 0) client.closeAt = serverClock_;
    // Settled at the end of the turn: removed once drained, else given its drain deadline.
    listForFlush(client);
}

// Gives up the hosted room for everyone, but writes last_seen only for a signed-in client, since
// only then is accountId meaningful.
void Server::onDisconnect(Client& client) {
    releaseHostedRoom(client);
    if (client.signedIn) storage::touchLastSeen(db_, client.accountId, clock_());
}

void Server::releaseHostedRoom(Client& client) {
    rooms_.signOut(client.id, serverClock_);
    client.hostedRoom.clear();
}

}  // namespace pelmora::server
