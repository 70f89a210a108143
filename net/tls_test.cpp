// The TLS glue: root bundles, client and server contexts, verification, handshakes, records and reloads.
#include "net/plain_stream.hpp"
#include "net/tcp_connection.hpp"
#include "net/wait_fixture.hpp"
#include "net/tls_context.hpp"
#include "net/tls_roots.hpp"
#include "net/tls_stream.hpp"
#include "platform/services.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#if !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawnp so that the openssl processes inherit the test's environment; POSIX
// leaves the declaration to the program.
extern char** environ;
#endif

namespace pn = pelmora::net;
namespace pp = pelmora::platform;
namespace fs = std::filesystem;
using pn::ConnectStatus;
using pn::IoResult;
using pn::testing::pumpUntil;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A file that cannot be opened gives an empty string, which lets callers poll for output before
// the child process has created its file.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Certificates made once per test program by the openssl command, or, where the test program cannot run
// it (the Windows build), once for all tests by a set-up test on the build machine.
class Certificates {
public:
    // The single instance is made on first use, so the certificate script runs once however many
    // tests ask. Its destructor runs when the program exits.
    static const Certificates& get() {
        static Certificates instance;
        return instance;
    }
    std::string path(const char* name) const { return (folder / name).string(); }
    // Stays false until the certificates are known to be there; the fixture skips its tests on
    // false.
    bool ok = false;
    fs::path folder;

private:
#if defined(PELMORA_TLS_CERT_DIR)
    // The folder belongs to the build here, so owned_ is false and the destructor leaves it for
    // the other tests. The presence of ca.pem stands for the whole set.
    Certificates() : folder(PELMORA_TLS_CERT_DIR), owned_(false) { ok = fs::is_regular_file(folder / "ca.pem"); }
#else
    Certificates() {
        std::string pattern = (fs::temp_directory_path() / "pelmora-tls-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, which is why the pattern is a writable
        // string. On failure ok remains false.
        if (::mkdtemp(pattern.data()) == nullptr) return;
        folder = pattern;
        // The adjacent literals join around the script path from the build, and quotes keep spaces
        // in either path together. Only exit status 0 counts as success.
        ok = std::system(("sh '" PELMORA_TLS_CERT_SCRIPT "' '" + folder.string() + "'").c_str()) == 0;
    }
#endif
    ~Certificates() {
        // The error-code form of remove_all does not report failures by throwing, which must not
        // happen in a destructor.
        std::error_code ignored;
        if (owned_) fs::remove_all(folder, ignored);
    }
    bool owned_ = true;
};

// One direction of an in-memory transport.
struct Pipe {
    std::deque<std::uint8_t> bytes;
    // Set by the writing end. Bytes queued before the close can still be read.
    bool closed = false;
};

// A connected in-memory stream whose writes can be throttled: capacity bytes per call, 0 = would block.
struct PipeStream : pn::ByteStream {
    // Named from this stream's side: the out of one end is the same Pipe as the in of the other.
    std::shared_ptr<Pipe> in, out;
    std::size_t capacity = SIZE_MAX;
    bool closed = false;

    // Does not answer Pending, so a TLS stream on top starts its handshake at the first poll.
    pn::ConnectStatus pollConnect() override { return closed ? ConnectStatus::Failed : ConnectStatus::Connected; }
    IoResult write(std::span<const std::uint8_t> bytes, std::size_t& written) override {
        written = 0;
        if (closed || out->closed) return IoResult::Closed;
        if (capacity == 0) return IoResult::WouldBlock;
        // May take only part of the bytes. With a capacity of 7, a record of 120 bytes needs 18
        // calls, which exercises the TLS layer's handling of short writes.
        written = std::min(bytes.size(), capacity);
        out->bytes.insert(out->bytes.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(written));
        return IoResult::Ok;
    }
    IoResult read(std::span<std::uint8_t> buffer, std::size_t& got) override {
        got = 0;
        if (closed) return IoResult::Closed;
        // Queued bytes come first and the end only after them; otherwise the close-notify sent
        // just before a close would be lost.
        if (in->bytes.empty()) return in->closed ? IoResult::Closed : IoResult::WouldBlock;
        got = std::min(buffer.size(), in->bytes.size());
        std::copy(in->bytes.begin(), in->bytes.begin() + static_cast<std::ptrdiff_t>(got), buffer.begin());
        in->bytes.erase(in->bytes.begin(), in->bytes.begin() + static_cast<std::ptrdiff_t>(got));
        return IoResult::Ok;
    }
    // Marks only the outgoing pipe as ended. The peer notices once it has drained that pipe, and
    // its own writes still succeed until it closes.
    void close() override {
        closed = true;
        out->closed = true;
    }
    std::int32_t lastError() const override { return 0; }
};

// The two raw pointers look into pipes owned by the TLS streams below them. They let a test
// throttle or inspect the transport, and are valid only while client and server live.
struct TlsPair {
    PipeStream* clientPipe;
    PipeStream* serverPipe;
    std::unique_ptr<pn::ByteStream> client;
    std::unique_ptr<pn::ByteStream> server;
};

TlsPair tlsPair(std::shared_ptr<pn::TlsContext> clientContext, std::shared_ptr<pn::TlsContext> serverContext,
                const std::string& host = "localhost") {
    auto a = std::make_shared<Pipe>(), b = std::make_shared<Pipe>();
    auto clientPipe = std::make_unique<PipeStream>();
    auto serverPipe = std::make_unique<PipeStream>();
    // The pipes are crossed: what the client writes to b the server reads from b, and the answers
    // come back through a.
    clientPipe->in = a;
    clientPipe->out = b;
    serverPipe->in = b;
    serverPipe->out = a;
    // The raw pointers are taken before the owners are moved into the TLS streams; moving a
    // unique_ptr leaves the object at its address.
    TlsPair pair{clientPipe.get(), serverPipe.get(), nullptr, nullptr};
    pair.client = pn::makeTlsStream(std::move(clientContext), std::move(clientPipe), host);
    pair.server = pn::makeTlsStream(std::move(serverContext), std::move(serverPipe), "");
    return pair;
}

// Polls both ends until neither is still handshaking.
void handshake(TlsPair& pair) {
    // Both ends run on this one thread, each poll consuming what the other end wrote. The bound of
    // 1000 rounds turns a stuck handshake into a failed expectation instead of a hang.
    for (int i = 0; i < 1000; ++i) {
        const ConnectStatus client = pair.client->pollConnect();
        const ConnectStatus server = pair.server->pollConnect();
        if (client != ConnectStatus::Pending && server != ConnectStatus::Pending) return;
        // After the client has failed, the server gets some further rounds to read the alert; from
        // the twelfth round on (i = 11) the wait is given up.
        if (client == ConnectStatus::Failed && i > 10) return;
    }
}

std::shared_ptr<pn::TlsContext> server(const char* certificate, const char* key) {
    const auto& certs = Certificates::get();
    std::string error;
    auto context = pn::makeServerTlsContext(certs.path(certificate), certs.path(key), &error);
    // EXPECT is used because the fatal ASSERT form cannot stand in a function that returns a
    // value. The library's reason is shown with the failure.
    EXPECT_TRUE(context) << error;
    return context;
}

std::shared_ptr<pn::TlsContext> client(const char* caFile, bool verify = true) {
    pn::TlsClientOptions options;
    // Built-in and system roots are both off, so the outcome depends on the test's own CA alone
    // and not on the machine. A null caFile leaves no roots at all.
    options.builtInRoots = false;
    options.systemRoots = false;
    if (caFile) options.caFiles = {Certificates::get().path(caFile)};
    options.verify = verify;
    std::string error;
    auto context = pn::makeClientTlsContext(options, &error);
    EXPECT_TRUE(context) << error;
    return context;
}

// Stops at the first answer other than Ok, whether that is WouldBlock, Closed or Error. Records
// larger than the buffer come out in pieces: 16384 bytes take four reads of 4096.
Bytes readAll(pn::ByteStream& stream) {
    Bytes all;
    std::uint8_t buffer[4096];
    std::size_t got = 0;
    while (stream.read(buffer, got) == IoResult::Ok) all.insert(all.end(), buffer, buffer + got);
    return all;
}

class Tls : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running.
        if (!Certificates::get().ok) GTEST_SKIP() << "the openssl command could not make the test certificates";
    }
    const Certificates& certs = Certificates::get();
};

}  // namespace

// A plain TEST without the fixture, since it needs no generated certificates and can run where
// openssl is absent.
TEST(TlsRoots, BuiltInBundleMatchesTheSystemCopies) {
    const fs::path x1 = "/etc/ssl/certs/ISRG_Root_X1.pem", x2 = "/etc/ssl/certs/ISRG_Root_X2.pem";
    std::string bundle(pn::kBuiltInRootBundle);
    // One less than the array's 2731 bytes, because the string stops at the terminating NUL. A
    // stray NUL inside the bundle would make it shorter and fail here.
    EXPECT_EQ(bundle.size(), 2730u);
    if (!fs::exists(x1) || !fs::exists(x2)) GTEST_SKIP() << "this system has no copies of the two roots";
    // Compares byte for byte, so the leading line break and the order of the two roots matter too.
    EXPECT_EQ(bundle, "\n" + readFile(x1) + readFile(x2));
}

TEST_F(Tls, ClientContextsCountTheirRootsAndRefuseMissingCaFiles) {
    // Starts from no roots and switches sources on one at a time, so each count can be put down to
    // a single source.
    pn::TlsClientOptions none = pn::TlsClientOptions::localProbe();
    EXPECT_EQ(pn::makeClientTlsContext(none)->caCount(), 0u);
    pn::TlsClientOptions builtIn = none;
    builtIn.builtInRoots = true;
    EXPECT_EQ(pn::makeClientTlsContext(builtIn)->caCount(), 2u);
    EXPECT_EQ(client("ca.pem")->caCount(), 1u);
    EXPECT_EQ(client("ca-damaged.pem")->caCount(), 1u);  // the readable one is kept
    EXPECT_FALSE(client("ca.pem")->isServer());

    const pn::TlsClientOptions defaults;
    EXPECT_TRUE(defaults.verify && defaults.builtInRoots && defaults.systemRoots);
    const auto system = pn::makeClientTlsContext(defaults);
    ASSERT_TRUE(system);
    // Only a lower bound: the two built-in roots are certain, while the number of system roots
    // depends on the machine.
    EXPECT_GE(system->caCount(), 2u);

    pn::TlsClientOptions missing = none;
    missing.caFiles = {certs.path("missing.pem")};
    // A marker text shows whether the string was written: it must be replaced on failure here, and
    // must survive the success further down.
    std::string error = "untouched";
    EXPECT_FALSE(pn::makeClientTlsContext(missing, &error));
    // Searching backwards from position 0 can only match at the very start, so this is a
    // starts-with check. The next line requires the library's description to follow the prefix.
    EXPECT_EQ(error.rfind("CA " + certs.path("missing.pem") + " : ", 0), 0u) << error;
    EXPECT_GT(error.size(), ("CA " + certs.path("missing.pem") + " : ").size());

    error = "untouched";
    EXPECT_TRUE(pn::makeClientTlsContext(none, &error));
    EXPECT_EQ(error, "untouched");
}

// A CA file in a folder whose name is not ASCII (a user's data folder such as "Hélène") is read.
TEST_F(Tls, CaFileUnderAnAccentedFolderIsRead) {
    // The accented letters are spelt as their UTF-8 bytes, which keeps the name independent of the
    // encoding the compiler assumes for the source.
    const fs::path folder = certs.folder / pelmora::platform::pathFromUtf8("H\xc3\xa9l\xc3\xa8ne-ca");
    std::error_code ignored;
    fs::remove_all(folder, ignored);  // left by an earlier run that stopped half-way
    fs::create_directories(folder);
    fs::copy_file(certs.path("ca.pem"), folder / "ca.pem");
    pn::TlsClientOptions options = pn::TlsClientOptions::localProbe();
    // Goes back to UTF-8 because that is the form parseCertificateFile expects; a path in the
    // system's narrow encoding could name another folder on Windows.
    options.caFiles = {pelmora::platform::pathToUtf8(folder / "ca.pem")};
    std::string error;
    const auto context = pn::makeClientTlsContext(options, &error);
    ASSERT_TRUE(context) << error;
    EXPECT_EQ(context->caCount(), 1u);
    fs::remove_all(folder, ignored);
}

TEST_F(Tls, ServerContextsNameTheFileThatFailed) {
    std::string error;
    const auto good = pn::makeServerTlsContext(certs.path("localhost.pem"), certs.path("localhost.key"), &error);
    ASSERT_TRUE(good) << error;
    EXPECT_TRUE(good->isServer());
    EXPECT_EQ(good->caCount(), 0u);

    // Each row damages one input and expects the message to name that file. The last row passes a
    // certificate where the key belongs, so the certificate loads and the key step fails.
    const struct {
        const char* certificate;
        const char* key;
        std::string prefix;
    } cases[] = {
        {"missing.pem", "localhost.key", "certificat " + certs.path("missing.pem") + " : "},
        {"localhost-damaged.pem", "localhost.key", "certificat " + certs.path("localhost-damaged.pem") + " : "},
        {"localhost.pem", "missing.key", "clé " + certs.path("missing.key") + " : "},
        {"localhost.pem", "localhost.pem", "clé " + certs.path("localhost.pem") + " : "},
    };
    for (const auto& c : cases) {
        // Emptied for every row, so a message left by the row before cannot satisfy the prefix
        // check.
        error.clear();
        EXPECT_FALSE(pn::makeServerTlsContext(certs.path(c.certificate), certs.path(c.key), &error));
        EXPECT_EQ(error.rfind(c.prefix, 0), 0u) << error;
        EXPECT_GT(error.size(), c.prefix.size()) << "the library's description follows";
    }
}

// Each row runs a full handshake in memory. An expected error of 5 is the reason Certificate; the
// server side, which judges no certificate here, ends with 4, the reason Tls.
TEST_F(Tls, VerificationOutcomes) {
    const struct {
        const char* what;
        const char* certificate;
        const char* key;
        const char* caFile;
        bool verify;
        std::int32_t clientError;  // 0 = the handshake completes
    } cases[] = {
        {"right host", "localhost.pem", "localhost.key", "ca.pem", true, 0},
        {"unknown issuer", "localhost.pem", "localhost.key", "other-ca.pem", true, 5},
        {"wrong host", "wrong-host.pem", "wrong-host.key", "ca.pem", true, 5},
        {"expired", "expired.pem", "expired.key", "ca.pem", true, 5},
        {"self-signed", "self-signed.pem", "self-signed.key", "ca.pem", true, 5},
        {"verification off, self-signed", "self-signed.pem", "self-signed.key", nullptr, false, 0},
        {"verification off, wrong host", "wrong-host.pem", "wrong-host.key", nullptr, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TlsPair pair = tlsPair(client(c.caFile, c.verify), server(c.certificate, c.key));
        handshake(pair);
        if (c.clientError == 0) {
            // The handshake is over, so this poll only reads back the stored state.
            EXPECT_EQ(pair.client->pollConnect(), ConnectStatus::Connected);
            EXPECT_EQ(pair.server->pollConnect(), ConnectStatus::Connected);
        } else {
            EXPECT_EQ(pair.client->pollConnect(), ConnectStatus::Failed);
            EXPECT_EQ(pair.client->lastError(), c.clientError);
            // The failed TLS stream has closed its transport by itself but still owns it, so the
            // raw pointer can be followed.
            EXPECT_TRUE(pair.clientPipe->closed);
            // The server learns of it by the client's alert or the closed transport: always Tls.
            for (int i = 0; i < 10 && pair.server->pollConnect() == ConnectStatus::Pending; ++i) {}
            EXPECT_EQ(pair.server->pollConnect(), ConnectStatus::Failed);
            EXPECT_EQ(pair.server->lastError(), 4);
        }
    }

    // With no roots at all, verification can succeed for no certificate.
    TlsPair rootless = tlsPair(client(nullptr, true), server("localhost.pem", "localhost.key"));
    handshake(rootless);
    // Verification is on and the chain is empty, which must end in refusal and not in an unchecked
    // connection.
    EXPECT_EQ(rootless.client->pollConnect(), ConnectStatus::Failed);
}

TEST_F(Tls, HandshakeStateAndCloseRules) {
    TlsPair pair = tlsPair(client("ca.pem"), server("localhost.pem", "localhost.key"));
    const std::uint8_t data[] = {1, 2, 3};
    std::uint8_t buffer[16];
    // A non-zero start shows that the refused calls reset the count to 0 themselves.
    std::size_t count = 9;
    EXPECT_EQ(pair.client->write(data, count), IoResult::Closed);  // refused, not delayed
    EXPECT_EQ(pair.client->read(buffer, count), IoResult::Closed);
    EXPECT_EQ(count, 0u);
    handshake(pair);
    // Fatal on purpose: everything below needs an open session.
    ASSERT_EQ(pair.client->pollConnect(), ConnectStatus::Connected);

    ASSERT_EQ(pair.client->write(data, count), IoResult::Ok);
    EXPECT_EQ(count, 3u);
    // No waiting is needed, as the write has already put the whole record into the shared pipe.
    EXPECT_EQ(readAll(*pair.server), Bytes(data, data + 3));

    pair.server->close();  // sends close-notify
    // The close-notify record is read from the pipe ahead of the transport's end and comes back as
    // Closed, not as an error.
    EXPECT_EQ(pair.client->read(buffer, count), IoResult::Closed);
    EXPECT_EQ(pair.client->pollConnect(), ConnectStatus::Connected);  // until its owner closes it
    pair.client->close();
    // A second close must do no harm; the state is already closed, so no further alert is
    // attempted.
    pair.client->close();
    EXPECT_EQ(pair.client->pollConnect(), ConnectStatus::Failed);
    // An ordinary close is no failure, so the error stays 0 although the status reads Failed.
    EXPECT_EQ(pair.client->lastError(), 0);

    // Closing during the handshake sends nothing.
    TlsPair early = tlsPair(client("ca.pem"), server("localhost.pem", "localhost.key"));
    early.client->pollConnect();  // client hello is out
    // The server's incoming pipe is the client's outgoing one, so its size is what the client has
    // sent so far. An unchanged size after close proves that no alert was added.
    const std::size_t sentBefore = early.serverPipe->in->bytes.size();
    early.client->close();
    EXPECT_TRUE(early.clientPipe->closed);
    EXPECT_EQ(early.serverPipe->in->bytes.size(), sentBefore);
}

TEST_F(Tls, WritesAreCutToOneRecordAndRetriedWithTheSameBytes) {
    TlsPair pair = tlsPair(client("ca.pem"), server("localhost.pem", "localhost.key"));
    handshake(pair);
    ASSERT_EQ(pair.client->pollConnect(), ConnectStatus::Connected);

    Bytes big(20000);
    // The values run from 0 to 255 and start over, so lost or shifted bytes would show up in the
    // comparison.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i);
    std::size_t written = 0;
    ASSERT_EQ(pair.client->write(big, written), IoResult::Ok);
    // 20000 bytes were offered and one record's worth was taken; the other 3616 are not sent.
    EXPECT_EQ(written, 16384u);
    EXPECT_EQ(readAll(*pair.server), Bytes(big.begin(), big.begin() + 16384));

    // The transport takes nothing: the record for 100 bytes stays with the library.
    pair.clientPipe->capacity = 0;
    // Nothing is counted as written, yet the library has built the record, and the stream
    // remembers its length of 100.
    EXPECT_EQ(pair.client->write(std::span(big).first(100), written), IoResult::WouldBlock);
    EXPECT_EQ(written, 0u);
    // Then a trickle: offered 300 bytes from the same start, the stream passes only the 100.
    pair.clientPipe->capacity = 7;
    IoResult result = IoResult::WouldBlock;
    // The limit of 100 tries keeps a write that makes no progress from looping for ever.
    for (int i = 0; i < 100 && result == IoResult::WouldBlock; ++i) result = pair.client->write(std::span(big).first(300), written);
    ASSERT_EQ(result, IoResult::Ok);
    // Must be 100 and not 300: the caller advances by this number, and reporting 300 would lose
    // the 200 bytes that were not in the record.
    EXPECT_EQ(written, 100u);
    pair.clientPipe->capacity = SIZE_MAX;
    // Carries on at offset 100 with the remaining 200 bytes, now as a fresh record.
    ASSERT_EQ(pair.client->write(std::span(big).subspan(100, 200), written), IoResult::Ok);
    EXPECT_EQ(written, 200u);
    // The server sees 300 bytes in order, which rules out both a repeated and a missing piece
    // around the blocked write.
    EXPECT_EQ(readAll(*pair.server), Bytes(big.begin(), big.begin() + 300));
}

// A reload is a new context beside the old one. Streams hold their context by shared pointer, so
// the old certificate and key live until the last such stream is gone.
TEST_F(Tls, CertificateReloadLeavesEarlierConnectionsWorking) {
    auto first = server("localhost.pem", "localhost.key");
    TlsPair before = tlsPair(client("ca.pem"), first);
    handshake(before);
    ASSERT_EQ(before.server->pollConnect(), ConnectStatus::Connected);

    auto second = server("localhost2.pem", "localhost2.key");  // the reloaded certificate
    ASSERT_NE(first, second);
    // Drops the test's own reference; the server stream of the first pair must now keep the
    // context alive by itself.
    first.reset();  // only the earlier stream holds the old context now
    TlsPair after = tlsPair(client("ca.pem"), second);
    handshake(after);
    EXPECT_EQ(after.client->pollConnect(), ConnectStatus::Connected);

    const std::uint8_t ping[] = {'p', 'i', 'n', 'g'};
    std::size_t written = 0;
    // Traffic in both directions after the reset makes the old session really use the
    // configuration it points to.
    ASSERT_EQ(before.server->write(ping, written), IoResult::Ok);
    EXPECT_EQ(readAll(*before.client), Bytes(ping, ping + 4));
    ASSERT_EQ(before.client->write(ping, written), IoResult::Ok);
    EXPECT_EQ(readAll(*before.server), Bytes(ping, ping + 4));
}

TEST_F(Tls, FailuresOfTheInnerStreamAndOfTheSetUpKeepTheirReasons) {
    // The name has an empty label between its two dots, so it cannot be resolved. The lookup's own
    // reason, 1, has to come through instead of the general Tls reason.
    auto stream = pn::makeTlsStream(client("ca.pem"), pn::openPlainStream("bad..name", 4242), "bad..name");
    ASSERT_TRUE(pumpUntil([&] { return stream->pollConnect() != ConnectStatus::Pending; }));
    EXPECT_EQ(stream->lastError(), 1);

    // Without a context the stream is closed in its constructor, so the very first poll says
    // Failed and no pumping is needed.
    auto noContext = pn::makeTlsStream(nullptr, pn::openPlainStream("localhost", 4242), "localhost");
    EXPECT_EQ(noContext->pollConnect(), ConnectStatus::Failed);
    EXPECT_EQ(noContext->lastError(), 4);
    // 300 characters are more than the library accepts as a host name, so the session set-up fails
    // before any network traffic matters.
    auto longName = pn::makeTlsStream(client("ca.pem"), pn::openPlainStream("localhost", 4242), std::string(300, 'a'));
    EXPECT_EQ(longName->pollConnect(), ConnectStatus::Failed);
    EXPECT_EQ(longName->lastError(), 4);

    // A null context selects the plain stream. Only the address text is checked, so nothing has to
    // listen on the port.
    auto plain = pn::connectServer("localhost", 4242, nullptr, pn::ConnectTimeout(10.0f), pn::kServerMaxFrame);
    EXPECT_EQ(plain->peerAddress(), "localhost:4242");
}

// The project's own TLS server and client over a loopback TCP connection.
TEST_F(Tls, OwnClientAndServerTalkOverLoopback) {
    // Port 0 lets the system pick a free port, which is then read back from the listener; a fixed
    // number could clash with another program.
    auto listener = pp::listenTcp(0, true);
    ASSERT_TRUE(listener);
    auto context = server("localhost.pem", "localhost.key");
    auto outgoing = pn::connectServer("localhost", listener->port, client("ca.pem"), pn::ConnectTimeout(5.0f),
                                      pn::kServerMaxFrame);
    std::optional<pp::TcpSocket> socket;
    ASSERT_TRUE(pumpUntil([&] {
        // The client is updated inside the wait for the accept: both ends share this thread, and
        // nothing else would move the connection forward.
        outgoing->update();
        return (socket = pp::acceptTcp(*listener)).has_value();
    }));
    pn::TcpConnection incoming(pn::makeTlsStream(context, pn::plainStreamFromSocket(std::move(*socket)), ""),
                               "peer", pn::ConnectTimeout(5.0f), pn::kServerMaxFrame);
    // Sent before the TLS handshake has finished. The connection must accept the message now and
    // deliver it once the stream is open.
    ASSERT_TRUE(outgoing->send(Bytes{'p', 'i', 'n', 'g'}));
    std::optional<Bytes> atServer;
    ASSERT_TRUE(pumpUntil([&] {
        outgoing->update();
        incoming.update();
        // Asked only until a message is there, so that a later empty answer cannot overwrite it.
        if (!atServer) atServer = incoming.receive();
        // Also stops on a closed connection, so a failure shows at once with its close reason and
        // not as a bare time-out.
        return atServer.has_value() || incoming.state() == pn::ConnectionState::Closed;
    }));
    ASSERT_TRUE(atServer) << "close reason " << static_cast<int>(incoming.closeReason());
    EXPECT_EQ(*atServer, (Bytes{'p', 'i', 'n', 'g'}));
    ASSERT_TRUE(incoming.send(Bytes(3000, 0x5A)));
    std::optional<Bytes> atClient;
    ASSERT_TRUE(pumpUntil([&] {
        outgoing->update();
        incoming.update();
        if (!atClient) atClient = outgoing->receive();
        return atClient.has_value() || outgoing->state() == pn::ConnectionState::Closed;
    }));
    ASSERT_TRUE(atClient) << "close reason " << static_cast<int>(outgoing->closeReason());
    EXPECT_EQ(*atClient, Bytes(3000, 0x5A));
}

#if !defined(_WIN32)
// Real peers over 127.0.0.1: the openssl command as server for the client side, and as client for the
// server side.
namespace {

// How long a wait on the openssl process may take: it can be slow to start and to answer on a loaded
// machine, and a test that waits on it is only ever that slow when something is wrong.
constexpr int kPeerSeconds = 60;
// Shorter than the wait above, so a stalled connection reaches its own time-out first and the test
// can print a close reason.
constexpr float kPeerConnectSeconds = 30.0f;

// Owns one openssl process, the write end of its standard input and the name of its output file. A
// pid of -1 means that it did not start or was already reaped.
struct Child {
    pid_t pid = -1;
    int stdinWrite = -1;
    std::string output;

    ~Child() {
        if (stdinWrite >= 0) ::close(stdinWrite);
        // The check matters: kill with -1 would signal every process the user may signal. Waiting
        // after the signal keeps the child from staying behind as a zombie.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
    std::string printed() const { return readFile(output); }
    // True once the process has ended (it is reaped then).
    bool ended() {
        int status = 0;
        if (pid <= 0) return true;
        // With WNOHANG the call returns 0 at once while the process is still running.
        if (::waitpid(pid, &status, WNOHANG) != pid) return false;
        // Forgets the number, which the system may now give to another process; the destructor
        // must not signal that one.
        pid = -1;
        return true;
    }
};

// Starts a command with its standard input on a pipe that the test holds and its output in a file.
std::unique_ptr<Child> spawn(std::vector<std::string> arguments, const std::string& output) {
    auto child = std::make_unique<Child>();
    child->output = output;
    int pipeEnds[2];
    // Every failure still returns a Child, with pid -1; the caller checks the pid.
    if (::pipe(pipeEnds) != 0) return child;
    std::vector<char*> argv;
    // The pointers refer to the strings of the by-value parameter, which live until the spawn call
    // has returned.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
    // The child must not keep a copy of the write end, or it would hold its own input open and
    // miss the end of input when the test closes the pipe.
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    // Truncation matters because the tests search this file for text, and output from an earlier
    // run must not match.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Looks the command up on the PATH. After a failure the pid is not to be relied on, so it is
    // set back to -1.
    if (posix_spawnp(&child->pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) child->pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[0]);
    child->stdinWrite = pipeEnds[1];
    return child;
}

// The port of the "ACCEPT 127.0.0.1:PORT" line that openssl s_server prints once it listens, 0 when the
// server ends or prints none in time. The server picks a free port itself, so no other program can take
// it between a choice of the test's and the server's start.
std::uint16_t acceptedPort(Child& server) {
    std::uint16_t port = 0;
    pumpUntil(
        [&] {
            // The file is read afresh on each try, as the server is still adding to it.
            const std::string printed = server.printed();
            const std::size_t at = printed.find("ACCEPT 127.0.0.1:");
            // Waits for the line's end, since the port may be only partly written: 43210 could be
            // seen as 43 at first.
            const std::size_t end = at == std::string::npos ? at : printed.find('\n', at);
            if (end != std::string::npos) {
                // 17 is the length of the text searched for, so the number starts right behind it;
                // atoi stops at the line break.
                port = static_cast<std::uint16_t>(std::atoi(printed.c_str() + at + 17));
                return true;
            }
            return server.ended();
        },
        kPeerSeconds);
    return port;
}

// Builds by hand the frame that a connection would send: a four-byte length, low byte first, then
// the text. Only the first byte is filled in, so the text must stay below 256 bytes. The 13
// characters of "from s_client" give 13, 0, 0, 0.
Bytes frame(const std::string& text) {
    Bytes bytes(4 + text.size(), 0);
    bytes[0] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + 4);
    return bytes;
}

}  // namespace

TEST_F(Tls, ClientCompletesAHandshakeWithOpensslServer) {
    // Without -quiet the server says where it listens; what it receives is printed as it comes.
    auto peer = spawn({"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", certs.path("localhost.pem"), "-key",
                       certs.path("localhost.key")},
                      certs.path("s_server.out"));
    ASSERT_GT(peer->pid, 0);
    const std::uint16_t port = acceptedPort(*peer);
    // The assertion prints what the server wrote, the only clue when openssl rejects an option or
    // a file.
    ASSERT_NE(port, 0) << "openssl s_server did not listen:\n" << peer->printed();
    std::unique_ptr<pn::Connection> connection = pn::connectServer(
        "localhost", port, client("ca.pem"), pn::ConnectTimeout(kPeerConnectSeconds), pn::kServerMaxFrame);
    ASSERT_TRUE(pumpUntil(
        [&] {
            connection->update();
            // Leaves the wait on success and on failure alike; the assertion below tells them
            // apart and shows the reason.
            return connection->state() != pn::ConnectionState::Connecting;
        },
        kPeerSeconds));
    ASSERT_EQ(connection->state(), pn::ConnectionState::Open)
        << "close reason " << static_cast<int>(connection->closeReason());
    ASSERT_TRUE(connection->send(Bytes{'h', 'e', 'l', 'l', 'o', ' ', 't', 'l', 's'}));
    const Bytes reply = frame("from openssl\n");
    // openssl passes its standard input on as raw application data, so the test has to supply the
    // frame header itself.
    ASSERT_EQ(::write(peer->stdinWrite, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    std::optional<Bytes> received;
    ASSERT_TRUE(pumpUntil(
        [&] {
            connection->update();
            if (!received) received = connection->receive();
            // Both directions must have worked before the wait ends. The printed output also
            // contains the frame header, so the text is searched for and not compared as a whole.
            return received && peer->printed().find("hello tls") != std::string::npos;
        },
        kPeerSeconds))
        << "received " << received.has_value() << ", the server printed:\n" << peer->printed();
    // The connection hands out the payload alone, so the four header bytes are left out of the
    // comparison.
    EXPECT_EQ(*received, Bytes(reply.begin() + 4, reply.end()));
}

TEST_F(Tls, ServerCompletesAHandshakeWithOpensslClient) {
    auto listener = pp::listenTcp(0, true);
    ASSERT_TRUE(listener);
    auto context = server("localhost.pem", "localhost.key");
    // With -verify_return_error openssl breaks off when it does not accept the certificate, so a
    // completed exchange also shows that an independent client verified it. -quiet keeps session
    // details out of the output.
    auto peer = spawn({"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(listener->port),
                       "-servername", "localhost", "-CAfile", certs.path("ca.pem"), "-verify_return_error", "-quiet"},
                      certs.path("s_client.out"));
    ASSERT_GT(peer->pid, 0);
    std::optional<pp::TcpSocket> socket;
    // Also ends when openssl exits early, so a rejected option does not cost the full minute; the
    // next assertion tells the two cases apart.
    ASSERT_TRUE(pumpUntil([&] { return (socket = pp::acceptTcp(*listener)).has_value() || peer->ended(); }, kPeerSeconds));
    ASSERT_TRUE(socket) << "openssl s_client did not connect";
    pn::TcpConnection connection(pn::makeTlsStream(context, pn::plainStreamFromSocket(std::move(*socket)), ""),
                                 "openssl", pn::ConnectTimeout(kPeerConnectSeconds), pn::kServerMaxFrame);
    const Bytes request = frame("from s_client");
    // Written before the handshake has run; the bytes wait in the pipe until openssl gets to
    // reading its input.
    ASSERT_EQ(::write(peer->stdinWrite, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::optional<Bytes> received;
    ASSERT_TRUE(pumpUntil(
        [&] {
            connection.update();
            if (!received) received = connection.receive();
            return received.has_value() || connection.state() == pn::ConnectionState::Closed;
        },
        kPeerSeconds));
    ASSERT_TRUE(received) << "close reason " << static_cast<int>(connection.closeReason());
    EXPECT_EQ(*received, Bytes(request.begin() + 4, request.end()));
    ASSERT_TRUE(connection.send(Bytes{'w', 'e', 'l', 'c', 'o', 'm', 'e'}));
    EXPECT_TRUE(pumpUntil(
        [&] {
            connection.update();
            // The answer is looked for inside the output, where the frame header precedes it.
            return peer->printed().find("welcome") != std::string::npos;
        },
        kPeerSeconds))
        << "the client printed:\n" << peer->printed();
}

TEST_F(Tls, OlderProtocolVersionsAreRefused) {
    auto listener = pp::listenTcp(0, true);
    auto context = server("localhost.pem", "localhost.key");
    // Recent openssl releases refuse TLS 1.1 at their default security level, so level 0 is asked
    // for; otherwise the client would give up before testing the server's minimum version.
    auto peer = spawn({"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(listener->port), "-tls1_1",
                       "-cipher", "DEFAULT@SECLEVEL=0", "-quiet"},
                      certs.path("s_client_old.out"));
    std::optional<pp::TcpSocket> socket;
    // The result is not asserted: an openssl without TLS 1.1 ends before connecting, which is a
    // reason to skip and not a failure.
    pumpUntil([&] { return (socket = pp::acceptTcp(*listener)).has_value() || peer->ended(); }, kPeerSeconds);
    if (!socket) GTEST_SKIP() << "this openssl does not offer TLS 1.1";
    auto stream = pn::makeTlsStream(context, pn::plainStreamFromSocket(std::move(*socket)), "");
    ASSERT_TRUE(pumpUntil([&] { return stream->pollConnect() != ConnectStatus::Pending; }, kPeerSeconds));
    EXPECT_EQ(stream->pollConnect(), ConnectStatus::Failed);
    // A refused version has nothing to do with certificates, so the reason is 4, Tls.
    EXPECT_EQ(stream->lastError(), 4);
}
#endif
