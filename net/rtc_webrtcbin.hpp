// The WebRTC backend on GStreamer's webrtcbin (net/rtc_backend.hpp). webrtcbin does not negotiate by
// itself: this layer makes the offer once the first data channel exists and the answer once a remote
// offer is applied, turns its candidates (an m-line index and a bare "candidate:" text) into attribute
// lines with their mid and back, and advertises the local maximum message size in the descriptions it
// hands out. No GLib main loop runs: callbacks arrive on webrtcbin's own threads.
#pragma once

#include "net/rtc_backend.hpp"

#include <memory>
#include <string>

namespace pelmora::net::rtc {

std::shared_ptr<Backend> makeWebrtcbinBackend();

// Process-wide: gather host candidates on 127.0.0.1 only (libnice skips loopback by default). For tests
// and for two programs on one machine; off in the client. Affects peer connections made afterwards.
void setLoopbackCandidates(bool on);

// Initialises GStreamer, loads the plugin registry and makes the first DTLS certificate, so that the
// first connection does not pay for them on the caller's loop. Blocks for up to a few seconds; call it
// once at start-up, on any thread. False, with a log line, when webrtcbin cannot be made.
bool warmUp();

// A data channel that was open and is closed stays open underneath, in the background, until the other
// side has it all: toward a peer of this backend until that peer closes too (it sees the close only after
// every message sent before it), toward any other once nothing was buffered for a quarter second; at most
// five seconds either way. Its pipeline stops a second after that.
//
// Waits until every peer connection closed so far has stopped (its closes sent); for programs before
// they exit.
void finishClosing();

// Pipelines made and not yet released, for tests and the benchmark.
std::size_t livePeerConnections();

// webrtcbin sends messages of at most 65536 bytes, whatever the other side advertises, and hands larger
// incoming ones on in parts; so every description advertises 65536. Two peers on this backend split
// larger messages into pieces of that size, each with a one-byte head (1 more follow, 0 the last), and
// announce a close with the lone byte 2, once both descriptions carry the session attribute
// "a=pelmora-split"; toward any other peer larger messages are refused by send.
inline constexpr std::size_t kWholeMessageLimit = 65536;
inline constexpr std::size_t kSplitMessageLimit = 0x40400;
inline constexpr const char* kSplitAttribute = "a=pelmora-split";

// SDP translation, shared by the backend and its fuzz target. None of these throws.
namespace sdp {
// The mids of the media sections in order ("a=mid:" of each "m=" section, or its index as text).
std::vector<std::string> mediaIds(const std::string& text);
// The text with "a=max-message-size:<size>" in every application section that has none, CRLF line ends.
std::string withMaxMessageSize(const std::string& text, std::size_t size);
// The text with the split attribute among its session attributes.
std::string withSplitAttribute(const std::string& text);
bool offersSplit(const std::string& text);
// What send may take toward the author of a remote description: 0x40400 in pieces, else the smaller of
// 65536 and what it advertises.
std::size_t sendLimit(const std::string& remote);
// The "a=max-message-size" of the first application section; 65536 when there is none or it is bad,
// and 0 stays 0 (no limit).
std::size_t maxMessageSize(const std::string& text);
// A local candidate of webrtcbin (m-line index, "candidate:...") as an attribute line with its mid; an
// empty line (end of candidates) gives an empty result.
Candidate toAttribute(unsigned mline, const std::string& candidate, const std::vector<std::string>& mids);
// A remote candidate line, with or without "a=", as webrtcbin takes it: false for a line that is not a
// candidate or a mid that no section has; true with an empty text for the end of candidates.
bool fromAttribute(const Candidate& candidate, const std::vector<std::string>& mids, unsigned& mline,
                   std::string& text);
}  // namespace sdp

}  // namespace pelmora::net::rtc
