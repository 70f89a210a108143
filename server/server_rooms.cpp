// The server's room, signalling and result handlers: they pass the request to the room table or
// the result book and send what those answer. The rules themselves live in rooms.cpp,
// results.cpp and ratings.cpp.
#include <utility>

#include "server/ratings.hpp"
#include "server/server.hpp"

namespace pelmora::server {

namespace msg = net::srv::msg;

namespace {

RoomClient roomClient(const Server::Client& client) { return RoomClient{client.id, client.accountId, client.displayName}; }

}  // namespace

// Re-reads the room table instead of inspecting the reply, so client.hostedRoom matches the table
// whether a create or close was accepted or refused. Call it after the table has changed.
void Server::syncHostedRoom(Client& client) { client.hostedRoom = rooms_.hostedRoom(client.id); }

void Server::onCreateRoom(Client& client, msg::CreateRoom& message) {
    net::srv::Message reply = rooms_.create(roomClient(client), message, serverClock_);
    syncHostedRoom(client);
    send(client, reply);
}

// An empty optional from the table means the client gets no answer at all.
void Server::onUpdateRoom(Client& client, msg::UpdateRoom& message) {
    if (std::optional<net::srv::Message> reply = rooms_.update(client.id, message)) send(client, *reply);
}

void Server::onCloseRoom(Client& client) {
    net::srv::Message reply = rooms_.close(client.id, serverClock_);
    syncHostedRoom(client);
    send(client, reply);
}

void Server::onJoinRoom(Client& client, msg::JoinRoom& message) {
    net::srv::Message reply = rooms_.join(roomClient(client), message);
    // Only a RoomJoined reply adds a code; any other reply goes out with joinedRooms unchanged.
    if (const auto* joined = std::get_if<msg::RoomJoined>(&reply)) client.joinedRooms.insert(joined->code);
    send(client, reply);
}

void Server::onListRooms(Client& client) { send(client, rooms_.list()); }

// The peer field changes meaning on the way through: incoming it names the recipient, outgoing the
// sender. If client 7 sends peer = 9, client 9 receives peer = 7. A signal that fails a check is
// dropped without a reply.
void Server::onSignal(Client& client, msg::Signal& message) {
    Client* target = findClient(message.peer);
    if (target == nullptr || !target->signedIn || target == &client) return;
    if (!rooms_.mayRelay(client.id, target->id)) return;
    // The payload is moved out, so message must not be read after this.
    msg::Signal relayed = std::move(message);
    relayed.peer = client.id;
    send(*target, relayed);
}

void Server::onSubmitResult(Client& client, msg::SubmitResult& message) {
    const std::uint8_t outcome =
        fileResult(db_, results_, rooms_, client.accountId, client.guest, std::move(message), serverClock_);
    send(client, msg::ResultRecorded{outcome, {}});
}

// Scans every connection, so an account signed in twice is told twice, and one with no live
// session is skipped silently.
void Server::notifyAccount(std::int64_t accountId, const msg::ResultRecorded& message) {
    for (auto& entry : clients_) {
        Client& client = *entry.second;
        if (client.signedIn && client.accountId == accountId && !client.closing()) send(client, message);
    }
}

void Server::recordGameResult(const ResultDecision& decision) {
    // The server:: qualifier is required: unqualified, the name would find this member function,
    // not the free one.
    server::recordGameResult(db_, decision, clock_(),
                             [this](std::int64_t accountId, const msg::ResultRecorded& message) {
                                 notifyAccount(accountId, message);
                             });
}

}  // namespace pelmora::server
