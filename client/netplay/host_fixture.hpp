// Test support for the game host: a player's end of a connection that records every decoded message,
// and a harness that runs a host with its players over in-memory links or TCP on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ai/bot_factory.hpp"
#include "client/netplay/game_host.hpp"
#include "engine/snapshot.hpp"
#include "net/memory_transport.hpp"
#include "net/tcp_connection.hpp"
#include "net/tcp_listener.hpp"
#include "net/wait_fixture.hpp"

namespace pelmora::client::testing {

namespace game = protocol;

inline std::optional<game::Message> decode(const std::vector<std::uint8_t>& bytes) {
    game::DecodeResult decoded = game::decodeGameMessage(bytes, game::kProtocolVersion);
    if (!decoded) return std::nullopt;
    return std::move(decoded.value());
}

inline game::msg::Join joinFor(std::string room, std::string name, SeatToken token = {}, std::uint16_t port = 0) {
    game::msg::Join join;
    join.protocolVersion = 8;
    join.subVersion = 4;
    join.roomCode = std::move(room);
    join.playerName = std::move(name);
    join.seatToken = token;
    join.listenPort = port;
    return join;
}

inline GameHost::Options hostOptions(std::int32_t players, std::string room = "K7M2QX") {
    GameHost::Options options;
    options.roomCode = std::move(room);
    options.playerName = "  Host\tName ";
    options.settings.config.players = players;
    return options;
}

// A player's end: every frame that arrives is decoded (a frame that does not decode fails the test).
class TestPlayer {
public:
    explicit TestPlayer(std::unique_ptr<net::Connection> link) : link_(std::move(link)) {}

    void send(const game::Message& message) {
        ASSERT_TRUE(link_->send(game::encodeGameMessage(message)));
        link_->update();
    }
    void sendRaw(const std::vector<std::uint8_t>& bytes) {
        ASSERT_TRUE(link_->send(bytes));
        link_->update();
    }
    // Reads what has arrived; with `readLimit` at most that many messages are taken (a slow reader).
    void pump(std::size_t readLimit = SIZE_MAX) {
        link_->update();
        for (std::size_t taken = 0; taken < readLimit; ++taken) {
            std::optional<std::vector<std::uint8_t>> bytes = link_->receive();
            if (!bytes) break;
            std::optional<game::Message> message = decode(*bytes);
            EXPECT_TRUE(message.has_value()) << "the host sent a frame that does not decode";
            if (!message) continue;
            raw.push_back(std::move(*bytes));
            received.push_back(std::move(*message));
        }
    }
    bool closed() const { return link_->state() == net::ConnectionState::Closed; }
    bool open() const { return link_->state() == net::ConnectionState::Open; }
    void close() { link_->close(); }
    net::Connection& link() { return *link_; }

    template <class T>
    std::vector<T> all() const {
        std::vector<T> found;
        for (const auto& message : received)
            if (const T* item = std::get_if<T>(&message)) found.push_back(*item);
        return found;
    }
    template <class T>
    std::size_t count() const {
        std::size_t n = 0;
        for (const auto& message : received) n += std::holds_alternative<T>(message) ? 1 : 0;
        return n;
    }
    template <class T>
    const T* last() const {
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if (const T* item = std::get_if<T>(&*it)) return item;
        return nullptr;
    }
    // The tags of what was received, in order (the position of each record in Message).
    std::vector<std::size_t> tags() const {
        std::vector<std::size_t> found;
        for (const auto& message : received) found.push_back(message.index());
        return found;
    }
    void clear() {
        received.clear();
        raw.clear();
    }

    std::vector<game::Message> received;
    std::vector<std::vector<std::uint8_t>> raw;

private:
    std::unique_ptr<net::Connection> link_;
};

// Plays one seated player through the protocol with a bot, as a player's client would: it answers
// pings, keeps the view of the last StateUpdate, and when that view lets its seat act sends the bot's
// choice and waits for the next update or refusal. After a refusal it tries the listed actions in turn.
class BotDriver {
public:
    BotDriver(TestPlayer& player, std::uint8_t seat, std::uint8_t level, std::uint64_t seed)
        : player_(player), seat_(seat), bot_(ai::makeBot(level, seed)) {}

    // Takes the messages received since the last call; sends at most one action.
    void act() {
        for (; seen_ < player_.received.size(); ++seen_) {
            const game::Message& message = player_.received[seen_];
            if (const auto* ping = std::get_if<game::msg::Ping>(&message)) {
                player_.send(game::msg::Pong{ping->value});
            } else if (const auto* update = std::get_if<game::msg::StateUpdate>(&message)) {
                auto view = engine::readSnapshot(update->snapshot);
                EXPECT_TRUE(view.hasValue());
                if (view) view_ = std::move(view.value());
                waiting_ = false;
                refusals_ = 0;
            } else if (std::holds_alternative<game::msg::ActionRejected>(message)) {
                waiting_ = false;
                ++refusals_;
                ++totalRefusals;
            }
        }
        if (waiting_ || !view_ || player_.closed() || view_->phase == engine::Phase::GameOver) return;
        if (!view_->canSeatAct(seat_)) return;
        const std::vector<engine::Action> legal = view_->legalActions(seat_);
        engine::Action action = refusals_ == 0 || legal.empty() ? bot_->chooseAction(*view_, seat_, legal)
                                                                : legal[(refusals_ - 1) % legal.size()];
        player_.send(game::msg::SubmitAction{action});
        waiting_ = true;
    }

    std::size_t totalRefusals = 0;

private:
    TestPlayer& player_;
    std::uint8_t seat_;
    std::unique_ptr<ai::Bot> bot_;
    std::optional<engine::GameState> view_;
    std::size_t seen_ = 0;
    bool waiting_ = false;
    std::size_t refusals_ = 0;
};

// The hosting player played by a bot through submitLocal, on the host's view.
inline void playHostSeat(GameHost& host, ai::Bot& bot) {
    const engine::GameState& view = host.hostView();
    if (!host.isStarted() || view.phase == engine::Phase::GameOver || !view.canSeatAct(host.hostSeat())) return;
    const std::vector<engine::Action> legal = host.gameState().legalActions(host.hostSeat());
    if (host.submitLocal(bot.chooseAction(view, host.hostSeat(), legal)) != 0 && !legal.empty())
        host.submitLocal(legal[0]);
}

// Answers every Ping that arrived since the last call, as a live player's client does, and forgets them.
inline void answerPings(TestPlayer& player) {
    for (const auto& ping : player.all<game::msg::Ping>()) player.send(game::msg::Pong{ping.value});
    std::erase_if(player.received,
                  [](const game::Message& m) { return std::holds_alternative<game::msg::Ping>(m); });
}

// Resume data of room K7M2QX with a human on every seat ("Seat 0", ...), bot levels 0, 1, 2 in turn and
// distinct tokens.
inline game::msg::ResumeData resumeOfHumans(const engine::GameConfig& config, std::uint64_t seed) {
    game::msg::ResumeData resume;
    resume.roomCode = "K7M2QX";
    resume.settings.config = config;
    resume.seed = seed;
    for (int seat = 0; seat < config.players; ++seat) {
        LobbySeat entry;
        entry.kind = kSeatHuman;
        entry.name = "Seat " + std::to_string(seat);
        entry.botLevel = static_cast<std::uint8_t>(seat % 3);
        resume.seats.push_back(entry);
        SeatToken token{};
        token.fill(static_cast<std::uint8_t>(0x10 + seat));
        resume.seatTokens.push_back(token);
    }
    return resume;
}

enum class Transport { Memory, Tcp };

inline std::string transportName(const ::testing::TestParamInfo<Transport>& info) {
    return info.param == Transport::Memory ? "Memory" : "Tcp";
}

class HostHarness {
public:
    HostHarness(Transport transport, GameHost::Options options)
        : transport_(transport), host_(std::make_unique<GameHost>(std::move(options))) {
        attach();
    }
    // Over an existing host (one built by fromSave).
    HostHarness(Transport transport, std::unique_ptr<GameHost> host) : transport_(transport), host_(std::move(host)) {
        attach();
    }

    GameHost& host() { return *host_; }
    Transport transport() const { return transport_; }

    TestPlayer& connect(std::string name = "10.1.2.3:50000") {
        if (transport_ == Transport::Memory) {
            players_.push_back(std::make_unique<TestPlayer>(memory_->connect(std::move(name))));
        } else {
            players_.push_back(std::make_unique<TestPlayer>(net::openTcpConnection({"127.0.0.1", tcpPort_}, 5.0f)));
            TestPlayer& player = *players_.back();
            EXPECT_TRUE(net::testing::pumpUntil([&] {
                player.pump();
                host_->update(0);
                return player.open();
            }));
        }
        return *players_.back();
    }

    // One host update with dt, then every player reads.
    void step(float dt = 0) {
        host_->update(dt);
        for (auto& player : players_) player->pump();
    }
    // Host updates with dt 0 until everything sent has arrived: a fixed few over memory; over TCP until
    // `done` holds (or the five-second guard ends the wait), so tests over TCP always say what they wait for.
    bool settle(const std::function<bool()>& done = {}) {
        if (transport_ == Transport::Memory) {
            for (int i = 0; i < 3; ++i) step(0);
            return !done || done();
        }
        if (!done) {
            ADD_FAILURE() << "a wait over TCP needs a condition";
            return false;
        }
        return net::testing::pumpUntil([&] {
            step(0);
            return done();
        });
    }
    // Joins and waits for the Welcome (or a Reject or a close).
    TestPlayer& join(const game::msg::Join& join, std::string name = "10.1.2.3:50000") {
        TestPlayer& player = connect(std::move(name));
        player.send(join);
        settle([&] {
            return player.count<game::msg::Welcome>() > 0 || player.count<game::msg::Reject>() > 0 || player.closed();
        });
        return player;
    }

    std::uint16_t tcpPort() const { return tcpPort_; }

private:
    void attach() {
        if (transport_ == Transport::Memory) {
            auto listener = std::make_unique<net::MemoryListener>();
            memory_ = listener.get();
            host_->listen(std::move(listener));
        } else {
            auto listener = net::TcpListenerTransport::open(0, true);
            EXPECT_TRUE(listener != nullptr);
            tcpPort_ = listener->port();
            host_->listen(std::move(listener));
        }
    }

    Transport transport_;
    std::unique_ptr<GameHost> host_;
    net::MemoryListener* memory_ = nullptr;
    std::uint16_t tcpPort_ = 0;
    std::vector<std::unique_ptr<TestPlayer>> players_;
};

}  // namespace pelmora::client::testing
