// pelmora-netplay: a headless player of network games. It owns a network controller, runs its frame
// loop on real time (frames of at most 0.1 s), hosts or joins a room, and plays its own seat through
// the network game session with a bot of the chosen level (the default move when the bot's choice is
// refused). Its lines on standard output: "room CODE", "seat S", "started", "promoted",
// "result DIGEST TURNS WINNER" or "reject.NAME". Exit 0 at the end of the game (or once a requested
// save is written), 1 on time-out, refusal or a room not found, 2 on a usage error.
#include <array>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ai/bot.hpp"
#include "ai/bot_factory.hpp"
#include "client/session/atomic_file.hpp"
#include "client/netplay/network_controller.hpp"
#include "client/session/save_file.hpp"
#include "engine/bytes.hpp"
#include "engine/config_codec.hpp"
#include "engine/game_log.hpp"
#include "net/rtc_webrtcbin.hpp"

namespace {

using namespace pelmora;
using client::NetworkController;

// Turns a command line into one run of a NetworkController, with main parsing into Options, run
// setting up the controller and opening the room, and PlayLoop polling it until a step yields an
// exit code. A frame updates the controller first and then lets each step look at the new state,
// so the steps keep little state beyond what was already printed, asked or awaited. Host and
// client share the same loop, and a client may become the host in the middle of it, so the steps
// ask the controller for its current role each time. Messages about failures go to standard error,
// apart from the lines scripts read on standard output.
const char* const kUsage =
    "usage: pelmora-netplay host [--name N] [--config HEX] [--seats h,b,...] [--migrate] [--timer S]\n"
    "                            [--save-after N FILE] [--from-save FILE] COMMON\n"
    "       pelmora-netplay join (ADDRESS CODE | --code CODE | --online CODE) [--name N] [--rejoin-file FILE]\n"
    "                            [--trust-beacon] COMMON\n"
    "COMMON: [--server HOST:PORT [--no-tls] [--ca FILE] (--guest NAME | --login USER:PASS)] [--ice URL|none]\n"
    "        [--rtc-local-address A] [--lan-port P] [--beacon-to A] [--bot-delay S] [--level L] [--timeout S]\n"
    "        [--dump-log FILE]\n";

// The defaults double as the mark of an option not given: an empty string or list, a zero timer or
// saveAfter, or an unset optional. run and its helpers test for these, so a new default has to
// stay outside the values that parse accepts.
struct Options {
    bool hosting = false;
    std::string name;
    std::optional<engine::GameConfig> config;
    std::vector<char> seats;  // 'h' a player's seat, 'b' a bot, the first being the host's own
    bool migrate = false;
    std::uint16_t timer = 0;
    std::uint64_t saveAfter = 0;
    std::string saveFile;
    std::string fromSave;
    std::string address;
    std::string code;
    // Stays Address when hosting, so the check that --online needs --server does not touch a host.
    enum class JoinBy { Address, Code, Online } joinBy = JoinBy::Address;
    std::string rejoinFile;
    bool trustBeacon = false;
    std::string server;
    bool tls = true;
    std::string caFile;
    std::string guest;
    std::string login;
    // Tells --ice none from no --ice at all, since ice is empty in both cases.
    bool iceGiven = false;
    std::vector<std::string> ice;
    bool loopbackCandidates = false;
    std::optional<std::uint16_t> lanPort;
    std::string beaconTo;
    float botDelay = 0.5f;
    std::uint8_t level = 1;
    double timeout = 120;
    std::string dumpLog;
};

// Takes what strtod takes, so 1e2 is 100, but the whole text must be used up: 15s is refused. On
// failure out keeps its value. Callers that need an integer cast the result, which drops a
// fraction: a timer of 15.7 becomes 15.
bool parseNumber(std::string_view text, double low, double high, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const std::string copy(text);
    const double value = std::strtod(copy.c_str(), &end);
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (end != copy.c_str() + copy.size() || !(value >= low && value <= high)) return false;
    out = value;
    return true;
}

// The error text of a bad command line, or none.
std::optional<std::string> parse(int argc, char** argv, Options& options) {
    if (argc < 2) return "a mode is needed";
    const std::string_view mode = argv[1];
    if (mode != "host" && mode != "join") return "the mode is host or join";
    options.hosting = mode == "host";
    int i = 2;
    // How to find the room comes directly after the mode; the options are read from where this
    // part leaves i.
    if (!options.hosting) {
        if (i >= argc) return "join needs ADDRESS CODE, --code CODE or --online CODE";
        const std::string_view first = argv[i];
        if (first == "--code" || first == "--online") {
            if (i + 1 >= argc) return std::string(first) + " needs a value";
            options.joinBy = first == "--code" ? Options::JoinBy::Code : Options::JoinBy::Online;
            options.code = argv[i + 1];
            i += 2;
        } else {
            // Catches a command such as join --name Bob, which would otherwise take --name as the
            // address and Bob as the code.
            if (i + 1 >= argc || first.starts_with("--")) return "join needs ADDRESS CODE";
            options.address = argv[i];
            options.code = argv[i + 1];
            i += 2;
        }
    }
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves i onto the value it returns, so the loop's own ++i goes on with the next option.
        // An option with two values calls it twice.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        double number = 0;
        // The options without a value are matched first, because the last branch takes the next
        // argument before it looks at the name. An option of the other mode matches no branch and
        // is refused there.
        if (arg == "--migrate" && options.hosting) {
            options.migrate = true;
        } else if (arg == "--no-tls") {
            options.tls = false;
        } else if (arg == "--trust-beacon" && !options.hosting) {
            options.trustBeacon = true;
        } else {
            std::optional<std::string> text = value();
            if (!text) return std::string(arg) + " needs a value";
            if (arg == "--name") {
                options.name = *text;
            } else if (arg == "--config" && options.hosting) {
                std::optional<std::vector<std::uint8_t>> bytes = engine::parseHexBytes(*text);
                if (!bytes) return "--config takes hex digits";
                engine::ByteReader reader(*bytes);
                options.config = engine::readConfig(reader);
                // Bytes left over after the configuration are an error as well. The config is
                // stored before this check, which does no harm because an error ends the program
                // before options is used.
                if (reader.error || !reader.atEnd()) return "--config is not a configuration";
            } else if (arg == "--seats" && options.hosting) {
                // A repeated --seats replaces the earlier list, whereas each --ice URL adds to its
                // list.
                options.seats.clear();
                std::stringstream list(*text);
                std::string item;
                // The text h,b,b gives three seats; an empty item, as in h,,b, is neither letter
                // and is refused.
                while (std::getline(list, item, ',')) {
                    if (item != "h" && item != "b") return "--seats takes h and b separated by commas";
                    options.seats.push_back(item[0]);
                }
                // The size is tested first, so an empty list is refused before seats[0] is read.
                if (options.seats.size() < 2 || options.seats.size() > 6 || options.seats[0] != 'h')
                    return "--seats lists 2 to 6 seats, the first (the host's own) h";
            } else if (arg == "--timer" && options.hosting) {
                if (!parseNumber(*text, 15, 600, number)) return "--timer takes 15 to 600 seconds";
                options.timer = static_cast<std::uint16_t>(number);
            } else if (arg == "--save-after" && options.hosting) {
                if (!parseNumber(*text, 1, 100000, number)) return "--save-after takes a count of actions and a file";
                options.saveAfter = static_cast<std::uint64_t>(number);
                // The second value of this option: value() has already moved past the count.
                std::optional<std::string> file = value();
                if (!file) return "--save-after takes a count of actions and a file";
                options.saveFile = *file;
            } else if (arg == "--from-save" && options.hosting) {
                options.fromSave = *text;
            } else if (arg == "--rejoin-file" && !options.hosting) {
                options.rejoinFile = *text;
            } else if (arg == "--server") {
                options.server = *text;
            } else if (arg == "--ca") {
                options.caFile = *text;
            } else if (arg == "--guest") {
                options.guest = *text;
            } else if (arg == "--login") {
                // serverStep splits the text at the first colon and relies on finding one.
                if (text->find(':') == std::string::npos) return "--login takes USER:PASS";
                options.login = *text;
            } else if (arg == "--ice") {
                options.iceGiven = true;
                if (*text != "none") options.ice.push_back(*text);
            } else if (arg == "--rtc-local-address") {
                // Host candidates come from loopback only: the one address this build can pin.
                if (*text != "127.0.0.1") return "--rtc-local-address takes 127.0.0.1";
                options.loopbackCandidates = true;
            } else if (arg == "--lan-port") {
                if (!parseNumber(*text, 1, 65535, number)) return "--lan-port takes a port";
                options.lanPort = static_cast<std::uint16_t>(number);
            } else if (arg == "--beacon-to") {
                options.beaconTo = *text;
            } else if (arg == "--bot-delay") {
                if (!parseNumber(*text, 0, 60, number)) return "--bot-delay takes 0 to 60 seconds";
                options.botDelay = static_cast<float>(number);
            } else if (arg == "--level") {
                if (!parseNumber(*text, 0, 2, number)) return "--level takes 0, 1 or 2";
                options.level = static_cast<std::uint8_t>(number);
            } else if (arg == "--timeout") {
                if (!parseNumber(*text, 0.1, 86400, number)) return "--timeout takes seconds";
                options.timeout = number;
            } else if (arg == "--dump-log") {
                options.dumpLog = *text;
            } else {
                return "unknown option " + std::string(arg);
            }
        }
    }
    // The two empty() results are equal when both or neither are given, so exactly one passes.
    if (!options.server.empty() && options.guest.empty() == options.login.empty())
        return "--server needs one of --guest and --login";
    // Without a server these would be dropped silently, so they are refused instead.
    if (options.server.empty() && (!options.guest.empty() || !options.login.empty() || !options.caFile.empty()))
        return "--guest, --login and --ca need --server";
    if (options.joinBy == Options::JoinBy::Online && options.server.empty()) return "--online needs --server";
    // The save brings its own configuration and seats, so giving them here would contradict it.
    if (!options.fromSave.empty() && (options.config || !options.seats.empty()))
        return "--from-save takes its room from the save";
    return std::nullopt;
}

// The position in the table is the reason number, so the order of the names matters. A reason of 6
// or more, which a newer host could send, is printed as Unknown instead of reading past the table.
const char* rejectName(std::uint8_t reason) {
    static const char* names[] = {"BadProtocol", "WrongRoom", "RoomFull", "GameInProgress", "InvalidToken", "Kicked"};
    return reason < 6 ? names[reason] : "Unknown";
}

// Flushed line by line, because output to a pipe is otherwise held back in a buffer and a script
// waiting for the room code would not see it.
void line(const std::string& text) {
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The rejoin file: the room code, the host address and the seat token in hex, one a line.
struct RejoinData {
    std::string code;
    std::string hostAddress;
    client::SeatToken token{};
};

// A missing file is no error, as on a first run before any seat was given, and returns nothing
// without a message. A file that is there but cannot be used is reported, and the run goes on as a
// new player.
std::optional<RejoinData> readRejoinFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    RejoinData data;
    std::string tokenHex;
    if (!std::getline(in, data.code) || !std::getline(in, data.hostAddress) || !std::getline(in, tokenHex)) {
        std::fprintf(stderr, "pelmora-netplay: %s is not a rejoin file; joining as a new player\n", path.c_str());
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> bytes = engine::parseHexBytes(tokenHex);
    // The length must match exactly, since the copy below writes into an array of fixed size.
    if (!bytes || bytes->size() != data.token.size()) {
        std::fprintf(stderr, "pelmora-netplay: %s holds no seat token; joining as a new player\n", path.c_str());
        return std::nullopt;
    }
    std::copy(bytes->begin(), bytes->end(), data.token.begin());
    return data;
}

// Writes the three lines in the order readRejoinFile reads them. The token gives its holder the
// seat back, hence a file readable by its owner only. A failed write is reported and the game goes
// on.
void writeRejoinFile(const std::string& path, const RejoinData& data) {
    const std::string text = data.code + "\n" + data.hostAddress + "\n" + engine::formatHexBytes(data.token) + "\n";
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (std::optional<std::string> error = client::writeFileAtomic(path, bytes, client::FileAccess::OwnerOnly))
        std::fprintf(stderr, "pelmora-netplay: %s\n", error->c_str());
}

// The result tells gameOver whether to try again on the next frame.
bool dumpLog(const std::string& path, const engine::GameLog& log) {
    const std::vector<std::uint8_t> bytes = engine::writeGameLog(log);
    if (std::optional<std::string> error = client::writeFileAtomic(path, bytes, client::FileAccess::OwnerOnly)) {
        std::fprintf(stderr, "pelmora-netplay: %s\n", error->c_str());
        return false;
    }
    return true;
}

// The signal handlers do nothing but set this flag, as little else is allowed inside one;
// PlayLoop::run reads it before each frame and stops in the normal way.
volatile std::sig_atomic_t stopRequested = 0;

// The controller's knobs that come straight from the options.
void configureController(NetworkController& controller, const Options& options) {
    controller.botDelay = options.botDelay;
    controller.resumeSeat = options.trustBeacon;
    // True for --ice none without any URL. URLs take another path, through the server settings in
    // connectServer.
    controller.noIceServers = options.iceGiven && options.ice.empty();
    if (options.lanPort) controller.lanPort = *options.lanPort;
    if (!options.beaconTo.empty()) {
        const std::string to = options.beaconTo;
        // The function owns a copy of the address, so it does not depend on how long options
        // lives.
        controller.beaconDestinations = [to]() { return std::vector<std::string>{to}; };
    }
}

// Opens the link to the online services; false when --server is not HOST:PORT.
bool connectServer(NetworkController& controller, const Options& options) {
    // The choice of candidates is set before WebRTC is brought up and before any connection is
    // made.
    if (options.loopbackCandidates) net::rtc::setLoopbackCandidates(true);
    // Reported but not fatal: the run goes on without WebRTC.
    if (!net::rtc::warmUp()) std::fprintf(stderr, "pelmora-netplay: WebRTC is not available\n");
    std::optional<platform::Address> address = platform::parseHostPort(options.server, net::srv::kDefaultPort);
    if (!address) {
        std::fprintf(stderr, "pelmora-netplay: --server takes HOST:PORT\n");
        return false;
    }
    client::ServerSettings settings;
    settings.host = address->host;
    settings.port = address->port;
    settings.tls = options.tls;
    settings.caFile = options.caFile;
    settings.iceServers = options.ice;
    // Starts the link and does not wait for it. The sign-in is sent later, by
    // PlayLoop::serverStep, once the link is connected.
    controller.connectServer(settings, net::srv::Token{});
    return true;
}

// Hosts a new room, or the saved one with --from-save; false after saying why it could not.
bool hostRoom(NetworkController& controller, const Options& options, const std::string& name) {
    bool hosted = false;
    if (!options.fromSave.empty()) {
        std::ifstream in(options.fromSave, std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being read as a
        // function declaration.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto record = client::readSaveFile(bytes);
        // A file that cannot be opened leaves the stream failed and bytes empty, so it ends here
        // as well. Reading through stream buffer iterators does not set the stream's end-of-file
        // state, so a complete read still passes the test of in. The kind is looked at last, when
        // the record is known to exist.
        if (!in || !record.hasValue() || record.value().kind != client::SaveKind::Hosted) {
            std::fprintf(stderr, "pelmora-netplay: %s is not a save of a hosted game\n", options.fromSave.c_str());
            return false;
        }
        hosted = controller.hostSaved(name, record.value(), true);
    } else {
        client::RoomSettings settings;
        if (options.config) settings.config = *options.config;
        // The number of seats listed wins over the player count in --config: h,b,b makes a room
        // for 3.
        if (!options.seats.empty()) settings.config.players = static_cast<std::int32_t>(options.seats.size());
        settings.hostDeparture = options.migrate ? 1 : 0;
        settings.turnTimer = options.timer;
        hosted = controller.host(name, settings, true);
        if (hosted) {
            // Starts at 1 because seat 0 is the host's own. Seats marked h are left as the room
            // made them, waiting for players. The game host exists here because hosting succeeded.
            for (std::size_t seat = 1; seat < options.seats.size(); ++seat) {
                if (options.seats[seat] == 'b')
                    controller.gameHost()->setSeatKind(static_cast<std::uint8_t>(seat), client::kSeatBot);
            }
        }
    }
    if (!hosted) {
        std::fprintf(stderr, "pelmora-netplay: the room could not be hosted\n");
        return false;
    }
    return true;
}

// Joins the room the options name, by address, by code or online; false after saying why it could not.
bool joinRoom(NetworkController& controller, const Options& options, const std::string& name) {
    if (options.joinBy == Options::JoinBy::Address) {
        if (!controller.join(name, options.address, options.code)) {
            std::fprintf(stderr, "pelmora-netplay: cannot join %s with code %s\n", options.address.c_str(), options.code.c_str());
            return false;
        }
    } else if (options.joinBy == Options::JoinBy::Code) {
        controller.joinByCode(name, options.code, "");
        // joinByCode gives no result to test, so a malformed code is read from the status it
        // leaves at once. A room that cannot be found shows up later, in joinFailure.
        if (controller.status == NetworkController::Status::Failed) {
            std::fprintf(stderr, "pelmora-netplay: %s is not a room code\n", options.code.c_str());
            return false;
        }
    } else {
        if (!controller.joinOnline(name, options.code)) {
            std::fprintf(stderr, "pelmora-netplay: %s is not a room code\n", options.code.c_str());
            return false;
        }
    }
    // True means that the join was begun, not that a seat was given; PlayLoop::joinFailure watches
    // for a refusal during the frames.
    return true;
}

// The frames of one run from the opened room to its end: each step may end the run with an exit code.
class PlayLoop {
public:
    // Keeps references to all three arguments, so they have to outlive the loop. The bot's seed is
    // put together from two 32-bit draws and differs from run to run.
    PlayLoop(const Options& options, NetworkController& controller, std::optional<RejoinData>& rejoin)
        : options_(options),
          controller_(controller),
          rejoin_(rejoin),
          bot_(ai::makeBot(options.level, (std::uint64_t{entropy_()} << 32) | entropy_())),
          wasClient_(!options.hosting) {}

    // Polls until the run is over, and returns its exit code.
    int run() {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        auto last = start;
        for (;;) {
            // A stop by signal ends with 1 like a time-out, and run still closes the session and
            // stops the controller.
            if (stopRequested) return 1;
            const auto now = Clock::now();
            // After a stall of 2 s the controller is moved on by 0.1 s, while elapsed counts the
            // full 2 s. Timers inside the controller may therefore lag behind the limits measured
            // here.
            const float dt = std::min(0.1f, std::chrono::duration<float>(now - last).count());
            last = now;
            const double elapsed = std::chrono::duration<double>(now - start).count();
            // The limit covers the whole run, from the opened room through the waits after the
            // game is over.
            if (elapsed > options_.timeout) {
                std::fprintf(stderr, "pelmora-netplay: time-out after %.0f s\n", options_.timeout);
                return 1;
            }
            if (std::optional<int> exitCode = frame(elapsed, dt)) return *exitCode;
            // Gives the processor away between frames, at no more than about 250 frames a second.
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    }

    // The session is closed before the controller stops.
    void closeSession() { session_.reset(); }

private:
    // The order matters: the controller's update comes first so that the steps see its news,
    // failures end the run before progress is printed, and the game is started before the session
    // is looked for.
    std::optional<int> frame(double elapsed, float dt) {
        controller_.update(dt);
        const std::shared_ptr<net::ServerClient>& server = controller_.serverClient();
        if (std::optional<int> exitCode = serverStep(server, elapsed)) return exitCode;
        if (std::optional<int> exitCode = joinFailure()) return exitCode;
        reportProgress();
        startWhenFull();
        // Made once, on the first frame that finds the game started, and kept until closeSession.
        if (!session_ && controller_.gameStarted()) session_ = client::makeNetworkGameSession(controller_);
        if (session_ && !printedStarted_) {
            line("started");
            printedStarted_ = true;
        }
        // The controller may hold neither role for a while, so moves wait until there is one.
        // gameOver relies on this: when there is no host it uses the client without testing it.
        if (session_ && (controller_.gameHost() || controller_.gameClient())) {
            // Comes before the bot's move, so no further action is added once the count is
            // reached.
            if (std::optional<int> exitCode = saveWhenDue()) return exitCode;
            return play(server, elapsed);
        }
        return std::nullopt;
    }

    // Signs in on every link that is welcomed and not signed in (again after a lost link), and reports
    // what the server refused.
    std::optional<int> serverStep(const std::shared_ptr<net::ServerClient>& server, double elapsed) {
        // kConnected means welcomed but not signed in, and the state stays so while an answer is
        // on its way. Without the 5 s gap a request would go out on each frame.
        if (server && server->state == net::ServerClient::kConnected &&
            (!signInAskedAt_ || elapsed - *signInAskedAt_ > 5.0)) {
            signInAskedAt_ = elapsed;
            if (!options_.guest.empty()) {
                server->guestLogin(options_.guest);
            } else {
                // Split at the first colon, so the password may contain more: ann:a:b signs in ann
                // with a:b.
                const std::size_t colon = options_.login.find(':');
                server->login(options_.login.substr(0, colon), options_.login.substr(colon + 1));
            }
        }
        if (server && server->state == net::ServerClient::kIncompatible) {
            std::fprintf(stderr, "pelmora-netplay: the server refused this client\n");
            return 1;
        }
        // Printed once and then cleared, so it is not repeated on the next frame. An error from
        // the server does not end the run by itself; its effects, such as a failed join, do.
        if (controller_.lastError) {
            std::fprintf(stderr, "pelmora-netplay: server error %u for request %u\n",
                         unsigned(controller_.lastError->code), unsigned(controller_.lastError->requestTag));
            controller_.lastError.reset();
        }
        return std::nullopt;
    }

    std::optional<int> joinFailure() {
        if (controller_.status == NetworkController::Status::Failed) {
            client::GameClient* gameClient = controller_.gameClient();
            // A refusal by the host goes to standard output under its name, where a script can act
            // on it; other failures are told on standard error. Both exit with 1.
            if (gameClient && gameClient->rejected) {
                line(std::string("reject.") + rejectName(gameClient->rejectReason));
            } else {
                std::fprintf(stderr, "pelmora-netplay: the join failed\n");
            }
            return 1;
        }
        if (controller_.status == NetworkController::Status::NotFound) {
            std::fprintf(stderr, "pelmora-netplay: room %s not found\n", options_.code.c_str());
            return 1;
        }
        return std::nullopt;
    }

    // The room code, a promotion to host and each new seat, once each; a client's seat also goes to the
    // rejoin file when it changes.
    void reportProgress() {
        if (!printedRoom_) {
            // There is no code until the controller knows one, so this is asked on each frame
            // until the line is printed.
            if (const char* code = controller_.roomCode()) {
                line(std::string("room ") + code);
                printedRoom_ = true;
            }
        }
        // wasClient_ starts false in host mode, so a room hosted from the start does not count as
        // a promotion.
        if (wasClient_ && controller_.gameHost()) {
            line("promoted");
            wasClient_ = false;
        }
        std::uint8_t seatNow = engine::kNoSeat;
        // The host is asked first, so after a promotion the seat comes from the new role.
        if (client::GameHost* host = controller_.gameHost()) {
            seatNow = host->hostSeat();
        } else if (client::GameClient* gameClient = controller_.gameClient()) {
            seatNow = gameClient->seat;
            if (!options_.rejoinFile.empty() && gameClient->welcomed && gameClient->seat != engine::kNoSeat &&
                (!rejoin_ || rejoin_->token != gameClient->token || rejoin_->code != gameClient->lobby.roomCode)) {
                // A client may be welcomed before it knows the room code. The data is then kept
                // with an empty code and not written; when the code arrives it differs from the
                // stored one, this branch runs again and the file is written.
                rejoin_ = RejoinData{gameClient->lobby.roomCode, controller_.hostAddress, gameClient->token};
                if (!rejoin_->code.empty()) writeRejoinFile(options_.rejoinFile, *rejoin_);
            }
        }
        // Printed again when the seat changes, but not while there is none.
        if (seatNow != engine::kNoSeat && seatNow != printedSeat_) {
            line("seat " + std::to_string(seatNow));
            printedSeat_ = seatNow;
        }
    }

    // The host starts once every player's seat is taken.
    void startWhenFull() {
        // A room from a save is left out: its game is already under way, so it is not started with
        // a new seed.
        if (client::GameHost* host = controller_.gameHost(); host && !host->isStarted() && options_.fromSave.empty()) {
            bool full = true;
            for (const client::LobbySeat& seat : host->lobby().seats) {
                // A bot seat counts as taken. A player's seat counts once someone is connected to
                // it, so a player who leaves before the start holds it back again.
                if (seat.kind == client::LobbySeat::kOpen || (seat.kind == client::LobbySeat::kHuman && !seat.connected)) full = false;
            }
            if (full && host->canStart()) host->start((std::uint64_t{entropy_()} << 32) | entropy_());
        }
    }

    // With --save-after, the host stores the game once that many actions were played, and the run ends.
    std::optional<int> saveWhenDue() {
        client::GameHost* host = controller_.gameHost();
        // Tests for at least that many, because one frame can add several actions: with 50 asked
        // for, a log that grows from 49 to 52 still triggers the save. A client, or a run without
        // --save-after, goes on playing.
        if (!host || options_.saveAfter == 0 || host->gameLog().actions.size() < options_.saveAfter)
            return std::nullopt;
        client::GameHost::ResumePoint point = host->makeResumeData();
        client::SaveRecord record;
        record.kind = client::SaveKind::Hosted;
        record.time = static_cast<std::int64_t>(std::time(nullptr));
        // The seat stored is the one the resume point names, so the save says which seat is the
        // hosting player's own.
        record.seat = point.seat;
        record.resume = std::move(point.resume);
        record.actions = std::move(point.actions);
        if (std::optional<std::string> error = client::storeSaveFile(options_.saveFile, record)) {
            std::fprintf(stderr, "pelmora-netplay: %s\n", error->c_str());
            return 1;
        }
        return 0;
    }

    std::optional<int> play(const std::shared_ptr<net::ServerClient>& server, double elapsed) {
        const engine::GameState& view = session_->state();
        // Any event or refusal counts as the answer to the move sent, which lets the bot choose
        // again from the new state.
        if (!session_->takeEvents().empty() || !session_->takeRejections().empty()) awaiting_ = false;
        // Without this limit an answer that does not arrive would leave the bot waiting until the
        // time-out of the whole run.
        if (awaiting_ && elapsed - awaitingSince_ > 3.0) awaiting_ = false;
        if (view.phase == engine::Phase::GameOver) return gameOver(server, view, elapsed);
        // A move needs no answer outstanding, the bot delay passed and a live connection;
        // otherwise the frame ends and the next one asks again.
        if (!awaiting_ && elapsed >= nextMoveAt_ && session_->connectionStatus() == client::kConnected)
            move(view, elapsed);
        return std::nullopt;
    }

    // Prints the result once, writes the log with --dump-log, and ends the run when the log is written, the
    // other players have left and the server recorded the result (each waited for a bounded time).
    std::optional<int> gameOver(const std::shared_ptr<net::ServerClient>& server, const engine::GameState& view,
                                double elapsed) {
        // The time of the first frame after the end also serves as the mark that the result was
        // printed.
        if (!gameOverAt_) {
            gameOverAt_ = elapsed;
            // Large enough: 7 characters for the word and its space, 16 for the digest and at most
            // 11 for each number with its space, 45 in all plus the closing zero.
            char text[96];
            std::snprintf(text, sizeof text, "result %016" PRIx64 " %u %u", view.resultDigest(), unsigned(view.turn),
                          unsigned(view.winner));
            line(text);
        }
        const double since = elapsed - *gameOverAt_;
        const bool signedIn = server && server->state == net::ServerClient::kSignedIn;
        if (controller_.resultRecorded && !recordedNoted_) {
            std::fprintf(stderr, "pelmora-netplay: result recorded\n");
            recordedNoted_ = true;
        }
        bool logReady = true;
        // Tried on each frame until it succeeds. The host has its log at hand; a client waits here
        // until the final log has arrived from the host.
        if (!options_.dumpLog.empty() && !logWritten_) {
            if (client::GameHost* host = controller_.gameHost()) {
                logWritten_ = dumpLog(options_.dumpLog, host->gameLog());
            } else if (controller_.gameClient()->finalLog) {
                logWritten_ = dumpLog(options_.dumpLog, *controller_.gameClient()->finalLog);
            }
            logReady = logWritten_;
        }
        // Matters to a host, which stays until the connected players have left so that the room
        // does not close on them at once. For a client it stays true.
        bool playersGone = true;
        if (client::GameHost* host = controller_.gameHost()) {
            for (std::size_t seat = 0; seat < host->seats().size(); ++seat) {
                if (seat != host->hostSeat() && host->seats()[seat].kind == client::kSeatHuman &&
                    host->seats()[seat].connected)
                    playersGone = false;
            }
        }
        // Waits up to 15 s for the server to record the result, and not at all when no one is
        // signed in.
        const bool recordedOrNot = !signedIn || controller_.resultRecorded || since > 15.0;
        // A log that does not arrive or cannot be written ends the run with 1 after more than 5 s.
        // Players who stay connected delay the end by the same 5 s but leave the exit code 0.
        if ((logReady || since > 5.0) && (playersGone || since > 5.0) && recordedOrNot) return logReady ? 0 : 1;
        return std::nullopt;
    }

    // The bot's move for the local seat; a refused choice is replaced by the default action once.
    void move(const engine::GameState& view, double elapsed) {
        const std::uint8_t seat = session_->localSeats().front();
        // Taken once and used twice, so the bot's choice and the default action come from the same
        // list.
        std::vector<engine::Action> legal = view.legalActions(seat);
        if (seat != engine::kNoSeat && view.canSeatAct(seat)) {
            engine::Action choice = bot_->chooseAction(view, seat, legal);
            std::uint16_t code = session_->submit(choice);
            // kNotSent is no verdict on the action, so it brings no default move; the bot chooses
            // again after the delay. An empty list gives no default to fall back on.
            if (code != client::kSubmitAccepted && code != client::kNotSent && !legal.empty()) {
                choice = engine::defaultAction(view, seat, legal, *bot_);
                code = session_->submit(choice);
            }
            // A host's own submission is applied at once, so waiting makes sense for a client
            // alone, whose move still has to be answered by the host.
            if (code == client::kSubmitAccepted && controller_.gameClient()) {
                awaiting_ = true;
                awaitingSince_ = elapsed;
            }
            // Set after a refusal too, so a choice that fails is not repeated on each frame.
            nextMoveAt_ = elapsed + options_.botDelay;
        }
    }

    const Options& options_;
    NetworkController& controller_;
    // Belongs to run. It begins with what the rejoin file held, so a welcome with the same token
    // and code does not write the file again.
    std::optional<RejoinData>& rejoin_;
    // Must stay declared before bot_: members are initialised in the order of their declaration,
    // and the bot's seed is drawn from this one.
    std::random_device entropy_;
    std::unique_ptr<ai::Bot> bot_;
    std::unique_ptr<client::GameSession> session_;
    bool printedRoom_ = false;
    bool printedStarted_ = false;
    bool wasClient_;
    std::optional<double> signInAskedAt_;
    std::uint8_t printedSeat_ = engine::kNoSeat;
    bool awaiting_ = false;
    double awaitingSince_ = 0;
    double nextMoveAt_ = 0;
    std::optional<double> gameOverAt_;
    bool logWritten_ = false;
    bool recordedNoted_ = false;
};

int run(const Options& options) {
    NetworkController controller;
    configureController(controller, options);

    const bool usesServer = !options.server.empty();
    if (usesServer && !connectServer(controller, options)) return 2;

    std::optional<RejoinData> rejoin;
    if (!options.rejoinFile.empty()) rejoin = readRejoinFile(options.rejoinFile);
    // Handed over before the room is joined, so that the join can use the token to ask for the old
    // seat.
    if (rejoin) {
        controller.rejoinCode = rejoin->code;
        controller.rejoinHost = rejoin->hostAddress;
        controller.rejoinToken = rejoin->token;
    }

    const std::string name = options.name.empty() ? (options.hosting ? "Host" : "Player") : options.name;
    // Calls one of the two according to the mode. Both have already said why they failed, so the
    // exit code is all that is left to give.
    if (options.hosting ? !hostRoom(controller, options, name) : !joinRoom(controller, options, name)) return 1;

    PlayLoop loop(options, controller, rejoin);
    const int exitCode = loop.run();
    loop.closeSession();
    controller.stop();
    // With the updates and sleeps below this takes at least 0.1 s of real time, and is skipped
    // when no server was used.
    if (controller.serverClient()) {
        // Let the Leave and CloseRoom go out.
        for (int i = 0; i < 20; ++i) {
            controller.update(0.01f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The counterpart of the WebRTC warm-up in connectServer, and under the same condition; it
    // comes after the controller's last update.
    if (usesServer) net::rtc::finishClosing();
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (std::optional<std::string> error = parse(argc, argv, options)) {
        std::fprintf(stderr, "pelmora-netplay: %s\n%s", error->c_str(), kUsage);
        return 2;
    }
    // The handlers are set after parsing and before anything is opened, so an interrupted game
    // still leaves its room in order. A lambda without captures converts to the plain function
    // pointer that signal needs.
    std::signal(SIGTERM, [](int) { stopRequested = 1; });
    std::signal(SIGINT, [](int) { stopRequested = 1; });
    return run(options);
}
