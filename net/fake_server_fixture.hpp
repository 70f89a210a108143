// Test support: a scripted server for ServerClient tests. The client's connector hands it the far
// end of an in-memory link for every connection the client opens; the test reads what the client
// sent and answers with the protocol's own encoder. All time is the client's summed frame time.
#pragma once

#include "net/memory_transport.hpp"
#include "net/server_client.hpp"
#include "net/server_protocol.hpp"
#include "pelmora_version.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pelmora::net::testing {

namespace msg = srv::msg;

class FakeServer {
public:
    // A Config whose connector opens links to this server; the rest as a default Config.
    ServerClient::Config config(std::string clientVersion = PELMORA_VERSION) {
        ServerClient::Config config;
        config.clientVersion = std::move(clientVersion);
        config.connector = [this]() -> std::unique_ptr<Connection> {
            ++connects;
            if (refuse) return nullptr;
            auto [client, server] = makeMemoryConnectionPair("client", "server", kServerMaxFrameBytes);
            ends.push_back(std::move(server));
            return std::move(client);
        };
        config.log = [this](const std::string& line) { logLines.push_back(line); };
        return config;
    }

    MemoryConnection& end() { return *ends.back(); }

    // Every frame the client sent on the current link since the last call, as raw payloads.
    std::vector<std::vector<std::uint8_t>> frames() {
        std::vector<std::vector<std::uint8_t>> out;
        if (ends.empty()) return out;
        end().update();
        while (auto frame = end().receive()) out.push_back(std::move(*frame));
        return out;
    }

    // The same, decoded; a frame that does not decode fails the test.
    std::vector<srv::Message> messages() {
        std::vector<srv::Message> out;
        for (const auto& frame : frames()) {
            std::optional<srv::Message> message = srv::decode(frame);
            EXPECT_TRUE(message.has_value()) << "the client sent a frame that does not decode";
            if (message) out.push_back(std::move(*message));
        }
        return out;
    }

    // The messages of one type among those sent since the last call.
    template <class T>
    std::vector<T> take() {
        std::vector<T> out;
        for (auto& message : messages()) {
            if (auto* body = std::get_if<T>(&message)) out.push_back(std::move(*body));
        }
        return out;
    }

    void send(const srv::Message& message) { sendRaw(srv::encode(message)); }
    void sendRaw(const std::vector<std::uint8_t>& bytes) {
        end().send(bytes);
        end().update();
    }
    // The server side goes away: the client sees its link lost on its next update.
    void hangUp() { ends.back()->close(); }

    static constexpr std::uint64_t kServerMaxFrameBytes = 0x10000;

    std::vector<std::unique_ptr<MemoryConnection>> ends;
    int connects = 0;
    bool refuse = false;
    std::vector<std::string> logLines;
};

inline srv::AccountProfile profileOf(const std::string& username) {
    srv::AccountProfile profile;
    profile.username = username;
    profile.displayName = username;
    return profile;
}

inline srv::Token tokenOf(std::uint8_t first) {
    srv::Token token{};
    token[0] = first;
    token[31] = 0xAA;
    return token;
}

// A client on a fake server, with the steps every test needs.
class ScriptedClient : public ::testing::Test {
protected:
    void SetUp() override { makeClient(); }

    void makeClient(std::string clientVersion = PELMORA_VERSION) {
        client = std::make_unique<ServerClient>(server.config(std::move(clientVersion)));
    }
    void step(float dt = 0) { client->update(dt); }
    // Steps with dt until the condition holds or `limit` seconds have passed; false on time-out.
    template <class Condition>
    bool stepUntil(Condition condition, float dt, double limit) {
        const double until = client->clock + limit;
        while (!condition()) {
            if (client->clock > until) return false;
            step(dt);
        }
        return true;
    }

    // What the client has sent since the last look. Two updates: the first takes what the server
    // sent and answers it, the second hands the answers to the link.
    std::vector<srv::Message> sent() {
        step();
        step();
        return server.messages();
    }
    template <class T>
    std::vector<T> sentOf() {
        step();
        step();
        return server.take<T>();
    }

    void welcome(std::uint32_t clientId = 77) {
        sent();  // the Hello
        msg::Welcome body;
        body.serverVersion = "test";
        body.clientId = clientId;
        server.send(body);
        step();
    }
    void signIn(const std::string& username = "alice", srv::Token token = tokenOf(1)) {
        server.send(msg::SignedIn{profileOf(username), token});
        step();
    }
    void online() {
        welcome();
        signIn();
        sent();
        client->takeEvents();
    }

    FakeServer server;
    std::unique_ptr<ServerClient> client;
};

}  // namespace pelmora::net::testing
