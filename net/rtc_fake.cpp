// The scripted WebRTC backend.
#include "net/rtc_fake.hpp"

#include <stdexcept>

namespace pelmora::net::rtc::fake {

// Stands in for the WebRTC library with plain objects that record calls and run callbacks when
// told to. Code under test registers callbacks and sends; a test then drives open, deliver,
// emitState and the like, which call back on the caller's thread with the object's mutex held.
// That mutex is recursive, so a callback may call into the same object again. Messages without a
// callback are kept, whereas descriptions, candidates and states without one are dropped.
Channel::Channel(std::string label, bool ordered, bool reliable)
    : label_(std::move(label)), ordered_(ordered), reliable_(reliable) {}

void Channel::onOpen(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    openCallback_ = std::move(callback);
}
void Channel::onClosed(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    closedCallback_ = std::move(callback);
}
void Channel::onMessage(std::function<void(Message)> callback) {
    std::lock_guard lock(mutex_);
    messageCallback_ = std::move(callback);
    // Messages that came before a callback are handed over here in arrival order, inside the
    // registering call; an empty callback leaves them held.
    while (messageCallback_ && !early_.empty()) {
        auto message = std::move(early_.front());
        early_.pop_front();
        messageCallback_(std::move(message));
    }
}
bool Channel::send(const Binary& message) {
    if (throwOnSend) throw std::runtime_error("send failed");
    if (!open_) throw std::runtime_error("channel not open");
    if (message.size() > limit) throw std::runtime_error("too large");
    sent.push_back(message);
    // Recorded either way: the result tells whether something is still buffered, not whether the
    // message was taken.
    return buffered == 0;
}
void Channel::resetCallbacks() {
    // Waits for a callback running on another thread; once this returns, none of the old callbacks
    // starts.
    std::lock_guard lock(mutex_);
    ++resets;
    openCallback_ = nullptr;
    closedCallback_ = nullptr;
    messageCallback_ = nullptr;
}
// Runs no closed callback; a close that the Peer must hear about comes from closeRemotely.
void Channel::close() {
    closed = true;
    open_ = false;
}
void Channel::open() {
    // Set before the callback runs, so a callback that sends at once finds the channel open.
    open_ = true;
    std::lock_guard lock(mutex_);
    if (openCallback_) openCallback_();
}
void Channel::closeRemotely() {
    open_ = false;
    std::lock_guard lock(mutex_);
    if (closedCallback_) closedCallback_();
}
void Channel::deliver(Message message) {
    std::lock_guard lock(mutex_);
    if (messageCallback_)
        messageCallback_(std::move(message));
    else
        early_.push_back(std::move(message));
}

void Connection::onLocalDescription(std::function<void(Description)> callback) {
    std::lock_guard lock(mutex_);
    descriptionCallback_ = std::move(callback);
}
void Connection::onLocalCandidate(std::function<void(Candidate)> callback) {
    std::lock_guard lock(mutex_);
    candidateCallback_ = std::move(callback);
}
void Connection::onStateChange(std::function<void(PeerConnectionState)> callback) {
    std::lock_guard lock(mutex_);
    stateCallback_ = std::move(callback);
}
void Connection::onDataChannel(std::function<void(std::shared_ptr<DataChannel>)> callback) {
    std::lock_guard lock(mutex_);
    channelCallback_ = std::move(callback);
}
void Connection::setRemoteDescription(const Description& description) {
    if (description.sdp.find("reject") != std::string::npos) throw std::invalid_argument("bad SDP");
    if (description.type != "offer" && description.type != "answer") throw std::invalid_argument("bad type");
    remoteDescriptions.push_back(description);
    // The answer goes out inside this call, after the offer is recorded: "offer sdp" gives "answer
    // to offer sdp".
    if (description.type == "offer") emitDescription({"answer to " + description.sdp, "answer"});
}
void Connection::addRemoteCandidate(const Candidate& candidate) {
    if (remoteDescriptions.empty()) throw std::logic_error("no remote description");
    if (candidate.line.find("reject") != std::string::npos) throw std::invalid_argument("bad candidate");
    remoteCandidates.push_back(candidate);
}
std::shared_ptr<DataChannel> Connection::createDataChannel(const std::string& label) {
    auto channel = std::make_shared<Channel>(label);
    channels.push_back(channel);
    // Only the first channel makes an offer, and it is emitted before the channel is returned, so
    // the description callback must be set by then or the offer is lost.
    if (channels.size() == 1) emitDescription({"fake offer", "offer"});
    return channel;
}
void Connection::resetCallbacks() {
    std::lock_guard lock(mutex_);
    ++resets;
    descriptionCallback_ = nullptr;
    candidateCallback_ = nullptr;
    stateCallback_ = nullptr;
    channelCallback_ = nullptr;
}
void Connection::close() { closed = true; }
void Connection::emitDescription(Description description) {
    std::lock_guard lock(mutex_);
    if (descriptionCallback_) descriptionCallback_(std::move(description));
}
void Connection::emitCandidate(Candidate candidate) {
    std::lock_guard lock(mutex_);
    if (candidateCallback_) candidateCallback_(std::move(candidate));
}
void Connection::emitState(PeerConnectionState state) {
    std::lock_guard lock(mutex_);
    if (stateCallback_) stateCallback_(state);
}
void Connection::announce(std::shared_ptr<DataChannel> channel) {
    std::lock_guard lock(mutex_);
    if (channelCallback_) channelCallback_(std::move(channel));
}

std::shared_ptr<PeerConnection> Backend::createPeerConnection(const Configuration& configuration) {
    if (failCreate) throw std::runtime_error("no peer connection");
    auto connection = std::make_shared<Connection>(configuration);
    // Kept strongly so a test can inspect a connection after the code under test has dropped it.
    made.push_back(connection);
    return connection;
}

}  // namespace pelmora::net::rtc::fake
