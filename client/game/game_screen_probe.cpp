// The game screen's member of the UI probe line: what a driver needs to play by mouse.
#include <cmath>
#include <string>

#include "client/game/game_screen.hpp"
#include "client/session/replay_session.hpp"
#include "engine/bytes.hpp"
#include "hex_geometry.hpp"

namespace pelmora::client {

namespace {

void appendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the < 0x20
        // test below without this cast.
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (b < 0x20) {
            out += "\\u00";
            out += engine::formatHexBytes({&b, 1});
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

}  // namespace

// Builds the JSON by hand on one line. Key order and spacing matter to readers: the tests cut the
// target list out between "targets": [ and ], "seats".
std::string GameScreen::probeJson() const {
    const engine::GameState& st = state();
    std::string out = "{\"phase\": " + std::to_string(static_cast<int>(st.phase));
    out += ", \"actingSeat\": " + std::to_string(actingSeat);
    out += ", \"canAct\": ";
    out += canAct() ? "true" : "false";
    out += ", \"dialog\": " + std::to_string(dialog);
    out += ", \"prompt\": " + std::to_string(canAct() ? prompt.kind : 0);
    out += ", \"targets\": [";
    if (canAct() && st.board) {
        bool first = true;
        for (std::uint16_t target : prompt.targets) {
            Vector2 plane{0, 0};
            // The kind holds for the whole prompt, so either each target yields one point, in
            // prompt order, or the list stays empty.
            if (prompt.targetKind == geom::kPickHex) plane = geom::hexPosition(*st.board, target);
            else if (prompt.targetKind == geom::kPickVertex) plane = geom::vertexPosition(*st.board, target);
            else if (prompt.targetKind == geom::kPickEdge) plane = geom::edgeMidpoint(*st.board, target);
            else continue;
            // The board plane's y is the world's z; the world's y is height.
            const Vector2 screen = GetWorldToScreen({plane.x, 0.22f, plane.y}, camera.camera);
            if (!first) out += ", ";
            first = false;
            out += "[" + std::to_string(static_cast<long>(std::lround(screen.x))) + ", " +
                   std::to_string(static_cast<long>(std::lround(screen.y))) + "]";
        }
    }
    out += "], \"seats\": [";
    for (std::size_t i = 0; i < st.players.size(); ++i) {
        const auto seat = static_cast<std::uint8_t>(i);
        if (i > 0) out += ", ";
        out += "{\"name\": ";
        appendJsonString(out, seatName(seat));
        out += ", \"points\": " + std::to_string(st.totalVictoryPoints(seat)) + "}";
    }
    out += "], \"over\": ";
    out += st.phase == engine::Phase::GameOver ? "true" : "false";
    out += ", \"replay\": ";
    // -1 means no replay, since 0 is a valid position.
    out += replay != nullptr ? std::to_string(replay->position()) : std::string("-1");
    // What a driver needs to tell a seat that has to wait from one that is stuck: the alternatives among
    // the legal actions (each once, in alternative order) and whether bots are being stepped for it.
    out += ", \"legal\": [";
    // Skipped alternatives make the index useless for placing commas: with only 2 and 5 legal, the
    // flag gives "2, 5".
    bool any = false;
    for (std::size_t alternative = 0; alternative < engine::kActionAlternatives; ++alternative) {
        if (!hasLegal(alternative)) continue;
        if (any) out += ", ";
        any = true;
        out += std::to_string(alternative);
    }
    out += "], \"botWait\": ";
    out += waitsForBots() ? "true" : "false";
    out += "}";
    return out;
}

}  // namespace pelmora::client
