// An in-memory Connection pair and Listener for tests of the layers above the transport (game host,
// server object) without sockets. It behaves like a TCP connection: messages leave on the sender's
// update, arrive on the receiver's update, and a close is seen by the peer as a lost connection once
// it has taken what was already on the way. Not linked into the programs.
#pragma once

#include "net/connection.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pelmora::net {

class MemoryConnection final : public Connection {
public:
    struct Link;  // the two directions shared by both ends

    MemoryConnection(std::shared_ptr<Link> link, int side, std::string peerName, std::uint64_t maxFrame);
    ~MemoryConnection() override;

    void update() override;
    ConnectionState state() const override { return state_; }
    bool send(const std::vector<std::uint8_t>& message) override;
    std::optional<std::vector<std::uint8_t>> receive() override;
    void close() override;
    std::string peerAddress() const override { return peerName_; }
    CloseReason closeReason() const override { return closeReason_; }
    std::uint64_t pendingOutBytes() const override;

    // Test control: the next update of this end fails with the reason (as a broken transport would).
    void breakWith(CloseReason reason) { brokenWith_ = reason; }

private:
    std::shared_ptr<Link> link_;
    int side_;
    std::string peerName_;
    std::uint64_t maxFrame_;
    ConnectionState state_ = ConnectionState::Open;
    CloseReason closeReason_ = CloseReason::None;
    CloseReason brokenWith_ = CloseReason::None;
    std::deque<std::vector<std::uint8_t>> outbox_;
    std::deque<std::vector<std::uint8_t>> inbox_;
};

// Two open ends of one link. first.peerAddress() is secondName and the other way round.
std::pair<std::unique_ptr<MemoryConnection>, std::unique_ptr<MemoryConnection>> makeMemoryConnectionPair(
    std::string firstName = "memory:1", std::string secondName = "memory:2", std::uint64_t maxFrame = 0x40000);

class MemoryListener final : public Listener {
public:
    // The client's end of a new link; the other end waits for accept. Named clientName on the
    // listener's side.
    std::unique_ptr<MemoryConnection> connect(std::string clientName = "memory:client");

    void update() override {}
    std::unique_ptr<Connection> accept() override;
    std::size_t waiting() const { return waiting_.size(); }

private:
    std::deque<std::unique_ptr<MemoryConnection>> waiting_;
};

}  // namespace pelmora::net
