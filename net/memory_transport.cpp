// In-memory connections and listener for tests.
#include "net/memory_transport.hpp"

namespace pelmora::net {

// Passes messages between two ends in one process through a Link that both own. A sent message
// waits in the sender's outbox_, moves to the peer's wire on the sender's update and into the
// peer's inbox_ on the peer's update. Side s takes from wire[s] and puts into wire[1 - s]. Nothing
// here is locked, so both ends belong on one thread.
struct MemoryConnection::Link {
    std::deque<std::vector<std::uint8_t>> wire[2];  // wire[s]: on the way to side s
    bool closed[2] = {false, false};                 // closed[s]: side s has closed
};

MemoryConnection::MemoryConnection(std::shared_ptr<Link> link, int side, std::string peerName, std::uint64_t maxFrame)
    : link_(std::move(link)), side_(side), peerName_(std::move(peerName)), maxFrame_(maxFrame) {}

MemoryConnection::~MemoryConnection() { link_->closed[side_] = true; }

bool MemoryConnection::send(const std::vector<std::uint8_t>& message) {
    if (state_ == ConnectionState::Closed || message.size() > maxFrame_) return false;
    outbox_.push_back(message);
    return true;
}

std::optional<std::vector<std::uint8_t>> MemoryConnection::receive() {
    if (inbox_.empty()) return std::nullopt;
    auto message = std::move(inbox_.front());
    inbox_.pop_front();
    return message;
}

void MemoryConnection::close() {
    state_ = ConnectionState::Closed;
    outbox_.clear();
    link_->closed[side_] = true;
}

void MemoryConnection::update() {
    if (state_ == ConnectionState::Closed) return;
    // A break comes before the exchange, so queued messages in both directions are not moved by
    // this update.
    if (brokenWith_ != CloseReason::None) {
        closeReason_ = brokenWith_;
        close();
        return;
    }
    const int other = 1 - side_;
    if (!link_->closed[other]) {
        for (auto& message : outbox_) link_->wire[other].push_back(std::move(message));
        outbox_.clear();
    }
    auto& incoming = link_->wire[side_];
    while (!incoming.empty()) {
        inbox_.push_back(std::move(incoming.front()));
        incoming.pop_front();
    }
    // Tested after the wire is drained, so messages sent before the peer closed stay readable:
    // close() clears outbox_ but not inbox_.
    if (link_->closed[other]) {
        closeReason_ = CloseReason::Lost;
        close();
    }
}

std::uint64_t MemoryConnection::pendingOutBytes() const {
    std::uint64_t total = 0;
    for (const auto& message : outbox_) total += 4 + message.size();  // as framed on a stream
    return total;
}

std::pair<std::unique_ptr<MemoryConnection>, std::unique_ptr<MemoryConnection>> makeMemoryConnectionPair(
    std::string firstName, std::string secondName, std::uint64_t maxFrame) {
    auto link = std::make_shared<MemoryConnection::Link>();
    // The names cross over because each end stores its peer's name.
    auto first = std::make_unique<MemoryConnection>(link, 0, std::move(secondName), maxFrame);
    auto second = std::make_unique<MemoryConnection>(link, 1, std::move(firstName), maxFrame);
    return {std::move(first), std::move(second)};
}

std::unique_ptr<MemoryConnection> MemoryListener::connect(std::string clientName) {
    auto [client, server] = makeMemoryConnectionPair(std::move(clientName), "memory:listener");
    waiting_.push_back(std::move(server));
    // client names a part of the pair, which a plain return would try to copy; a unique_ptr can
    // only be moved.
    return std::move(client);
}

std::unique_ptr<Connection> MemoryListener::accept() {
    if (waiting_.empty()) return nullptr;
    auto connection = std::move(waiting_.front());
    waiting_.pop_front();
    return connection;
}

}  // namespace pelmora::net
