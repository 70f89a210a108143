// Test support: ServerClients against the real pelmora-server on loopback, plain or over TLS with the
// test CA, each with the events it queued; driven with the real elapsed time until a condition holds.
#pragma once

#include "net/server_client.hpp"
#include "testing/server_process_fixture.hpp"
#include "pelmora_version.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace pelmora::net::testing {

namespace msg = srv::msg;
using Event = ServerClient::Event;

// One client with the events it has queued so far.
struct Player {
    std::unique_ptr<ServerClient> client;
    std::vector<Event> events;

    ServerClient* operator->() { return client.get(); }

    // Takes the first queued event of type T that satisfies the condition.
    template <class T>
    std::optional<T> take(const std::function<bool(const T&)>& condition = nullptr) {
        for (auto it = events.begin(); it != events.end(); ++it) {
            const T* body = std::get_if<T>(&*it);
            if (body != nullptr && (!condition || condition(*body))) {
                T found = *body;
                events.erase(it);
                return found;
            }
        }
        return std::nullopt;
    }
    template <class T>
    std::size_t count() const {
        std::size_t n = 0;
        for (const Event& event : events) n += std::holds_alternative<T>(event) ? 1 : 0;
        return n;
    }
};

class ClientsOnServer : public pelmora::testing::ServerOnLoopback {
protected:
    void start(bool useTls, const std::string& extra = "") {
        tls = useTls;
        // The client pings every 15 s; the loopback configuration's idle time-out is shorter.
        std::string ini = "[server]\nidle_timeout = 120\n";
        if (tls) {
            const std::string script = PELMORA_TLS_CERT_SCRIPT;
            ASSERT_EQ(std::system(("sh '" + script + "' '" + dir.path().string() + "'").c_str()), 0);
            ini += "tls = on\ncert = " + dir.file("localhost.pem") + "\nkey = " + dir.file("localhost.key") + "\n";
        }
        // The server's default ICE list names a public STUN server: nothing here may reach it.
        startServer(ini + extra, {"PELMORA_WEBRTC_ICE_SERVERS="});
    }

    ServerClient::Config config(bool trustTestCa = true) {
        ServerClient::Config config;
        config.host = tls ? "localhost" : "127.0.0.1";
        config.port = port;
        config.tls = tls;
        if (tls && trustTestCa) config.tlsOptions.caFiles = {dir.file("ca.pem")};
        config.clientVersion = PELMORA_VERSION;
        config.log = [](const std::string&) {};
        return config;
    }

    Player& join(ServerClient::Config settings) {
        players.push_back(std::make_unique<Player>());
        players.back()->client = std::make_unique<ServerClient>(std::move(settings));
        return *players.back();
    }
    Player& join() { return join(config()); }

    // Drives every client with the real elapsed time until the condition holds; false after `seconds`.
    bool pump(const std::function<bool()>& condition, double seconds = 30) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        auto last = Clock::now();
        while (true) {
            const auto now = Clock::now();
            const float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            for (auto& player : players) {
                player->client->update(dt);
                for (Event& event : player->client->takeEvents()) player->events.push_back(std::move(event));
            }
            if (alongside) alongside();
            if (condition()) return true;
            if (now > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    template <class T>
    std::optional<T> await(Player& player, const std::function<bool(const T&)>& condition = nullptr) {
        std::optional<T> found;
        pump([&] {
            found = player.take<T>(condition);
            return found.has_value();
        });
        return found;
    }
    bool awaitState(Player& player, int state) {
        return pump([&] { return player->state == state; });
    }
    std::optional<msg::Error> awaitError(Player& player, std::uint16_t requestTag) {
        return await<msg::Error>(player, [&](const msg::Error& e) { return e.requestTag == requestTag; });
    }

    bool tls = false;
    std::vector<std::unique_ptr<Player>> players;
    // Runs after the clients in every round of pump: the objects that live over them.
    std::function<void()> alongside;
};

}  // namespace pelmora::net::testing
