// The plain TCP byte stream and its background name resolution.
#include "net/plain_stream.hpp"
#include "net/plain_stream_internal.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

namespace pelmora::net {

namespace {

// Takes a TCP stream from name lookup through connecting to closed. The host constructor leaves
// the lookup to a detached thread that fills a shared Resolution; the owner then calls pollConnect
// repeatedly, which collects the address, starts the connect and follows the socket. The other
// constructors join later on that path, with a connect under way or with a connected socket whose
// preRead bytes read serves first.
std::atomic<HostResolver> gResolver{nullptr};

}  // namespace

void setHostResolverForTesting(HostResolver resolver) { gResolver.store(resolver); }

PlainStream::PlainStream(const std::string& host, std::uint16_t port)
    : resolution_(std::make_shared<Resolution>()) {
    std::string text = host + ":" + std::to_string(port);
    try {
        // The thread holds its own pointer to the record and is never joined: a slow lookup must not
        // hold up the owner, and a stream destroyed meanwhile leaves the record to the thread.
        HostResolver resolver = gResolver.load();
        if (resolver == nullptr) resolver = platform::resolveHostPort;
        std::thread([record = resolution_, text = std::move(text), port, resolver] {
            // The lookup runs before the lock is taken, so pollConnect can only ever wait for the
            // short store below.
            auto result = resolver(text, port);
            std::lock_guard lock(record->mutex);
            record->result = std::move(result);
            record->done = true;
        }).detach();
    } catch (const std::system_error&) {
        // No thread could be started: the stream fails like an unresolvable name.
        std::lock_guard lock(resolution_->mutex);
        resolution_->done = true;
    }
}

// resolution_ stays null and state_ stays Connecting, so pollConnect goes straight to the socket.
PlainStream::PlainStream(platform::TcpSocket connecting) : socket_(std::move(connecting)) {}

PlainStream::PlainStream(platform::TcpSocket accepted, std::vector<std::uint8_t> preRead)
    : preRead_(std::move(preRead)), socket_(std::move(accepted)), state_(ConnectedState) {}

ConnectStatus PlainStream::pollConnect() {
    // The cast needs the state values 0, 1 and 2 to match Pending, Connected and Failed in
    // ConnectStatus. A stream closed by its owner therefore reports Failed.
    if (state_ != Connecting) return static_cast<ConnectStatus>(state_);
    if (resolution_) {
        std::optional<platform::Address> result;
        {
            // The lock must end with this block: the reset below may free the record, and its
            // mutex must not be held then.
            std::lock_guard lock(resolution_->mutex);
            if (!resolution_->done) return ConnectStatus::Pending;
            result = resolution_->result;
        }
        // A null resolution_ marks the lookup as used, so later polls skip this part and only ask
        // the socket.
        resolution_.reset();
        if (!result) {
            lastError_ = ResolveFailed;
            state_ = ClosedState;
            return ConnectStatus::Failed;
        }
        auto socket = platform::connectTcp(*result);
        if (!socket) {
            lastError_ = ConnectFailed;
            state_ = ClosedState;
            return ConnectStatus::Failed;
        }
        socket_ = std::move(*socket);
    }
    switch (platform::pollConnect(socket_)) {
    case ConnectStatus::Connected:
        state_ = ConnectedState;
        return ConnectStatus::Connected;
    case ConnectStatus::Failed:
        lastError_ = ConnectFailed;
        socket_.close();
        state_ = ClosedState;
        return ConnectStatus::Failed;
    case ConnectStatus::Pending:
        break;
    }
    return ConnectStatus::Pending;
}

IoResult PlainStream::write(std::span<const std::uint8_t> bytes, std::size_t& written) {
    written = 0;
    return platform::sendSome(socket_, bytes, written);
}

IoResult PlainStream::read(std::span<std::uint8_t> buffer, std::size_t& got) {
    got = 0;
    // Comes before the pre-read bytes, so those left over at a close are no longer served.
    if (state_ == ClosedState) return IoResult::Closed;
    if (preReadPos_ < preRead_.size()) {
        // One read never mixes pre-read and socket bytes: with 10 pre-read bytes and a buffer of
        // 4, the reads give 4, 4 and 2, and the next one goes to the socket.
        const std::size_t count = std::min(buffer.size(), preRead_.size() - preReadPos_);
        std::memcpy(buffer.data(), preRead_.data() + preReadPos_, count);
        preReadPos_ += count;
        if (preReadPos_ == preRead_.size()) {
            preRead_.clear();
            preRead_.shrink_to_fit();
            preReadPos_ = 0;
        }
        got = count;
        return IoResult::Ok;
    }
    return platform::receiveSome(socket_, buffer, got);
}

// Leaves lastError_ alone, so an ordinary close keeps NoError and a failed stream keeps its cause.
void PlainStream::close() {
    socket_.close();
    state_ = ClosedState;
}

std::unique_ptr<ByteStream> openPlainStream(const std::string& host, std::uint16_t port) {
    return std::make_unique<PlainStream>(host, port);
}

std::unique_ptr<ByteStream> plainStreamFromSocket(platform::TcpSocket socket, std::vector<std::uint8_t> preRead) {
    return std::make_unique<PlainStream>(std::move(socket), std::move(preRead));
}

}  // namespace pelmora::net
