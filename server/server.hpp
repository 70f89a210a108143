// The running game server's state: connected clients, the per-client state machine (admission,
// Hello, message rate limit, time-outs, closing with a drain), message dispatch and maintenance.
// Account handlers live in server/accounts.cpp; sockets and the loop belong to the acceptor and the loop.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/connection.hpp"
#include "net/server_protocol.hpp"
#include "platform/sockets.hpp"
#include "server/config.hpp"
#include "server/database.hpp"
#include "server/rate_limit.hpp"
#include "server/results.hpp"
#include "server/rooms.hpp"
#include "server/storage_accounts.hpp"
#include "server/worker_pool.hpp"

namespace pelmora::server {

// Whole seconds since 1970 from the system clock; only for times stored in the database.
using WallClock = std::function<std::int64_t()>;

class Server {
public:
    struct Client {
        std::uint32_t id = 0;
        std::unique_ptr<net::Connection> connection;
        std::string ip;
        std::int64_t socket = -1;
        double connectedAt = 0;
        double lastReceive = 0;
        double closeAt = -1.0;  // any value >= 0 means closing
        bool helloDone = false;
        TokenBucket messageBucket;
        std::int32_t violations = 0;
        bool hashPending = false;
        std::int64_t accountId = 0;
        bool signedIn = false;
        bool guest = false;
        std::string username;
        std::string displayName;
        net::srv::Token sessionToken{};
        std::vector<std::uint8_t> tokenHash;
        std::string hostedRoom;
        std::set<std::string> joinedRooms;
        // The loop's bookkeeping: the deadline filed for the client (-1: none), whether it is listed to be
        // pumped or flushed this turn, and whether its socket is watched for writing.
        double dueAt = -1;
        bool listedForPump = false;
        bool listedForFlush = false;
        bool wantsWrite = false;

        bool closing() const { return closeAt >= 0; }
    };

    // Hashes the dummy password on the calling thread before returning.
    Server(const ServerConfig& config, Db& db, WorkerPool& workers, WallClock clock, std::string version);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Admits the connection, or closes it (the caller keeps and destroys it) when a limit refuses it.
    // Returns whether it was admitted.
    bool addClient(std::unique_ptr<net::Connection>& connection, const std::string& ip, std::int64_t socket);
    // With a watch, client sockets are registered in it, and a turn pumps only the clients whose socket
    // the last wait reported, whose deadline (Hello, idle, drain) is due, or which are still connecting
    // or have no socket; without one (tests over memory connections), every client every turn.
    void watchWith(platform::SocketWatch* watch) { watch_ = watch; }
    // One turn: completions of the workers, the clients to pump, result decisions, then every reply and
    // relayed message of the turn written out, and the finished clients removed.
    void tick(double dt);
    // How long the loop may wait for sockets before the next turn is due, at most `longest`.
    int waitMilliseconds(int longest);
    void closeAll();

    // For the handlers.
    Client* findClient(std::uint32_t id);
    // Queues the message; it is written before the turn ends.
    void send(Client& client, const net::srv::Message& message);
    void sendError(Client& client, std::uint16_t tag, net::ServerError code);
    void closeLater(Client& client);
    void onDisconnect(Client& client);
    // Called only when the client leaves (disconnect, logout): it also ends the client's joins.
    void releaseHostedRoom(Client& client);
    // Sends the message to every open, signed-in connection of the account.
    void notifyAccount(std::int64_t accountId, const net::srv::msg::ResultRecorded& message);

    // Read access for tests and the load figures.
    double clockSeconds() const { return serverClock_; }
    std::size_t clientCount() const { return clients_.size(); }
    const std::map<std::uint32_t, std::unique_ptr<Client>>& clientTable() const { return clients_; }

private:
    void pumpClient(Client& client);
    void listForPump(Client& client);
    void listForFlush(Client& client);
    // Writes what the turn queued; closes a client whose unsent output passed the limit.
    void flushClient(Client& client);
    // After a turn touched the client: removes it when closed or drained, else files its next deadline
    // and its interest in writing. Returns false when it was removed.
    bool settleClient(std::uint32_t id);
    void removeClient(std::map<std::uint32_t, std::unique_ptr<Client>>::iterator it);
    double nextDeadline(const Client& client) const;
    void dispatch(Client& client, net::srv::Message& message);
    void maintenance();
    bool perIpLimits() const { return config_.proxyEnabled || config_.perIpWithoutProxy; }

    // Accounts (server/accounts.cpp).
    bool checkAuthRate(Client& client, std::uint16_t tag);
    bool registrationAllowed(const std::string& inviteCode) const;
    // The checks a new account's invitation, name and password pass before they are hashed (Register and
    // UpgradeGuest alike); false once the error to request `tag` has been sent.
    bool newAccountAllowed(Client& client, std::uint16_t tag, const std::string& inviteCode,
                           const std::string& username, const std::string& password);
    enum class SessionKind { New, Existing };
    // Stores the session and answers SignedIn, or answers `internal` to request `tag` when the storage failed.
    void signIn(Client& client, const Account& row, SessionKind kind, std::uint16_t tag);
    // A request the storage could not serve: `internal`, and the failure noted.
    void storageFailed(Client& client, std::uint16_t tag);
    // One ERROR line with SQLite's message at most every second; the failures in between are counted.
    void noteStorageFailure();
    void onRegister(Client& client, net::srv::msg::Register& message);
    void onLogin(Client& client, net::srv::msg::Login& message);
    void onResumeSession(Client& client, net::srv::msg::ResumeSession& message);
    void onGuestLogin(Client& client, net::srv::msg::GuestLogin& message);
    void onLogout(Client& client);
    void onUpgrade(Client& client, net::srv::msg::UpgradeGuest& message);
    void onChangePassword(Client& client, net::srv::msg::ChangePassword& message);
    void onUpdateProfile(Client& client, net::srv::msg::UpdateProfile& message);
    void onGetProfile(Client& client, net::srv::msg::GetProfile& message);
    void onGetLeaderboard(Client& client);
    // Ends the sign-in of every other live client of the account whose session is not `keepDigest`.
    void endOtherSignIns(std::int64_t accountId, const std::vector<std::uint8_t>& keepDigest, std::uint32_t keepClient);

    // Rooms, signalling and results (server/server_rooms.cpp over server/rooms.hpp,
    // server/results.hpp and server/ratings.hpp).
    void onCreateRoom(Client& client, net::srv::msg::CreateRoom& message);
    void onUpdateRoom(Client& client, net::srv::msg::UpdateRoom& message);
    void onCloseRoom(Client& client);
    void onJoinRoom(Client& client, net::srv::msg::JoinRoom& message);
    void onListRooms(Client& client);
    void onSignal(Client& client, net::srv::msg::Signal& message);
    void onSubmitResult(Client& client, net::srv::msg::SubmitResult& message);
    void recordGameResult(const ResultDecision& decision);
    // Copies the room table's view of the client into its hostedRoom field.
    void syncHostedRoom(Client& client);

    ServerConfig config_;
    Db& db_;
    WorkerPool& workers_;
    WallClock clock_;
    std::string version_;
    double serverClock_ = 0;
    double lastMaintenance_ = 0;
    std::map<std::uint32_t, std::unique_ptr<Client>> clients_;
    RateLimiter connectionLimiter_;
    RateLimiter authIpLimiter_;
    TokenBucket authBucket_;
    std::string dummyHash_;
    RoomTable rooms_;
    ResultBook results_;
    double lastStorageLog_ = -1;
    std::int64_t unloggedStorageFailures_ = 0;
    platform::SocketWatch* watch_ = nullptr;
    std::unordered_map<platform::SocketHandle, std::uint32_t> bySocket_;
    std::unordered_map<std::string, std::int64_t> perIpCount_;
    // Every filed deadline as (time on the server clock, client id), earliest first.
    std::set<std::pair<double, std::uint32_t>> deadlines_;
    // Clients pumped every turn: without a socket, or still connecting (a TLS handshake).
    std::set<std::uint32_t> alwaysPumped_;
    std::vector<std::uint32_t> toPump_;
    std::vector<std::uint32_t> toFlush_;
};

}  // namespace pelmora::server
