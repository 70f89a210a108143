// The LAN beacon's bytes, what it rejects, the announcer's timing and the browser's list of games.
#include "net/lan_discovery.hpp"
#include "net/player_name.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Checks the beacon codec against bytes written by hand, the cleaning of names, the announcer's
// timing and the browser's list, and ends with two real processes finding each other. Datagrams
// travel over real UDP sockets, so tests pause for their arrival with settle or an empty poll
// before they read. Time for the announcer and browser is the dt passed to update, so periods and
// ageing are tested without waiting. Beacons that the encoder would not write come from
// handBeacon, and RawSender sends them from a chosen loopback address.
extern char** environ;
#endif

namespace pn = pelmora::net;
namespace pp = pelmora::platform;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The beacon of the format's example, written out by hand.
const Bytes kExample = {'P', 'M', 'L', 'D', 0x08, 0x00, 0x06, 0x00, 0x00, 0x00, 'A', 'B', 'C', '1',
                        '2', '3', 0x03, 0x00, 0x00, 0x00, 'A',  'n',  'a',  0x02, 0x04, 0x00, 0x94, 0x10};

// The same values as kExample holds in bytes; port 4244 is 0x1094 and stands there as 0x94, 0x10,
// low byte first.
pn::LanBeacon exampleBeacon() { return {"ABC123", "Ana", 2, 4, false, 4244}; }

// A beacon laid out by hand with free choice of every field.
Bytes handBeacon(const std::string& magic, std::uint16_t version, const std::string& code, const std::string& name,
                 std::uint8_t started, std::uint16_t port) {
    // Built without encodeLanBeacon, so a mistake in the encoder cannot hide the same mistake in
    // the decoder. Players and seats are fixed at 2 and 4; started is a byte, not a bool, so that
    // an invalid 2 can be written.
    Bytes b(magic.begin(), magic.end());
    b.push_back(static_cast<std::uint8_t>(version));
    b.push_back(static_cast<std::uint8_t>(version >> 8));
    for (const std::string* text : {&code, &name}) {
        const auto n = static_cast<std::uint32_t>(text->size());
        // The length goes before the text as 32 bits, low byte first: 6 becomes 06 00 00 00.
        for (int shift = 0; shift < 32; shift += 8) b.push_back(static_cast<std::uint8_t>(n >> shift));
        b.insert(b.end(), text->begin(), text->end());
    }
    b.push_back(2);
    b.push_back(4);
    b.push_back(started);
    b.push_back(static_cast<std::uint8_t>(port));
    b.push_back(static_cast<std::uint8_t>(port >> 8));
    return b;
}

// A raw UDP sender bound to a chosen loopback address, so that beacons can come from several senders.
struct RawSender {
#if defined(_WIN32)
    // Winsock has its own socket type, close function and sendto result type, so the three are
    // named here once and the code below is common to both platforms.
    SOCKET fd = INVALID_SOCKET;
    static int closeSocket(SOCKET socket) { return ::closesocket(socket); }
    using Sent = int;
#else
    int fd = -1;
    static int closeSocket(int socket) { return ::close(socket); }
    using Sent = ssize_t;
#endif
    explicit RawSender(const char* from) {
        // On Windows no socket can be created before Winsock is started, so this comes first.
        pp::initNetworking();
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        // The port stays 0, so the system picks one. Only the address matters, as the browser
        // tells senders apart by host.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &address.sin_addr);
        // A fatal assertion cannot be used in a constructor, hence EXPECT.
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    // The object owns the descriptor and is not to be copied, since each copy would close it.
    ~RawSender() { closeSocket(fd); }
    void send(std::uint16_t port, const Bytes& bytes) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // ASSERT leaves this function, not the calling test. The casts suit Winsock, which takes
        // char data and an int length.
        ASSERT_EQ(::sendto(fd, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
                           reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<Sent>(bytes.size()));
    }
};

// Waits until the browser's socket has something, then lets the rest of a burst arrive.
void settle(const pn::LanBrowser& browser) {
    pp::SocketHandle handles[] = {browser.socket.handle};
    // Returns as soon as one datagram is waiting. The next poll watches no socket, so it can end
    // only by its time-out and serves as a plain pause.
    pp::pollSockets(handles, 2000);
    pp::pollSockets({}, 50);
}

std::unique_ptr<pn::LanBrowser> loopbackBrowser() {
    // The port the system chose is read back from socket.port, which is where the tests send.
    auto browser = pn::LanBrowser::open(0);  // any free port: tests never take the game's port
    EXPECT_TRUE(browser);
    return browser;
}

}  // namespace

TEST(LanBeacon, EncodesTheExampleByteForByte) {
    EXPECT_EQ(pn::encodeLanBeacon(exampleBeacon()), kExample);
    EXPECT_EQ(pn::decodeLanBeacon(kExample), exampleBeacon());
    // Ties handBeacon to the same bytes, so the beacons it builds for the rejection cases fail for
    // the changed field and not for their layout.
    EXPECT_EQ(handBeacon("PMLD", 8, "ABC123", "Ana", 0, 4244), kExample);
}

TEST(LanBeacon, RejectsEverythingThatIsNotAValidBeacon) {
    Bytes trailing = kExample;
    trailing.push_back(0);
    // Most cases spoil one field of the valid example. A code of 7 or a name of 49 breaks the read
    // limit, while a code of 5 reads well and is refused by the exact length check afterwards.
    const std::pair<const char*, Bytes> cases[] = {
        {"trailing byte", trailing},
        {"version 7", handBeacon("PMLD", 7, "ABC123", "Ana", 0, 4244)},
        {"magic", handBeacon("PMLE", 8, "ABC123", "Ana", 0, 4244)},
        {"code of 5", handBeacon("PMLD", 8, "ABC12", "Ana", 0, 4244)},
        {"code of 7", handBeacon("PMLD", 8, "ABC1234", "Ana", 0, 4244)},
        {"name of 49", handBeacon("PMLD", 8, "ABC123", std::string(49, 'n'), 0, 4244)},
        {"started 2", handBeacon("PMLD", 8, "ABC123", "Ana", 2, 4244)},
        {"port 0", handBeacon("PMLD", 8, "ABC123", "Ana", 0, 0)},
        {"empty", {}},
    };
    for (const auto& [what, bytes] : cases) EXPECT_FALSE(pn::decodeLanBeacon(bytes)) << what;
    // The example has 28 bytes, so this tries 0 to 27. Each cut falls short of a field, the last
    // one halfway through the port.
    for (std::size_t size = 0; size < kExample.size(); ++size)
        EXPECT_FALSE(pn::decodeLanBeacon(std::span(kExample.data(), size))) << "cut at " << size;

    // The accepted edges: a name of exactly 48 bytes, started as 1 and the lowest port, 1.
    const auto longest = pn::decodeLanBeacon(handBeacon("PMLD", 8, "ABC123", std::string(48, 'n'), 1, 1));
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->hostName.size(), 48u);
    EXPECT_TRUE(longest->started);
    // The code is checked for length alone, so lower case passes unchanged, and an empty name is
    // no reason to refuse.
    EXPECT_EQ(pn::decodeLanBeacon(handBeacon("PMLD", 8, "abc123", "", 0, 1))->roomCode, "abc123");
}

TEST(LanBeacon, HostNameArrivesCleaned) {
    const auto beacon = pn::decodeLanBeacon(handBeacon("PMLD", 8, "ABC123", "  A\x07na  ", 0, 4244));
    ASSERT_TRUE(beacon);
    EXPECT_EQ(beacon->hostName, "Ana");
    const auto blank = pn::decodeLanBeacon(handBeacon("PMLD", 8, "ABC123", "\x01\x02   ", 0, 4244));
    ASSERT_TRUE(blank);  // still valid, with an empty name
    EXPECT_EQ(blank->hostName, "");
}

TEST(SanitizePlayerName, CleansAsTheRuleSays) {
    const std::string twoByte = "\xC3\xA9";  // é
    // Control characters vanish without leaving a space, so the tab gives "AnnLee", while inner
    // spaces stay. The limit is 48 bytes but never splits a character: 47 + 2 would be 49, so the
    // two-byte one is dropped, while 46 + 2 just fits. The cut comes before the trimming: 10
    // spaces and 45 letters are cut to 48 bytes, which leaves 38 letters.
    const std::pair<std::string, std::string> cases[] = {
        {"  Ann\tLee  ", "AnnLee"},
        {"     ", ""},
        {"", ""},
        {std::string(60, 'a'), std::string(48, 'a')},
        {std::string(47, 'a') + twoByte + "bcd", std::string(47, 'a')},
        {std::string(46, 'a') + twoByte + "bcd", std::string(46, 'a') + twoByte},
        {std::string(10, ' ') + std::string(45, 'b'), std::string(38, 'b')},
        {"Jean Paul", "Jean Paul"},
        {"x\x7fy\r\n", "xy"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(pn::sanitizePlayerName(input), expected) << input;
}

TEST(LanAnnouncer, SendsAtOnceThenOncePerSecondToEveryDestination) {
    auto browser = loopbackBrowser();
    auto announcer = pn::LanAnnouncer::open(browser->socket.port);
    ASSERT_TRUE(announcer);
    // One loopback address listed three times stands for three destinations, so each announcement
    // arrives as three datagrams.
    announcer->destinations = [] { return std::vector<std::string>{"127.0.0.1", "127.0.0.1", "127.0.0.1"}; };

    auto countArrived = [&] {
        int count = 0;
        // A pause without watching any socket, since most calls are expected to send nothing.
        pp::pollSockets({}, 30);
        while (auto datagram = pp::receiveFrom(browser->socket)) {
            EXPECT_EQ(datagram->bytes, kExample);
            ++count;
        }
        return count;
    };
    std::vector<int> perCall;
    for (int call = 0; call < 9; ++call) {
        announcer->update(0.25f, exampleBeacon());
        perCall.push_back(countArrived());
    }
    // The announcer starts with a full second elapsed, so the first call sends and resets it to 0.
    // The next three reach 0.25, 0.5 and 0.75, and the fifth makes exactly 1.0, which sends again.
    // Quarters are exact in binary, so no rounding moves the pattern.
    EXPECT_EQ(perCall, (std::vector<int>{3, 0, 0, 0, 3, 0, 0, 0, 3}));
}

// Senders on 127.0.0.2 and 127.0.0.3 tell the games apart; wine reports every loopback sender as
// 127.0.0.1, so the case runs in the native build only.
#if !defined(_WIN32)
TEST(LanBrowser, ListsRefreshesInPlaceAndFinds) {
    auto browser = loopbackBrowser();
    const std::uint16_t port = browser->socket.port;
    RawSender first("127.0.0.2");
    RawSender second("127.0.0.3");
    first.send(port, kExample);
    // Waiting after each send fixes the order of arrival, and with it the order of the list
    // checked below.
    settle(*browser);
    second.send(port, kExample);
    settle(*browser);
    browser->update(0.1f);
    // The second sender again, now with another code. Entries are matched by code and host
    // together, so this adds a third instead of replacing the second.
    second.send(port, pn::encodeLanBeacon({"ZZZ999", "Bo", 1, 3, true, 5000}));
    settle(*browser);
    browser->update(0.1f);

    ASSERT_EQ(browser->games().size(), 3u);
    // The host is the sender's, the port comes from the beacon; the UDP port the datagram left
    // from appears nowhere.
    EXPECT_EQ(browser->games()[0].address, (pp::Address{"127.0.0.2", 4244}));
    EXPECT_EQ(browser->games()[1].address, (pp::Address{"127.0.0.3", 4244}));
    EXPECT_EQ(browser->games()[2].address, (pp::Address{"127.0.0.3", 5000}));
    EXPECT_EQ(browser->find("ABC123")->address.host, "127.0.0.2");  // the one added first
    EXPECT_FALSE(browser->find("abc123"));
    EXPECT_TRUE(browser->find("ZZZ999")->started);

    // Same code and same host as the first entry, so it must overwrite that entry and leave the
    // list at three.
    pn::LanBeacon fuller = exampleBeacon();
    fuller.players = 3;
    first.send(port, pn::encodeLanBeacon(fuller));
    settle(*browser);
    browser->update(0.1f);
    ASSERT_EQ(browser->games().size(), 3u);
    EXPECT_EQ(browser->games()[0].players, 3);  // replaced where it stood
    EXPECT_EQ(browser->games()[0].address.host, "127.0.0.2");
    EXPECT_DOUBLE_EQ(browser->games()[0].lastSeen, browser->clock);
}
#endif

TEST(LanBrowser, ForgetsGamesOnSummedFrameTime) {
    auto browser = loopbackBrowser();
    RawSender sender("127.0.0.1");
    // Nothing is waiting yet, so this only moves the clock to 9.5. The next update advances the
    // clock before it reads, which is why the game is stamped 10.0.
    browser->update(9.5f);
    sender.send(browser->socket.port, kExample);
    settle(*browser);
    browser->update(0.5f);  // clock 10.0: the game is refreshed
    ASSERT_EQ(browser->games().size(), 1u);
    EXPECT_DOUBLE_EQ(browser->games()[0].lastSeen, 10.0);
    browser->update(3.0f);
    browser->update(0.5f);  // clock 13.5: exactly 3.5 old, still listed
    EXPECT_EQ(browser->games().size(), 1u);
    // Games go when older than 3.5, not at 3.5, so this one millisecond makes the difference. The
    // earlier steps are exact in binary, which lets the test stand right on the limit.
    browser->update(0.001f);
    EXPECT_TRUE(browser->games().empty());
}

TEST(LanBrowser, DrainsAFloodOfInvalidDatagramsInOneUpdate) {
    auto browser = loopbackBrowser();
    const std::uint16_t port = browser->socket.port;
    RawSender sender("127.0.0.1");
    sender.send(port, kExample);
    settle(*browser);
    browser->update(0.1f);
    ASSERT_EQ(browser->games().size(), 1u);
    const auto before = browser->games()[0];

    // Empty, over-long and malformed datagrams, then one valid beacon of another room behind them.
    Bytes overLong = kExample;
    // Starts with a complete valid beacon, so what must get it refused is the surplus behind it.
    overLong.resize(3000, 0x55);
    for (int i = 0; i < 30; ++i) {
        // An empty datagram must not be mistaken for an empty socket, or the loop would stop
        // before the valid beacon at the end.
        sender.send(port, {});
        if (i % 3 == 0) sender.send(port, overLong);
        // Names the listed game's code and comes from its host, so if its bad started byte were
        // let through it would overwrite the entry and change the host name.
        sender.send(port, handBeacon("PMLD", 8, "ABC123", "Mallory", 2, 4244));
        sender.send(port, Bytes(kExample.begin(), kExample.end() - 1));
    }
    sender.send(port, pn::encodeLanBeacon({"NEW456", "Cy", 1, 2, false, 4300}));
    settle(*browser);
    browser->update(0.1f);
    ASSERT_EQ(browser->games().size(), 2u);
    EXPECT_EQ(browser->games()[0].hostName, before.hostName);  // untouched by the invalid ones
    EXPECT_EQ(browser->games()[0].players, before.players);
    EXPECT_EQ(browser->games()[1].roomCode, "NEW456");
    // 30 rounds make 90 datagrams plus 10 over-long ones, then the valid one. None may be left
    // after a single update.
    EXPECT_FALSE(pp::receiveFrom(browser->socket));
}

#if !defined(_WIN32)
// Two processes, each announcing a room and browsing for the other's. They run in two network
// namespaces joined by a virtual link that this test makes, so that real broadcasts stay off every
// other network; where namespaces cannot be made, the beacons go to 127.0.0.1 instead.
namespace {

// Returns 0 when the command succeeded; its output is thrown away, so a failure shows in the
// result alone.
int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// pid stays -1 when the process could not be started; output is the path of the file it prints to,
// not the text.
struct PeerRun {
    pid_t pid = -1;
    std::string output;
};

PeerRun startPeer(const std::vector<std::string>& arguments, const std::string& output) {
    std::vector<char*> argv;
    // argv needs writable strings, and its pointers must stay valid until the spawn, so they point
    // into this copy, which is not changed after they are taken.
    std::vector<std::string> copy = arguments;
    for (std::string& argument : copy) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    PeerRun peer;
    peer.output = output;
    // The p variant searches PATH, which plain "ip" needs. It returns an error number instead of
    // setting errno, and after a failure the pid it left cannot be relied on.
    if (posix_spawnp(&peer.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) peer.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return peer;
}

// Exit status and printed text of a peer; the peer stops by itself within its time limit.
std::pair<int, std::string> finish(const PeerRun& peer) {
    int status = 0;
    // The pid test has to come first, as waitpid with -1 would wait for any child, here possibly
    // the other peer.
    if (peer.pid <= 0 || ::waitpid(peer.pid, &status, 0) != peer.pid) return {-1, ""};
    std::stringstream text;
    {
        // The inner block closes the file before it is unlinked.
        std::ifstream in(peer.output);
        text << in.rdbuf();
    }
    ::unlink(peer.output.c_str());
    // A peer ended by a signal has no exit status and counts as -1, which fails the test's check
    // for 0.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

struct Namespaces {
    std::string a, b;
    bool made = false;

    Namespaces() {
        // The process id in the names keeps test runs at the same time apart.
        const std::string id = std::to_string(::getpid());
        a = "pmlana" + id;
        b = "pmlanb" + id;
        const std::string va = "pmva" + id, vb = "pmvb" + id;
        // Making namespaces needs root. The names are set before this return because the
        // destructor uses them either way.
        if (::geteuid() != 0) return;
        // Each step needs the ones before it: the namespaces exist before the link's ends move in,
        // and the addresses are set inside them. The first failure stops the chain and leaves made
        // false.
        made = run("ip netns add " + a) == 0 && run("ip netns add " + b) == 0 &&
               run("ip link add " + va + " type veth peer name " + vb) == 0 &&
               run("ip link set " + va + " netns " + a) == 0 && run("ip link set " + vb + " netns " + b) == 0 &&
               run("ip -n " + a + " addr add 10.99.0.1/24 brd + dev " + va) == 0 &&
               run("ip -n " + b + " addr add 10.99.0.2/24 brd + dev " + vb) == 0 &&
               run("ip -n " + a + " link set " + va + " up") == 0 && run("ip -n " + b + " link set " + vb + " up") == 0 &&
               run("ip -n " + a + " link set lo up") == 0 && run("ip -n " + b + " link set lo up") == 0;
    }
    // Runs after a partial set-up too; deleting a namespace that is not there just fails, and the
    // result is ignored. The virtual link goes with the namespaces that hold its ends.
    ~Namespaces() {
        run("ip netns del " + a);
        run("ip netns del " + b);
    }
};

std::uint16_t freeUdpPort() {
    // Port 0 lets the system choose, and the number is returned for a peer to use; 0 means no
    // socket could be bound.
    auto socket = pp::bindUdp(0, false);
    return socket ? socket->port : 0;
}

}  // namespace

TEST(LanDiscoveryProcesses, AnnouncerAndBrowserInTwoProcessesSeeEachOther) {
    const std::string peer = PELMORA_LAN_PEER;
    // Ends in a dash, not a slash: it is a prefix for the output file names, with the process id
    // to keep runs apart.
    const std::string dir = ::testing::TempDir() + "pelmora-" + std::to_string(::getpid()) + "-";
    Namespaces namespaces;
    PeerRun first, second;
    std::string expectFirst, expectSecond;
    if (namespaces.made) {
        // Real broadcasts on the game's own port, inside the two namespaces.
        first = startPeer({"ip", "netns", "exec", namespaces.a, peer, "AAA111", "BBB222", "4243", "8"},
                          dir + "lan_peer_a.txt");
        second = startPeer({"ip", "netns", "exec", namespaces.b, peer, "BBB222", "AAA111", "4243", "8"},
                           dir + "lan_peer_b.txt");
        // 4244 is the port carried in the beacon, unlike 4243, where the beacons themselves are
        // sent.
        expectFirst = "found BBB222 at 10.99.0.2:4244";
        expectSecond = "found AAA111 at 10.99.0.1:4244";
    } else {
        std::printf("network namespaces unavailable: beacons go to 127.0.0.1\n");
        // On one host the peers need a port each. They are passed crosswise below, so each peer's
        // beacons go to the other.
        const std::uint16_t portA = freeUdpPort(), portB = freeUdpPort();
        first = startPeer({peer, "AAA111", "BBB222", std::to_string(portA), "8", std::to_string(portB), "127.0.0.1"},
                          dir + "lan_peer_a.txt");
        second = startPeer({peer, "BBB222", "AAA111", std::to_string(portB), "8", std::to_string(portA), "127.0.0.1"},
                           dir + "lan_peer_b.txt");
        expectFirst = "found BBB222 at 127.0.0.1:4244";
        expectSecond = "found AAA111 at 127.0.0.1:4244";
    }
    // Both peers are already running, so waiting for them in turn costs no extra time. Both are
    // collected before the first check, so neither a process nor its file is left behind.
    const auto [statusA, outputA] = finish(first);
    const auto [statusB, outputB] = finish(second);
    EXPECT_EQ(statusA, 0) << outputA;
    EXPECT_EQ(statusB, 0) << outputB;
    // Searched for as a part of the output, so other printed lines do no harm.
    EXPECT_NE(outputA.find(expectFirst + " from \"Peer BBB222\""), std::string::npos) << outputA;
    EXPECT_NE(outputB.find(expectSecond + " from \"Peer AAA111\""), std::string::npos) << outputB;
}
#endif
