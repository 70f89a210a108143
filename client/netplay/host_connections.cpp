// The game host's connections: the per-frame update, accepting and reading clients with their
// time-outs and keep-alive, the join handshake, the messages of seated players, ending clients, and the
// room chat. What an applied action sends is host_play.cpp.
#include "client/netplay/game_host.hpp"

#include <algorithm>

#include "net/player_name.hpp"
#include "platform/services.hpp"

namespace pelmora::client {

namespace game = protocol;

namespace {

// The window is a fixed stretch that opens with a line, not a sliding one: after 4 seconds the
// next line opens a new window and counts as its first.
constexpr double kChatWindow = 4.0;
constexpr std::int32_t kChatLinesPerWindow = 4;

// handleJoin takes a join whose token is all zero bytes as one without a token, so it never
// compares such a token with the seats.
bool isZero(const SeatToken& token) {
    return std::all_of(token.begin(), token.end(), [](std::uint8_t byte) { return byte == 0; });
}

// The host part of a peer address: the text before its last ':', or all of it.
std::string peerHost(const std::string& address) {
    // The last colon is the one before the port, so "host:4000" gives "host" and colons inside the
    // host part are kept.
    const std::size_t colon = address.rfind(':');
    return colon == std::string::npos ? address : address.substr(0, colon);
}

}  // namespace

// Clients that end during an update are only marked closed while others are being read;
// removeClosedClients erases them once no reference to a client is in use. The lobby goes out
// after these steps, so one broadcast covers the joins, renames and departures found before it.
void GameHost::update(float dt) {
    clock_ += dt;
    acceptClients();
    for (std::size_t i = 0; i < clients_.size(); ++i)
        if (!clients_[i]->closed) pumpClient(*clients_[i]);
    removeClosedClients();
    takeOverAbsentPlayers();
    chooseBackupKeeper();
    if (lobbyDirty_) broadcastLobby();
    runBots(dt);
    runTurnTimers();
}

void GameHost::acceptClients() {
    for (auto& listener : listeners_) {
        listener->update();
        while (std::unique_ptr<net::Connection> connection = listener->accept()) {
            // Counted again for each new connection, so those accepted a moment ago in this loop
            // are included. Seated and closed clients do not use up the limit.
            const auto waiting = std::count_if(clients_.begin(), clients_.end(), [](const auto& client) {
                return client->stage == 0 && !client->closed;
            });
            // Connections that never join must not pile up: past the limit they are closed unanswered.
            if (static_cast<std::size_t>(waiting) >= kMaxWaitingJoins) {
                connection->close();
                continue;
            }
            auto client = std::make_unique<ClientLink>();
            client->connection = std::move(connection);
            // All these times start at the moment of acceptance, so the first ping is due one
            // interval later and the time-outs do not count earlier host time.
            client->connectedAt = client->lastReceived = client->lastPing = client->actionWindowStart = clock_;
            clients_.push_back(std::move(client));
        }
    }
}

// Reads what has arrived, retries a held join, runs the queued actions and then checks the
// time-outs. Each of these can close the client, hence the repeated checks of closed.
void GameHost::pumpClient(ClientLink& client) {
    client.connection->update();
    if (client.connection->state() == net::ConnectionState::Closed) {
        dropClient(client);
        return;
    }
    while (!client.closed) {
        std::optional<std::vector<std::uint8_t>> bytes = client.connection->receive();
        if (!bytes) break;
        // Any frame counts as a sign of life, before it is decoded, so a player who only answers
        // pings is not silent.
        client.lastReceived = clock_;
        game::DecodeResult message = game::decodeGameMessage(*bytes, game::kProtocolVersion);
        if (!message) {
            dropClient(client);
            return;
        }
        if (client.stage == 1) {
            handleClientMessage(client, *message);
        } else if (const auto* join = std::get_if<game::msg::Join>(&*message)) {
            // A newer Join replaces the one still being held.
            client.heldJoin.reset();
            handleJoin(client, *join);
        } else {
            // Anything but a Join from an unseated client ends it without a reply;
            // removeClosedClients closes the connection itself.
            markClosed(client);
        }
    }
    if (client.closed) return;
    if (client.stage == 0 && client.heldJoin) {
        // Copied out before the reset, because handleJoin may store the join in heldJoin again
        // when the seat's old link is still alive.
        const game::msg::Join join = *client.heldJoin;
        client.heldJoin.reset();
        handleJoin(client, join);
        if (client.closed) return;
    }
    if (client.stage == 1) {
        pumpActions(client);
        if (client.closed) return;
    }
    const double silent = clock_ - client.lastReceived;
    if (client.stage == 0) {
        // Holding a join does not stop this time-out, since it counts from connectedAt. The
        // comparison is strict: a client exactly at the limit stays.
        if (clock_ - client.connectedAt > joinTimeout_ || silent > silenceTimeout_) dropClient(client);
        return;
    }
    if (silent > silenceTimeout_) {
        dropClient(client);
        return;
    }
    if (clock_ - client.lastPing >= pingInterval_) {
        // Set to the present time and not moved on by one interval, so a long frame is followed by
        // one ping and not by a burst.
        client.lastPing = clock_;
        // Converted to 64 bits first, because a double too large for 32 bits has no defined direct
        // conversion. The narrowing then wraps: 4294970500 ms is sent as 3204.
        const auto milliseconds = static_cast<std::uint64_t>(clock_ * 1000.0);
        sendTo(client, game::msg::Ping{static_cast<std::uint32_t>(milliseconds)});
    }
}

// The version and room checks come before any seat is touched, so a refused join leaves the room
// as it was. From the seating on, a failed send drops the client like any seated player, and the
// later sendTo calls do nothing.
void GameHost::handleJoin(ClientLink& client, const game::msg::Join& join) {
    auto reject = [&](RejectReason reason) {
        sendTo(client, game::msg::Reject{reason});
        // Only marked, not closed, so that the Reject can still leave; removeClosedClients ends
        // the link afterwards.
        markClosed(client);
    };
    if (join.protocolVersion != game::kProtocolVersion || join.subVersion != game::kSubVersion)
        return reject(RejectReason::BadProtocol);
    if (join.roomCode != roomCode_) return reject(RejectReason::WrongRoom);

    std::uint8_t seat = kNoBackup;
    bool returning = false;
    if (!isZero(join.seatToken)) {
        for (std::size_t i = 0; i < seats_.size(); ++i) {
            if (i != hostSeat_ && seats_[i].kind == kSeatHuman && seats_[i].token == join.seatToken) {
                seat = static_cast<std::uint8_t>(i);
                returning = true;
                break;
            }
        }
        // Before the start an unknown token is no error: the join goes on as that of a new player.
        if (!returning && isStarted()) return reject(RejectReason::InvalidToken);
    } else if (isStarted()) {
        return reject(RejectReason::GameInProgress);
    }

    if (returning) {
        // The token alone does not prove the old link dead (the backup keeper holds every token): while
        // the seat's connection still hears from its player the join waits, unanswered, and is seated
        // once that connection closes or goes quiet, or is closed at the join time-out.
        if (ClientLink* current = clientAt(seat)) {
            if (clock_ - current->lastReceived < 2.0 * pingInterval_) {
                client.heldJoin = join;
                return;
            }
            // markClosed and not dropClient: the latter would mark the seat disconnected, or free
            // it before the start, just as the new link takes it over.
            markClosed(*current);
            current->connection->close();
        }
    } else {
        for (std::size_t i = 0; i < seats_.size(); ++i) {
            if (seats_[i].kind == kSeatOpen) {
                seat = static_cast<std::uint8_t>(i);
                break;
            }
        }
        if (seat == kNoBackup) return reject(RejectReason::RoomFull);
        HostSeat& entry = seats_[seat];
        // A freed seat gets a new token with its next player, so the former player's token no
        // longer matches it.
        platform::randomBytes(entry.token.data(), entry.token.size());
        entry.kind = kSeatHuman;
        entry.name = net::sanitizePlayerName(join.playerName);
        if (entry.name.empty()) entry.name = "Joueur " + std::to_string(seat + 1);
    }

    HostSeat& entry = seats_[seat];
    entry.connected = 1;
    // A returning player takes the seat back from the bot.
    entry.botControlled = 0;
    // The host part is the address this host sees and the port is the one the player says it
    // listens on; port 0 leaves the entry empty.
    entry.peerAddress = join.listenPort != 0
                            ? peerHost(client.connection->peerAddress()) + ":" + std::to_string(join.listenPort)
                            : std::string();
    client.stage = 1;
    client.seat = seat;
    lobbyDirty_ = true;

    sendTo(client, game::msg::Welcome{seat, entry.token});
    refreshLobby();
    lobbyDirty_ = true;  // the others learn of the new player in this update's lobby step
    sendTo(client, lobby_);
    // With no events the update carries just the present state, as this client saw none of the
    // moves before it.
    if (isStarted()) sendStateUpdate(client, {});
    for (const ChatEntry& line : chatHistory_)
        sendTo(client, game::msg::ChatRelay{line.seat, line.text, line.quickCode, true});
    if (!timers_.empty()) sendTo(client, game::msg::TurnTimers{turnTimers()});
    if (isStarted() && state_.phase == engine::Phase::GameOver) sendGameLog(client);
    if (seat == backupSeat_) sendResumeData(client);
}

void GameHost::handleClientMessage(ClientLink& client, const game::Message& message) {
    if (const auto* rename = std::get_if<game::msg::SetName>(&message)) {
        if (isStarted()) return;
        std::string name = net::sanitizePlayerName(rename->name);
        if (name.empty() || !isSeat(client.seat)) return;
        seats_[client.seat].name = std::move(name);
        lobbyDirty_ = true;
    } else if (const auto* submit = std::get_if<game::msg::SubmitAction>(&message)) {
        if (!isStarted()) return;
        if (client.pendingActions.size() >= kMaxPendingActions) {
            sendTo(client, game::msg::ActionRejected{engine::RuleError::ActionNotAvailable});
            return;
        }
        engine::Action action = submit->action;
        // The seat comes from the link and overwrites whatever the message says, so a player
        // cannot act for another seat.
        action.player = client.seat;
        client.pendingActions.push_back(std::move(action));
    } else if (const auto* ping = std::get_if<game::msg::Ping>(&message)) {
        sendTo(client, game::msg::Pong{ping->value});
    } else if (std::holds_alternative<game::msg::Leave>(message)) {
        dropClient(client);
    } else if (const auto* chat = std::get_if<game::msg::Chat>(&message)) {
        handleChat(client, *chat);
    }
}

// May drop the client in the middle of a caller's loop over clients_; that is allowed because the
// entry itself stays until removeClosedClients.
bool GameHost::sendTo(ClientLink& client, const game::Message& message) {
    if (client.closed) return false;
    if (!client.connection->send(game::encodeGameMessage(message))) {
        dropClient(client);
        return false;
    }
    // A player who reads nothing would make the host hold everything sent to it.
    if (client.connection->pendingOutBytes() > kMaxUnsentBytes) {
        dropClient(client);
        return false;
    }
    return true;
}

// A second call changes nothing, so closedAt keeps the first time and the linger period is not
// extended.
void GameHost::markClosed(ClientLink& client) {
    if (client.closed) return;
    client.closed = true;
    client.closedAt = clock_;
    client.heldJoin.reset();
    client.pendingActions.clear();
}

void GameHost::dropClient(ClientLink& client) {
    // Read before markClosed changes the client, since the seat is to be released only if it was
    // held until now.
    const bool wasJoined = joined(client);
    markClosed(client);
    client.connection->close();
    if (!wasJoined || !isSeat(client.seat)) return;
    HostSeat& seat = seats_[client.seat];
    // A started game keeps the seat and its token for a return, and disconnectedAt is where the
    // takeover delay counts from.
    if (isStarted()) {
        seat.connected = 0;
        seat.disconnectedAt = clock_;
    } else {
        freeSeat(seat);
    }
    lobbyDirty_ = true;
}

void GameHost::removeClosedClients() {
    for (auto& client : clients_) {
        if (!client->closed) continue;
        net::Connection& connection = *client->connection;
        if (connection.state() != net::ConnectionState::Closed) {
            connection.update();
            // The input is read and thrown away: on TCP, closing a socket with unread input can
            // reset the connection and lose the Reject.
            while (connection.receive()) {
            }
            // A Reject still on its way is given time to leave: the connection stays until its output
            // has gone or the linger time has passed.
            if (connection.pendingOutBytes() != 0 && clock_ - client->closedAt < kRejectLinger &&
                connection.state() != net::ConnectionState::Closed)
                continue;
            connection.close();
        }
        // Only emptied here and erased after the loop, so the loop's iterators stay valid.
        client.reset();
    }
    std::erase(clients_, nullptr);
}

void GameHost::handleChat(ClientLink& client, const game::msg::Chat& chat) {
    if (clock_ - client.chatWindowStart >= kChatWindow) {
        client.chatWindowStart = clock_;
        client.chatLinesInWindow = 1;
    } else if (++client.chatLinesInWindow > kChatLinesPerWindow) {
        // Lines over the limit vanish without a reply and do not move the start of the window.
        return;
    }
    if (chat.quickCode != game::kTypedText) {
        broadcastChat(ChatEntry{client.seat, std::string(), chat.quickCode});
        return;
    }
    std::string text = net::cleanTypedText(chat.text, game::kMaxChatText);
    if (text.empty()) return;
    broadcastChat(ChatEntry{client.seat, std::move(text), game::kTypedText});
}

void GameHost::broadcastChat(ChatEntry entry) {
    chatHistory_.push_back(entry);
    while (chatHistory_.size() > kChatHistory) chatHistory_.pop_front();
    for (auto& client : clients_)
        if (joined(*client)) sendTo(*client, game::msg::ChatRelay{entry.seat, entry.text, entry.quickCode, false});
    // The hosting player's own list also takes the host's own lines; it is filled last, so the
    // entry can be moved.
    hostChat_.push_back(std::move(entry));
}

// Lines of the hosting player are not counted against the chat window.
void GameHost::sendChat(std::string_view text) {
    std::string cleaned = net::cleanTypedText(text, game::kMaxChatText);
    if (cleaned.empty()) return;
    broadcastChat(ChatEntry{hostSeat_, std::move(cleaned), game::kTypedText});
}

void GameHost::sendQuickMessage(std::uint8_t code) {
    if (code >= game::kQuickMessages) return;
    broadcastChat(ChatEntry{hostSeat_, std::string(), code});
}

std::vector<GameHost::ChatEntry> GameHost::takeChat() { return std::exchange(hostChat_, {}); }

}  // namespace pelmora::client
