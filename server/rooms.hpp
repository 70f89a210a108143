// The online rooms: the room table keyed by code, the six room requests, host release and reclaim,
// the drop of hostless rooms and the rule that decides whether a Signal may be relayed. It knows
// clients only by id and account; sending replies and finding connections is the server's.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "net/room_code.hpp"
#include "net/server_protocol.hpp"

namespace pelmora::server {

struct Room {
    std::string code;
    std::uint32_t host = 0;  // client id of the host; 0 while hostless
    std::int64_t owner = 0;  // account that created or last reclaimed the room
    std::string name;
    std::uint8_t listed = 0;
    std::uint8_t players = 0;
    std::uint8_t seats = 0;
    std::uint8_t started = 0;
    std::set<std::int64_t> members;  // accounts that created, reclaimed or joined it; never shrinks
    double abandonedAt = 0;          // server clock when the host left; 0 while hosted
    // Connected clients that joined this very room. Signals are relayed only along these links,
    // so a client that disconnects, logs out or saw the room erased cannot reach a later room
    // that happens to reuse the code.
    std::set<std::uint32_t> joined;
};

// What the table reads of the client that sends a room request.
struct RoomClient {
    std::uint32_t id = 0;
    std::int64_t accountId = 0;
    std::string displayName;
};

class RoomTable {
public:
    // Hostless rooms are erased once they have been abandoned for longer than this.
    static constexpr double kAbandonSeconds = 600.0;
    // ListRooms answers at most this many rooms.
    static constexpr std::size_t kListLimit = 100;

    // maxRooms is server.max_connections; memberMemory is how long (server clock seconds) the
    // members of an erased room still count as known to it, so that result reports that arrive
    // after the host closed the room are accepted (limits.result_timeout).
    RoomTable(std::int32_t maxRooms, double memberMemory, net::RandomBytes random);

    // Each returns the reply to send; UpdateRoom has none on success.
    net::srv::Message create(const RoomClient& client, const net::srv::msg::CreateRoom& request, double now);
    std::optional<net::srv::Message> update(std::uint32_t clientId, const net::srv::msg::UpdateRoom& request);
    net::srv::Message close(std::uint32_t clientId, double now);
    net::srv::Message join(const RoomClient& client, const net::srv::msg::JoinRoom& request);
    net::srv::Message list() const;

    // True when one of the two hosts a room that the other joined.
    bool mayRelay(std::uint32_t sender, std::uint32_t target) const;

    // The client no longer hosts its room; the room stays, hostless, for a reclaim.
    void releaseHostedRoom(std::uint32_t clientId, double now);
    // Logout: the hosted room is released and every room the client joined forgets it.
    void signOut(std::uint32_t clientId, double now);
    // The client is gone: as signOut. Its id may be drawn again by a later client.
    void disconnect(std::uint32_t clientId, double now) { signOut(clientId, now); }

    // Maintenance: erases rooms hostless for more than kAbandonSeconds, and forgets the members
    // of erased rooms older than the member memory.
    void dropAbandoned(double now);
    // Shutdown: every room goes.
    void clear();

    // What the table knows of the account in the room of this code (the live room, or one erased
    // less than the member memory ago): a member (it created, reclaimed or joined it), a stranger to a
    // room it knows, or nothing, when it has no such room (never seen by this process, or forgotten).
    enum class Membership { Member, Stranger, UnknownRoom };
    Membership membership(const std::string& code, std::int64_t accountId, double now) const;

    // Code of the room the client hosts, empty when none.
    std::string hostedRoom(std::uint32_t clientId) const;
    // Codes of the live rooms that the client joined.
    std::set<std::string> joinedRooms(std::uint32_t clientId) const;

    const std::map<std::string, Room>& rooms() const { return rooms_; }
    std::size_t size() const { return rooms_.size(); }
    const Room* find(std::string_view code) const;

private:
    struct ErasedRoom {
        std::string code;
        std::set<std::int64_t> members;
        double erasedAt = 0;
    };

    void erase(std::map<std::string, Room>::iterator room, double now);
    void forgetErased(double now);

    std::int32_t maxRooms_;
    double memberMemory_;
    net::RandomBytes random_;
    std::map<std::string, Room> rooms_;
    std::map<std::uint32_t, std::string> hosted_;  // client id -> code of the room it hosts
    std::deque<ErasedRoom> erased_;                // oldest first
};

}  // namespace pelmora::server
