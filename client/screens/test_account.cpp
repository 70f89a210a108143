// pelmora-test-account PORT USERNAME PASSWORD DISPLAY_NAME: registers an account on the game server at
// 127.0.0.1:PORT (plain protocol) and prints its session token in lower-case hexadecimal, the form of
// the account_token setting. The screen tests sign their clients in with it. Status 1 on any refusal.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "client/base/server_link_settings.hpp"
#include "net/server_protocol.hpp"
#include "server/protocol_client.hpp"

int main(int argc, char** argv) {
    namespace msg = pelmora::net::srv::msg;
    if (argc != 5) {
        std::fprintf(stderr, "usage: pelmora-test-account PORT USERNAME PASSWORD DISPLAY_NAME\n");
        return 2;
    }
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    auto client = pelmora::loopback::ProtocolClient::connect(port);
    client.send(msg::Hello{});
    if (!client.expect<msg::Welcome>(10.0)) {
        std::fprintf(stderr, "pelmora-test-account: no Welcome from port %u\n", static_cast<unsigned>(port));
        return 1;
    }
    client.send(msg::Register{argv[2], argv[3], argv[4], ""});
    const std::optional<msg::SignedIn> signedIn = client.expect<msg::SignedIn>(30.0);
    if (!signedIn) {
        std::fprintf(stderr, "pelmora-test-account: the registration of %s was refused\n", argv[2]);
        return 1;
    }
    std::printf("%s\n", pelmora::client::bytesToHex(signedIn->token).c_str());
    return 0;
}
