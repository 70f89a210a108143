// pelmora-record-games PORT PASSWORD USER...: for the screen tests, registers the accounts on the server at
// 127.0.0.1:PORT and records, between the first two, two agreed games (the first won by the first account
// with 10 points against 6, the second won by the second with 10 against 7, the first holding the longest
// road). Then prints, as one JSON line, the first account's recent games and the leaderboard, as the
// server holds them. Exit 1 with a message on any refusal or silence.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "server/protocol_client.hpp"

namespace msg = pelmora::net::srv::msg;
using pelmora::loopback::ProtocolClient;

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "pelmora-record-games: %s\n", what.c_str());
    std::exit(1);
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

msg::SubmitResult result(const std::string& code, std::uint64_t fingerprint, std::uint8_t seat, int firstPoints,
                         int secondPoints, bool firstWins) {
    msg::SubmitResult r;
    r.roomCode = code;
    r.fingerprint = fingerprint;
    r.seat = seat;
    r.turns = 40;
    r.players.push_back({true, "A", static_cast<std::uint8_t>(firstPoints), firstWins, !firstWins, false});
    r.players.push_back({true, "B", static_cast<std::uint8_t>(secondPoints), !firstWins, false, false});
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) fail("usage: pelmora-record-games PORT PASSWORD USER USER...");
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const std::string password = argv[2];
    std::vector<ProtocolClient> links;
    for (int i = 3; i < argc; ++i) {
        links.push_back(ProtocolClient::connect(port));
        if (!links.back().hello()) fail("no Welcome");
        links.back().send(msg::Register{argv[i], password, argv[i], ""});
        if (!links.back().expect<msg::SignedIn>()) fail(std::string("registration of ") + argv[i] + " refused");
    }
    ProtocolClient& first = links[0];
    ProtocolClient& second = links[1];
    const struct {
        const char* code;
        int firstPoints, secondPoints;
        bool firstWins;
    } games[] = {{"AAAAAA", 10, 6, true}, {"BBBBBB", 7, 10, false}};
    std::uint64_t fingerprint = 1;
    for (const auto& game : games) {
        first.send(msg::CreateRoom{game.code, false, "", 2, 2});
        if (!first.expect<msg::RoomCreated>()) fail("room refused");
        second.send(msg::JoinRoom{game.code});
        if (!second.expect<msg::RoomJoined>()) fail("join refused");
        first.send(result(game.code, fingerprint, 0, game.firstPoints, game.secondPoints, game.firstWins));
        second.send(result(game.code, fingerprint, 1, game.firstPoints, game.secondPoints, game.firstWins));
        for (ProtocolClient* link : {&first, &second}) {
            // The acknowledgement of the report, then the decision.
            for (int k = 0; k < 2; ++k)
                if (!link->expect<msg::ResultRecorded>(20)) fail("no result answer");
        }
        first.send(msg::CloseRoom{});
        if (!first.expect<msg::Ok>()) fail("room not closed");
        ++fingerprint;
    }
    first.send(msg::GetProfile{""});
    std::optional<msg::Profile> profile;
    for (int k = 0; k < 5 && !profile; ++k) profile = first.expect<msg::Profile>();
    if (!profile) fail("no profile");
    first.send(msg::GetLeaderboard{});
    std::optional<msg::Leaderboard> board = first.expect<msg::Leaderboard>();
    if (!board) fail("no leaderboard");

    std::string out = "{\"recent\": [";
    for (std::size_t i = 0; i < profile->profile.recentGames.size(); ++i)
        out += (i ? ", " : "") + std::to_string(profile->profile.recentGames[i].finishedAt);
    out += "], \"leaderboard\": [";
    for (std::size_t i = 0; i < board->entries.size(); ++i) {
        const auto& e = board->entries[i];
        out += (i ? ", " : "") + std::string("{\"username\": ") + quoted(e.username) +
               ", \"displayName\": " + quoted(e.displayName) +
               ", \"rating\": " + std::to_string(static_cast<std::int32_t>(e.rating)) +
               ", \"games\": " + std::to_string(e.games) + ", \"wins\": " + std::to_string(e.wins) + "}";
    }
    out += "]}";
    std::printf("%s\n", out.c_str());
    return 0;
}
