// The game client: joining, the messages of the host, reconnection and promotion.
#include "client/netplay/game_client.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/snapshot.hpp"
#include "net/player_name.hpp"

namespace pelmora::client {

namespace game = protocol;
namespace msg = protocol::msg;

// Drives one seat's link to the host from a single clock that update advances. Each update either
// reads the waiting messages into the public fields or, with no connection, lets reconnect decide
// whether an attempt is due; attach starts each new connection with a Join. A lost connection
// leaves seat, token and lobby in place, so the next Join presents the same token and its Welcome
// can lead straight back into a running game. joined belongs to the current connection, while
// welcomed stays set once any Welcome has arrived.
GameClient::GameClient(Options options)
    : roomCode(std::move(options.roomCode)),
      playerName(std::move(options.playerName)),
      connector(std::move(options.connector)),
      backupConnector(std::move(options.backupConnector)),
      migrationListener(std::move(options.migrationListener)),
      listenPort(options.listenPort),
      silenceTimeout(options.silenceTimeout),
      migrationDelay(options.migrationDelay),
      hostOptions(std::move(options.hostOptions)),
      token(options.token) {
    attach(connector ? connector() : nullptr);
}

GameClient::~GameClient() = default;

void GameClient::send(const game::Message& message) {
    if (!connection) return;
    connection->send(game::encodeGameMessage(message));
}

// Clearing joined holds back actions and chat until this connection brings its own Welcome, and
// resetting lastReceived gives it a full silence time-out. With a null connection no Join is sent,
// and the next update goes to reconnect instead.
void GameClient::attach(std::unique_ptr<net::Connection> next) {
    connection = std::move(next);
    joined = 0;
    lastReceived = clock;
    if (!connection) return;
    msg::Join join;
    join.protocolVersion = game::kProtocolVersion;
    join.subVersion = game::kSubVersion;
    join.roomCode = roomCode;
    join.playerName = playerName;
    join.seatToken = token;
    join.listenPort = listenPort;
    send(join);
}

void GameClient::update(float dt) {
    // Time also passes in the Refused, Promoted and Left states; only the work below stops.
    clock += static_cast<double>(dt);
    if (state == State::Refused || state == State::Promoted || state == State::Left) return;
    if (!connection) {
        reconnect();
        return;
    }
    connection->update();
    while (connection) {
        std::optional<std::vector<std::uint8_t>> bytes = connection->receive();
        if (!bytes) break;
        lastReceived = clock;
        game::DecodeResult decoded = game::decodeGameMessage(*bytes, game::kProtocolVersion);
        if (!decoded.hasValue()) {
            connection->close();
            break;
        }
        handleMessage(decoded.value());
        if (state == State::Refused) return;
    }
    if (!connection) return;
    // Silence is judged after the reading loop, so a message that waited through a long frame
    // still counts. A connection that is not yet Open is not timed here.
    if (connection->state() == net::ConnectionState::Open && clock - lastReceived > silenceTimeout) connection->close();
    if (connection->state() == net::ConnectionState::Closed) dropConnection();
}

// Handles a loss by whether the client was ever welcomed: Reconnecting if so, else back to
// Joining. disconnectedAt keeps the start of the outage while failed attempts repeat, because the
// migration delay is measured from it. attempts is left alone, so the waits keep growing until a
// Welcome clears them.
void GameClient::dropConnection() {
    if (state == State::Refused || state == State::Left) return;
    if (welcomed) {
        if (state != State::Reconnecting) {
            state = State::Reconnecting;
            disconnectedAt = clock;
        }
    } else {
        if (state != State::Reconnecting) disconnectedAt = clock;
        state = State::Joining;
    }
    joined = 0;
    connection.reset();
    nextAttempt = clock + 1.0;
}

void GameClient::handleMessage(const game::Message& message) {
    if (const auto* welcome = std::get_if<msg::Welcome>(&message)) {
        seat = welcome->seat;
        token = welcome->seatToken;
        joined = 1;
        welcomed = 1;
        attempts = 0;
        // The stored lobby may be older than this connection; after an outage in a running game it
        // gives InGame without waiting for a new LobbyState.
        state = lobby.started ? State::InGame : State::InLobby;
    } else if (const auto* reject = std::get_if<msg::Reject>(&message)) {
        rejected = 1;
        rejectReason = static_cast<std::uint8_t>(reject->reason);
        state = State::Refused;
        // The closed connection stays until the client is destroyed.
        connection->close();
    } else if (const auto* lobbyState = std::get_if<msg::LobbyState>(&message)) {
        lobby = *lobbyState;
        if (!lobby.backupAddress.empty()) backupAddress = lobby.backupAddress;
        // A lobby that arrives ahead of the Welcome is stored but does not change the state.
        if (joined) state = lobby.started ? State::InGame : State::InLobby;
    } else if (const auto* update = std::get_if<msg::StateUpdate>(&message)) {
        auto snapshot = engine::readSnapshot(update->snapshot);
        // Leaving before the insert below keeps events and view in step: an unreadable snapshot
        // brings neither.
        if (!snapshot.hasValue()) return;
        view = std::move(snapshot.value());
        hasView = 1;
        events.insert(events.end(), update->events.begin(), update->events.end());
    } else if (const auto* rejectedAction = std::get_if<msg::ActionRejected>(&message)) {
        rejections.push_back(static_cast<std::uint8_t>(rejectedAction->error));
    } else if (const auto* ping = std::get_if<msg::Ping>(&message)) {
        send(msg::Pong{ping->value});
    } else if (const auto* resume = std::get_if<msg::ResumeData>(&message)) {
        backup = *resume;
        backupActions.clear();
    } else if (const auto* resumeActions = std::get_if<msg::ResumeActions>(&message)) {
        if (!backup) return;
        // The copy is useful only without gaps, so a batch must start where the list ends. With 2
        // actions held, firstIndex 2 is appended; firstIndex 5 drops the whole copy, and later
        // batches are ignored until a new ResumeData.
        if (resumeActions->firstIndex == backupActions.size()) {
            backupActions.insert(backupActions.end(), resumeActions->actions.begin(), resumeActions->actions.end());
        } else {
            backup.reset();
            backupActions.clear();
        }
    } else if (const auto* relay = std::get_if<msg::ChatRelay>(&message)) {
        if (!relay->history) chat.push_back(ChatEntry{relay->seat, relay->text, relay->quickCode});
    } else if (const auto* turnTimers = std::get_if<msg::TurnTimers>(&message)) {
        timers = turnTimers->timers;
        timersReceivedAt = clock;
    } else if (const auto* log = std::get_if<msg::GameLog>(&message)) {
        auto read = engine::readGameLog(log->log);
        if (read.hasValue()) finalLog = std::move(read.value());
    }
}

void GameClient::reconnect() {
    if (clock < nextAttempt) return;
    attempts += 1;
    // Waits double from 1 s to a ceiling of 4 s: attempts 1, 2, 3 and 4 give 1, 2, 4 and 4.
    // Capping the exponent at 3 also keeps the power small however long the outage lasts.
    nextAttempt = clock + std::min(0.5 * std::pow(2.0, std::min(attempts, 3)), 4.0);
    const bool migrating = lobby.started && lobby.settings.hostDeparture == 1 && clock - disconnectedAt >= migrationDelay;
    if (migrating) {
        const bool keeper = lobby.backupSeat == seat && seat != engine::kNoSeat;
        if (keeper && backup) {
            // Works on a copy, and the listener is handed over only after fromSave succeeds, so a
            // failed promotion falls through to the old host and can be tried again at the next
            // attempt.
            GameHost::Options options = hostOptions;
            options.playerName = playerName;
            promotedHost = GameHost::fromSave(std::move(options), *backup, backupActions, seat);
            if (promotedHost) {
                if (migrationListener) promotedHost->listen(std::move(migrationListener));
                state = State::Promoted;
                return;
            }
        } else if (!keeper && !backupAddress.empty() && backupConnector && attempts % 2 == 1) {
            attach(backupConnector(backupAddress));
            return;
        }
    }
    attach(connector ? connector() : nullptr);
}

// The player is overwritten with this client's seat before the check, so the caller's value has no
// effect. The local check spares the host a message for a move the view already rules out.
std::uint16_t GameClient::submitAction(engine::Action action) {
    if (!joined || !hasView) return kNotSent;
    action.player = seat;
    if (const auto error = view.check(action)) return refusal(*error);
    send(msg::SubmitAction{std::move(action)});
    return kSubmitAccepted;
}

bool GameClient::submit(engine::Action action) {
    const std::uint16_t code = submitAction(std::move(action));
    if (code == kSubmitAccepted) return true;
    // kNotSent is itself built by refusal, so the code alone cannot tell "not sent" from a refused
    // move; the two flags decide whether a rule error is queued.
    if (joined && hasView) rejections.push_back(static_cast<std::uint8_t>(code - kRefused));
    return false;
}

void GameClient::sendChat(std::string_view text) {
    std::string clean = net::cleanTypedText(text, game::kMaxChatText);
    if (clean.empty() || !joined) return;
    send(msg::Chat{std::move(clean), game::kTypedText});
}

void GameClient::sendQuickMessage(std::uint8_t code) {
    if (!joined || code >= game::kQuickMessages) return;
    send(msg::Chat{std::string(), code});
}

// The name is stored even without a seat, since the next Join and a promoted host both take it
// from playerName.
void GameClient::setName(std::string name) {
    playerName = std::move(name);
    if (joined) send(msg::SetName{playerName});
}

void GameClient::leave() {
    if (connection) {
        send(msg::Leave{});
        // The connection gets one more update between the Leave and the close, as no later update
        // of this client will run it.
        connection->update();
        connection->close();
    }
    state = State::Left;
}

std::vector<engine::Event> GameClient::takeEvents() { return std::exchange(events, {}); }
std::vector<std::uint8_t> GameClient::takeRejections() { return std::exchange(rejections, {}); }
std::vector<GameClient::ChatEntry> GameClient::takeChat() { return std::exchange(chat, {}); }

// Ages a copy, so repeated calls do not add up. With 100 tenths received 3.25 s ago, 32.5 have
// passed and 67.5 is cut to 67. Stopping at 0 matters because a negative value has no defined
// conversion to the unsigned field.
std::vector<msg::SeatTimer> GameClient::turnTimers() const {
    const double elapsed = (clock - timersReceivedAt) * 10.0;
    std::vector<msg::SeatTimer> aged = timers;
    for (msg::SeatTimer& timer : aged) {
        const double left = static_cast<double>(timer.tenthsLeft) - elapsed;
        timer.tenthsLeft = left > 0 ? static_cast<std::uint16_t>(std::trunc(left)) : 0;
    }
    return aged;
}

}  // namespace pelmora::client
