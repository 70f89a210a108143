// The health check probe and the stream that puts a PROXY version 2 LOCAL header in front of it.
#include "server/healthcheck.hpp"

#include <cstdio>
#include <memory>
#include <vector>

#include "net/byte_stream.hpp"
#include "net/clock.hpp"
#include "net/plain_stream.hpp"
#include "net/server_protocol.hpp"
#include "net/tcp_connection.hpp"
#include "platform/sockets.hpp"
#include "server/cli.hpp"
#include "net/tls_context.hpp"
#include "net/tls_stream.hpp"

namespace pelmora::server {

namespace {

// Writes the 16-byte LOCAL header before anything else goes out; connected only once it is written.
class ProxyLocalStream final : public net::ByteStream {
public:
    // Takes ownership of the inner stream and fills the list of header bytes still to send, which
    // pollConnect empties from the front.
    explicit ProxyLocalStream(std::unique_ptr<net::ByteStream> innerStream)
        : inner_(std::move(innerStream)),
          headerLeft_{0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D, 0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A, 0x20, 0x00, 0x00, 0x00} {}

    // The header goes out here and not in write(), which does not check for it, so callers must
    // wait for Connected before writing. A short or refused write gives Pending and the rest is
    // tried at the next call: with 10 of the 16 bytes taken, 6 stay for later.
    net::ConnectStatus pollConnect() override {
        net::ConnectStatus status = inner_->pollConnect();
        if (status != net::ConnectStatus::Connected) return status;
        if (headerLeft_.empty()) return status;
        std::size_t written = 0;
        if (inner_->write(headerLeft_, written) == net::IoResult::Ok && written > 0) {
            headerLeft_.erase(headerLeft_.begin(), headerLeft_.begin() + std::ptrdiff_t(written));
        }
        return headerLeft_.empty() ? net::ConnectStatus::Connected : net::ConnectStatus::Pending;
    }
    net::IoResult write(std::span<const std::uint8_t> bytes, std::size_t& written) override {
        return inner_->write(bytes, written);
    }
    net::IoResult read(std::span<std::uint8_t> buffer, std::size_t& got) override { return inner_->read(buffer, got); }
    void close() override { inner_->close(); }
    std::int32_t lastError() const override { return 0; }

private:
    std::unique_ptr<net::ByteStream> inner_;
    std::vector<std::uint8_t> headerLeft_;
};

// Hands the code back so that a caller prints the verdict and sets its result in one expression.
int answer(const char* text, int code) {
    std::printf("%s\n", text);
    std::fflush(stdout);
    return code;
}

}  // namespace

int runHealthcheck(const ServerConfig& config) {
    std::unique_ptr<net::ByteStream> stream = net::openPlainStream("127.0.0.1", config.port);
    // The header stream wraps the plain one before TLS is put on top, so the header travels in
    // clear ahead of the TLS handshake; the other order would encrypt it.
    if (config.proxyEnabled) stream = std::make_unique<ProxyLocalStream>(std::move(stream));
    if (config.tls) {
        std::shared_ptr<net::TlsContext> context = net::makeClientTlsContext(net::TlsClientOptions::localProbe());
        if (!context) return kExitFailure;
        stream = net::makeTlsStream(context, std::move(stream), "localhost");
    }
    int code = kExitFailure;
    {
        net::TcpConnection connection(std::move(stream), "127.0.0.1", net::ConnectTimeout(5), net::kServerMaxFrame);
        net::srv::msg::Hello hello;
        hello.protocolVersion = 1;
        hello.revision = 0;
        hello.clientVersion = "healthcheck";
        connection.send(net::srv::encode(hello));
        // One limit of 5 s covers the connection, the handshakes and the wait for the reply.
        const double deadline = net::nowSeconds() + 5;
        while (true) {
            if (net::nowSeconds() >= deadline || connection.state() == net::ConnectionState::Closed) {
                code = answer("pas de réponse", kExitFailure);
                break;
            }
            connection.update();
            // The first frame decides: anything but a Welcome, even a frame that does not decode,
            // ends the probe as a failure.
            if (std::optional<std::vector<std::uint8_t>> frame = connection.receive()) {
                std::optional<net::srv::Message> message = net::srv::decode(*frame);
                if (message && std::holds_alternative<net::srv::msg::Welcome>(*message)) {
                    code = answer("ok", kExitSuccess);
                } else {
                    code = answer("réponse inattendue", kExitFailure);
                }
                break;
            }
            // No socket is passed, so this is only a pause of 20 ms, which makes about 250 passes
            // at most before the deadline.
            platform::pollSockets({}, 20);
        }
    }
    return code;
}

}  // namespace pelmora::server
