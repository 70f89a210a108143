// The game host: the authoritative game of a network room inside the hosting player's client. It owns
// the room (code, settings, seats), the full state and its log, the bots, the chat and the players'
// connections; it reaches players only through net::Connection and net::Listener, and keeps its own
// clock of the summed frame times. Lobby, connections and chat, play, and backup live in one file each.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/bot.hpp"
#include "client/session/game_protocol.hpp"
#include "engine/game_log.hpp"
#include "engine/state.hpp"
#include "net/connection.hpp"

namespace pelmora::client {

using protocol::msg::SeatTimer;

// Seat kinds, the codes of LobbySeat.
inline constexpr std::uint8_t kSeatOpen = LobbySeat::kOpen;
inline constexpr std::uint8_t kSeatHuman = LobbySeat::kHuman;
inline constexpr std::uint8_t kSeatBot = LobbySeat::kBot;
inline constexpr std::uint8_t kNoBackup = protocol::kNoBackupSeat;

struct HostSeat {
    std::uint8_t kind = kSeatOpen;
    std::string name;
    std::uint8_t connected = 0;
    std::uint8_t botControlled = 0;  // a human seat played by a bot while its player is away
    std::uint8_t botLevel = 1;
    SeatToken token{};  // all zero until a player takes the seat
    double disconnectedAt = 0;
    std::unique_ptr<ai::Bot> bot;  // made on demand by ensureBot
    std::string peerAddress;       // where the seat's player would host after a migration; empty for none
};

class GameHost {
public:
    struct Options {
        std::string roomCode;
        std::string playerName;
        RoomSettings settings;
        float botDelay = 0.5f;
        float joinTimeout = 5.0f;
        float silenceTimeout = 12.0f;
        float pingInterval = 2.0f;
        std::int32_t maxActionsPerSecond = 30;
    };

    struct ChatEntry {
        std::uint8_t seat = 0;
        std::string text;              // empty for a quick message
        std::uint8_t quickCode = protocol::kTypedText;
        friend bool operator==(const ChatEntry&, const ChatEntry&) = default;
    };

    struct ResumePoint {
        protocol::msg::ResumeData resume;
        std::vector<engine::Action> actions;
        std::uint8_t seat = 0;
    };

    explicit GameHost(Options options);
    ~GameHost();
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;

    void listen(std::unique_ptr<net::Listener> listener);
    void update(float dt);

    // --- Room and lobby ---
    const protocol::msg::LobbyState& lobby() const { return lobby_; }
    bool isStarted() const { return lobby_.started != 0; }
    std::uint8_t hostSeat() const { return hostSeat_; }
    const std::string& roomCode() const { return roomCode_; }
    const RoomSettings& settings() const { return settings_; }
    const std::vector<HostSeat>& seats() const { return seats_; }
    std::uint8_t backupSeat() const { return backupSeat_; }

    bool canStart() const;
    bool start(std::uint64_t seed);
    bool setSettings(const RoomSettings& settings);
    bool setSeatKind(std::uint8_t seat, std::uint8_t kind);
    bool setBotLevel(std::uint8_t seat, std::uint8_t level);
    void kick(std::uint8_t seat);

    // --- Play ---
    std::uint16_t submitLocal(engine::Action action);
    std::vector<engine::Event> takeEvents();
    const engine::GameState& hostView() const { return hostView_; }
    std::vector<SeatTimer> turnTimers() const;

    // --- Chat of the hosting player ---
    void sendChat(std::string_view text);
    void sendQuickMessage(std::uint8_t code);
    std::vector<ChatEntry> takeChat();

    // --- Saves and host migration ---
    ResumePoint makeResumeData() const;
    // A started host rebuilt from resume data and the game's actions, or null when they do not make a
    // game. The caller adds the listeners.
    static std::unique_ptr<GameHost> fromSave(Options options, protocol::msg::ResumeData resume,
                                              std::vector<engine::Action> actions, std::uint8_t seat);

    // --- Read access for saves, screens and tests ---
    const engine::GameState& gameState() const { return state_; }
    const engine::GameLog& gameLog() const { return log_; }
    std::uint64_t sessionSeed() const { return sessionSeed_; }
    double clock() const { return clock_; }
    std::size_t clientCount() const { return clients_.size(); }

    // Limits of the room, of the connections waiting for their Join and of what one connection may hold.
    static constexpr std::size_t kMaxSeats = protocol::kMaxSeats;
    static constexpr std::size_t kMaxPendingActions = 64;
    static constexpr std::size_t kMaxWaitingJoins = 16;
    static constexpr std::uint64_t kMaxUnsentBytes = std::uint64_t{4} << 20;
    static constexpr double kRejectLinger = 2.0;
    static constexpr std::size_t kChatHistory = 50;
    static constexpr std::size_t kBackupChunk = 2000;

private:
    struct TimerEntry {
        std::uint8_t seat = 0;
        double since = 0;  // clock time at which the seat's wait began
        friend bool operator==(const TimerEntry&, const TimerEntry&) = default;
    };

    // One accepted connection.
    struct ClientLink {
        std::unique_ptr<net::Connection> connection;
        std::uint32_t stage = 0;  // 0 waiting for its Join, 1 seated
        std::uint8_t seat = engine::kNoSeat;
        double connectedAt = 0;
        double lastReceived = 0;
        double lastPing = 0;
        double actionWindowStart = 0;
        std::int32_t actionsInWindow = 0;
        std::deque<engine::Action> pendingActions;
        double chatWindowStart = 0;
        std::int32_t chatLinesInWindow = 0;
        bool closed = false;
        double closedAt = 0;
        // A returning player's Join, held while the seat's current connection is still alive.
        std::optional<protocol::msg::Join> heldJoin;
    };

    // Lobby (host_lobby.cpp)
    void resizeSeats();
    void refreshLobby();
    std::vector<LobbySeat> lobbySeats() const;
    void broadcastLobby();
    void ensureBot(std::uint8_t seat);
    bool isSeat(std::uint8_t seat) const { return seat < seats_.size(); }
    ClientLink* clientAt(std::uint8_t seat);
    void freeSeat(HostSeat& seat);

    // Connections and chat (host_connections.cpp)
    void acceptClients();
    void pumpClient(ClientLink& client);
    void handleJoin(ClientLink& client, const protocol::msg::Join& join);
    void handleClientMessage(ClientLink& client, const protocol::Message& message);
    bool sendTo(ClientLink& client, const protocol::Message& message);
    void markClosed(ClientLink& client);
    void dropClient(ClientLink& client);
    void removeClosedClients();
    void handleChat(ClientLink& client, const protocol::msg::Chat& chat);
    void broadcastChat(ChatEntry entry);
    bool joined(const ClientLink& client) const { return client.stage == 1 && !client.closed; }

    // Play (host_play.cpp)
    std::uint16_t applyAction(const engine::Action& action);
    void pumpActions(ClientLink& client);
    void sendStateUpdate(ClientLink& client, const engine::EventList& events);
    void sendGameLog(ClientLink& client);
    void takeOverAbsentPlayers();
    void runBots(float dt);
    void runTurnTimers();

    // Backup (host_backup.cpp)
    void chooseBackupKeeper();
    void sendResumeData(ClientLink& client);
    protocol::msg::ResumeData resumeData() const;

    std::string roomCode_;
    std::string playerName_;
    RoomSettings settings_;
    float botDelay_;
    float joinTimeout_;
    float silenceTimeout_;
    float pingInterval_;
    std::int32_t maxActionsPerSecond_;
    double clock_ = 0;
    std::vector<std::unique_ptr<net::Listener>> listeners_;
    std::vector<std::unique_ptr<ClientLink>> clients_;
    std::vector<HostSeat> seats_;
    protocol::msg::LobbyState lobby_;
    bool lobbyDirty_ = true;
    std::uint8_t hostSeat_ = 0;
    std::uint64_t sessionSeed_ = 0;
    engine::GameState state_;
    engine::GameState hostView_;
    engine::GameLog log_;
    std::vector<engine::Event> hostEvents_;
    float botClock_ = 0;
    std::uint8_t backupSeat_ = kNoBackup;
    std::deque<ChatEntry> chatHistory_;
    std::vector<ChatEntry> hostChat_;
    std::int32_t turnKey_ = -1;
    double turnStartedAt_ = 0;
    std::vector<double> waitingSince_;
    std::vector<TimerEntry> timers_;
    double lastForcedAt_ = -1;
    bool gameLogSent_ = false;
    bool gameLogTooLargeLogged_ = false;
};

}  // namespace pelmora::client
