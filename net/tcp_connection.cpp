// Framed message connection over a byte stream: queueing, writing until the stream would block,
// reading in 16 KiB chunks and cutting frames.
#include "net/tcp_connection.hpp"

#include "net/clock.hpp"
#include "net/plain_stream.hpp"

#include <array>

namespace pelmora::net {

namespace {

constexpr std::size_t kReadChunk = 16384;

}  // namespace

TcpConnection::TcpConnection(std::unique_ptr<ByteStream> stream, std::string name, ConnectTimeout timeout,
                             MaxFrame maxFrame)
    : stream_(std::move(stream)),
      name_(std::move(name)),
      maxFrame_(maxFrame.bytes),
      connectDeadline_(nowSeconds() + static_cast<double>(timeout.seconds)) {}

TcpConnection::TcpConnection(platform::TcpSocket accepted, MaxFrame maxFrame)
    : state_(ConnectionState::Open), name_(platform::peerAddress(accepted).toString()), maxFrame_(maxFrame.bytes) {
    // Assigned in the body on purpose: stream_ is declared before name_, so in the initialiser
    // list it would take the socket before peerAddress had read it.
    stream_ = plainStreamFromSocket(std::move(accepted));
}

void TcpConnection::fail(CloseReason reason) {
    if (stream_) stream_->close();
    // Must run before state_ changes, since an already closed connection keeps its reason,
    // including None after the owner's close.
    if (state_ != ConnectionState::Closed && closeReason_ == CloseReason::None) closeReason_ = reason;
    state_ = ConnectionState::Closed;
}

bool TcpConnection::send(const std::vector<std::uint8_t>& message) {
    if (state_ == ConnectionState::Closed) return false;
    if (message.size() > maxFrame_) return false;
    const auto length = static_cast<std::uint32_t>(message.size());
    // Lowest byte first, whatever the machine's own byte order: a message of 300 bytes gets the
    // header 44 1 0 0.
    for (int shift = 0; shift < 32; shift += 8) outBuffer_.push_back(static_cast<std::uint8_t>(length >> shift));
    outBuffer_.insert(outBuffer_.end(), message.begin(), message.end());
    return true;
}

std::optional<std::vector<std::uint8_t>> TcpConnection::receive() {
    // The state is not checked, so frames received before a close can still be collected after it.
    if (inbox_.empty()) return std::nullopt;
    std::vector<std::uint8_t> message = std::move(inbox_.front());
    inbox_.pop_front();
    return message;
}

void TcpConnection::close() {
    if (stream_) stream_->close();
    // closeReason_ stays None, which tells an owner's close from a failure. Queued bytes are not
    // written out first.
    state_ = ConnectionState::Closed;
}

void TcpConnection::update() {
    if (state_ == ConnectionState::Closed) return;
    if (!stream_) {
        fail(CloseReason::Connect);
        return;
    }
    if (state_ == ConnectionState::Connecting) {
        switch (stream_->pollConnect()) {
        case ConnectStatus::Pending:
            // Checked only while the stream is pending, so a stream that reports Connected after
            // the deadline is still accepted.
            if (nowSeconds() > connectDeadline_) fail(CloseReason::Timeout);
            return;
        case ConnectStatus::Failed: {
            const std::int32_t error = stream_->lastError();
            // Non-zero stream errors share the numbering of CloseReason, for example 1 for
            // Resolve; 0 means no detail and becomes Connect.
            fail(error != 0 ? static_cast<CloseReason>(error) : CloseReason::Connect);
            return;
        }
        case ConnectStatus::Connected:
            state_ = ConnectionState::Open;
            // Goes on to write and read in the same update.
            break;
        }
    }

    if (!writeQueued()) return;

    // One buffer per thread serves all connections; its bytes are copied to inBuffer_ before the
    // next read.
    static thread_local std::array<std::uint8_t, kReadChunk> chunk;
    while (true) {
        std::size_t got = 0;
        const IoResult result = stream_->read(chunk, got);
        if (result == IoResult::WouldBlock) return;
        if (result != IoResult::Ok) {
            fail(CloseReason::Lost);
            return;
        }
        if (got == 0) return;  // a stream that gives nothing now is read again next update
        inBuffer_.insert(inBuffer_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        // Cutting after each chunk keeps inBuffer_ below one header plus maxFrame_ bytes between
        // reads.
        if (!cutFrames()) {
            fail(CloseReason::Lost);
            return;
        }
    }
}

void TcpConnection::flush() {
    if (state_ == ConnectionState::Open && stream_) writeQueued();
}

bool TcpConnection::writeQueued() {
    while (outSent_ < outBuffer_.size()) {
        std::size_t written = 0;
        const IoResult result =
            stream_->write(std::span<const std::uint8_t>(outBuffer_).subspan(outSent_), written);
        if (result == IoResult::Ok) {
            outSent_ += written;
            if (written == 0) break;  // a stream that takes nothing is tried again next update
        } else if (result == IoResult::WouldBlock) {
            break;
        } else {
            fail(CloseReason::Lost);
            return false;
        }
    }
    // Sent bytes stay in front until everything is out, so a partial write moves no data. With 6
    // of 9 bytes sent, outSent_ is 6 and a new frame is simply appended.
    if (outSent_ == outBuffer_.size()) {
        outBuffer_.clear();
        outSent_ = 0;
    }
    return true;
}

bool TcpConnection::cutFrames() {
    std::size_t pos = 0;
    bool ok = true;
    while (inBuffer_.size() - pos >= 4) {
        // Widened before shifting, because a byte of 128 or more shifted by 24 as an int would
        // reach the sign bit.
        const std::uint32_t length = static_cast<std::uint32_t>(inBuffer_[pos]) |
                                     static_cast<std::uint32_t>(inBuffer_[pos + 1]) << 8 |
                                     static_cast<std::uint32_t>(inBuffer_[pos + 2]) << 16 |
                                     static_cast<std::uint32_t>(inBuffer_[pos + 3]) << 24;
        // Tested before waiting for the payload, so an overlong frame is refused on its header
        // alone.
        if (length > maxFrame_) {
            ok = false;
            break;
        }
        if (inBuffer_.size() - pos - 4 < length) break;
        const auto begin = inBuffer_.begin() + static_cast<std::ptrdiff_t>(pos + 4);
        // A length of 0 gives an empty message, which is still a message to receive.
        inbox_.emplace_back(begin, begin + length);
        pos += 4 + static_cast<std::size_t>(length);
    }
    // Erased once for all frames cut, not per frame, and also when the limit was broken.
    inBuffer_.erase(inBuffer_.begin(), inBuffer_.begin() + static_cast<std::ptrdiff_t>(pos));
    return ok;
}

std::unique_ptr<TcpConnection> openTcpConnection(const platform::Address& address, float timeoutSeconds) {
    auto socket = platform::connectTcp(address);
    const bool started = socket.has_value();
    std::unique_ptr<ByteStream> stream;
    if (socket) stream = std::make_unique<PlainStream>(std::move(*socket));
    auto connection = std::make_unique<TcpConnection>(std::move(stream), address.toString(),
                                                      ConnectTimeout(timeoutSeconds), kLanMaxFrame);
    // The object is still Connecting here, so fail records the reason and the caller sees Closed
    // without calling update.
    if (!started) connection->fail(CloseReason::Connect);
    return connection;
}

}  // namespace pelmora::net
