// TLS stream: Mbed TLS's record layer fed through the inner stream's non-blocking read and write, a
// handshake advanced one step per poll, and the write rule that a record the library built is offered
// again with the same bytes until it has left.
#include "net/tls_stream.hpp"

#include "net/plain_stream.hpp"
#include "net/tls_context_record.hpp"

#include <algorithm>
#include <climits>

namespace pelmora::net {

namespace {

// The largest plaintext one TLS record may carry, 2^14 bytes; write offers no more than this at a
// time.
constexpr std::size_t kMaxRecordPlaintext = 16384;
// What mbedtls_ssl_get_verify_result answers when no certificate was looked at yet.
constexpr std::uint32_t kNoVerifyResult = 0xFFFFFFFFu;

bool wantsIo(int code) { return code == MBEDTLS_ERR_SSL_WANT_READ || code == MBEDTLS_ERR_SSL_WANT_WRITE; }

// Puts a TLS session between the caller and inner_. Calls go down through the library, which
// reaches inner_ by the two static callbacks, and their answers are translated back into IoResult.
// State moves from handshaking to open or closed, and from open to closed, with no way back.
class TlsStream final : public ByteStream {
public:
    // Set-up failures do not throw: the stream ends up closed with the error Tls. The session is
    // initialised before the first check so that the destructor can free it on every path.
    TlsStream(std::shared_ptr<TlsContext> context, std::unique_ptr<ByteStream> inner, const std::string& host)
        : context_(std::move(context)), inner_(std::move(inner)) {
        mbedtls_ssl_init(&session_);
        bool ready = context_ != nullptr && inner_ != nullptr &&
                     mbedtls_ssl_setup(&session_, &context_->record().config) == 0;
        // An over-long name makes the library refuse, and the stream is then closed like any other
        // failed set-up.
        if (ready && !context_->isServer() && !host.empty())
            ready = mbedtls_ssl_set_hostname(&session_, host.c_str()) == 0;
        if (!ready) {
            lastError_ = static_cast<std::int32_t>(CloseReason::Tls);
            if (inner_) inner_->close();
            state_ = kClosed;
            return;
        }
        // The session keeps this raw pointer for its callbacks, so the object must stay at its
        // address; makeTlsStream builds it directly on the heap.
        mbedtls_ssl_set_bio(&session_, this, &TlsStream::sendCallback, &TlsStream::receiveCallback, nullptr);
    }

    ~TlsStream() override { mbedtls_ssl_free(&session_); }

    ConnectStatus pollConnect() override {
        // The state numbers match the ConnectStatus values: 0 is Pending, 1 Connected, 2 Failed.
        // Renumbering either side would break this cast. Once the handshake is over, polling only
        // repeats the outcome.
        if (state_ != kHandshaking) return static_cast<ConnectStatus>(state_);
        switch (inner_->pollConnect()) {
        case ConnectStatus::Pending:
            return ConnectStatus::Pending;
        case ConnectStatus::Failed: {
            const std::int32_t innerError = inner_->lastError();
            // The inner stream's own reason is kept when it has one, so a failed name lookup is
            // not reported as a TLS error; 0 falls back to Connect.
            lastError_ = innerError != 0 ? innerError : static_cast<std::int32_t>(CloseReason::Connect);
            inner_->close();
            state_ = kClosed;
            return ConnectStatus::Failed;
        }
        case ConnectStatus::Connected:
            break;
        }
        // Goes as far as the bytes at hand allow. When it wants more input or output room, the
        // next poll resumes where the library stopped.
        const int code = mbedtls_ssl_handshake(&session_);
        if (code == 0) {
            state_ = kOpen;
            return ConnectStatus::Connected;
        }
        if (wantsIo(code)) return ConnectStatus::Pending;
        const std::uint32_t verify = mbedtls_ssl_get_verify_result(&session_);
        // Verification flags count as well as the error code, since a rejected certificate may
        // surface under another code. The no-result value is excluded, or a failure before any
        // certificate arrived would be blamed on one.
        const bool certificate =
            code == MBEDTLS_ERR_X509_CERT_VERIFY_FAILED || (verify != 0 && verify != kNoVerifyResult);
        lastError_ = static_cast<std::int32_t>(certificate && !context_->isServer() ? CloseReason::Certificate
                                                                                     : CloseReason::Tls);
        inner_->close();
        state_ = kClosed;
        return ConnectStatus::Failed;
    }

    IoResult write(std::span<const std::uint8_t> bytes, std::size_t& written) override {
        written = 0;
        if (state_ != kOpen) return IoResult::Closed;
        // Longer input is cut, not refused: 20000 bytes offered give written = 16384, and the
        // caller offers the remaining 3616 itself.
        std::size_t count = std::min(bytes.size(), kMaxRecordPlaintext);
        // The library holds the record it built from the earlier offer: pass no more than those bytes.
        if (pendingWrite_ != 0 && pendingWrite_ < count) count = static_cast<std::size_t>(pendingWrite_);
        const int code = mbedtls_ssl_write(&session_, bytes.data(), count);
        if (wantsIo(code)) {
            // The library has already encrypted these count bytes into a record. The caller must
            // offer the same bytes again from the same start, though it may append more behind
            // them.
            pendingWrite_ = count;
            return IoResult::WouldBlock;
        }
        // The record has left or the write failed, so the next call may choose a new length.
        pendingWrite_ = 0;
        if (code < 0) return IoResult::Error;
        written = static_cast<std::size_t>(code);
        return IoResult::Ok;
    }

    IoResult read(std::span<std::uint8_t> buffer, std::size_t& got) override {
        got = 0;
        if (state_ != kOpen) return IoResult::Closed;
        while (true) {
            const int code = mbedtls_ssl_read(&session_, buffer.data(), buffer.size());
            if (code > 0) {
                got = static_cast<std::size_t>(code);
                return IoResult::Ok;
            }
            if (wantsIo(code)) return IoResult::WouldBlock;
            // A TLS 1.3 server may send session tickets after the handshake. They carry no
            // application data, so the read goes on to the next record.
            if (tls_compat::isNewSessionTicket(code)) continue;
            // A close by the peer is reported but leaves the state open; the owner still has to
            // call close.
            if (code == 0 || code == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) return IoResult::Closed;
            return IoResult::Error;
        }
    }

    void close() override {
        // Only an open session says goodbye: during the handshake nothing is sent, and a second
        // close finds the state already closed. This comes before inner_ closes, which would leave
        // the alert no way out.
        if (state_ == kOpen) mbedtls_ssl_close_notify(&session_);  // once; not repeated when it cannot leave now
        if (inner_) inner_->close();
        state_ = kClosed;
    }

    std::int32_t lastError() const override { return lastError_; }

private:
    static constexpr std::int32_t kHandshaking = 0;
    static constexpr std::int32_t kOpen = 1;
    static constexpr std::int32_t kClosed = 2;

    // The library's read hook. The length is capped at INT_MAX because the count travels back as
    // an int.
    static int receiveCallback(void* self, unsigned char* buffer, std::size_t length) {
        auto* stream = static_cast<TlsStream*>(self);
        std::size_t got = 0;
        switch (stream->inner_->read(std::span<std::uint8_t>(buffer, std::min<std::size_t>(length, INT_MAX)), got)) {
        case IoResult::Ok: return static_cast<int>(got);
        case IoResult::WouldBlock: return MBEDTLS_ERR_SSL_WANT_READ;
        // The library takes 0 from this hook as the end of the transport.
        case IoResult::Closed: return 0;
        case IoResult::Error: break;
        }
        return MBEDTLS_ERR_NET_CONN_RESET;
    }

    static int sendCallback(void* self, const unsigned char* bytes, std::size_t length) {
        auto* stream = static_cast<TlsStream*>(self);
        std::size_t written = 0;
        switch (stream->inner_->write(std::span<const std::uint8_t>(bytes, std::min<std::size_t>(length, INT_MAX)),
                                      written)) {
        // An Ok that moved no bytes becomes a wish to write, so that the library tries again later
        // instead of seeing a zero count.
        case IoResult::Ok: return written == 0 ? MBEDTLS_ERR_SSL_WANT_WRITE : static_cast<int>(written);
        case IoResult::WouldBlock: return MBEDTLS_ERR_SSL_WANT_WRITE;
        case IoResult::Closed:
        case IoResult::Error: break;
        }
        return MBEDTLS_ERR_NET_CONN_RESET;
    }

    // The session points at the context's configuration, so the context outlives it (members are
    // destroyed in reverse order, and the session is freed in the destructor's body).
    std::shared_ptr<TlsContext> context_;
    std::unique_ptr<ByteStream> inner_;
    mbedtls_ssl_context session_;
    std::int32_t state_ = kHandshaking;
    std::int32_t lastError_ = 0;
    // Length of the record the library still holds after a blocked write; 0 when there is none.
    std::uint64_t pendingWrite_ = 0;
};

}  // namespace

std::unique_ptr<ByteStream> makeTlsStream(std::shared_ptr<TlsContext> context, std::unique_ptr<ByteStream> inner,
                                          const std::string& host) {
    return std::make_unique<TlsStream>(std::move(context), std::move(inner), host);
}

std::unique_ptr<Connection> connectServer(const std::string& host, std::uint16_t port,
                                          std::shared_ptr<TlsContext> context, ConnectTimeout timeout,
                                          MaxFrame maxFrame) {
    std::unique_ptr<ByteStream> stream = openPlainStream(host, port);
    // Without a context the plain stream is used as it is, so the caller gets the same framed
    // connection without TLS.
    if (context) stream = makeTlsStream(std::move(context), std::move(stream), host);
    return std::make_unique<TcpConnection>(std::move(stream), host + ":" + std::to_string(port), timeout, maxFrame);
}

}  // namespace pelmora::net
