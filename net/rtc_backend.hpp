// The WebRTC library surface that the peer, the connection and the listener use: peer connections
// with one kind of data channel, session descriptions, ICE candidates and ICE server URLs. Two
// implementations: GStreamer's webrtcbin (net/rtc_webrtcbin.hpp), and a scripted fake for tests of
// the callers' ordering (net/rtc_fake.hpp).
//
// Conventions every backend keeps:
// - Callbacks run on the backend's own threads. resetCallbacks returns only once no callback of that
//   object runs or can start (a callback may itself call resetCallbacks).
// - Descriptions are SDP text with CRLF line ends and the type "offer" or "answer". Candidates are SDP
//   attribute lines ("a=candidate:...") with the mid of their media section.
// - Negotiation is automatic: creating the first data channel makes the local offer, applying a remote
//   offer makes the answer; both reach the local-description callback.
// - Failures of calls are exceptions derived from std::exception; failures reported later arrive as
//   the Failed state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace pelmora::net::rtc {

// One ICE server from a URL: "stun:host[:port]", "turn:user:password@host[:port][?transport=udp|tcp]",
// "turns:..." (TLS). Ports default to 3478 (5349 for turns).
struct IceServer {
    enum class Kind : std::uint8_t { Stun, Turn };
    enum class Transport : std::uint8_t { Udp, Tcp, Tls };
    Kind kind = Kind::Stun;
    std::string host;
    std::uint16_t port = 3478;
    std::string username;
    std::string password;
    Transport transport = Transport::Udp;
    bool operator==(const IceServer&) const = default;
};

// Throws std::invalid_argument for a URL of another scheme, without a host, with a bad port or
// transport, or a TURN URL without user and password.
IceServer parseIceServer(const std::string& url);

// Parses each URL; a URL that does not parse is skipped with a log line.
std::vector<IceServer> parseIceServers(const std::vector<std::string>& urls);

struct Configuration {
    std::vector<IceServer> iceServers;
    // Largest message the local side accepts, advertised to the remote side.
    std::size_t maxMessageSize = 65536;
};

struct Description {
    std::string sdp;
    std::string type;  // "offer" or "answer"
};

struct Candidate {
    std::string line;  // "a=candidate:..." (the "a=" may be missing on remote candidates)
    std::string mid;
};

enum class PeerConnectionState : std::uint8_t { New, Connecting, Connected, Disconnected, Failed, Closed };

using Binary = std::vector<std::uint8_t>;
using Message = std::variant<Binary, std::string>;

class DataChannel {
public:
    virtual ~DataChannel() = default;
    virtual void onOpen(std::function<void()> callback) = 0;
    virtual void onClosed(std::function<void()> callback) = 0;
    // Messages that arrived before a message callback was set are handed to it at once, in order.
    virtual void onMessage(std::function<void(Message)> callback) = 0;
    // Throws std::runtime_error when the channel is not open or the message is larger than the remote
    // side accepts. True when it went out at once, false when buffered.
    virtual bool send(const Binary& message) = 0;
    virtual bool isOpen() const = 0;
    virtual std::string label() const = 0;
    virtual bool ordered() const = 0;
    // No packet lifetime and no retransmission limit.
    virtual bool reliable() const = 0;
    virtual std::size_t bufferedAmount() const = 0;
    // Largest message that send takes (what the remote side advertised, or 65536).
    virtual std::size_t maxMessageSize() const = 0;
    virtual void resetCallbacks() = 0;
    virtual void close() = 0;
};

class PeerConnection {
public:
    virtual ~PeerConnection() = default;
    virtual void onLocalDescription(std::function<void(Description)> callback) = 0;
    virtual void onLocalCandidate(std::function<void(Candidate)> callback) = 0;
    virtual void onStateChange(std::function<void(PeerConnectionState)> callback) = 0;
    virtual void onDataChannel(std::function<void(std::shared_ptr<DataChannel>)> callback) = 0;
    // Throws std::invalid_argument for SDP that does not parse or an unknown type.
    virtual void setRemoteDescription(const Description& description) = 0;
    // Throws std::logic_error before a remote description is set, std::invalid_argument for a line
    // that is not a candidate. An empty line (the end of candidates) is ignored.
    virtual void addRemoteCandidate(const Candidate& candidate) = 0;
    // An ordered, reliable channel negotiated in-band.
    virtual std::shared_ptr<DataChannel> createDataChannel(const std::string& label) = 0;
    virtual void resetCallbacks() = 0;
    virtual void close() = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Throws std::runtime_error when the peer connection cannot be made.
    virtual std::shared_ptr<PeerConnection> createPeerConnection(const Configuration& configuration) = 0;
};

// The backend that new peers use: the webrtcbin backend unless a test set another.
std::shared_ptr<Backend> currentBackend();
// Null restores the default.
void setBackend(std::shared_ptr<Backend> backend);

// Log lines of the WebRTC transport, by default to standard error as "rtc: <line>".
void log(const std::string& line);
void setLogSink(std::function<void(const std::string&)> sink);

}  // namespace pelmora::net::rtc
