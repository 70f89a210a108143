// Board-spec and configuration codec. Readers keep what they read before a failure and leave
// the rest at 0 or its default; the caller rejects the whole input once the sticky flag is set.
#include "engine/config_codec.hpp"

namespace pelmora::engine {

namespace {

constexpr std::uint8_t kMaxTerrain = 7;
constexpr std::uint8_t kMaxPortType = 5;
constexpr std::uint8_t kMaxBoardKind = 5;
constexpr std::uint8_t kMaxRuleFlags = 15;
constexpr std::uint8_t kMaxHouseRules = 11;

void writeHex(ByteWriter& writer, const HexSpec& hex) {
    writer.writeI32(hex.q);
    writer.writeI32(hex.r);
    writer.writeU8(static_cast<std::uint8_t>(hex.terrain));
    writer.writeU8(static_cast<std::uint8_t>(hex.number));
}

void writePort(ByteWriter& writer, const PortSpec& port) {
    writer.writeI32(port.q);
    writer.writeI32(port.r);
    writer.writeU8(static_cast<std::uint8_t>(port.side));
    writer.writeU8(static_cast<std::uint8_t>(port.type));
}

}  // namespace

void writeBoardSpec(ByteWriter& writer, const std::vector<HexSpec>& hexes, const std::vector<PortSpec>& ports) {
    writer.writeU32(static_cast<std::uint32_t>(hexes.size()));
    for (const HexSpec& hex : hexes) writeHex(writer, hex);
    writer.writeU32(static_cast<std::uint32_t>(ports.size()));
    for (const PortSpec& port : ports) writePort(writer, port);
}

void writeBoardSpec(ByteWriter& writer, const Board* board) {
    if (board)
        writeBoardSpec(writer, board->hexes, board->ports);
    else
        writeBoardSpec(writer, BoardSpec{});
}

BoardSpec readBoardSpec(ByteReader& reader) {
    BoardSpec spec;
    if (reader.error) return spec;
    std::uint32_t hexCount = reader.readCount(kMaxSpecHexes);
    if (reader.error) return spec;
    // Lists grow only as elements arrive, so a count near its limit over a short input allocates little.
    for (std::uint32_t i = 0; i < hexCount; ++i) {
        HexSpec hex;
        hex.q = reader.readI32();
        hex.r = reader.readI32();
        std::uint8_t terrain = reader.readU8();
        if (terrain > kMaxTerrain) {
            terrain = 0;
            reader.fail();
        }
        hex.terrain = static_cast<Terrain>(terrain);
        hex.number = reader.readU8();
        spec.hexes.push_back(hex);
        if (reader.error) return spec;
    }
    std::uint32_t portCount = reader.readCount(kMaxSpecPorts);
    if (reader.error) return spec;
    for (std::uint32_t i = 0; i < portCount; ++i) {
        PortSpec port;
        port.q = reader.readI32();
        port.r = reader.readI32();
        port.side = reader.readU8();
        std::uint8_t type = reader.readU8();
        if (type > kMaxPortType) {
            type = 0;
            reader.fail();
        }
        port.type = static_cast<PortType>(type);
        spec.ports.push_back(port);
        if (reader.error) return spec;
    }
    return spec;
}

void writeConfig(ByteWriter& writer, const GameConfig& config) {
    writer.writeU8(static_cast<std::uint8_t>(config.players));
    writer.writeU8(static_cast<std::uint8_t>(config.victoryPoints));
    writer.writeU8(static_cast<std::uint8_t>(config.discardLimit));
    writer.writeU8(static_cast<std::uint8_t>(config.boardKind));
    writeBoardSpec(writer, config.hexes, config.ports);
    // Flags are bytes that count as on when non-zero; the wire holds one bit each.
    writer.writeU8(static_cast<std::uint8_t>((config.keldar ? 1 : 0) | (config.friendlyRobber ? 2 : 0) |
                                             (config.eventCards ? 4 : 0) | (config.harborMaster ? 8 : 0)));
    // The ports mode is not masked: a mode the format cannot hold gives a byte the reader refuses, instead
    // of arriving as another mode.
    writer.writeU8(static_cast<std::uint8_t>((config.balancedDice ? 1 : 0) | (config.noEarlySeven ? 2 : 0) |
                                             (config.portsMode << 2)));
}

GameConfig readConfig(ByteReader& reader) {
    GameConfig config;
    // A failed read yields 0, so after the first missing byte every later one is 0 too.
    config.players = reader.readU8();
    config.victoryPoints = reader.readU8();
    config.discardLimit = reader.readU8();
    std::uint8_t kind = reader.readU8();
    if (kind > kMaxBoardKind) {
        kind = 0;
        reader.fail();
    }
    config.boardKind = static_cast<BoardKind>(kind);

    BoardSpec spec = readBoardSpec(reader);
    config.hexes = std::move(spec.hexes);
    config.ports = std::move(spec.ports);

    if (reader.version == 1) return config;

    if (reader.error) return config;
    std::uint8_t flags = reader.readU8();
    if (reader.error) return config;
    config.keldar = flags & 1;
    config.friendlyRobber = (flags >> 1) & 1;
    config.eventCards = (flags >> 2) & 1;
    config.harborMaster = (flags >> 3) & 1;
    if (flags > kMaxRuleFlags) reader.fail();

    if (reader.version == 2 || reader.version == 3) return config;

    if (reader.error) return config;
    std::uint8_t house = reader.readU8();
    if (reader.error) return config;
    config.balancedDice = house & 1;
    config.noEarlySeven = (house >> 1) & 1;
    config.portsMode = static_cast<std::uint8_t>(house >> 2);
    if (house > kMaxHouseRules) {
        config.portsMode = 0;
        reader.fail();
    }
    return config;
}

}  // namespace pelmora::engine
