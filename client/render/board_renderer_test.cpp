// Themes and styles, the tile scenes through a recording emitter on the real emission routine, the
// frame rule and the camera's arithmetic: no window needed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "board_camera.hpp"
#include "hex_geometry.hpp"
#include "board_renderer.hpp"
#include "board_theme.hpp"
#include "dice_view.hpp"
#include "engine/state.hpp"

namespace {

using namespace pelmora::client::render;
using pelmora::engine::HexSpec;
using pelmora::engine::Terrain;

// All four channels must match exactly, alpha included: alpha 250 in a tint is a mark of its own,
// so a comparison of the visible colour alone would miss its loss.
bool same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

TEST(BoardTheme, GradingOfThemesAndStyles) {
    BoardTheme realistic = themedPalette(0, kStyleRealistic);
    EXPECT_NEAR(realistic.ambient, 0.38f, 1e-5f);
    EXPECT_TRUE(same(realistic.skyTop, Color{146, 179, 197, 255}));
    EXPECT_TRUE(same(themedPalette(0, kStyleCartoon).token, Color{255, 246, 191, 255}));
    EXPECT_NEAR(themedPalette(3, kStyleCartoon).ambient, 0.75f, 1e-5f);
    for (int theme = 0; theme < 4; ++theme) {
        BoardTheme wood = themedPalette(theme, kStyleWood);
        EXPECT_TRUE(same(wood.terrain[6], Color{0x4e, 0x40, 0x3a, 255}));
        EXPECT_TRUE(same(wood.skyTop, Color{0xd6, 0xbe, 0x9c, 255}));
        EXPECT_TRUE(same(wood.skyBottom, Color{0x78, 0x58, 0x3c, 255}));
        EXPECT_TRUE(same(wood.frame, Color{0x7a, 0x52, 0x30, 255}));
        EXPECT_TRUE(same(wood.token, Color{0xe8, 0xce, 0xa0, 255}));
    }
    // Out-of-range numbers are held to the nearest end of the theme list: -1 gives the first
    // theme, 9 the last. A style number past the end is named as wood in the same way.
    EXPECT_EQ(boardTheme(-1).nameKey, "theme.classic");
    EXPECT_EQ(boardTheme(9).nameKey, "theme.high_contrast");
    EXPECT_EQ(boardStyleName(7), "style.wood");
    // Here an unusable style number is not held to an end as in boardStyleName: 5 and -1 must both
    // give the theme's own colours, ungraded, just as style 0 does.
    for (int style : {0, 5, -1}) {
        BoardTheme p = themedPalette(2, style);
        const BoardTheme& t = boardTheme(2);
        EXPECT_TRUE(same(p.frame, t.frame) && same(p.terrain[3], t.terrain[3]) && p.ambient == t.ambient) << style;
    }
    // Alpha is kept; channels saturate.
    EXPECT_TRUE(same(gradeColor({255, 255, 255, 17}, 1.4f, 1.08f, 0, 0, 0, 0.0f), Color{255, 255, 255, 17}));
    // The factor of 3 drives blue beyond 255. The channel has to stop there, since a byte that
    // wrapped round would turn the brightest blue into a darker one.
    EXPECT_TRUE(same(gradeColor({0, 0, 255, 255}, 3.0f, 1.0f, 0, 0, 0, 0.0f), Color{0, 0, 255, 255}));
}

// Models get distinct mesh counts so that a record names its model by address.
struct Recorded {
    // Borrowed from the ModelLibrary that the renderer draws from. The address serves as the
    // model's identity, so a record means something only while that library lives.
    const Model* model;
    Vector3 position;
    float rotation, scale;
    Color tint;
};

struct Recorder {
    std::vector<Recorded> items;
    // The emitter carries a bare pointer to this recorder, which must stay where it is until
    // emission ends. The lambda captures nothing and so can pass as a plain function pointer; the
    // recorder comes back to it through the first argument.
    ModelEmitter emitter() {
        return {this, [](void* self, const Model& m, Vector3 p, float r, float s, Color t) {
                    static_cast<Recorder*>(self)->items.push_back({&m, p, r, s, t});
                }};
    }
    int count(const Model& m) const {
        int n = 0;
        for (const Recorded& i : items) n += i.model == &m;
        return n;
    }
};

// The library is declared before the renderer because the renderer is built with its address. A
// shader with id 0 stands for no program: the shader setters return at once on it, so no GL
// context is called for.
struct EmissionFixture : ::testing::Test {
    ModelLibrary library;
    BoardRenderer renderer{&library, Shader{0, nullptr}};
    // No models are loaded in these tests, so the list of peaks is filled from the constant table
    // instead.
    void SetUp() override { library.minePeaks.assign(kMinePeaks.begin(), kMinePeaks.end()); }
    // Emits one hex under theme 0. Each call clears the decorations first, so renderer.decorations
    // and renderer.palette describe the latest call only: read or copy them before emitting again.
    // A number of 0 gives a tile without a token.
    Recorder emit(Terrain terrain, int style, int quality, int q = 1, int r = -1, int number = 5) {
        renderer.setAppearance(0, style, static_cast<std::uint8_t>(quality));
        renderer.decorations.clear();
        Recorder rec;
        renderer.emitTile(HexSpec{q, r, terrain, number}, rec.emitter());
        return rec;
    }
    // Counts in the records of the latest emit, not in a Recorder, so it must be called before the
    // next tile is emitted.
    int kinds(int kind) const {
        int n = 0;
        for (const AnimatedDecoration& d : renderer.decorations) n += d.kind == kind;
        return n;
    }
};

TEST_F(EmissionFixture, CartoonCountsAndSeaAndQualityZero) {
    EXPECT_EQ(emit(Terrain::Desert, kStyleCartoon, 2).count(library.dune), 2);
    EXPECT_EQ(emit(Terrain::Desert, kStyleCartoon, 2).count(library.cactus), 1);
    EXPECT_EQ(emit(Terrain::Forest, kStyleCartoon, 2).count(library.foliage), 4);
    EXPECT_EQ(emit(Terrain::Fields, kStyleCartoon, 2).count(library.wheat), 8);
    EXPECT_EQ(emit(Terrain::Gold, kStyleCartoon, 2).count(library.mound), 4);
    for (int style = 0; style < 4; ++style)
        for (int quality = 0; quality < 3; ++quality) {
            // The sea tile is passed number 5 like the others, yet a single item must come out:
            // sea takes neither token nor decorations at any style or quality.
            Recorder sea = emit(Terrain::Sea, style, quality);
            EXPECT_EQ(sea.items.size(), 1u);
            EXPECT_TRUE(renderer.decorations.empty());
            Recorder bare = emit(Terrain::Forest, style, 0);
            // Quality 0 strips the scenery. Wood builds its tile from two models, the other styles
            // from one; the token for number 5 adds one more, giving 3 or 2.
            EXPECT_EQ(bare.items.size(), style == kStyleWood ? 3u : 2u) << style;  // tile(s) and token
            // With number 0 the token goes too, which leaves the tile models alone: 2 for wood, 1
            // otherwise.
            EXPECT_EQ(emit(Terrain::Forest, style, 0, 0, 0, 0).items.size(), style == kStyleWood ? 2u : 1u);
        }
}

TEST_F(EmissionFixture, RealisticScenes) {
    Recorder forest = emit(Terrain::Forest, kStyleRealistic, 2);
    EXPECT_EQ(forest.items.size(), 81u);
    Recorder desert = emit(Terrain::Desert, kStyleRealistic, 2);
    EXPECT_EQ(kinds(3), 1);
    EXPECT_EQ(kinds(6), 1);
    for (const Recorded& i : desert.items)  // no pebbles: every rock is tinted from the dune colour
        if (i.model == &library.rock) { EXPECT_TRUE(same(i.tint, scaleColor(renderer.palette.dune, 0.8f))); }
    emit(Terrain::Gold, kStyleRealistic, 2);
    EXPECT_EQ(kinds(4), 3);
    emit(Terrain::Mountains, kStyleRealistic, 2);
    EXPECT_EQ(kinds(2), 1);
    // Swaying decorations carry alpha 250 in their tint.
    int swaying = 0;
    for (const Recorded& i : forest.items) swaying += i.tint.a == 250;
    // 26 * 2 + 12 = 64 of the forest's 81 items sway. The vertex shader accepts an alpha within 2
    // of 250, but the count here asks for exactly 250.
    EXPECT_EQ(swaying, 26 * 2 + 12);
}

TEST_F(EmissionFixture, SameHexSameSceneDifferentHexDifferentScene) {
    Recorder a = emit(Terrain::Pasture, kStyleRealistic, 2, 2, -1);
    // A copy, because the next emit clears the renderer's list.
    std::vector<AnimatedDecoration> firstRecords = renderer.decorations;
    Recorder b = emit(Terrain::Pasture, kStyleRealistic, 2, 2, -1);
    ASSERT_EQ(a.items.size(), b.items.size());
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        EXPECT_EQ(a.items[i].model, b.items[i].model);
        // Exact equality on floats is intended: the same seed must run through the same
        // arithmetic, so even a difference in the last bit means that something besides the hex
        // had a say.
        EXPECT_EQ(a.items[i].position.x, b.items[i].position.x);
        EXPECT_EQ(a.items[i].rotation, b.items[i].rotation);
        EXPECT_TRUE(same(a.items[i].tint, b.items[i].tint));
    }
    ASSERT_EQ(firstRecords.size(), renderer.decorations.size());
    Recorder c = emit(Terrain::Pasture, kStyleRealistic, 2, 3, -1);
    EXPECT_FALSE(same(a.items[0].tint, c.items[0].tint));  // the colour jitter differs between neighbours
}

#if !defined(_WIN32)
// What a tile emits in figures: model slot, position, rotation, scale, tint, then the records.
std::vector<float> figures(const ModelLibrary& library, const Recorder& rec,
                           const std::vector<AnimatedDecoration>& records) {
    // Flat floats can cross a pipe and be compared with a single ==. Models go in as slot numbers
    // rather than addresses, and a model found in no slot stays -1. Each item takes ten floats and
    // each decoration record six.
    std::vector<float> out;
    for (const Recorded& i : rec.items) {
        float slot = -1;
        for (std::size_t k = 0; k < modelSlots().size(); ++k)
            if (&(library.*modelSlots()[k].member) == i.model) slot = static_cast<float>(k);
        out.insert(out.end(), {slot, i.position.x, i.position.y, i.position.z, i.rotation, i.scale, float(i.tint.r),
                               float(i.tint.g), float(i.tint.b), float(i.tint.a)});
    }
    for (const AnimatedDecoration& d : records)
        out.insert(out.end(), {float(d.kind), d.position.x, d.position.z, d.rotation, d.scale, d.phase});
    return out;
}

// A second process, which has drawn other tiles and random numbers of its own first, places the same
// scene for the hex: nothing but the hex feeds its streams.
TEST_F(EmissionFixture, AnotherProcessPlacesTheSameScene) {
    for (Terrain terrain : {Terrain::Fields, Terrain::Mountains, Terrain::Pasture}) {
        // The expected figures are taken before the fork, so that both processes start from the
        // same fixture and part only in what they draw afterwards.
        Recorder here = emit(terrain, kStyleRealistic, 2, -2, 1);
        const std::vector<float> expected = figures(library, here, renderer.decorations);
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(channel[0]);
            // Seeding by process id gives the child a different run of random tiles each time. If
            // emission leaned on std::rand or on state left by earlier tiles, the figures would
            // drift apart.
            std::srand(static_cast<unsigned>(getpid()));
            for (int i = 0; i < 5; ++i) emit(Terrain::Forest, kStyleRealistic, 2, std::rand() % 7, std::rand() % 7);
            Recorder there = emit(terrain, kStyleRealistic, 2, -2, 1);
            std::vector<float> found = figures(library, there, renderer.decorations);
            const auto bytes = static_cast<ssize_t>(found.size() * sizeof(float));
            // _exit leaves without running the parent's exit handlers or flushing its copied
            // output buffers a second time. A short write gives status 1, which the parent
            // reports.
            _exit(write(channel[1], found.data(), static_cast<std::size_t>(bytes)) == bytes ? 0 : 1);
        }
        // The parent must close its own write end, or the read loop below would never see the end
        // of the stream and would hang.
        close(channel[1]);
        // The 16 spare floats let an overlong answer show up as a longer vector instead of being
        // cut to the expected length and passing.
        std::vector<float> found(expected.size() + 16);
        std::size_t got = 0;
        // A pipe may hand over its data in pieces, so reading goes on until the end of the stream,
        // or until the buffer is full and a request for zero bytes returns 0. Reading comes before
        // waitpid because a child blocked on a full pipe could not exit.
        for (ssize_t n; (n = read(channel[0], reinterpret_cast<char*>(found.data()) + got,
                                  found.size() * sizeof(float) - got)) > 0;)
            got += static_cast<std::size_t>(n);
        close(channel[0]);
        int status = -1;
        waitpid(child, &status, 0);
        EXPECT_EQ(status, 0);
        // Cutting to what really arrived makes a short answer differ in length, so zeros left in
        // the buffer can't stand in for data.
        found.resize(got / sizeof(float));
        EXPECT_EQ(found, expected) << static_cast<int>(terrain);
    }
}
#endif

// Values worked out by hand from the stream definitions (seeds, draw order, ring slots), not by this code.
TEST_F(EmissionFixture, StreamsFollowTheirSeedsAndOrder) {
    Recorder desert = emit(Terrain::Desert, kStyleClassic, 2, 1, -1, 0);
    ASSERT_GE(desert.items.size(), 2u);
    const Recorded& dune = desert.items[1];  // after the tile
    ASSERT_EQ(dune.model, &library.dune);
    EXPECT_NEAR(dune.position.x, 1.4801320f, 1e-4f);
    EXPECT_NEAR(dune.position.z, -1.5024438f, 1e-4f);
    EXPECT_NEAR(dune.rotation, 343.31344f, 1e-2f);
    EXPECT_NEAR(dune.scale, 1.0818566f, 1e-5f);
    // The realistic colour jitter of hex (-1, 2): factor 1.0577816 on the graded tile colour.
    Recorder tile = emit(Terrain::Pasture, kStyleRealistic, 0, -1, 2, 0);
    ASSERT_EQ(tile.items.size(), 1u);
    EXPECT_TRUE(same(tile.items[0].tint, scaleColor(renderer.palette.terrain[3], 1.0577816f)));
}

struct BoardFixture : EmissionFixture {
    // A board whose hexes are all land, around (0, 0) out to the given ring.
    static pelmora::engine::BoardPtr landBoard(int rings, Terrain terrain) {
        pelmora::engine::BoardSpec spec;
        // The third axial coordinate is -(q + r), so limiting its size as well cuts the square of
        // q and r down to a hexagon: 19 hexes for 2 rings, 61 for 4.
        for (int q = -rings; q <= rings; ++q)
            for (int r = -rings; r <= rings; ++r)
                if (std::abs(q + r) <= rings) spec.hexes.push_back({q, r, terrain, 5});
        auto board = pelmora::engine::Board::build(spec);
        EXPECT_TRUE(board.hasValue());
        return *board;
    }
    // Runs a whole board through the recorder and keeps the frame items alone, so an empty result
    // means that no frame was drawn.
    std::vector<Recorded> frames(const pelmora::engine::GameState& state) {
        Recorder rec;
        renderer.emitBoard(state, rec.emitter());
        std::vector<Recorded> found;
        for (const Recorded& i : rec.items)
            if (i.model == &library.frame) found.push_back(i);
        return found;
    }
};

TEST_F(BoardFixture, FrameOnlyAroundLandBoardsScaledPastTheStandardSize) {
    using pelmora::engine::BoardKind;
    pelmora::engine::GameState state;
    state.board = landBoard(2, Terrain::Forest);  // the standard size
    auto found = frames(state);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].scale, 1.0f);
    EXPECT_EQ(found[0].position.y, -0.02f);
    // These kinds get no frame even though the board itself is still the all-land one that was
    // framed a moment ago.
    for (BoardKind kind : {BoardKind::Tolvane, BoardKind::Brisquel, BoardKind::Archipelago}) {
        state.config.boardKind = kind;
        EXPECT_TRUE(frames(state).empty());
    }
    state.config.boardKind = BoardKind::Custom;
    state.config.hexes = state.board->hexes;
    EXPECT_EQ(frames(state).size(), 1u);
    // Only the configuration changes here; state.board stays all forest. For a custom board the
    // frame therefore depends on the configured hexes, and a single gold or sea hex among them is
    // enough to drop it.
    state.config.hexes[3].terrain = Terrain::Gold;
    EXPECT_TRUE(frames(state).empty());
    state.config.hexes[3].terrain = Terrain::Sea;
    EXPECT_TRUE(frames(state).empty());

    state.config = {};
    state.board = landBoard(4, Terrain::Hills);
    const float R = pelmora::client::geom::boardBounds(*state.board).radius;
    // The formula below reaches 1 at this radius: 4.8063 / 0.866 = 5.55, plus 0.35 is 5.9, over
    // 5.9 is 1. A larger radius guarantees that real scaling is tested.
    ASSERT_GT(R, 4.8063f);
    found = frames(state);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FLOAT_EQ(found[0].scale, (R / 0.866f + 0.35f) / 5.9f);
    // The realistic style draws its sea every frame: no plate in the batch.
    renderer.setAppearance(0, kStyleRealistic, 0);
    Recorder rec;
    renderer.emitBoard(state, rec.emitter());
    EXPECT_EQ(rec.count(library.sea), 0);
    renderer.setAppearance(0, kStyleClassic, 0);
    Recorder plain;
    renderer.emitBoard(state, plain.emitter());
    ASSERT_EQ(plain.count(library.sea), 1);
    // The sea plate has to be the first item of the batch, in the palette's sea colour from slot
    // 6.
    EXPECT_TRUE(same(plain.items[0].tint, renderer.palette.terrain[6]));
}

TEST(DiceView, OneSeedOnePairOfAxesAndFacesAtRest) {
    DiceView a, b;
    // The two rolls show different faces but share a seed, so equal axes prove that the tumble
    // comes from the seed alone.
    a.roll(3, 4, 7919 * 3);
    b.roll(1, 1, 7919 * 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(a.axes[i].x, b.axes[i].x);
        EXPECT_EQ(a.axes[i].z, b.axes[i].z);
        EXPECT_NEAR(Vector3Length(a.axes[i]), 1.0f, 1e-5f);
    }
    EXPECT_EQ(a.timer, 0.0f);
    // At rest the die turns by the face rotation alone: 6 is half a turn about x.
    Vector3 axis;
    float degrees = 0;
    // The 1.0 is the end of the roll, where the tumble axis passed in must no longer have an
    // effect.
    dieRotation(6, a.axes[0], 1.0f, axis, degrees);
    EXPECT_NEAR(degrees, 180.0f, 1e-3f);
    // Half a turn about x and about -x end in the same pose, so the sign of the axis is left open.
    // For face 1 below, the axis isn't checked at all, as a turn of 0 degrees has none.
    EXPECT_NEAR(std::fabs(axis.x), 1.0f, 1e-5f);
    dieRotation(1, a.axes[0], 1.0f, axis, degrees);
    EXPECT_NEAR(degrees, 0.0f, 1e-3f);
    DiceView never;
    never.release();  // no texture: nothing to unload
    EXPECT_EQ(never.target.id, 0u);
}

TEST(StaticBatch, TintAlphaAndDiffuseReachTheVertices) {
    float vertices[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The vertex alpha of 10 differs from the tint's 250 on purpose: the batch must take its alpha
    // from the tint, since that is where the sway mark travels.
    unsigned char colours[12] = {255, 255, 255, 10, 128, 128, 128, 10, 255, 0, 255, 10};
    Mesh mesh{};
    mesh.vertexCount = 3;
    mesh.triangleCount = 1;
    // The mesh points at arrays on the stack, so it must never be handed to a raylib unload call,
    // which would try to free them.
    mesh.vertices = vertices;
    mesh.colors = colours;
    MaterialMap map{{255, 128, 255, 255}, 0.0f};
    Material material{{0, nullptr}, &map};
    Model model{};
    model.transform = MatrixIdentity();
    model.meshCount = 1;
    model.materialCount = 1;
    model.meshes = &mesh;
    model.materials = &material;
    StaticBatch batch;
    batch.append(model, {2, 0, 0}, 90.0f, 2.0f, {200, 200, 100, 250});
    ASSERT_EQ(batch.colors.size(), 3u);
    EXPECT_TRUE(same(batch.colors[0], Color{200, 100, 100, 250}));
    // Vertex colour, diffuse and tint multiply per channel. Green: 128 * 128 / 255 = 64.25, times
    // 200 / 255 is 50.4, stored as 50.
    EXPECT_TRUE(same(batch.colors[1], Color{100, 50, 50, 250}));
    EXPECT_EQ(batch.normals[0].y, 1.0f);  // no normals: up
    // Rotated 90 degrees about +y and scaled by 2: (1, 0, 0) goes to (0, 0, -2), then moved by (2, 0, 0).
    EXPECT_NEAR(batch.positions[1].x, 2.0f, 1e-5f);
    EXPECT_NEAR(batch.positions[1].z, -2.0f, 1e-5f);
}

// The welded batch draws the very triangles of the soup: corners equal in every byte share an entry,
// corners that differ in position, normal or colour alone (or only in the sign of a zero) do not.
TEST(StaticBatch, WeldKeepsEveryCornerAndSharesOnlyEqualOnes) {
    StaticBatch batch;
    const Vector3 up{0, 1, 0};
    const Color grass{90, 160, 70, 255};
    // The three arrays run in parallel and must grow together: index k names one corner in all of
    // them.
    auto corner = [&](Vector3 p, Vector3 n, Color c) {
        batch.positions.push_back(p);
        batch.normals.push_back(n);
        batch.colors.push_back(c);
    };
    // A quad as two triangles sharing an edge.
    corner({0, 0, 0}, up, grass), corner({0, 0, 1}, up, grass), corner({1, 0, 1}, up, grass);
    corner({0, 0, 0}, up, grass), corner({1, 0, 1}, up, grass), corner({1, 0, 0}, up, grass);
    // The same corners again, each differing in one thing: colour, alpha (the sway mark), normal, -0.
    corner({0, 0, 0}, up, Color{90, 160, 71, 255}), corner({0, 0, 1}, up, Color{90, 160, 70, 250}),
        corner({1, 0, 1}, {0, 0, 1}, grass);
    corner({-0.0f, 0, 0}, up, grass), corner({0, 0, 1}, up, grass), corner({1, 0, 1}, up, grass);
    Mesh mesh = weldedMesh(batch);
    EXPECT_EQ(mesh.triangleCount, 4);
    // Four corners from the quad, three that differ in colour, alpha or normal, and one for the
    // negative zero. The last two corners of the soup repeat quad corners and add nothing, so 12
    // corners weld to 8.
    EXPECT_EQ(mesh.vertexCount, 4 + 3 + 1);
    ASSERT_NE(mesh.wideIndices, nullptr);
    EXPECT_EQ(mesh.indices, nullptr);
    for (std::size_t k = 0; k < batch.positions.size(); ++k) {
        const unsigned int v = mesh.wideIndices[k];
        ASSERT_LT(v, static_cast<unsigned int>(mesh.vertexCount));
        // memcmp rather than ==, because -0.0f == 0.0f holds for floats and a wrongly merged zero
        // would go unnoticed.
        EXPECT_EQ(std::memcmp(mesh.vertices + 3 * v, &batch.positions[k], sizeof(Vector3)), 0) << k;
        EXPECT_EQ(std::memcmp(mesh.normals + 3 * v, &batch.normals[k], sizeof(Vector3)), 0) << k;
        EXPECT_EQ(std::memcmp(mesh.colors + 4 * v, &batch.colors[k], sizeof(Color)), 0) << k;
    }
    // Distinct corners keep the order of their first use.
    EXPECT_EQ(mesh.wideIndices[0], 0u);
    // Corners 3 and 4 reuse entries 0 and 2, so corner 5 is the fourth distinct one and gets index
    // 3.
    EXPECT_EQ(mesh.wideIndices[5], 3u);
    // The arrays are freed one by one with raylib's own MemFree, as there is no GL context here
    // for unloading a mesh.
    MemFree(mesh.vertices);
    MemFree(mesh.normals);
    MemFree(mesh.colors);
    MemFree(mesh.wideIndices);
}

TEST(BoardCamera, ResetLimitsFitAndMode) {
    BoardCamera camera;
    // A value that reset must overwrite; the position below would come out wrong if it survived.
    camera.distance = 1;
    camera.reset();
    EXPECT_EQ(camera.mode, 1);
    // These figures agree with a distance of 13 at pitch 0.95: 13 * sin(0.95) = 10.5744, and 13 *
    // cos(0.95) + 0.4 = 7.96188.
    EXPECT_FLOAT_EQ(camera.camera.position.y, 10.574402f);
    EXPECT_FLOAT_EQ(camera.camera.position.z, 7.96188f);
    camera.distance = 2;
    camera.pitch = 3;
    // Values written straight into the fields are brought back into range by update: distance to 5
    // to 24, pitch to 0.35 to 1.45. Both ends are tried.
    camera.update();
    EXPECT_EQ(camera.distance, 5.0f);
    EXPECT_EQ(camera.pitch, 1.45f);
    camera.distance = 99;
    camera.pitch = 0;
    camera.update();
    EXPECT_EQ(camera.distance, 24.0f);
    EXPECT_EQ(camera.pitch, 0.35f);
    camera.reset();
    camera.fitToBoard({1, 2}, 8.4f);
    EXPECT_FLOAT_EQ(camera.panRadius, 12.0f);
    // The large board takes the distance to its upper limit of 24, while the radius of 4.6 further
    // down gives 13 and a pan radius of 6.
    EXPECT_FLOAT_EQ(camera.distance, 24.0f);
    camera.reset();
    camera.fitToBoard({0, 0}, 4.6f);
    EXPECT_EQ(camera.panRadius, 6.0f);
    EXPECT_EQ(camera.distance, 13.0f);
    camera.setMode(0);
    // A yaw other than 0 is what gives the repeated setMode something to disturb: if it reset the
    // view, position.x would change. The real change of mode afterwards does set yaw back to 0.
    camera.yaw = 0.7f;
    camera.update();
    Vector3 before = camera.camera.position;
    camera.setMode(0);  // the current mode again: nothing moves
    EXPECT_EQ(camera.camera.position.x, before.x);
    camera.setMode(1);
    EXPECT_EQ(camera.yaw, 0.0f);
}

}  // namespace
