// The in-memory signalling endpoint.
#include "net/signaling.hpp"

namespace pelmora::net {

InMemorySignalingEndpoint::InMemorySignalingEndpoint(std::shared_ptr<InMemorySignalingNetwork> network,
                                                     std::string name)
    : network_(std::move(network)), name_(std::move(name)) {}

void InMemorySignalingEndpoint::send(const std::string& peerId, const Signal& signal) {
    // Indexing creates the inbox if the peer has none yet, so a signal sent before its receiver
    // exists waits there.
    network_->inboxes[peerId].push_back({name_, signal});
}

std::optional<std::pair<std::string, Signal>> InMemorySignalingEndpoint::receive() {
    auto& inbox = network_->inboxes[name_];
    if (inbox.empty()) return std::nullopt;
    // The entry is moved out before the erase, which destroys its slot. Taking from the front
    // while send appends at the back keeps the signals in sending order; each receive shifts the
    // remaining entries.
    auto entry = std::move(inbox.front());
    inbox.erase(inbox.begin());
    return std::make_pair(std::move(entry.from), std::move(entry.signal));
}

std::shared_ptr<InMemorySignalingEndpoint> makeInMemorySignalingEndpoint(InMemorySignalingNetwork& network,
                                                                         std::string name) {
    return std::make_shared<InMemorySignalingEndpoint>(network.shared_from_this(), std::move(name));
}

}  // namespace pelmora::net
