// The player's end of the game protocol: joins the host over whatever connection its connector makes,
// keeps the seat, its token, the last lobby and this seat's view, queues events, refusals and chat for
// the session, keeps the backup copy when it is the backup keeper, and survives lost connections by
// reconnecting (and, in a room that migrates, by promoting itself or trying the announced backup host).
// Driven by update on the frame thread; owns no thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/netplay/game_host.hpp"
#include "client/session/game_protocol.hpp"
#include "client/session/game_session.hpp"
#include "engine/game_log.hpp"
#include "engine/state.hpp"
#include "net/connection.hpp"

namespace pelmora::client {

// The answer of submitting an action that never reached the host: not joined, or no view yet.
inline constexpr std::uint16_t kNotSent = refusal(engine::RuleError::ActionNotAvailable);

class GameClient {
public:
    using Connector = std::function<std::unique_ptr<net::Connection>()>;
    using BackupConnector = std::function<std::unique_ptr<net::Connection>(const std::string&)>;

    struct Options {
        std::string roomCode;
        std::string playerName;
        Connector connector;
        BackupConnector backupConnector;
        std::unique_ptr<net::Listener> migrationListener;
        std::uint16_t listenPort = 0;
        SeatToken token{};
        float silenceTimeout = 10.0f;
        float migrationDelay = 8.0f;
        GameHost::Options hostOptions;
    };

    enum class State : std::uint32_t { Joining = 0, InLobby = 1, InGame = 2, Reconnecting = 3, Refused = 4, Promoted = 5, Left = 6 };

    struct ChatEntry {
        std::uint8_t seat = 0;
        std::string text;
        std::uint8_t quickCode = protocol::kTypedText;
        friend bool operator==(const ChatEntry&, const ChatEntry&) = default;
    };

    // Takes the options and makes the first connection at once.
    explicit GameClient(Options options);
    static std::unique_ptr<GameClient> start(Options options) { return std::make_unique<GameClient>(std::move(options)); }
    // Deletes what it still owns, a promoted host included; sends nothing.
    ~GameClient();
    GameClient(const GameClient&) = delete;
    GameClient& operator=(const GameClient&) = delete;

    void update(float dt);
    // Checks the action on the view and sends it; false when it was not sent (a local refusal is queued
    // for takeRejections).
    bool submit(engine::Action action);
    // The same without queueing: 0 when sent, kNotSent when not joined or without a view, else the
    // local refusal's code.
    std::uint16_t submitAction(engine::Action action);
    void sendChat(std::string_view text);
    void sendQuickMessage(std::uint8_t code);
    void setName(std::string name);
    void leave();

    std::vector<engine::Event> takeEvents();
    std::vector<std::uint8_t> takeRejections();
    std::vector<ChatEntry> takeChat();
    std::vector<protocol::msg::SeatTimer> turnTimers() const;

    // Options, kept whole.
    std::string roomCode;
    std::string playerName;
    Connector connector;
    BackupConnector backupConnector;
    std::unique_ptr<net::Listener> migrationListener;
    std::uint16_t listenPort = 0;
    float silenceTimeout = 10.0f;
    float migrationDelay = 8.0f;
    GameHost::Options hostOptions;

    // State, read by the controller, the session and the screens.
    double clock = 0;
    std::unique_ptr<net::Connection> connection;
    State state = State::Joining;
    std::uint8_t rejectReason = 0;
    std::uint8_t rejected = 0;
    std::uint8_t joined = 0;
    std::uint8_t welcomed = 0;
    double lastReceived = 0;
    double disconnectedAt = 0;
    double nextAttempt = 0;
    std::int32_t attempts = 0;
    std::uint8_t seat = engine::kNoSeat;
    SeatToken token{};
    protocol::msg::LobbyState lobby;
    std::string backupAddress;
    std::uint8_t hasView = 0;
    engine::GameState view;
    std::vector<engine::Event> events;
    std::vector<std::uint8_t> rejections;
    std::vector<ChatEntry> chat;
    std::vector<protocol::msg::SeatTimer> timers;
    double timersReceivedAt = 0;
    std::optional<engine::GameLog> finalLog;
    std::optional<protocol::msg::ResumeData> backup;
    std::vector<engine::Action> backupActions;
    std::unique_ptr<GameHost> promotedHost;

private:
    void attach(std::unique_ptr<net::Connection> connection);
    void handleMessage(const protocol::Message& message);
    void reconnect();
    void dropConnection();
    void send(const protocol::Message& message);
};

}  // namespace pelmora::client
