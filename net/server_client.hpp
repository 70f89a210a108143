// The client's one link to the game server: Hello and Welcome, session resume, keep-alive, silence
// and reconnection, the account and room requests with their replies, and the Hub that the signalling
// channels and room connections share. Polled by its owner's update; nothing here blocks or locks.
#pragma once

#include "net/connection.hpp"
#include "net/server_protocol.hpp"
#include "net/tls_context.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pelmora::net {

class ServerClient {
public:
    struct Config {
        std::string host;
        std::uint16_t port = srv::kDefaultPort;
        // Off only when set so: the link then carries passwords in the clear, which the client logs.
        bool tls = true;
        TlsClientOptions tlsOptions;
        std::string clientVersion;
        // When set, opens every link instead of connectServer, and no TLS context is made.
        std::function<std::unique_ptr<Connection>()> connector;
        float pingInterval = 15;
        float silenceTimeout = 45;
        float connectTimeout = 10;
        // The client's own pace of sending (a token bucket), below the server's default limit of 30
        // messages a second with a burst of 120; what exceeds it waits, nothing is dropped.
        float sendRate = 25;
        float sendBurst = 100;
        // Receives the client's log lines; empty writes them to standard error.
        std::function<void(const std::string&)> log;
    };

    // The values of state; 4 is final: the server refused the Hello.
    using State = int;
    static constexpr int kOffline = 0;       // no link
    static constexpr int kConnecting = 1;    // link opened, Hello sent
    static constexpr int kConnected = 2;     // welcomed, not signed in
    static constexpr int kSignedIn = 3;
    static constexpr int kIncompatible = 4;

    using Event = std::variant<srv::msg::Error, srv::msg::Ok, srv::msg::SignedIn, srv::msg::Profile,
                               srv::msg::Leaderboard, srv::msg::RoomCreated, srv::msg::RoomJoined,
                               srv::msg::RoomList, srv::msg::ResultRecorded>;

    // error is meaningful only when joined is false; 18 (internal) beside a join and after a lost answer.
    struct RoomJoin {
        bool joined = false;
        std::uint32_t hostPeerId = 0;
        std::uint8_t error = 0;
        bool operator==(const RoomJoin&) const = default;
    };

    class Hub;

    explicit ServerClient(Config config);
    // Closes the link without a word to the server; the Hub lives on while channels hold it.
    ~ServerClient();
    ServerClient(const ServerClient&) = delete;
    ServerClient& operator=(const ServerClient&) = delete;

    // Once per frame with the frame time in seconds.
    void update(float dt);
    std::vector<Event> takeEvents();
    // The settled answer for a room code (normalised as joinRoom keeps it); none while pending or never
    // asked.
    std::optional<RoomJoin> roomJoinState(const std::string& code) const;

    // Requests: each sends one message when a link exists and returns nothing; the answer comes as an
    // event from a later update. A request with a text or list above the protocol's limits is not
    // sent (the server would close the link): it is answered at once by an Error with bad_protocol.
    void registerAccount(const std::string& username, const std::string& password, const std::string& displayName,
                         const std::string& inviteCode);
    void login(const std::string& username, const std::string& password);
    void guestLogin(const std::string& displayName);
    void upgradeGuest(const std::string& username, const std::string& password, const std::string& inviteCode);
    void changePassword(const std::string& currentPassword, const std::string& newPassword);
    void updateProfile(const std::string& displayName, std::uint8_t color, std::uint8_t avatar);
    // An empty user name asks for the own account.
    void requestProfile(const std::string& username);
    void requestLeaderboard();
    void listRooms();
    // Signs out locally at once; a published room is forgotten without CloseRoom.
    void logout();
    // An empty code lets the server draw one. The room is published again after every sign-in.
    void createRoom(const std::string& code, bool listed, const std::string& name, std::uint8_t players,
                    std::uint8_t seats);
    void updateRoom(std::uint8_t players, std::uint8_t seats, std::uint8_t started);
    void closeRoom();
    // Queued in the Hub; sent once signed in.
    void joinRoom(const std::string& code);
    void submitResult(const srv::msg::SubmitResult& result);

    // The data of the client, in order; the owner and the screens read them, and the owner may set
    // sessionToken before the first update.
    Config config;
    std::shared_ptr<TlsContext> tlsContext;
    std::unique_ptr<Connection> link;
    State state = kOffline;
    int lastCloseReason = 0;
    double clock = 0;
    double lastReceiveAt = 0;
    double lastPingAt = 0;
    double nextAttemptAt = 0;
    int attempts = 0;
    bool welcomed = false;
    srv::msg::Welcome welcome;
    srv::Token sessionToken{};
    std::optional<srv::AccountProfile> profile;
    std::vector<Event> events;
    std::string roomCode;
    srv::msg::CreateRoom roomRequest;
    std::optional<srv::msg::UpdateRoom> roomStatus;
    bool roomRequestPending = false;
    double roomRetryAt = 0;
    std::vector<std::string> joinsAwaitingAnswer;
    std::shared_ptr<Hub> hub;
    // Why no TLS context could be made (for instance a CA file that does not parse), beside reason 4.
    std::string tlsError;

private:
    struct Outgoing {
        std::vector<std::uint8_t> bytes;
        bool join = false;  // a JoinRoom, whose answer time starts when it leaves
    };

    void connect();
    void dropLink();
    void handleMessage(srv::Message message);
    void sendMessage(const srv::Message& message);
    void refuseLocally(const srv::Message& message);
    // Hands queued frames to the link while the send bucket has tokens.
    void flushOutgoing();
    void sendQueuedForSignedIn();
    void expireJoins();
    void onError(const srv::msg::Error& error);
    void onSignedIn(const srv::msg::SignedIn& signedIn);
    void onRoomCreated(const srv::msg::RoomCreated& created);
    void onRoomJoined(const srv::msg::RoomJoined& joined);
    void log(const std::string& line) const;

    // The send time of each code of joinsAwaitingAnswer, in the same order; negative until it left.
    std::vector<double> joinSentAt_;
    std::deque<Outgoing> outgoing_;
    double sendTokens_ = 0;
    double sendTokensAt_ = 0;
};

// What the server client shares with every signalling channel and room connection made over it. A
// channel keeps the Hub alive after the client is gone. Each live channel has an inbox of its own:
// a relayed signal goes to the channel that sent or first received its attempt (sender and session),
// a new offer to the newest listening channel, so that channels side by side never take each other's
// signals.
class ServerClient::Hub {
public:
    using ChannelId = std::uint64_t;

    // The most entries an inbox, outgoingSignals or joinQueue holds; the oldest go first.
    static constexpr std::size_t kQueueLimit = 1024;

    // Finds or inserts the code's entry of rooms, makes it pending and queues the code for JoinRoom.
    // A code that normalises to a room code is kept normalised, as the server answers with that form;
    // one too long for the protocol fails at once with room_not_found.
    void requestJoin(const std::string& code);

    // The signalling channels' side.
    ChannelId openChannel(bool connecting);
    // Forgets the channel's inbox and the attempts routed to it.
    void closeChannel(ChannelId channel);
    // Queues the body for the server and routes the answers of its attempt back to the channel.
    void queueSignal(ChannelId channel, srv::msg::Signal body);
    // The oldest signal relayed to the channel; peer is its sender.
    std::optional<srv::msg::Signal> takeSignal(ChannelId channel);

    // The server client's side: files a relayed signal (peer = sender) in the inbox it belongs to.
    void deliver(const srv::msg::Signal& relayed);
    void clearInboxes();
    std::size_t inboxSize(ChannelId channel) const;

    // Entries lost to the bound, by queue: received signals, signals to send, queued JoinRooms.
    static constexpr int kInbox = 0;
    static constexpr int kOutgoing = 1;
    static constexpr int kJoins = 2;
    static constexpr int kDropKinds = 3;
    std::uint64_t droppedCount(int kind) const;
    // One log line for each queue that lost entries, at most every 10 seconds of the given clock.
    void reportDrops(double clock);

    std::uint32_t ownPeerId = 0;
    bool signedIn = false;
    std::deque<srv::msg::Signal> outgoingSignals;
    std::deque<std::string> joinQueue;
    std::map<std::string, std::optional<RoomJoin>> rooms;
    std::function<void(const std::string&)> log;

private:
    struct Channel {
        bool connecting = false;
        std::deque<srv::msg::Signal> inbox;
    };
    // An attempt seen from this client: the side that reads it, the other peer and the session.
    struct AttemptKey {
        bool connecting = false;
        std::uint32_t peer = 0;
        std::uint32_t session = 0;
        auto operator<=>(const AttemptKey&) const = default;
    };
    struct Route {
        ChannelId channel = 0;
        std::uint64_t order = 0;
    };
    static constexpr std::size_t kRouteLimit = 4096;

    void route(const AttemptKey& key, ChannelId channel);

    ChannelId nextChannel_ = 1;
    std::uint64_t nextRouteOrder_ = 0;
    std::map<ChannelId, Channel> channels_;
    std::map<AttemptKey, Route> routes_;
    std::uint64_t dropped_[kDropKinds]{};
    std::uint64_t droppedTotal_[kDropKinds]{};
    bool reported_[kDropKinds]{};
    double reportedAt_[kDropKinds]{};
};

}  // namespace pelmora::net
