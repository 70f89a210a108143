// The room table: codes, hosting, reclaim, joining, listing, the relay rule and the drop of rooms
// left without a host.
#include "server/rooms.hpp"

#include <utility>

#include "server/password.hpp"

namespace pelmora::server {

namespace {

namespace msg = net::srv::msg;
using net::ServerError;

// The tag names the kind of request that failed.
net::srv::Message error(std::uint16_t tag, ServerError code) {
    return msg::Error{tag, static_cast<std::uint8_t>(code)};
}

constexpr std::uint16_t kCreateTag = net::srv::tagOf<msg::CreateRoom>;
constexpr std::uint16_t kUpdateTag = net::srv::tagOf<msg::UpdateRoom>;
constexpr std::uint16_t kCloseTag = net::srv::tagOf<msg::CloseRoom>;
constexpr std::uint16_t kJoinTag = net::srv::tagOf<msg::JoinRoom>;

}  // namespace

RoomTable::RoomTable(std::int32_t maxRooms, double memberMemory, net::RandomBytes random)
    : maxRooms_(maxRooms), memberMemory_(memberMemory), random_(std::move(random)) {}

// A request with a code makes a room under that code, takes over one without a host or refreshes
// the client's own; a request without a code makes a new room under a generated one.
net::srv::Message RoomTable::create(const RoomClient& client, const msg::CreateRoom& request, double now) {
    std::string code;
    if (!request.code.empty()) {
        std::optional<std::string> normalized = net::normalizeRoomCode(request.code);
        if (!normalized) return error(kCreateTag, ServerError::RoomNotFound);
        code = *normalized;
    } else {
        // Draws again while the code is in use. Only rooms in the table count, so the code of an
        // erased room may come back.
        do {
            code = net::generateRoomCode(random_);
        } while (rooms_.count(code) != 0);
    }

    auto found = rooms_.find(code);
    if (found != rooms_.end()) {
        Room& room = found->second;
        if (room.host != client.id) {
            if (room.host != 0) return error(kCreateTag, ServerError::RoomTaken);
            // A room without a host may be taken by its owner or by any account that was ever a
            // member; the taker then becomes the owner.
            if (client.accountId != room.owner && room.members.count(client.accountId) == 0)
                return error(kCreateTag, ServerError::RoomTaken);
        }
        // Released only after the refusals above, so a client turned away there keeps its old
        // room. Releasing does not erase from rooms_, so the found iterator stays valid.
        if (hostedRoom(client.id) != code) releaseHostedRoom(client.id, now);
    } else {
        // Released before the capacity test: a client refused here has given up its old room.
        if (hostedRoom(client.id) != code) releaseHostedRoom(client.id, now);
        // A negative limit is taken as 0, since converting it to size_t directly would give a huge
        // one. Rooms waiting without a host count towards the limit too.
        if (rooms_.size() >= static_cast<std::size_t>(maxRooms_ < 0 ? 0 : maxRooms_))
            return error(kCreateTag, ServerError::ServerFull);
        found = rooms_.emplace(code, Room{}).first;
    }

    // Shared by new, refreshed and reclaimed rooms. The members and joined sets are not cleared,
    // so the people in a reclaimed room remain in it.
    Room& room = found->second;
    room.code = code;
    room.host = client.id;
    room.owner = client.accountId;
    room.name = cleanDisplayName(request.name);
    if (room.name.empty()) room.name = client.displayName;
    room.listed = request.listed ? 1 : 0;
    room.players = request.players;
    room.seats = request.seats;
    room.started = 0;
    room.abandonedAt = 0;
    room.members.insert(client.accountId);
    hosted_[client.id] = code;
    return msg::RoomCreated{code};
}

// Success has no reply, so nothing is returned; only a refusal produces a message.
std::optional<net::srv::Message> RoomTable::update(std::uint32_t clientId, const msg::UpdateRoom& request) {
    auto hosted = hosted_.find(clientId);
    if (hosted == hosted_.end()) return error(kUpdateTag, ServerError::NotRoomHost);
    auto room = rooms_.find(hosted->second);
    if (room == rooms_.end()) return error(kUpdateTag, ServerError::NotRoomHost);
    room->second.players = request.players;
    room->second.seats = request.seats;
    room->second.started = request.started ? 1 : 0;
    return std::nullopt;
}

net::srv::Message RoomTable::close(std::uint32_t clientId, double now) {
    auto hosted = hosted_.find(clientId);
    if (hosted == hosted_.end()) return error(kCloseTag, ServerError::NotRoomHost);
    auto room = rooms_.find(hosted->second);
    // The room is looked up first, because erasing this record destroys the code that
    // hosted->second refers to.
    hosted_.erase(hosted);
    if (room != rooms_.end()) erase(room, now);
    return msg::Ok{kCloseTag};
}

net::srv::Message RoomTable::join(const RoomClient& client, const msg::JoinRoom& request) {
    std::optional<std::string> code = net::normalizeRoomCode(request.code);
    if (!code) return error(kJoinTag, ServerError::RoomNotFound);
    auto found = rooms_.find(*code);
    // A room without a host gets the same answer as one that does not exist.
    if (found == rooms_.end() || found->second.host == 0) return error(kJoinTag, ServerError::RoomNotFound);
    Room& room = found->second;
    // Members are accounts and stay after a sign-out, for reclaiming and for result reports;
    // joined holds client ids and lasts only until the client signs out.
    room.members.insert(client.accountId);
    room.joined.insert(client.id);
    return msg::RoomJoined{room.code, room.host, room.name};
}

net::srv::Message RoomTable::list() const {
    msg::RoomList reply;
    for (const auto& [code, room] : rooms_) {
        if (reply.rooms.size() >= kListLimit) break;
        if (room.listed == 0 || room.host == 0) continue;
        reply.rooms.push_back({room.code, room.name, room.players, room.seats, room.started != 0});
    }
    return reply;
}

// Relaying is allowed between a host and a client joined to its room, in either direction. Two
// joined clients of the same room may not relay to each other.
bool RoomTable::mayRelay(std::uint32_t sender, std::uint32_t target) const {
    if (sender == target) return false;
    auto hostsRoomJoinedBy = [this](std::uint32_t host, std::uint32_t member) {
        auto hosted = hosted_.find(host);
        if (hosted == hosted_.end()) return false;
        auto room = rooms_.find(hosted->second);
        return room != rooms_.end() && room->second.host == host && room->second.joined.count(member) != 0;
    };
    return hostsRoomJoinedBy(sender, target) || hostsRoomJoinedBy(target, sender);
}

// The room stays in the table without a host, and abandonedAt starts the wait after which
// dropAbandoned removes it.
void RoomTable::releaseHostedRoom(std::uint32_t clientId, double now) {
    auto hosted = hosted_.find(clientId);
    if (hosted == hosted_.end()) return;
    auto room = rooms_.find(hosted->second);
    if (room != rooms_.end() && room->second.host == clientId) {
        room->second.host = 0;
        room->second.abandonedAt = now;
    }
    hosted_.erase(hosted);
}

void RoomTable::signOut(std::uint32_t clientId, double now) {
    releaseHostedRoom(clientId, now);
    for (auto& [code, room] : rooms_) room.joined.erase(clientId);
}

void RoomTable::dropAbandoned(double now) {
    for (auto room = rooms_.begin(); room != rooms_.end();) {
        // Taken before the erase, which invalidates room but no other iterator of the map.
        auto next = std::next(room);
        if (room->second.host == 0 && now - room->second.abandonedAt > kAbandonSeconds) erase(room, now);
        room = next;
    }
    forgetErased(now);
}

void RoomTable::clear() {
    rooms_.clear();
    hosted_.clear();
    erased_.clear();
}

// A code can be used again after its room was erased, so the live room and every remembered one
// under that code are searched. Being a member of any of them is enough; Stranger means that the
// code was found but the account was not.
RoomTable::Membership RoomTable::membership(const std::string& code, std::int64_t accountId, double now) const {
    bool known = false;
    auto room = rooms_.find(code);
    if (room != rooms_.end()) {
        if (room->second.members.count(accountId) != 0) return Membership::Member;
        known = true;
    }
    for (const ErasedRoom& gone : erased_) {
        // The age is tested here as well, since this const method cannot prune and old records
        // stay until the next call of forgetErased.
        if (now - gone.erasedAt > memberMemory_ || gone.code != code) continue;
        if (gone.members.count(accountId) != 0) return Membership::Member;
        known = true;
    }
    return known ? Membership::Stranger : Membership::UnknownRoom;
}

// Gives an empty string for a client that hosts nothing; in create this differs from any room
// code, and the release that follows does nothing.
std::string RoomTable::hostedRoom(std::uint32_t clientId) const {
    auto hosted = hosted_.find(clientId);
    return hosted == hosted_.end() ? std::string() : hosted->second;
}

std::set<std::string> RoomTable::joinedRooms(std::uint32_t clientId) const {
    std::set<std::string> codes;
    for (const auto& [code, room] : rooms_)
        if (room.joined.count(clientId) != 0) codes.insert(code);
    return codes;
}

// The pointer leads into the table and is valid only until that room is erased.
const Room* RoomTable::find(std::string_view code) const {
    auto room = rooms_.find(std::string(code));
    return room == rooms_.end() ? nullptr : &room->second;
}

void RoomTable::erase(std::map<std::string, Room>::iterator room, double now) {
    if (room->second.host != 0) hosted_.erase(room->second.host);
    // Must come before the erase below: the code and the members are taken out of the room that is
    // about to be destroyed.
    erased_.push_back({room->second.code, std::move(room->second.members), now});
    rooms_.erase(room);
    forgetErased(now);
}

void RoomTable::forgetErased(double now) {
    // Bounded both by age and by count: a client that creates and closes rooms in a loop pushes
    // out the oldest records instead of growing the list.
    const std::size_t cap = 4 * static_cast<std::size_t>(maxRooms_ > 0 ? maxRooms_ : 1);
    // Records are appended as rooms are erased, so the front is the oldest, and the loop can stop
    // at the first one young enough once the count fits.
    while (!erased_.empty() && (erased_.size() > cap || now - erased_.front().erasedAt > memberMemory_))
        erased_.pop_front();
}

}  // namespace pelmora::server
