// The renderer on a real GL context with the real model library: when the static batch is rebuilt,
// what each pass draws (read from the layer's mesh-draw log), the board budget, the camera driven by
// injected input, the picking ray, labels behind the camera, and the card art's guards.
#include <gtest/gtest.h>

#include <cmath>

#include "board_camera.hpp"
#include "board_renderer.hpp"
#include "board_shader.hpp"
#include "card_art.hpp"
#include "dice_view.hpp"
#include "client/ui/ui.hpp"
#include "gfx.hpp"
#include "gfx_allocation_count.hpp"
#include "gfx_testing.hpp"
#include "gfx_testing_3d.hpp"
#include "hex_geometry.hpp"

namespace {

using namespace pelmora::client::render;
namespace engine = pelmora::engine;
namespace ui = pelmora::client::ui;
using engine::Terrain;

class RendererGl : public ::testing::Test {
protected:
    void SetUp() override {
        InitWindow(640, 360, "renderer test");
        ASSERT_TRUE(IsWindowReady());
        shader = loadBoardShader();
        library.build("no-assets-here/", shader);
    }
    void TearDown() override {
        library.unloadAll();
        if (shader.id != 0) UnloadShader(shader);
        CloseWindow();
    }

    static engine::GameState game(std::uint64_t seed) {
        auto state = engine::GameState::newGame(engine::GameConfig{}, seed);
        EXPECT_TRUE(state.hasValue());
        return std::move(*state);
    }

    // One frame of the board, its mesh draws logged; each moving model drawn on its own unless asked.
    std::vector<gfxtest::MeshDraw> frame(BoardRenderer& renderer, const engine::GameState& state,
                                         const BoardPrompt& prompt = {}, std::int16_t hovered = -1,
                                         bool batchMoving = false) {
        renderer.batchMoving = batchMoving;
        gfxtest::SetMeshDrawLog(true);
        BeginDrawing();
        ClearBackground(BLACK);
        BoardCamera camera;
        camera.reset();
        BeginMode3D(camera.camera);
        renderer.draw(state, prompt, hovered, Color{10, 200, 30, 255});
        EndMode3D();
        EndDrawing();
        std::vector<gfxtest::MeshDraw> log = gfxtest::GetMeshDrawLog();
        gfxtest::SetMeshDrawLog(false);
        return log;
    }

    static std::vector<gfxtest::MeshDraw> of(const std::vector<gfxtest::MeshDraw>& log, const Model& model) {
        std::vector<gfxtest::MeshDraw> found;
        for (const gfxtest::MeshDraw& d : log)
            if (model.meshCount > 0 && d.vaoId == model.meshes[0].vaoId) found.push_back(d);
        return found;
    }

    static void expectColour(const gfxtest::MeshDraw& d, Color c) {
        EXPECT_NEAR(d.colDiffuse.x * 255.0f, c.r, 1.0f);
        EXPECT_NEAR(d.colDiffuse.y * 255.0f, c.g, 1.0f);
        EXPECT_NEAR(d.colDiffuse.z * 255.0f, c.b, 1.0f);
        EXPECT_NEAR(d.colDiffuse.w * 255.0f, c.a, 1.0f);
    }

    Shader shader{0, nullptr};
    ModelLibrary library;
};

TEST_F(RendererGl, RebuildsOnlyForANewBoardOrAppearance) {
    BoardRenderer renderer(&library, shader);
    engine::GameState state = game(7);
    frame(renderer, state);
    EXPECT_EQ(renderer.buildCount(), 1u);
    renderer.setAppearance(0, 0, 2);  // unchanged
    frame(renderer, state);
    EXPECT_EQ(renderer.buildCount(), 1u);
    renderer.setAppearance(0, 2, 2);
    EXPECT_EQ(renderer.buildCount(), 1u);  // not before the next draw
    frame(renderer, state);
    frame(renderer, state);
    EXPECT_EQ(renderer.buildCount(), 2u);
    engine::GameState copy = state;  // shares the board
    frame(renderer, copy);
    EXPECT_EQ(renderer.buildCount(), 2u);
    // A new board while the old one lives.
    state = game(8);
    EXPECT_TRUE(renderer.needsRebuild(state));
    frame(renderer, state);
    EXPECT_EQ(renderer.buildCount(), 3u);
    // A new board made after the old one was freed, which may well get the old one's address.
    state = engine::GameState{};
    copy = engine::GameState{};
    state = game(8);
    EXPECT_TRUE(renderer.needsRebuild(state));
    frame(renderer, state);
    EXPECT_EQ(renderer.buildCount(), 4u);
    EXPECT_GT(renderer.staticModel.meshCount, 0);
}

TEST_F(RendererGl, BatchHoldsOneCallAndCartoonAddsItsOutlinePass) {
    BoardRenderer renderer(&library, shader);
    engine::GameState state = game(7);
    auto log = frame(renderer, state);
    ASSERT_GT(renderer.staticModel.meshCount, 0);
    EXPECT_EQ(of(log, renderer.staticModel).size(), 1u);
    EXPECT_TRUE(of(log, library.hex_tile).empty());
    renderer.setAppearance(0, kStyleCartoon, 2);
    log = frame(renderer, state);
    EXPECT_EQ(of(log, renderer.staticModel).size(), 2u);  // the board and its front-culled outline copy
    renderer.batching = false;
    log = frame(renderer, state);
    EXPECT_EQ(of(log, library.hex_tile).size(), 2 * state.board->hexes.size());
}

// The sea and the merged board skip blending only where all their fragments are opaque (in the
// realistic style the marked decorations are opaque only while they sway), and the cartoon shading
// wherever it is off.
TEST_F(RendererGl, SeaAndBoardSkipBlendingAndCartoonShadingWhereTheyChangeNothing) {
    BoardRenderer renderer(&library, shader);
    engine::GameState state = game(7);
    struct Case {
        std::int32_t style;
        float animation;
        bool boardBlends;
    };
    for (const Case c : {Case{kStyleClassic, 0.0f, false}, Case{kStyleCartoon, 0.5f, false},
                         Case{kStyleRealistic, 0.5f, false}, Case{kStyleRealistic, 0.0f, true}}) {
        SCOPED_TRACE(c.style * 10 + static_cast<int>(c.animation * 2));
        renderer.setAppearance(0, c.style, 2);
        renderer.animation = c.animation;
        auto log = frame(renderer, state);
        auto board = of(log, renderer.staticModel);
        ASSERT_FALSE(board.empty());
        for (const gfxtest::MeshDraw& d : board) EXPECT_EQ(d.blend, c.boardBlends);
        // Only the cartoon style's shaded pass needs the whole board shader; its outline pass and the
        // other styles take a companion program, which gives the same pixels there.
        EXPECT_EQ(board[0].program == shader.id, c.style == kStyleCartoon);
        if (c.style == kStyleCartoon) {
            ASSERT_EQ(board.size(), 2u);
            EXPECT_NE(board[1].program, shader.id);
        }
        if (c.style == kStyleRealistic) {
            auto sea = of(log, library.sea_plane);
            ASSERT_EQ(sea.size(), 1u);
            EXPECT_FALSE(sea[0].blend);
            EXPECT_NE(sea[0].program, shader.id);
            // With animations on, the swell's companion, not the sway's; off, both need neither.
            EXPECT_EQ(sea[0].program != board[0].program, c.animation > 0.0f);
            // Behind an opaque board the sea goes last (with a strict depth test), shading only what shows.
            auto at = [&](const Model& m) {
                for (std::size_t i = 0; i < log.size(); ++i)
                    if (log[i].vaoId == m.meshes[0].vaoId) return i;
                return log.size();
            };
            EXPECT_EQ(at(library.sea_plane) > at(renderer.staticModel), !c.boardBlends);
        }
        // Pieces (the robber stands on every board) blend as before.
        auto robber = of(log, library.robber);
        ASSERT_FALSE(robber.empty());
        for (const gfxtest::MeshDraw& d : robber) EXPECT_TRUE(d.blend);
    }
    // A board colour with its own alpha keeps the blending whatever the style.
    renderer.setAppearance(0, kStyleClassic, 2);
    renderer.palette.terrain[6].a = 200;
    renderer.buildStatic(state);
    auto log = frame(renderer, state);
    for (const gfxtest::MeshDraw& d : of(log, renderer.staticModel)) EXPECT_TRUE(d.blend);
}

// Pieces, the ambient life and prompt targets take the companion program of their pass, as the merged
// board does; the cartoon style's shaded pass keeps the whole board shader, and models drawn one by one
// in place of the batch keep it too (their placement is in it alone).
TEST_F(RendererGl, SingleModelsTakeTheCompanionOfTheirPass) {
    BoardRenderer renderer(&library, shader);
    engine::GameState state = game(7);
    const BoardPrompt corners{1, 2, {3, 4, 5}};
    const Model* life[] = {&library.mill_sails, &library.cart, &library.sheep_wool, &library.glint, &library.gull};
    renderer.setAppearance(0, kStyleRealistic, 2);
    renderer.animation = 0.5f;
    auto log = frame(renderer, state, corners, -1);
    auto board = of(log, renderer.staticModel);
    ASSERT_EQ(board.size(), 1u);
    auto robber = of(log, library.robber);
    ASSERT_EQ(robber.size(), 1u);
    EXPECT_EQ(robber[0].program, board[0].program);  // the sway's companion, as for the board
    std::size_t ambient = 0;
    for (const Model* m : life)
        for (const gfxtest::MeshDraw& d : of(log, *m)) {
            ++ambient;
            // Drawn without sway or swell: neither the board shader nor the sway's companion.
            EXPECT_NE(d.program, shader.id);
            EXPECT_NE(d.program, board[0].program);
        }
    EXPECT_GT(ambient, 0u);
    auto markers = of(log, library.marker);
    ASSERT_EQ(markers.size(), 3u);
    for (const gfxtest::MeshDraw& d : markers) EXPECT_NE(d.program, shader.id);

    renderer.setAppearance(0, kStyleCartoon, 2);
    log = frame(renderer, state, corners, -1);
    board = of(log, renderer.staticModel);
    robber = of(log, library.robber);
    ASSERT_EQ(board.size(), 2u);
    ASSERT_EQ(robber.size(), 2u);
    EXPECT_EQ(robber[0].program, shader.id);         // shaded as a cartoon
    EXPECT_EQ(robber[1].program, board[1].program);  // the outline's companion

    renderer.setAppearance(0, kStyleRealistic, 2);
    renderer.batching = false;
    log = frame(renderer, state, corners, -1);
    auto tiles = of(log, library.hex_tile);
    ASSERT_FALSE(tiles.empty());
    for (const gfxtest::MeshDraw& d : tiles) EXPECT_EQ(d.program, shader.id);
    robber = of(log, library.robber);
    ASSERT_EQ(robber.size(), 1u);
    EXPECT_NE(robber[0].program, shader.id);
}

TEST_F(RendererGl, PiecesDamagedRoadsKnightsAndPulses) {
    BoardRenderer renderer(&library, shader);
    engine::GameState state = game(7);
    const std::uint16_t edge = 5, vertex = 9;
    state.edgeOwner[edge] = 0;
    state.edgeIsShip.clear();  // no ship table: every owned edge is a road
    state.players[0].damagedRoad = edge;
    state.vertexOwner[vertex] = 1;
    state.vertexBuilding[vertex] = 1;
    renderer.pulses = {{0, static_cast<std::int16_t>(vertex), 0.5f}, {0, static_cast<std::int16_t>(vertex), 0.9f}};
    auto log = frame(renderer, state);
    auto roads = of(log, library.road);
    ASSERT_EQ(roads.size(), 1u);
    expectColour(roads[0], scaleColor(ui::playerColor(0, false), 0.4f));
    auto settlements = of(log, library.settlement);
    ASSERT_EQ(settlements.size(), 1u);
    EXPECT_NEAR(settlements[0].transform.m13, 0.22f + 0.5f, 1e-4f);  // the first matching pulse
    // No keldar tables: no walls, no knights, no glow.
    EXPECT_TRUE(of(log, library.ring).empty());
    EXPECT_TRUE(of(log, library.marker).empty());
    EXPECT_EQ(of(log, library.robber).size(), 1u);  // the robber alone

    const std::size_t V = state.board->vertices.size();
    state.knightOwner.assign(V, 255);
    state.knightLevel.assign(V, 1);
    state.knightFlags.assign(V, 0);
    state.cityWall.assign(V, 0);
    state.knightOwner[20] = 2;
    state.knightLevel[20] = 2;
    log = frame(renderer, state);
    EXPECT_TRUE(of(log, library.marker).empty());
    auto figures = of(log, library.robber);
    ASSERT_EQ(figures.size(), 2u);
    expectColour(figures[0], scaleColor(ui::playerColor(2, false), 0.45f));
    state.knightFlags[20] = 1;
    log = frame(renderer, state);
    auto glow = of(log, library.marker);
    ASSERT_EQ(glow.size(), 1u);
    expectColour(glow[0], Color{0xff, 0xec, 0x8c, 220});
}

// Batched, the pieces, the ambient life and the prompt targets take one draw per pass (the cartoon
// outline pass, which works in each model's own coordinates, keeps its single draws); the pixels are the
// single draws' (Boardshot.BatchedAndDirectAgreeInEveryStyle).
TEST_F(RendererGl, MovingModelsTakeOneDrawPerPass) {
    engine::GameState state = game(7);
    for (std::uint16_t e : {3, 5, 8}) state.edgeOwner[e] = 1;
    state.edgeIsShip.clear();
    state.vertexOwner[9] = 1;
    state.vertexBuilding[9] = 2;
    const BoardPrompt prompt{1, 2, {11, 14, 20}};
    struct Case {
        std::int32_t style;
        std::size_t passes;  // pieces, ambient (realistic), prompt targets
    };
    for (const Case c :
         {Case{kStyleClassic, 2}, Case{kStyleRealistic, 3}, Case{kStyleCartoon, 2}, Case{kStyleWood, 2}}) {
        SCOPED_TRACE(c.style);
        BoardRenderer renderer(&library, shader);
        renderer.setAppearance(0, c.style, 2);
        renderer.animation = 1.0f;
        auto fixedDraws = [&](const std::vector<gfxtest::MeshDraw>& log) {
            std::size_t n = 0;
            for (const gfxtest::MeshDraw& d : log)
                n += d.vaoId == renderer.staticModel.meshes[0].vaoId || d.vaoId == library.sea_plane.meshes[0].vaoId;
            return n;
        };
        const auto single = frame(renderer, state, prompt, 14);
        const auto batched = frame(renderer, state, prompt, 14, true);
        // The cartoon style's outline pass draws the pieces again, one by one in both frames.
        const auto piecesOnly = frame(renderer, state);
        const std::size_t outline = c.style == kStyleCartoon ? (piecesOnly.size() - fixedDraws(piecesOnly)) / 2 : 0;
        EXPECT_EQ(fixedDraws(batched), fixedDraws(single));
        EXPECT_GT(single.size() - fixedDraws(single), c.passes + outline);
        EXPECT_EQ(batched.size(), fixedDraws(single) + c.passes + outline);
        EXPECT_EQ(of(batched, library.road).size(), c.style == kStyleCartoon ? 3u : 0u);
        EXPECT_TRUE(of(batched, library.marker).empty());
    }
}

TEST_F(RendererGl, PromptTargetsAndGhosts) {
    // A land hex in a ring of sea: its outer sides touch land, the sides between two sea hexes do not.
    engine::BoardSpec spec;
    spec.hexes.push_back({0, 0, Terrain::Forest, 5});
    for (auto [dq, dr] : engine::kHexDirections) spec.hexes.push_back({dq, dr, Terrain::Sea, 0});
    auto board = engine::Board::build(spec);
    ASSERT_TRUE(board.hasValue());
    engine::GameState state;
    state.config.boardKind = engine::BoardKind::Custom;
    state.config.hexes = (*board)->hexes;
    state.board = *board;
    std::uint16_t coastal = 0xFFFF, open = 0xFFFF;
    for (std::size_t e = 0; e < state.board->edges.size(); ++e)
        (state.board->edges[e].touchesLand ? coastal : open) = static_cast<std::uint16_t>(e);
    ASSERT_NE(coastal, 0xFFFF);
    ASSERT_NE(open, 0xFFFF);
    BoardRenderer renderer(&library, shader);
    BoardPrompt prompt{6, 3, {coastal, open}};
    auto log = frame(renderer, state, prompt, -1);
    auto roads = of(log, library.road);
    auto ships = of(log, library.ship);
    ASSERT_EQ(roads.size(), 1u);
    ASSERT_EQ(ships.size(), 1u);
    expectColour(roads[0], Color{10, 200, 30, 110});
    // No frame around a board with sea.
    EXPECT_TRUE(of(log, library.frame).empty());

    engine::GameState standard = game(7);
    BoardPrompt corners{1, 2, {3, 4, 5}};
    log = frame(renderer, standard, corners, -1);
    auto markers = of(log, library.marker);
    ASSERT_EQ(markers.size(), 3u);
    for (const auto& m : markers) expectColour(m, Color{255, 255, 255, 170});
    EXPECT_TRUE(of(log, library.settlement).empty());
    log = frame(renderer, standard, corners, 4);
    EXPECT_EQ(of(log, library.settlement).size(), 1u);  // the ghost settlement on the hovered corner
}

TEST_F(RendererGl, StillAmbientAtAnimationZero) {
    BoardRenderer renderer(&library, shader);
    renderer.setAppearance(0, kStyleRealistic, 2);
    renderer.animation = 0.0f;
    renderer.time = 3.0f;
    engine::GameState state = game(7);
    state.vertexOwner[9] = 0;
    state.vertexBuilding[9] = 2;
    auto log = frame(renderer, state);
    EXPECT_TRUE(of(log, library.puff).empty());
    EXPECT_TRUE(of(log, library.gull).empty());
    EXPECT_TRUE(of(log, library.tumbleweed).empty());
    int sheep = 0, glints = 0, mills = 0, carts = 0;
    for (const AnimatedDecoration& d : renderer.decorations) {
        sheep += d.kind == 5;
        glints += d.kind == 4;
        mills += d.kind == 0;
        carts += d.kind == 2;
    }
    EXPECT_EQ(static_cast<int>(of(log, library.sheep_wool).size()), sheep);
    EXPECT_EQ(static_cast<int>(of(log, library.mill_sails).size()), mills);
    EXPECT_EQ(static_cast<int>(of(log, library.cart).size()), carts);
    auto glintDraws = of(log, library.glint);
    ASSERT_EQ(static_cast<int>(glintDraws.size()), glints);
    // Still glints shine at half size.
    std::size_t g = 0;
    for (const AnimatedDecoration& d : renderer.decorations)
        if (d.kind == 4) {
            const Matrix& m = glintDraws[g++].transform;
            EXPECT_NEAR(std::sqrt(m.m4 * m.m4 + m.m5 * m.m5 + m.m6 * m.m6), 0.5f * d.scale, 1e-4f);
        }
    renderer.animation = 1.0f;
    log = frame(renderer, state);
    EXPECT_EQ(of(log, library.gull).size(), 3u);
    EXPECT_GE(of(log, library.puff).size(), 3u);  // the city's chimney
}

TEST_F(RendererGl, HugeBoardKeepsTilesAndDropsDecorations) {
    engine::BoardSpec spec;
    for (int q = 0; q < 50; ++q)
        for (int r = 0; r < 40; ++r) spec.hexes.push_back({q, r, Terrain::Forest, 5});
    auto board = engine::Board::build(spec);
    ASSERT_TRUE(board.hasValue());
    engine::GameState state;
    state.board = *board;
    BoardRenderer renderer(&library, shader);
    renderer.setAppearance(0, kStyleRealistic, 2);
    frame(renderer, state);
    ASSERT_GT(renderer.staticModel.meshCount, 0);
    const long tile = library.hex_tile.meshes[0].indices ? library.hex_tile.meshes[0].triangleCount * 3
                                                         : library.hex_tile.meshes[0].vertexCount;
    const long corners = 3L * renderer.staticModel.meshes[0].triangleCount;
    EXPECT_LE(corners, static_cast<long>(kStaticVertexBudget));
    EXPECT_GE(corners, tile * 2000);
    EXPECT_TRUE(renderer.decorations.empty());
}

// One frame taking the queued input, then the camera's answer to it.
bool step(BoardCamera& camera, bool onBoard = true) {
    BeginDrawing();
    EndDrawing();
    return camera.handleInput(1.0f / 60.0f, onBoard);
}

TEST_F(RendererGl, CameraClicksDragsAndModes) {
    BoardCamera camera;
    camera.reset();
    gfxtest::InjectMouseMove(300, 200);
    step(camera);
    gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, true);
    EXPECT_FALSE(step(camera));
    gfxtest::InjectMouseMove(306, 204);
    gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, false);
    EXPECT_TRUE(step(camera));  // moved 7.2 px: a click
    gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, true);
    step(camera);
    gfxtest::InjectMouseMove(314, 204);
    gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, false);
    EXPECT_TRUE(step(camera));  // exactly 8 px: still a click
    Vector3 before = camera.focus;
    gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, true);
    step(camera);
    gfxtest::InjectMouseMove(340, 204);
    step(camera);
    gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, false);
    EXPECT_FALSE(step(camera));  // a pan
    EXPECT_NE(camera.focus.x, before.x);
    // A press over the UI starts nothing, even when released over the board.
    gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, true);
    step(camera, false);
    gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, false);
    EXPECT_FALSE(step(camera, true));
    // Fixed mode ignores the arrows.
    gfxtest::InjectKey(KEY_LEFT, true);
    step(camera);
    EXPECT_EQ(camera.yaw, 0.0f);
    camera.setMode(0);
    step(camera);
    EXPECT_LT(camera.yaw, 0.0f);
    gfxtest::InjectKey(KEY_LEFT, false);
    step(camera);
}

TEST_F(RendererGl, TwoFingerGestureCancelsTheClick) {
    BoardCamera camera;
    camera.reset();
    gfxtest::InjectMouseMove(300, 200);
    gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, true);
    step(camera);
    gfxtest::InjectTouch(0, 300, 200, true);
    gfxtest::InjectTouch(1, 400, 200, true);
    step(camera);
    gfxtest::InjectTouch(1, 400, 260, true);
    step(camera);
    EXPECT_EQ(camera.yaw, 0.0f);  // fixed mode: no twist
    gfxtest::InjectTouch(0, 300, 200, false);
    gfxtest::InjectTouch(1, 400, 260, false);
    gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, false);
    EXPECT_FALSE(step(camera));
}

TEST_F(RendererGl, PickingRayAndLabelsBehindTheCamera) {
    BoardCamera camera;
    camera.reset();
    auto hit = camera.pickGround({320, 180}, 0.22f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->x, 0.0f, 0.05f);
    camera.camera.target = {0, camera.camera.position.y + 5.0f, camera.camera.position.z};  // looking up
    EXPECT_FALSE(camera.pickGround({320, 180}, 0.22f).has_value());
    camera.camera.target = {0, camera.camera.position.y, 0};  // level: the centre ray is parallel
    EXPECT_FALSE(camera.pickGround({320, 180}, camera.camera.position.y - 0.00001f).has_value());

    engine::GameState state = game(7);
    BoardRenderer renderer(&library, shader);
    ui::Ui toolkit;
    // Behind the camera: nothing is drawn, not even a pip.
    Camera3D away{{0, 2, 30}, {0, 2, 60}, {0, 1, 0}, 40, CAMERA_PERSPECTIVE};
    BeginDrawing();
    int vertices = gfxtest::GetCurrentFrameStats().vertices;
    renderer.drawTokenLabels(toolkit, away, state);
    rlDrawRenderBatchActive();
    EXPECT_EQ(gfxtest::GetCurrentFrameStats().vertices, vertices);
    EndDrawing();
}

// The roll ends at 0.9 s: from then on the dice rest showing their faces, the same picture as long after;
// halfway they are still tumbling.
TEST_F(RendererGl, DiceComeToRestAtNineTenthsOfASecond) {
    DiceView dice;
    dice.create(&library, 360, 180);
    auto at = [&](float timer) {
        dice.roll(3, 5, 7919);
        dice.timer = timer;
        dice.draw();
        return gfxtest::ReadRenderTexturePixels(dice.target).rgba;
    };
    const std::vector<unsigned char> rest = at(10.0f);
    EXPECT_EQ(at(0.9f), rest);
    EXPECT_NE(at(0.45f), rest);
    dice.release();
}

TEST_F(RendererGl, CardFacesOutOfRangeDrawNothing) {
    CardArt art;
    BeginDrawing();
    art.drawFace(0, {0, 0, 100, 140}, WHITE);  // before render: nothing
    rlDrawRenderBatchActive();
    int before = gfxtest::GetCurrentFrameStats().drawCalls;
    EndDrawing();
    EXPECT_EQ(before, 0);
    art.render();
    BeginDrawing();
    ClearBackground(BLACK);
    rlDrawRenderBatchActive();
    const int start = gfxtest::GetCurrentFrameStats().vertices;
    art.drawFace(9, {0, 0, 100, 140}, WHITE);
    art.drawFace(200, {0, 0, 100, 140}, WHITE);
    drawActionIcon(16, {0, 0, 60, 60}, true);
    rlDrawRenderBatchActive();
    EXPECT_EQ(gfxtest::GetCurrentFrameStats().vertices, start);
    art.drawFace(8, {0, 0, 100, 140}, WHITE);  // the back
    rlDrawRenderBatchActive();
    EXPECT_GT(gfxtest::GetCurrentFrameStats().vertices, start);
    EndDrawing();
    art.unload();
    for (const RenderTexture2D& slot : art.slots) EXPECT_EQ(slot.id, 0u);
}

}  // namespace

namespace {

// A model file may give the sails (or the cart) several meshes with their own materials: every mesh is
// drawn, each in its material's colour times the animation's colour.
TEST_F(RendererGl, AnimatedModelsDrawEveryMeshWithItsMaterial) {
    Model sails{};
    sails.transform = MatrixIdentity();
    sails.meshCount = 2;
    sails.materialCount = 2;
    sails.meshes = static_cast<Mesh*>(MemAlloc(2 * sizeof(Mesh)));
    sails.meshes[0] = GenMeshPlane(1, 1, 1, 1);
    sails.meshes[1] = GenMeshPlane(1, 1, 1, 1);
    sails.materials = static_cast<Material*>(MemAlloc(2 * sizeof(Material)));
    sails.materials[0] = LoadMaterialDefault();
    sails.materials[1] = LoadMaterialDefault();
    sails.materials[1].maps[MATERIAL_MAP_DIFFUSE].color = {255, 0, 128, 255};
    sails.meshMaterial = static_cast<int*>(MemAlloc(2 * sizeof(int)));
    sails.meshMaterial[1] = 1;
    Model builtIn = library.mill_sails;
    library.mill_sails = sails;

    BoardRenderer renderer(&library, shader);
    renderer.decorations = {{0, {0, 0.22f, 0}, 0.0f, 1.44f, 0.0f}};
    engine::GameState state = game(7);
    gfxtest::SetMeshDrawLog(true);
    BeginDrawing();
    BoardCamera camera;
    camera.reset();
    BeginMode3D(camera.camera);
    renderer.drawAmbient(state);
    EndMode3D();
    EndDrawing();
    std::vector<gfxtest::MeshDraw> log = gfxtest::GetMeshDrawLog();
    gfxtest::SetMeshDrawLog(false);
    library.mill_sails = builtIn;
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].vaoId, sails.meshes[0].vaoId);
    EXPECT_EQ(log[1].vaoId, sails.meshes[1].vaoId);
    expectColour(log[0], Color{112, 84, 58, 255});
    expectColour(log[1], Color{112, 0, 29, 255});
    UnloadModel(sails);

    // The built-in one-mesh sails: one draw in the sails' colour.
    gfxtest::SetMeshDrawLog(true);
    BeginDrawing();
    BeginMode3D(camera.camera);
    renderer.drawAmbient(state);
    EndMode3D();
    EndDrawing();
    log = gfxtest::GetMeshDrawLog();
    gfxtest::SetMeshDrawLog(false);
    ASSERT_EQ(log.size(), 1u);
    expectColour(log[0], Color{112, 84, 58, 255});
}

}  // namespace

namespace {

// Steady frames of every style, batched and direct, with pieces, pulses and a prompt: no allocation.
TEST_F(RendererGl, SteadyFramesAllocateNothing) {
    engine::GameState state = game(7);
    state.edgeOwner[5] = 0;
    state.vertexOwner[9] = 1;
    state.vertexBuilding[9] = 2;
    BoardRenderer renderer(&library, shader);
    renderer.animation = 1.0f;
    renderer.pulses = {{0, 9, 0.4f}, {2, 0, 0.2f}};
    BoardPrompt prompt{3, 3, {1, 2, 3}};
    BoardCamera camera;
    camera.reset();
    for (int style = 0; style < 4; ++style)
        for (bool batching : {true, false}) {
            renderer.setAppearance(0, style, 2);
            renderer.batching = batching;
            auto once = [&] {
                renderer.time += 1.0f / 60.0f;
                BeginDrawing();
                BeginMode3D(camera.camera);
                renderer.draw(state, prompt, 2, Color{10, 200, 30, 255});
                EndMode3D();
                EndDrawing();
            };
            once();
            once();
            long before = allocationCount();
            for (int i = 0; i < 3; ++i) once();
            EXPECT_EQ(allocationCount(), before) << "style " << style << (batching ? " batched" : " direct");
        }
}

}  // namespace
