// The server client: its link and life cycle, the handling of every server message, the requests, the
// client's send pacing, and the Hub's join bookkeeping and signal routing.
#include "net/server_client.hpp"

#include "net/room_code.hpp"
#include "net/tcp_connection.hpp"
#include "net/tls_stream.hpp"

#include <algorithm>
#include <cstdio>
#include <type_traits>

namespace pelmora::net {

namespace {

namespace msg = srv::msg;

// The tag of a message type: its index in the Message variant.
template <class T, std::size_t Index = 0>
constexpr std::uint16_t tagOf() {
    // Ends the recursion with a readable error: a T that is not in the variant reaches an Index
    // equal to kMessageCount and stops here. A type at index 2 fails the comparison at 0 and 1,
    // then returns 2. Reordering the variant therefore changes the tags that requests and errors
    // are matched by.
    static_assert(Index < srv::kMessageCount, "not a message of the server protocol");
    if constexpr (std::is_same_v<T, std::variant_alternative_t<Index, srv::Message>>) {
        return std::uint16_t(Index);
    } else {
        return tagOf<T, Index + 1>();
    }
}

// The revision of the message set this client speaks, sent in its Hello.
constexpr std::uint32_t kClientRevision = 4;
// A refused CreateRoom (room_taken) goes out again after this many seconds.
constexpr double kRoomRetrySeconds = 5;
// A JoinRoom without an answer for this long fails locally: the server drops what exceeds its rate
// limit without a reply, and errors are matched to JoinRooms by their order.
constexpr double kJoinAnswerSeconds = 10;
// At most one log line per kind of lost entry in this many seconds.
constexpr double kDropReportSeconds = 10;

// The error code for joins that fail on this side, without an answer from the server: a lost link,
// an expired wait or a queue overflow.
constexpr std::uint8_t kInternal = std::uint8_t(ServerError::Internal);

// Tells a real session token from the all-zero initial value, which stands for no session to
// resume.
bool isZero(const srv::Token& token) {
    return std::all_of(token.begin(), token.end(), [](std::uint8_t byte) { return byte == 0; });
}

void writeLine(const std::function<void(const std::string&)>& sink, const std::string& line) {
    if (sink) {
        sink(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

// Appends with the Hub's bound: the oldest entries go. Returns how many went.
template <class T>
std::size_t pushBounded(std::deque<T>& queue, T value, std::size_t limit) {
    // Adds first and trims after, so the new value survives any limit of at least 1. With 1024
    // entries and a limit of 1024, the push makes 1025, one entry leaves the front and 1 is
    // returned.
    queue.push_back(std::move(value));
    std::size_t dropped = 0;
    while (queue.size() > limit) {
        queue.pop_front();
        ++dropped;
    }
    return dropped;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Life cycle and link

ServerClient::ServerClient(Config configIn) : config(std::move(configIn)), hub(std::make_shared<Hub>()) {
    // The Hub gets its own copy of the sink because channels can keep it alive after the client is
    // destroyed.
    hub->log = config.log;
    if (!config.connector && config.tls) {
        tlsContext = makeClientTlsContext(config.tlsOptions, &tlsError);
        if (!tlsContext) {
            // This reason survives the connect() below: with no link to read a reason from,
            // dropLink leaves lastCloseReason alone.
            lastCloseReason = int(CloseReason::Tls);
            log("serveur : contexte TLS impossible (" + tlsError + "), aucune connexion");
        }
    }
    if (!config.connector && !config.tls) {
        log("serveur : attention, TLS désactivé : les mots de passe passent en clair vers " + config.host);
    }
    connect();
}

// Closes only the link. Pending joins in the Hub are not settled here, as dropLink would do.
ServerClient::~ServerClient() {
    if (link) link->close();
}

// Opens a fresh link and queues the Hello as its first message. Called by the constructor and,
// after a loss, by update once nextAttemptAt is reached. With TLS wanted, no context and no
// connector, link stays null and the attempt counts as failed.
void ServerClient::connect() {
    link.reset();
    if (config.connector) {
        link = config.connector();
    } else if (!config.tls || tlsContext) {
        link = connectServer(config.host, config.port, config.tls ? tlsContext : nullptr,
                             ConnectTimeout(config.connectTimeout), kServerMaxFrame);
    }
    welcomed = false;
    // Silence is measured from the opening of this link. With the old value, a link opened 50
    // seconds after the last frame would already exceed the default limit of 45 and be dropped at
    // the next update.
    lastReceiveAt = clock;
    lastPingAt = clock;
    // A new link meets a full bucket on the server, so it starts with a full one here.
    outgoing_.clear();
    sendTokens_ = std::max(1.0f, config.sendBurst);
    sendTokensAt_ = clock;
    if (!link) {
        dropLink();
        return;
    }
    state = kConnecting;
    sendMessage(msg::Hello{srv::kProtocolVersion, kClientRevision, config.clientVersion});
}

// Puts client and Hub back to the state without a link and sets the time of the next attempt. The
// session token, roomCode, roomStatus and joined rooms are kept, so that a later Welcome can
// resume the session and onSignedIn can publish and join again.
void ServerClient::dropLink() {
    if (link) {
        const int reason = int(link->closeReason());
        // Reads welcomed before it is cleared below: when the link gives no reason of its own, a
        // loss after the Welcome counts as Lost and one before it as Connect.
        lastCloseReason = reason != 0 ? reason : int(welcomed ? CloseReason::Lost : CloseReason::Connect);
        link->close();
        link.reset();
    }
    welcomed = false;
    hub->signedIn = false;
    roomRequestPending = false;
    for (auto& [code, entry] : hub->rooms) {
        // Only pending entries fail, as their answer can no longer come. Joined ones stay joined,
        // which is how onSignedIn knows what to join again.
        if (!entry) entry = RoomJoin{false, 0, kInternal};
    }
    // Both lists go together: expireJoins, onError and onRoomJoined use one index for the two.
    joinsAwaitingAnswer.clear();
    joinSentAt_.clear();
    hub->joinQueue.clear();
    hub->outgoingSignals.clear();
    hub->clearInboxes();
    outgoing_.clear();
    if (state == kIncompatible) return;
    state = kOffline;
    const int before = attempts;
    attempts = before + 1;
    // The wait doubles with each failure: 1, 2, 4, 8 and 16 seconds for attempts 0 to 4, then 30
    // seconds each time. A Welcome sets attempts back to 0, while a link that merely opens does
    // not.
    const double delay = before < 5 ? double(1 << before) : 30.0;
    nextAttemptAt = clock + delay;
}

// The frame step: reads all waiting frames, checks the link, then sends. All timers compare
// against clock, which advances only here, so time stands still for the client when update is not
// called.
void ServerClient::update(float dt) {
    clock += dt;
    if (link) {
        link->update();
        // Frames are drained before the closed state is tested, so messages that arrived just
        // ahead of a close are still handled.
        while (std::optional<std::vector<std::uint8_t>> frame = link->receive()) {
            lastReceiveAt = clock;
            std::optional<srv::Message> message = srv::decode(*frame);
            // A frame that does not decode is skipped, yet it has already counted as a sign of
            // life for the silence timeout.
            if (!message) continue;
            handleMessage(std::move(*message));
            // Handling a refused Hello resets link, so the loop must not call receive again.
            if (!link) return;
        }
        if (link->state() == ConnectionState::Closed || clock - lastReceiveAt > config.silenceTimeout) {
            dropLink();
            return;
        }
        // Pings start after the Welcome. With the defaults one goes out about every 15 seconds,
        // against the 45 seconds of silence that end a link.
        if (welcomed && clock - lastPingAt > config.pingInterval) {
            lastPingAt = clock;
            // The cap keeps the conversion in range: casting a double too large for 32 bits is
            // undefined in C++.
            sendMessage(msg::Ping{std::uint32_t(std::min(clock, 4294967295.0))});
        }
        expireJoins();
        if (hub->signedIn) sendQueuedForSignedIn();
        flushOutgoing();
    } else if (state != kIncompatible && clock >= nextAttemptAt &&
               (tlsContext || !config.tls || config.connector)) {
        connect();
    }
    hub->reportDrops(clock);
}

// Moves what the Hub collected into the send queue, joins before signals. Update calls it only
// while signed in; until then the entries wait in the Hub under its bound.
void ServerClient::sendQueuedForSignedIn() {
    for (std::string& code : hub->joinQueue) {
        // The code is copied here before it is moved into the message. Both lists must be extended
        // before sendMessage, which may send at once and then looks in flushOutgoing for the first
        // negative time to stamp.
        joinsAwaitingAnswer.push_back(code);
        joinSentAt_.push_back(-1);
        sendMessage(msg::JoinRoom{std::move(code)});
    }
    hub->joinQueue.clear();
    for (msg::Signal& body : hub->outgoingSignals) sendMessage(std::move(body));
    hub->outgoingSignals.clear();
    // A roomRetryAt of 0 means no retry is planned. The time is set by onError when the code is
    // taken, and the pending flag keeps a second CreateRoom from going out beside one still
    // unanswered.
    if (!roomCode.empty() && !roomRequestPending && roomRetryAt != 0 && clock >= roomRetryAt) {
        roomRequestPending = true;
        roomRetryAt = 0;
        sendMessage(roomRequest);
    }
}

// Fails each JoinRoom that left more than kJoinAnswerSeconds ago. Codes still held back by the
// send pacing have a negative time and do not expire. Both lists lose the same index, and i stays
// put after an erase because the next entry has moved into its place.
void ServerClient::expireJoins() {
    for (std::size_t i = 0; i < joinsAwaitingAnswer.size();) {
        if (joinSentAt_[i] >= 0 && clock - joinSentAt_[i] > kJoinAnswerSeconds) {
            log("serveur : JoinRoom " + joinsAwaitingAnswer[i] + " sans réponse, abandonné");
            hub->rooms[joinsAwaitingAnswer[i]] = RoomJoin{false, 0, kInternal};
            joinsAwaitingAnswer.erase(joinsAwaitingAnswer.begin() + std::ptrdiff_t(i));
            joinSentAt_.erase(joinSentAt_.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
}

// The one way out for all messages: encode, check, queue, then send as far as the bucket allows.
// Without a link the message is dropped with no event, so state that must outlive a loss has to be
// kept elsewhere, as roomRequest is.
void ServerClient::sendMessage(const srv::Message& message) {
    if (!link) return;
    std::vector<std::uint8_t> bytes = srv::encode(message);
    // The server closes a link that brings a message it cannot decode (a user name or a password
    // above the protocol's length, say): such a request is refused here instead, as the server would
    // refuse it, and the link stays.
    if (!srv::decode(bytes)) {
        refuseLocally(message);
        return;
    }
    // The join mark lets flushOutgoing start the answer time when the frame really leaves, not
    // when it is queued.
    outgoing_.push_back(Outgoing{std::move(bytes), message.index() == tagOf<msg::JoinRoom>()});
    flushOutgoing();
}

void ServerClient::refuseLocally(const srv::Message& message) {
    const auto tag = std::uint16_t(message.index());
    log("serveur : message " + std::to_string(tag) + " hors des limites du protocole, non envoyé");
    // Signals and pings have no answer to wait for; JoinRoom never gets here (Hub::requestJoin).
    if (tag == tagOf<msg::Signal>() || tag == tagOf<msg::Ping>() || tag == tagOf<msg::Hello>()) return;
    // Goes through onError like a server's refusal, so a pending CreateRoom is cleared and the
    // caller gets the same kind of event. This can happen inside the request call itself.
    onError(msg::Error{tag, std::uint8_t(ServerError::BadProtocol)});
}

// Token bucket: each frame costs one token, and time since the last call refills it. With the
// default rate of 25, half a token and 0.1 seconds passed give 0.5 + 2.5 = 3, so three frames
// leave and the rest wait in order.
void ServerClient::flushOutgoing() {
    if (!link) return;
    // A burst below 1 would cap the bucket under the price of a frame, and nothing could ever be
    // sent.
    const double burst = std::max(1.0f, config.sendBurst);
    sendTokens_ = std::min(burst, sendTokens_ + (clock - sendTokensAt_) * std::max(0.0f, config.sendRate));
    sendTokensAt_ = clock;
    while (!outgoing_.empty() && sendTokens_ >= 1) {
        sendTokens_ -= 1;
        Outgoing& next = outgoing_.front();
        if (next.join) {
            // JoinRooms leave in the order of joinsAwaitingAnswer.
            for (std::size_t i = 0; i < joinSentAt_.size(); ++i) {
                // The first code without a send time belongs to this frame, since codes and
                // JoinRoom frames are queued in the same order.
                if (joinSentAt_[i] < 0) {
                    joinSentAt_[i] = clock;
                    break;
                }
            }
        }
        link->send(next.bytes);
        outgoing_.pop_front();
    }
}

void ServerClient::log(const std::string& line) const { writeLine(config.log, line); }

std::vector<ServerClient::Event> ServerClient::takeEvents() {
    std::vector<Event> taken = std::move(events);
    // A moved-from vector has an unspecified content, so the clear is what makes sure no event is
    // delivered twice.
    events.clear();
    return taken;
}

std::optional<ServerClient::RoomJoin> ServerClient::roomJoinState(const std::string& code) const {
    // Must build the key as Hub::requestJoin does, or a code typed in another form would not be
    // found. A pending entry holds nullopt, so it reads the same as a code never asked for.
    auto found = hub->rooms.find(normalizeRoomCode(code).value_or(code));
    if (found == hub->rooms.end()) return std::nullopt;
    return found->second;
}

// ---------------------------------------------------------------------------------------------------
// Server messages

void ServerClient::handleMessage(srv::Message message) {
    std::visit(
        [this](auto& body) {
            using T = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<T, msg::Signal>) {
                hub->deliver(body);
            } else if constexpr (std::is_same_v<T, msg::Welcome>) {
                welcome = std::move(body);
                welcomed = true;
                attempts = 0;
                lastCloseReason = 0;
                hub->ownPeerId = welcome.clientId;
                state = kConnected;
                // The resume is the first request after the Welcome. Its success arrives as a
                // SignedIn, and its refusal clears the token in onError.
                if (!isZero(sessionToken)) sendMessage(msg::ResumeSession{sessionToken});
            } else if constexpr (std::is_same_v<T, msg::Error>) {
                onError(body);
            } else if constexpr (std::is_same_v<T, msg::Ok>) {
                if (body.requestTag == tagOf<msg::Logout>()) {
                    profile.reset();
                    state = kConnected;
                }
                events.emplace_back(std::move(body));
            } else if constexpr (std::is_same_v<T, msg::SignedIn>) {
                onSignedIn(body);
            } else if constexpr (std::is_same_v<T, msg::Profile>) {
                // GetProfile can ask for other accounts, so the own profile is replaced only when
                // the user name matches.
                if (profile && profile->username == body.profile.username) profile = body.profile;
                events.emplace_back(std::move(body));
            } else if constexpr (std::is_same_v<T, msg::RoomCreated>) {
                onRoomCreated(body);
            } else if constexpr (std::is_same_v<T, msg::RoomJoined>) {
                onRoomJoined(body);
            } else if constexpr (std::is_same_v<T, msg::Leaderboard> || std::is_same_v<T, msg::RoomList> ||
                                 std::is_same_v<T, msg::ResultRecorded>) {
                events.emplace_back(std::move(body));
            }
            // Pong and the client-to-server messages change nothing.
        },
        message);
}

// Undoes the local state of the refused request, chosen by its tag, and then passes the error on
// as an event whatever the tag. Called for server errors and by refuseLocally.
void ServerClient::onError(const msg::Error& error) {
    if (error.requestTag == tagOf<msg::Hello>()) {
        // Before the Welcome it refuses the Hello and ends this object's links; after it, it is the
        // server's notice that it drops what exceeds its rate limit, and the link stays.
        if (!welcomed) {
            // Update does not reconnect from this state.
            state = kIncompatible;
            link->close();
            link.reset();
            outgoing_.clear();
        }
    } else if (error.requestTag == tagOf<msg::ResumeSession>()) {
        sessionToken = {};
        profile.reset();
    } else if (error.requestTag == tagOf<msg::CreateRoom>()) {
        // A late answer to a publication already given up (closeRoom, logout) changes nothing.
        if (roomRequestPending) {
            roomRequestPending = false;
            // A taken code that the client asked for by name is kept and retried: refused at clock
            // 12, it goes out again from 17 on while signed in. Any other refusal gives the room
            // up by clearing roomCode.
            if (error.code == std::uint8_t(ServerError::RoomTaken) && !roomRequest.code.empty()) {
                roomRetryAt = clock + kRoomRetrySeconds;
            } else {
                roomCode.clear();
            }
        }
    } else if (error.requestTag == tagOf<msg::JoinRoom>()) {
        if (!joinsAwaitingAnswer.empty()) {
            // The error carries no room code, so it is given to the oldest waiting join. Keeping
            // the list in sending order is what makes this match right.
            hub->rooms[joinsAwaitingAnswer.front()] = RoomJoin{false, 0, error.code};
            joinsAwaitingAnswer.erase(joinsAwaitingAnswer.begin());
            joinSentAt_.erase(joinSentAt_.begin());
        }
    }
    events.emplace_back(error);
}

// Serves every kind of sign-in, a resumed session included, and restores what the account had on
// the previous link: its published room and its joined rooms.
void ServerClient::onSignedIn(const msg::SignedIn& signedIn) {
    profile = signedIn.profile;
    // An all-zero token in the answer leaves the one already held in place.
    if (!isZero(signedIn.token)) sessionToken = signedIn.token;
    state = kSignedIn;
    hub->signedIn = true;
    if (!roomCode.empty()) {
        // Asks for the code the room already had, so a room whose code the server drew comes back
        // under the same one.
        roomRequest.code = roomCode;
        roomRequestPending = true;
        sendMessage(roomRequest);
    }
    for (const auto& [code, entry] : hub->rooms) {
        // Pending entries are skipped here because their codes are still in joinQueue, which
        // update sends next. Sending them here too would ask twice.
        if (entry && entry->joined) {
            joinsAwaitingAnswer.push_back(code);
            joinSentAt_.push_back(-1);
            sendMessage(msg::JoinRoom{code});
        }
    }
    events.emplace_back(signedIn);
}

void ServerClient::onRoomCreated(const msg::RoomCreated& created) {
    // Only the answer to a request still pending publishes: after closeRoom or logout it is stale.
    if (roomRequestPending) {
        roomCode = created.code;
        roomRequest.code = created.code;
        roomRequestPending = false;
        roomRetryAt = 0;
        // A status given while the request was pending was only stored by updateRoom, so it is
        // sent now that the room exists.
        if (roomStatus) sendMessage(*roomStatus);
    }
    events.emplace_back(created);
}

void ServerClient::onRoomJoined(const msg::RoomJoined& joined) {
    hub->rooms[joined.code] = RoomJoin{true, joined.hostPeer, kInternal};
    // Unlike an error, this answer names its code, so it is matched by value and every waiting
    // copy of that code is settled.
    for (std::size_t i = 0; i < joinsAwaitingAnswer.size();) {
        if (joinsAwaitingAnswer[i] == joined.code) {
            joinsAwaitingAnswer.erase(joinsAwaitingAnswer.begin() + std::ptrdiff_t(i));
            joinSentAt_.erase(joinSentAt_.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    events.emplace_back(joined);
}

// ---------------------------------------------------------------------------------------------------
// Requests

void ServerClient::registerAccount(const std::string& username, const std::string& password,
                                   const std::string& displayName, const std::string& inviteCode) {
    sendMessage(msg::Register{username, password, displayName, inviteCode});
}

// Changes nothing locally: profile, token and state are set by onSignedIn when the server answers.
void ServerClient::login(const std::string& username, const std::string& password) {
    sendMessage(msg::Login{username, password});
}

void ServerClient::guestLogin(const std::string& displayName) { sendMessage(msg::GuestLogin{displayName}); }

void ServerClient::upgradeGuest(const std::string& username, const std::string& password,
                                const std::string& inviteCode) {
    sendMessage(msg::UpgradeGuest{username, password, inviteCode});
}

void ServerClient::changePassword(const std::string& currentPassword, const std::string& newPassword) {
    sendMessage(msg::ChangePassword{currentPassword, newPassword});
}

void ServerClient::updateProfile(const std::string& displayName, std::uint8_t color, std::uint8_t avatar) {
    sendMessage(msg::UpdateProfile{displayName, color, avatar});
}

void ServerClient::requestProfile(const std::string& username) { sendMessage(msg::GetProfile{username}); }

void ServerClient::requestLeaderboard() { sendMessage(msg::GetLeaderboard{}); }

void ServerClient::listRooms() { sendMessage(msg::ListRooms{}); }

// The Logout is queued first and the local state cleared without waiting for the Ok. Clearing
// roomCode, the token and the Hub's rooms keeps the next sign-in from publishing or joining
// anything of the old account.
void ServerClient::logout() {
    sendMessage(msg::Logout{});
    sessionToken = {};
    profile.reset();
    roomCode.clear();
    roomStatus.reset();
    // The request in flight is given up too, so that neither its answer nor a retry publishes again.
    roomRequestPending = false;
    roomRetryAt = 0;
    hub->rooms.clear();
    hub->signedIn = false;
    if (state == kSignedIn) state = kConnected;
}

void ServerClient::createRoom(const std::string& code, bool listed, const std::string& name, std::uint8_t players,
                              std::uint8_t seats) {
    roomRequest = msg::CreateRoom{code, listed, name, players, seats};
    roomCode = code;
    roomStatus.reset();
    roomRetryAt = 0;
    // Set before sendMessage, because a request outside the protocol's limits is refused within
    // that call, and onError clears roomCode only while the request is pending.
    roomRequestPending = true;
    sendMessage(roomRequest);
}

void ServerClient::updateRoom(std::uint8_t players, std::uint8_t seats, std::uint8_t started) {
    const msg::UpdateRoom status{players, seats, started != 0};
    // An unchanged status sends nothing, so this can be called often without using up the send
    // bucket.
    if (roomStatus == status) return;
    roomStatus = status;
    // Also kept in roomRequest, so that a retry or a new publication after a reconnection carries
    // the current numbers.
    roomRequest.players = players;
    roomRequest.seats = seats;
    if (!roomCode.empty() && !roomRequestPending) sendMessage(status);
}

void ServerClient::closeRoom() {
    if (!roomCode.empty()) sendMessage(msg::CloseRoom{});
    roomCode.clear();
    roomStatus.reset();
    // Without this, a late RoomCreated would set roomCode again in onRoomCreated.
    roomRequestPending = false;
    roomRetryAt = 0;
}

// Works without a link, as the code waits in the Hub. A failed connection attempt in the meantime
// empties that queue through dropLink and settles the join as failed.
void ServerClient::joinRoom(const std::string& code) { hub->requestJoin(code); }

// Not kept for later: without a link the result is dropped, and a loss of the link discards one
// still waiting to be sent.
void ServerClient::submitResult(const msg::SubmitResult& result) { sendMessage(result); }

// ---------------------------------------------------------------------------------------------------
// Hub

void ServerClient::Hub::requestJoin(const std::string& code) {
    const std::string key = normalizeRoomCode(code).value_or(code);
    if (!srv::decode(srv::encode(msg::JoinRoom{key}))) {
        // Longer than any room code the protocol carries: no such room, and the link is spared.
        rooms[key] = RoomJoin{false, 0, std::uint8_t(ServerError::RoomNotFound)};
        return;
    }
    // Back to pending even when an earlier answer is stored, so roomJoinState gives none until the
    // new one comes.
    rooms[key] = std::nullopt;
    joinQueue.push_back(key);
    while (joinQueue.size() > kQueueLimit) {
        const std::string lost = std::move(joinQueue.front());
        joinQueue.pop_front();
        ++dropped_[kJoins];
        // A code with no copy left in the queue would wait for an answer that never comes.
        auto entry = rooms.find(lost);
        // The join fails only if it is still pending and no later copy is queued. After A, B and A
        // again, losing the first A leaves it pending, as the second will still be sent.
        if (entry != rooms.end() && !entry->second &&
            std::find(joinQueue.begin(), joinQueue.end(), lost) == joinQueue.end()) {
            entry->second = RoomJoin{false, 0, kInternal};
        }
    }
}

ServerClient::Hub::ChannelId ServerClient::Hub::openChannel(bool connecting) {
    // Ids start at 1, so deliver can use 0 for no channel, and they grow with each opening, so a
    // higher id means a newer channel.
    const ChannelId id = nextChannel_++;
    channels_[id].connecting = connecting;
    return id;
}

void ServerClient::Hub::closeChannel(ChannelId channel) {
    channels_.erase(channel);
    // Erasing returns the next iterator, which keeps the walk valid while routes are removed.
    for (auto it = routes_.begin(); it != routes_.end();) {
        it = it->second.channel == channel ? routes_.erase(it) : std::next(it);
    }
}

// Ties an attempt to the channel that reads its signals. A route to a live channel is left as it
// is, so a second channel cannot take over an attempt. Above 4096 routes the one with the lowest
// order, the earliest made, is removed.
void ServerClient::Hub::route(const AttemptKey& key, ChannelId channel) {
    auto found = routes_.find(key);
    if (found != routes_.end() && channels_.count(found->second.channel) != 0) return;
    routes_[key] = Route{channel, nextRouteOrder_++};
    if (routes_.size() > kRouteLimit) {
        auto oldest = std::min_element(routes_.begin(), routes_.end(), [](const auto& a, const auto& b) {
            return a.second.order < b.second.order;
        });
        routes_.erase(oldest);
    }
}

void ServerClient::Hub::queueSignal(ChannelId channel, srv::msg::Signal body) {
    auto found = channels_.find(channel);
    if (found == channels_.end()) return;
    // Sender and reader are opposite sides: a connecting channel sends with fromListener false,
    // and its answers come back with fromListener true, which deliver turns into the same key with
    // connecting true.
    body.fromListener = !found->second.connecting;
    // Must come before the body is moved into the queue, as the key is read from it.
    route(AttemptKey{found->second.connecting, body.peer, body.session}, channel);
    dropped_[kOutgoing] += pushBounded(outgoingSignals, std::move(body), kQueueLimit);
}

std::optional<srv::msg::Signal> ServerClient::Hub::takeSignal(ChannelId channel) {
    auto found = channels_.find(channel);
    if (found == channels_.end() || found->second.inbox.empty()) return std::nullopt;
    srv::msg::Signal next = std::move(found->second.inbox.front());
    found->second.inbox.pop_front();
    return next;
}

void ServerClient::Hub::deliver(const srv::msg::Signal& relayed) {
    // A listening side sent it when fromListener is 1, so a connecting channel reads it.
    const AttemptKey key{relayed.fromListener, relayed.peer, relayed.session};
    ChannelId target = 0;
    auto found = routes_.find(key);
    if (found != routes_.end() && channels_.count(found->second.channel) != 0) {
        // A known attempt goes to its own channel, whatever the kind of signal.
        target = found->second.channel;
    } else if (!key.connecting && relayed.kind == 0 && relayed.detail == "offer") {
        // The map is sorted by id, so walking it backwards meets the newest listening channel
        // first. The route made below then sends the rest of this attempt to the same channel,
        // even if a newer one opens meanwhile.
        for (auto it = channels_.rbegin(); it != channels_.rend(); ++it) {
            if (!it->second.connecting) {
                target = it->first;
                break;
            }
        }
        if (target != 0) route(key, target);
    }
    // No channel took part in this attempt: nobody would read it.
    if (target == 0) return;
    dropped_[kInbox] += pushBounded(channels_[target].inbox, relayed, kQueueLimit);
}

void ServerClient::Hub::clearInboxes() {
    // Signals received over the lost link are discarded, while the channels and their routes stay.
    for (auto& [id, channel] : channels_) channel.inbox.clear();
}

std::size_t ServerClient::Hub::inboxSize(ChannelId channel) const {
    auto found = channels_.find(channel);
    return found == channels_.end() ? 0 : found->second.inbox.size();
}

void ServerClient::Hub::reportDrops(double clock) {
    // The order must follow kInbox, kOutgoing and kJoins, whose values index this table.
    static constexpr const char* kWhat[kDropKinds] = {"signaux reçus", "signaux à envoyer", "demandes JoinRoom"};
    for (int kind = 0; kind < kDropKinds; ++kind) {
        if (dropped_[kind] == 0) continue;
        // Losses within the 10 seconds keep adding up in dropped_. With 3 lost at second 20 and 5
        // more by second 24, the first line says 3 and the next, from second 30, says 5.
        if (reported_[kind] && clock - reportedAt_[kind] < kDropReportSeconds) continue;
        writeLine(log, "serveur : file pleine, " + std::to_string(dropped_[kind]) + " " + kWhat[kind] +
                           " parmi les plus anciens perdus");
        droppedTotal_[kind] += dropped_[kind];
        dropped_[kind] = 0;
        reported_[kind] = true;
        reportedAt_[kind] = clock;
    }
}

// Adds reported and not yet reported losses, so the count does not jump when reportDrops moves
// them over.
std::uint64_t ServerClient::Hub::droppedCount(int kind) const { return droppedTotal_[kind] + dropped_[kind]; }

}  // namespace pelmora::net
