// A scripted WebRTC backend for tests of the peer, the connection and the listener: it records what
// they ask of the library, and the test plays the library's side (descriptions, candidates, states,
// channels opening, messages arriving) on its own thread. Not linked into the programs.
#pragma once

#include "net/rtc_backend.hpp"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pelmora::net::rtc::fake {

class Channel final : public DataChannel {
public:
    explicit Channel(std::string label = "pelmora", bool ordered = true, bool reliable = true);

    void onOpen(std::function<void()> callback) override;
    void onClosed(std::function<void()> callback) override;
    void onMessage(std::function<void(Message)> callback) override;
    bool send(const Binary& message) override;
    bool isOpen() const override { return open_; }
    std::string label() const override { return label_; }
    bool ordered() const override { return ordered_; }
    bool reliable() const override { return reliable_; }
    std::size_t bufferedAmount() const override { return buffered; }
    std::size_t maxMessageSize() const override { return limit; }
    void resetCallbacks() override;
    void close() override;

    // The library's side.
    void open();           // marks it open and reports it
    void closeRemotely();  // reports the close
    void deliver(Message message);

    // What the callers did, and knobs.
    std::vector<Binary> sent;
    bool closed = false;
    int resets = 0;
    bool throwOnSend = false;
    std::size_t buffered = 0;
    std::size_t limit = 0x40400;

private:
    std::string label_;
    bool ordered_;
    bool reliable_;
    bool open_ = false;
    std::recursive_mutex mutex_;
    std::function<void()> openCallback_;
    std::function<void()> closedCallback_;
    std::function<void(Message)> messageCallback_;
    std::deque<Message> early_;
};

class Connection final : public PeerConnection {
public:
    explicit Connection(Configuration configuration) : configuration(std::move(configuration)) {}

    void onLocalDescription(std::function<void(Description)> callback) override;
    void onLocalCandidate(std::function<void(Candidate)> callback) override;
    void onStateChange(std::function<void(PeerConnectionState)> callback) override;
    void onDataChannel(std::function<void(std::shared_ptr<DataChannel>)> callback) override;
    // SDP containing "reject" throws std::invalid_argument; an offer is answered at once with the SDP
    // "answer to " + the offer's SDP.
    void setRemoteDescription(const Description& description) override;
    // Throws std::logic_error before a remote description, std::invalid_argument for "reject".
    void addRemoteCandidate(const Candidate& candidate) override;
    // Makes the offer "fake offer" at once, as automatic negotiation would.
    std::shared_ptr<DataChannel> createDataChannel(const std::string& label) override;
    void resetCallbacks() override;
    void close() override;

    // The library's side.
    void emitDescription(Description description);
    void emitCandidate(Candidate candidate);
    void emitState(PeerConnectionState state);
    void announce(std::shared_ptr<DataChannel> channel);

    Configuration configuration;
    std::vector<Description> remoteDescriptions;
    std::vector<Candidate> remoteCandidates;
    std::vector<std::shared_ptr<Channel>> channels;
    bool closed = false;
    int resets = 0;

private:
    std::recursive_mutex mutex_;
    std::function<void(Description)> descriptionCallback_;
    std::function<void(Candidate)> candidateCallback_;
    std::function<void(PeerConnectionState)> stateCallback_;
    std::function<void(std::shared_ptr<DataChannel>)> channelCallback_;
};

class Backend final : public rtc::Backend {
public:
    std::shared_ptr<PeerConnection> createPeerConnection(const Configuration& configuration) override;

    std::vector<std::shared_ptr<Connection>> made;  // in order of creation
    bool failCreate = false;                         // createPeerConnection throws std::runtime_error
};

}  // namespace pelmora::net::rtc::fake
