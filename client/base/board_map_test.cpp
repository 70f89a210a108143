// The board-map file and its share text against hand-written bytes, every rejection, and the maps folder.
#include "client/base/board_map.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/pcg32.hpp"
#include "platform/services.hpp"

namespace pelmora::client {
namespace {

using engine::HexSpec;
using engine::PortSpec;
using engine::Terrain;
using Bytes = std::vector<std::uint8_t>;

// The loop needs a full pair of digits, so a leftover single digit at the end is dropped: "504"
// gives the one byte 0x50. A pair that does not start with a hex digit makes std::stoi throw.
Bytes fromHex(std::string_view hex) {
    Bytes bytes;
    std::string digits;
    for (char c : hex)
        if (c != ' ') digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Name "ab", hex (1, -1) hills 8, port (1, -1) side 3 type 2, written from the format by hand.
const char* const kExampleHex =
    "504d4d50 01000000 02000000 6162 01000000 01000000 ffffffff 01 08 01000000 01000000 ffffffff 03 02";

// Must change together with kExampleHex: Hills is the terrain byte 01, Lumber the port type byte
// 02, and the coordinate -1 is ffffffff.
BoardMap exampleMap() { return {"ab", {{1, -1, Terrain::Hills, 8}}, {{1, -1, 3, engine::PortType::Lumber}}}; }

TEST(BoardMapFormat, EmptyMapAndItsShareText) {
    const BoardMap empty;
    // Without name and entries only the 20 fixed bytes remain: magic, version and three zero
    // counts of four bytes each.
    EXPECT_EQ(encodeMap(empty), fromHex("504d4d50 01000000 00000000 00000000 00000000"));
    EXPECT_EQ(mapToShareText(empty), "PELMORA-MAP:504d4d5001000000000000000000000000000000");
    EXPECT_EQ(mapFromShareText("PELMORA-MAP:504d4d5001000000000000000000000000000000"), empty);
    EXPECT_EQ(mapFileName(""), "carte.pmm");
}

TEST(BoardMapFormat, HandWrittenExample) {
    const Bytes bytes = fromHex(kExampleHex);
    // 14 bytes up to the end of the name, then 4 + 10 for the hexes and 4 + 10 for the ports. This
    // checks the literal before it serves as the expected value.
    ASSERT_EQ(bytes.size(), 42u);
    EXPECT_EQ(encodeMap(exampleMap()), bytes);
    EXPECT_EQ(decodeMap(bytes), exampleMap());
    std::string share = "PELMORA-MAP:";
    for (char c : std::string(kExampleHex))
        if (c != ' ') share += c;
    EXPECT_EQ(mapToShareText(exampleMap()), share);
}

TEST(BoardMapFormat, LongNamesAreCutAtFortyBytes) {
    BoardMap map;
    map.name = std::string(39, 'x') + "\xC3\xA9" + "tail";  // the cut falls inside the é
    const Bytes bytes = encodeMap(map);
    // The name has 39 + 2 + 4 = 45 bytes and 40 are kept, hence 20 + 40. Byte 8 is the low byte of
    // the name length, which must state the cut length and not 45.
    EXPECT_EQ(bytes.size(), 60u);
    EXPECT_EQ(bytes[8], 40);
    const auto decoded = decodeMap(bytes);
    ASSERT_TRUE(decoded);
    // The cut counts bytes, not characters, and the decoder hands the half character back
    // unchanged, so a loaded name can be invalid UTF-8.
    EXPECT_EQ(decoded->name, std::string(39, 'x') + "\xC3");
}

// The offsets used below: version 4, name length 8, name 12, hex count 14, terrain 26, number 27,
// port count 28, side 40, port type 41. Another name length in the example would move everything
// after the name.
TEST(BoardMapFormat, EveryRejection) {
    const Bytes good = fromHex(kExampleHex);
    // Overwrites in place, so the length stays 42. std::copy does not check the end: offset plus
    // patch length must not pass 42.
    auto with = [&](std::size_t offset, std::string_view hex) {
        Bytes bytes = good;
        const Bytes patch = fromHex(hex);
        std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        return bytes;
    };
    // The size must not exceed 42. The sizes used stop inside a field (7 in the version, 11 in the
    // name length, 24 in a coordinate) or just before one (14 hex count, 28 port count).
    auto prefix = [&](std::size_t size) { return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)); };
    Bytes trailing = good;
    trailing.push_back(0);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"nothing", {}},
        {"three bytes", prefix(3)},
        {"wrong magic", with(0, "504d4d51")},
        {"lower-case magic", with(0, "706d6d70")},
        {"no version", prefix(7)},
        {"version 2", with(4, "02000000")},
        {"version 0", with(4, "00000000")},
        {"no name length", prefix(11)},
        {"name of 41 bytes", with(8, "29000000")},
        {"name longer than the rest", with(8, "ffffffff")},
        {"no hex count", prefix(14)},
        {"hex cut short", prefix(24)},
        {"no port count", prefix(28)},
        {"one byte too few", prefix(41)},
        {"one byte too many", trailing},
        {"terrain 8", with(26, "08")},
        {"port type 6", with(41, "06")},
        {"2001 hexes", with(14, "d1070000")},
        {"201 ports", with(28, "c9000000")},
        {"two hexes announced", with(14, "02000000")},
    };
    // In the last case the announced second hex starts at byte 28 and would take its terrain from
    // byte 36, which is ff. The cases with 2001 and 201 entries also lack those entries; the next
    // test proves the limits alone.
    for (const auto& c : cases) EXPECT_FALSE(decodeMap(c.bytes)) << c.what;
    EXPECT_TRUE(decodeMap(with(26, "07")));  // gold is the last terrain
    EXPECT_TRUE(decodeMap(with(41, "05")));  // ore is the last port type
    // Numbers, sides, coordinates and the name's bytes are the board builder's business, not the format's.
    Bytes loose = with(12, "fffe");  // a name that is no UTF-8
    loose[27] = 99;                  // a number no board accepts
    loose[40] = 9;                   // a side past 5
    const auto odd = decodeMap(loose);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->name, "\xFF\xFE");
    EXPECT_EQ(odd->hexes[0].number, 99);
    EXPECT_EQ(odd->ports[0].side, 9);
}

TEST(BoardMapFormat, ListsAboveTheLimitsAreWrittenButNotRead) {
    BoardMap hexes;
    hexes.hexes.assign(2001, HexSpec{0, 0, Terrain::Sea, 0});
    // The encoder applies no list limit. Since all 2001 entries are really present, only the limit
    // can make the decoder refuse them, and removing one reaches the last accepted count.
    EXPECT_EQ(encodeMap(hexes).size(), 20u + 20010u);
    EXPECT_FALSE(decodeMap(encodeMap(hexes)));
    hexes.hexes.pop_back();
    EXPECT_TRUE(decodeMap(encodeMap(hexes)));

    BoardMap ports;
    ports.ports.assign(201, PortSpec{});
    EXPECT_FALSE(decodeMap(encodeMap(ports)));
    ports.ports.pop_back();
    EXPECT_TRUE(decodeMap(encodeMap(ports)));
}

TEST(BoardMapShareText, Reading) {
    const std::string share = mapToShareText(exampleMap());
    const std::string digits = share.substr(12);
    std::string spread = "PELMORA-MAP:";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        spread += static_cast<char>(std::toupper(static_cast<unsigned char>(digits[i])));
        // A line break, a space and a tab follow the digits in turn. With two digits per byte,
        // blanks also fall inside a byte, so a reader that expects whole pairs between blanks
        // fails here.
        spread += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? " " : "\t";
    }
    EXPECT_EQ(mapFromShareText(spread), exampleMap()) << "blanks anywhere, upper-case digits";
    EXPECT_EQ(mapFromShareText("Here is my island, have fun: " + share), exampleMap());
    EXPECT_EQ(mapFromShareText(share + "\n"), exampleMap());

    // The marker is matched with its colon and in upper case. A marker alone leaves zero bytes,
    // which is no map; even the empty map has 20.
    const char* const failures[] = {"", "PELMORA-MAP", "PELMORA-MAP:", "pelmora-map:504d4d50"};
    for (const char* text : failures) EXPECT_FALSE(mapFromShareText(text)) << text;
    EXPECT_FALSE(mapFromShareText(share + "."));
    // Reading starts at the first marker, so the P of the second one is just an invalid character.
    EXPECT_FALSE(mapFromShareText(share + " " + share)) << "a second share text";
    EXPECT_FALSE(mapFromShareText(share.substr(0, share.size() - 1))) << "odd digit count";
    // Position 20 is the 12 marker characters plus the 8 digits of the magic. Vertical tab and
    // form feed are refused although std::isspace accepts both, so a reader built on isspace would
    // fail these two checks.
    EXPECT_FALSE(mapFromShareText(share.substr(0, 20) + "\v" + share.substr(20)));
    EXPECT_FALSE(mapFromShareText(share.substr(0, 20) + "\f" + share.substr(20)));
    EXPECT_FALSE(mapFromShareText(share.substr(0, 20) + "\xC3\xA9" + share.substr(20)));
    EXPECT_FALSE(mapFromShareText(share.substr(0, 20) + "g" + share.substr(20)));
    // 50000 digits are 25000 bytes, above kMaxMapBytes even without the map before them.
    EXPECT_FALSE(mapFromShareText(share + std::string(50000, '0'))) << "longer than any map";
}

// Gives each test its own data directory. The folder functions take no directory argument and
// follow the platform override, so it has to be set before the first of them is called.
class BoardMapFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("pelmora-maps-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        platform::setDataDirOverride(root.string());
        // Only the path is computed. SaveListAndLoad depends on the folder being absent until the
        // first save.
        maps = root / "maps";
    }
    void TearDown() override {
        platform::setDataDirOverride("");
        std::filesystem::remove_all(root);
    }
    // Stores raw bytes without saveMapFile, for names and contents that saving would not produce.
    // An ofstream does not create parent folders, so they come first. The stream is a temporary:
    // the file is closed at the end of the statement and can be read at once.
    void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::path root;
    std::filesystem::path maps;
};

TEST_F(BoardMapFiles, SaveListAndLoad) {
    EXPECT_EQ(mapsDirectory(), (root / "maps").string());
    EXPECT_TRUE(listMapFiles().empty()) << "no folder yet";
    EXPECT_FALSE(std::filesystem::exists(maps)) << "listing creates nothing";

    ASSERT_TRUE(saveMapFile(exampleMap()));
    // The first letter is two bytes in UTF-8 and each becomes "_", as does the space, hence
    // __le_sud.pmm. The true name survives inside the file.
    BoardMap second{"Île sud", {{0, 0, Terrain::Forest, 4}}, {}};
    ASSERT_TRUE(saveMapFile(second));
    EXPECT_TRUE(std::filesystem::exists(maps / "ab.pmm"));
    EXPECT_TRUE(std::filesystem::exists(maps / "__le_sud.pmm"));

    const auto now = std::filesystem::file_time_type::clock::now();
    // Two saves in quick succession can carry the same file time, so the times are set apart to
    // make the listing order certain.
    std::filesystem::last_write_time(maps / "ab.pmm", now - std::chrono::hours(1));
    std::filesystem::last_write_time(maps / "__le_sud.pmm", now);
    // The listing must leave out the next three files: the extension is compared with case, other
    // extensions are dropped, and subfolders are not searched.
    writeFile(maps / "capital.PMM", encodeMap(exampleMap()));
    writeFile(maps / "notes.txt", {1, 2, 3});
    std::filesystem::create_directories(maps / "nested" );
    writeFile(maps / "nested" / "deep.pmm", encodeMap(exampleMap()));

    const std::vector<std::string> listed = listMapFiles();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], (maps / "__le_sud.pmm").string());
    EXPECT_EQ(listed[1], (maps / "ab.pmm").string());
    EXPECT_EQ(loadMapFile(listed[0]), second);
    EXPECT_EQ(loadMapFile(listed[1]), exampleMap());
    EXPECT_FALSE(loadMapFile((maps / "missing.pmm").string()));
    EXPECT_FALSE(loadMapFile((maps / "notes.txt").string()));
}

TEST_F(BoardMapFiles, SafeNamesCollideAndTheLaterSaveReplaces) {
    EXPECT_EQ(mapFileName("Mer du Nord!"), mapFileName("Mer du Nord?"));
    EXPECT_EQ(mapFileName("a-b 9\xC3\xA9"), "a-b_9__.pmm");
    ASSERT_TRUE(saveMapFile({"Nord!", {{0, 0, Terrain::Hills, 5}}, {}}));
    ASSERT_TRUE(saveMapFile({"Nord?", {{0, 0, Terrain::Pasture, 9}}, {}}));
    const auto listed = listMapFiles();
    ASSERT_EQ(listed.size(), 1u);
    const auto loaded = loadMapFile(listed[0]);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name, "Nord?");
    // Walks the raw folder, because listMapFiles would hide a leftover with another extension.
    for (const auto& entry : std::filesystem::directory_iterator(maps))
        EXPECT_EQ(entry.path().filename(), "Nord_.pmm") << "no temporary file is left";
}

TEST_F(BoardMapFiles, AFailedSaveReportsFalseAndKeepsTheOtherFiles) {
    ASSERT_TRUE(saveMapFile(exampleMap()));
    // A file cannot be renamed over a folder, and the subfolder keeps this one from being empty.
    std::filesystem::create_directories(maps / "busy.pmm" / "inside");  // a folder where the file would go
    EXPECT_FALSE(saveMapFile({"busy", {}, {}}));
    EXPECT_EQ(loadMapFile((maps / "ab.pmm").string()), exampleMap());

    std::filesystem::remove_all(maps);
    writeFile(root / "maps", {0});  // the folder's name taken by a file
    EXPECT_FALSE(saveMapFile(exampleMap()));
}

TEST_F(BoardMapFiles, OnlyRegularFilesOfAtMostTheLargestMapAreRead) {
    // Reaches every limit at once: 20 + 40 + 20000 + 2000 = 22060 bytes. A size check that refuses
    // at the limit instead of above it fails here.
    BoardMap largest;
    largest.name = std::string(40, 'n');
    for (int i = 0; i < 2000; ++i) largest.hexes.push_back({i, -i, Terrain::Fields, 9});
    largest.ports.assign(200, PortSpec{1, 2, 3, engine::PortType::Ore});
    const Bytes bytes = encodeMap(largest);
    ASSERT_EQ(bytes.size(), kMaxMapBytes);
    ASSERT_EQ(kMaxMapBytes, 22060u);
    writeFile(maps / "largest.pmm", bytes);
    EXPECT_EQ(loadMapFile((maps / "largest.pmm").string()), largest);

    Bytes tooLong = bytes;
    tooLong.push_back(0);
    writeFile(maps / "long.pmm", tooLong);
    EXPECT_FALSE(loadMapFile((maps / "long.pmm").string()));

    writeFile(maps / "huge.pmm", Bytes(5'000'000, 0x50));
    EXPECT_FALSE(loadMapFile((maps / "huge.pmm").string()));

    EXPECT_FALSE(loadMapFile(maps.string())) << "a folder";
#ifndef _WIN32
    // A FIFO named like a map would block a plain open until a writer came: it is refused unopened.
    const std::filesystem::path fifo = maps / "x.pmm";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(loadMapFile(fifo.string()));
    // The listing does not look at the kind of entry: the FIFO is listed, and loading it still fails.
    EXPECT_EQ(listMapFiles().size(), 4u);
#endif
}

// The 19 cells of radius 2 in the editor's order (q from -2 to 2, then r), terrains hills, forest,
// pasture, fields and mountains by cell index, the centre a desert.
std::vector<HexSpec> radiusTwo() {
    std::vector<HexSpec> hexes;
    // The bounds keep q, r and -q - r all within -2 and 2. The columns get 3, 4, 5, 4 and 3 cells;
    // for q = -2, r runs from 0 to 2.
    for (int q = -2; q <= 2; ++q)
        for (int r = std::max(-2, -q - 2); r <= std::min(2, 2 - q); ++r) {
            // The index before the push selects the terrain. The centre has index 3 + 4 + 2 = 9
            // and would get 1 + 9 % 5 = 5, but becomes desert; index 10 starts again at 1.
            const auto terrain = static_cast<Terrain>(1 + hexes.size() % 5);
            hexes.push_back({q, r, q == 0 && r == 0 ? Terrain::Desert : terrain, 0});
        }
    return hexes;
}

TEST(AutoNumber, GoldenRadiusTwoBoard) {
    std::vector<HexSpec> hexes = radiusTwo();
    ASSERT_EQ(hexes.size(), 19u);
    autoNumber(hexes, 7);
    std::vector<std::int32_t> numbers;
    for (const HexSpec& hex : hexes) numbers.push_back(hex.number);
    // Pins the random sequence and the order of assignment: a change to either changes the board
    // that a seed gives. The 18 producing hexes use the standard set exactly once. The 6s lie at
    // (-2, 2) and (1, 1), the 8s at (0, -2) and (1, -1), and no two of these cells touch.
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{12, 3, 6, 9, 2, 5, 5, 8, 10, 0, 4, 3, 11, 8, 11, 6, 4, 9, 10}));

    std::vector<HexSpec> again = radiusTwo();
    autoNumber(again, 7);
    EXPECT_EQ(again, hexes) << "the same list and seed give the same numbers";
}

TEST(AutoNumber, TouchesOnlyProducingHexes) {
    // Numbers already on non-producing hexes, here 3 and 9, are kept and not reset to 0. With no
    // producing hex there is also no token to hand out.
    std::vector<HexSpec> barren{{0, 0, Terrain::Desert, 3}, {1, 0, Terrain::Sea, 0}, {2, 0, Terrain::Sea, 9}};
    const auto before = barren;
    autoNumber(barren, 99);
    EXPECT_EQ(barren, before);

    std::vector<HexSpec> mixed{{0, 0, Terrain::Sea, 4}, {1, 0, Terrain::Gold, 0}, {2, 0, Terrain::Desert, 0}};
    autoNumber(mixed, 5);
    EXPECT_EQ(mixed[0].number, 4);
    EXPECT_EQ(mixed[2].number, 0);
    EXPECT_GE(mixed[1].number, 2) << "gold is numbered";
    EXPECT_NE(mixed[1].number, 7);

    std::vector<HexSpec> many;  // 40 producing hexes: three pools of tokens, two sevens never
    // Steps of 3 leave no two hexes touching, so the neighbour rule cannot reject a shuffle. Each
    // set of 18 tokens has two 6s, and three sets bound them at 6.
    for (int i = 0; i < 40; ++i) many.push_back({i * 3, 0, Terrain::Pasture, 0});
    autoNumber(many, 11);
    int sixes = 0;
    for (const HexSpec& hex : many) {
        EXPECT_NE(hex.number, 7);
        sixes += hex.number == 6;
    }
    EXPECT_LE(sixes, 6);
}

TEST(AutoNumber, AfterThreeHundredFailedShufflesTheLastIsKept) {
    // Three mutually neighbouring cells, twelve hexes on each: every two hexes on different cells are
    // neighbours, so a shuffle passes only when all eight 6s and 8s land on one cell.
    const HexSpec cells[] = {{0, 0, Terrain::Hills, 0}, {1, 0, Terrain::Hills, 0}, {0, 1, Terrain::Hills, 0}};
    std::vector<HexSpec> hexes;
    for (int i = 0; i < 36; ++i) hexes.push_back(cells[i % 3]);
    const std::uint64_t seed = 3;
    autoNumber(hexes, seed);

    // Repeats the work of autoNumber with the same seed and stream. One generator serves all 300
    // rounds; creating it inside the loop would repeat the same shuffle.
    engine::Pcg32 rng(seed, 11);
    const std::int32_t standard[18] = {2, 3, 3, 4, 4, 5, 5, 6, 6, 8, 8, 9, 9, 10, 10, 11, 11, 12};
    std::vector<std::int32_t> pool(36);
    for (int shuffle = 0; shuffle < 300; ++shuffle) {
        // Each round starts again from the standard order, two sets of 18. Shuffling the previous
        // result instead would end in a different order.
        for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = standard[i % 18];
        rng.shuffle(pool);
    }
    for (std::size_t i = 0; i < hexes.size(); ++i) EXPECT_EQ(hexes[i].number, pool[i]) << i;
    int hotCells = 0;
    for (int cell = 0; cell < 3; ++cell) {
        bool hot = false;
        // Hex i lies on cell i % 3, so steps of 3 visit the 12 hexes of one cell.
        for (std::size_t i = static_cast<std::size_t>(cell); i < hexes.size(); i += 3)
            hot = hot || hexes[i].number == 6 || hexes[i].number == 8;
        hotCells += hot;
    }
    // All three cells touch each other, so two hot cells mean that this shuffle broke the rule and
    // was kept only because the limit was reached.
    EXPECT_GE(hotCells, 2) << "the kept shuffle has neighbouring 6s and 8s";
}

}  // namespace
}  // namespace pelmora::client
