// pelmora-save-info FILE: reads a save or replay file with the save codec and prints what it holds as
// one JSON object: the record's kind, the room settings' game configuration, the seed, the seats and the
// number of recorded actions. The screen tests read back with it what a game started from the menu got.
// Exit status 1, with a line on the standard error, when the file cannot be read or decoded.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/session/save_file.hpp"

namespace {

void appendString(std::string& out, const std::string& text) {
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out.append(escaped);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

void appendField(std::string& out, const char* name, long long value, bool last = false) {
    out.append("\"").append(name).append("\": ").append(std::to_string(value)).append(last ? "" : ", ");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pelmora;
    if (argc != 2) {
        std::fprintf(stderr, "usage: pelmora-save-info FILE\n");
        return 2;
    }
    std::ifstream stream(argv[1], std::ios::binary);
    if (!stream) {
        std::fprintf(stderr, "pelmora-save-info: %s cannot be opened\n", argv[1]);
        return 1;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    const auto decoded = client::readSaveFile(bytes);
    if (!decoded) {
        std::fprintf(stderr, "pelmora-save-info: %s is not a readable save file (error %d)\n", argv[1],
                     static_cast<int>(decoded.error()));
        return 1;
    }
    const client::SaveRecord& record = decoded.value();
    const engine::GameConfig& config = record.resume.settings.config;
    std::string out = "{";
    appendField(out, "kind", static_cast<int>(record.kind));
    appendField(out, "seed", static_cast<long long>(record.resume.seed));
    appendField(out, "actions", static_cast<long long>(record.actions.size()));
    out.append("\"config\": {");
    appendField(out, "players", config.players);
    appendField(out, "victoryPoints", config.victoryPoints);
    appendField(out, "discardLimit", config.discardLimit);
    appendField(out, "boardKind", static_cast<int>(config.boardKind));
    appendField(out, "hexes", static_cast<long long>(config.hexes.size()));
    appendField(out, "ports", static_cast<long long>(config.ports.size()));
    appendField(out, "keldar", config.keldar);
    appendField(out, "friendlyRobber", config.friendlyRobber);
    appendField(out, "eventCards", config.eventCards);
    appendField(out, "harborMaster", config.harborMaster);
    appendField(out, "balancedDice", config.balancedDice);
    appendField(out, "noEarlySeven", config.noEarlySeven);
    appendField(out, "portsMode", config.portsMode, true);
    out.append("}, \"seats\": [");
    for (std::size_t i = 0; i < record.resume.seats.size(); ++i) {
        const client::LobbySeat& seat = record.resume.seats[i];
        if (i > 0) out.append(", ");
        out.append("{");
        appendField(out, "kind", seat.kind);
        out.append("\"name\": ");
        appendString(out, seat.name);
        out.append(", ");
        appendField(out, "botLevel", seat.botLevel, true);
        out.append("}");
    }
    out.append("]}\n");
    std::fputs(out.c_str(), stdout);
    return 0;
}
