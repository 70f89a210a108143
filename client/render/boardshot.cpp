// pelmora-boardshot: renders the board's models offscreen into PNG files, for review and for tests.
//   pelmora-boardshot --models FILE   a contact sheet of every model of the library, each tinted, lit
//                                     and named; prints the library's build time and vertex counts.
//   pelmora-boardshot [--config HEX] [--seed N] [--turns N] [--style S] [--quality Q] [--theme T]
//                     [--size WxH] [--no-batch] [--msaa] [--points] [--bench N] --out PNG
//                                     the board of a new game after N bot turns, pieces and labels
//                                     included; --points prints the screen point of every hex,
//                                     --bench N times N frames batched and N direct and prints figures,
//                                     then N frames of every style at every quality;
//                                     --msaa draws with 4x multisampling, as the client can.
//   pelmora-boardshot --dice A,B --out PNG      the dice view at rest showing A and B
//   pelmora-boardshot --cards FILE              the nine card textures and the sixteen action icons
#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/bot_factory.hpp"
#include "board_camera.hpp"
#include "board_renderer.hpp"
#include "board_shader.hpp"
#include "card_art.hpp"
#include "client/ui/ui.hpp"
#include "dice_view.hpp"
#include "engine/bytes.hpp"
#include "engine/config_codec.hpp"
#include "gfx_allocation_count.hpp"
#include "gfx_testing.hpp"
#include "gfx_thread_clock.hpp"
#include "hex_geometry.hpp"
#include "gfx.hpp"
#include "model_library.hpp"

namespace {

using namespace pelmora::client::render;
namespace engine = pelmora::engine;
namespace ai = pelmora::ai;
namespace ui = pelmora::client::ui;
namespace geom = pelmora::client::geom;

// Draws one picture per run with the client's own rendering code and saves it as a screenshot,
// with any figures printed on standard output. The command line picks one of four modes, and each
// mode opens a window, draws, takes the screenshot, frees what it loaded and closes the window, in
// that order. The board mode first lets bots play a game to reach a position; it shares the Scene
// type and its open and close functions with the dice mode. The exit status is 0 for a written
// picture, 1 when making it failed and 2 for a bad command line.
constexpr int kColumns = 11;
constexpr int kCell = 150;
// Height of the strip under each cell that holds the name, so rows repeat every 150 + 18 = 168
// pixels. The contact sheet test has the cell size, row step and column count written out and must
// change with these constants.
constexpr int kLabel = 18;
constexpr Color kSheetBackground{38, 42, 50, 255};
constexpr Color kCellBackground{70, 78, 92, 255};
constexpr Color kLabelColor{235, 235, 235, 255};
// Models take these in turn, so neighbours on the sheet differ: with eight tints, slot 8 starts
// again at the first one.
constexpr Color kTints[] = {{222, 178, 112, 255}, {126, 178, 92, 255},  {206, 112, 92, 255},  {112, 156, 210, 255},
                            {228, 206, 120, 255}, {176, 134, 206, 255}, {170, 170, 170, 255}, {236, 232, 220, 255}};

// Prints to stderr so that figures captured from standard output stay clear of it. The return
// value is meant as the exit status: 2 tells a bad command line from the 1 of a picture that could
// not be made.
int usage() {
    std::fprintf(
        stderr,
        "usage: pelmora-boardshot --models FILE\n"
        "       pelmora-boardshot [--config HEX] [--seed N] [--turns N] [--style S] [--quality Q] [--theme T]\n"
        "                         [--size WxH] [--no-batch] [--msaa] [--points] [--bench N] --out PNG\n"
        "       pelmora-boardshot --dice A,B --out PNG\n"
        "       pelmora-boardshot --cards FILE\n");
    return 2;
}

// A camera that frames the model's bounding sphere from the front right, a little from above.
Camera3D framing(const Model& model) {
    // Corners of the box around all vertices, measured after the model's own transform, because
    // that is how the model appears when it is drawn at the origin with scale 1.
    Vector3 low{0, 0, 0}, high{0, 0, 0};
    // The first vertex must replace the zero corners rather than extend them. Otherwise the origin
    // would count as part of the model, and one that lies far from it would be framed small and
    // off centre.
    bool any = false;
    for (int m = 0; m < model.meshCount; ++m) {
        const Mesh& mesh = model.meshes[m];
        // A mesh without a vertex array is passed over; if no mesh has one, both corners stay at
        // the origin.
        for (int v = 0; mesh.vertices && v < mesh.vertexCount; ++v) {
            Vector3 p = Vector3Transform({mesh.vertices[3 * v], mesh.vertices[3 * v + 1], mesh.vertices[3 * v + 2]},
                                         model.transform);
            if (!any) low = high = p;
            any = true;
            low = {std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
            high = {std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
        }
    }
    Vector3 centre = Vector3Scale(Vector3Add(low, high), 0.5f);
    // Half the box's diagonal, which is a sphere around the box and so never smaller than the
    // model needs. The floor of 0.01 keeps the camera apart from its target when the model is
    // empty or a single point.
    float radius = std::fmax(Vector3Length(Vector3Subtract(high, low)) * 0.5f, 0.01f);
    const float fovy = 35.0f;
    // The distance at which the sphere just touches the edges of the view cone, plus 5 %. With 35
    // degrees the half angle is 17.5, its sine is about 0.30, and the camera stands about 3.5
    // radii away.
    float distance = radius / std::sin(fovy * 0.5f * DEG2RAD) * 1.05f;
    Vector3 direction = Vector3Normalize({0.55f, 0.62f, 0.9f});
    return Camera3D{Vector3Add(centre, Vector3Scale(direction, distance)), centre, {0, 1, 0}, fovy, CAMERA_PERSPECTIVE};
}

// Draws in two passes: each model into a square texture of its own with its own camera, then all
// textures and names onto the window. The test reads the printed vertex counts, so their wording
// matters too.
int contactSheet(const char* file) {
    const std::vector<ModelSlot>& slots = modelSlots();
    // Rounds up, so a partly filled last row still gets its space: 66 models give (66 + 10) / 11 =
    // 6 rows, and 67 would give 7.
    const int rows = (static_cast<int>(slots.size()) + kColumns - 1) / kColumns;
    InitWindow(kColumns * kCell, rows * (kCell + kLabel), "pelmora-boardshot");
    if (!IsWindowReady()) {
        std::fprintf(stderr, "pelmora-boardshot: no window could be opened\n");
        return 1;
    }
    // Shaders need the graphics context that the window brings, and the library takes the shader
    // when it is built, so the order is window, shader, library.
    Shader shader = loadBoardShader();
    // No board renderer runs here to set the shader's values, so a fixed light, no toon shading
    // and zero animation are set by hand. The sheet then does not depend on a theme or on time.
    setShaderLight(shader, {-0.45f, -1.0f, -0.35f}, 0.45f);
    setShaderToon(shader, false, 0.0f);
    setShaderAnimation(shader, 0.0f, 0.0f, 0.0f);

    ModelLibrary library;
    auto start = std::chrono::steady_clock::now();
    library.build(std::string(GetApplicationDirectory()) + "assets/", shader);
    double milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("library built in %.1f ms\n", milliseconds);
    for (const ModelSlot& slot : slots) {
        const Model& model = library.*slot.member;
        long vertices = 0;
        for (int m = 0; m < model.meshCount; ++m) vertices += model.meshes[m].vertexCount;
        // The name is a view without a promised terminator, so its length is passed along with the
        // pointer.
        std::printf("%.*s %ld vertices\n", static_cast<int>(slot.name.size()), slot.name.data(), vertices);
    }

    // The textures must outlive the loop, as they are drawn only in the second pass and unloaded
    // after the screenshot.
    std::vector<RenderTexture2D> cells;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Model& model = library.*slots[i].member;
        RenderTexture2D cell = LoadRenderTexture(kCell, kCell);
        BeginTextureMode(cell);
        ClearBackground(kCellBackground);
        BeginMode3D(framing(model));
        DrawModel(model, {0, 0, 0}, 1.0f, kTints[i % (sizeof kTints / sizeof kTints[0])]);
        EndMode3D();
        EndTextureMode();
        cells.push_back(cell);
    }
    BeginDrawing();
    ClearBackground(kSheetBackground);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Column and row from the running index: cell 13 is column 2 of row 1 and starts at x =
        // 300, y = 168. The picture is inset by one pixel on each side, which leaves a dark line
        // between neighbours.
        int x = static_cast<int>(i) % kColumns * kCell, y = static_cast<int>(i) / kColumns * (kCell + kLabel);
        // Render textures are stored bottom row first.
        DrawTexturePro(cells[i].texture, {0, 0, static_cast<float>(kCell), -static_cast<float>(kCell)},
                       {static_cast<float>(x + 1), static_cast<float>(y + 1), kCell - 2.0f, kCell - 2.0f}, {0, 0}, 0.0f,
                       WHITE);
        std::string name(slots[i].name);
        DrawText(name.c_str(), x + 4, y + kCell + 3, 10, kLabelColor);
    }
    EndDrawing();
    // The result is kept rather than acted on at once, so that a failed write still goes through
    // the same release of textures, models, shader and window.
    bool written = TakeScreenshot(file);
    for (RenderTexture2D& cell : cells) UnloadRenderTexture(cell);
    library.unloadAll();
    if (shader.id != 0) UnloadShader(shader);
    CloseWindow();
    if (!written) {
        std::fprintf(stderr, "pelmora-boardshot: cannot write %s\n", file);
        return 1;
    }
    return 0;
}

// The defaults give the new game of seed 7 in style 0 at quality 2. A non-empty cards path selects
// the card sheet and diceMode the dice picture; with neither, the board is drawn.
struct Options {
    engine::GameConfig config{};
    std::uint64_t seed = 7;
    int turns = 0;
    int style = 0;
    int quality = 2;
    int theme = 0;
    int width = 1280;
    int height = 720;
    bool batch = true;
    bool points = false;
    bool msaa = false;
    int bench = 0;
    int dice[2] = {0, 0};
    bool diceMode = false;
    std::string cards;
    std::string out;
};

// Accepts the text only if the number reaches its very end and lies in low..high, both included;
// value keeps its old content on failure. Text too large for a long is pinned to the limit of that
// type, which the range check then refuses.
bool parseInt(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high) return false;
    value = static_cast<int>(v);
    return true;
}

// An empty string when the command line is good, else what is wrong with it.
std::string parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Options without a value are handled before the check for a following argument, so that
        // one of them may stand last on the line.
        if (arg == "--no-batch") {
            o.batch = false;
            continue;
        }
        if (arg == "--points") {
            o.points = true;
            continue;
        }
        if (arg == "--msaa") {
            o.msaa = true;
            continue;
        }
        // Every remaining word is taken to want a value before its name is looked at. An unknown
        // word in last place is therefore reported as needing a value, and only one with something
        // after it as unknown.
        if (i + 1 >= argc) return arg + " needs a value";
        const char* v = argv[++i];
        if (arg == "--config") {
            auto bytes = engine::parseHexBytes(v);
            if (!bytes) return "--config takes hex digits";
            engine::ByteReader reader(*bytes);
            o.config = engine::readConfig(reader);
            // Bytes left over are as bad as too few: the configuration must use up the whole
            // string. The half-read options do no harm, since main stops on any returned message.
            if (reader.error || !reader.atEnd()) return "--config is not a configuration";
        } else if (arg == "--seed") {
            char* end = nullptr;
            o.seed = std::strtoull(v, &end, 10);
            // The first test catches text with no number at all, such as x, the second a number
            // with something behind it, such as 7x.
            if (end == v || *end != '\0') return "--seed takes a number";
        } else if (arg == "--turns") {
            if (!parseInt(v, 0, 100000, o.turns)) return "--turns takes a number";
        } else if (arg == "--style") {
            // Styles and themes outside 0 to 3 are let through here, unlike a quality outside 0 to
            // 2.
            if (!parseInt(v, -100, 100, o.style)) return "--style takes a number";
        } else if (arg == "--quality") {
            if (!parseInt(v, 0, 2, o.quality)) return "--quality takes 0, 1 or 2";
        } else if (arg == "--theme") {
            if (!parseInt(v, -100, 100, o.theme)) return "--theme takes a number";
        } else if (arg == "--bench") {
            if (!parseInt(v, 1, 100000, o.bench)) return "--bench takes a frame count";
        } else if (arg == "--size") {
            if (std::sscanf(v, "%dx%d", &o.width, &o.height) != 2 || o.width < 16 || o.height < 16 || o.width > 8192 ||
                o.height > 8192)
                return "--size takes WxH";
        } else if (arg == "--dice") {
            // Both numbers must be read, so a lone 3 fails. Zero is allowed and gives a die on
            // which no pips show.
            if (std::sscanf(v, "%d,%d", &o.dice[0], &o.dice[1]) != 2 || o.dice[0] < 0 || o.dice[0] > 6 ||
                o.dice[1] < 0 || o.dice[1] > 6)
                return "--dice takes A,B with values 0 to 6";
            o.diceMode = true;
        } else if (arg == "--cards") {
            o.cards = v;
        } else if (arg == "--out") {
            o.out = v;
        } else {
            return "unknown option " + arg;
        }
    }
    // The card sheet carries its own file name, so only the other two modes depend on --out.
    if (o.cards.empty() && o.out.empty()) return "--out is missing";
    return {};
}

// The game after the given number of bot turns (strategic bots, one per seat).
std::optional<engine::GameState> playedGame(const Options& o) {
    // A configuration can be well formed and still yield no game; the caller gets an empty result
    // then, as it does for a refused move.
    auto created = engine::GameState::newGame(o.config, o.seed);
    if (!created) return std::nullopt;
    engine::GameState state = std::move(*created);
    std::vector<std::unique_ptr<ai::Bot>> bots;
    // Each bot gets its own seed derived from the game's, so a run can be repeated exactly: game
    // seed 7 gives 217, 218, 219 and so on.
    for (std::size_t seat = 0; seat < state.players.size(); ++seat) bots.push_back(ai::makeBot(1, o.seed * 31 + seat));
    std::vector<engine::Action> legal;
    // One turn can take several steps, so the loop watches the turn counter and uses the step
    // limit only as a bound against a game that does not advance. With zero turns the body never
    // runs and the new game is returned; a finished game ends the loop early.
    for (int step = 0;
         step < 200000 && state.turn < static_cast<std::uint32_t>(o.turns) && state.phase != engine::Phase::GameOver;
         ++step) {
        std::uint8_t seat = state.seatToAct();
        // The list is empty where a move is composed rather than picked (a discard): the bot builds it.
        state.legalActions(seat, legal);
        // Each bot sees what its seat may see.
        engine::GameState view = state.viewFor(seat);
        engine::Action action = bots[seat < bots.size() ? seat : 0]->chooseAction(view, seat, legal);
        // The move was chosen on the seat's view but is applied to the full state, which is the
        // one that goes on and is returned.
        if (!state.apply(action)) {
            std::fprintf(stderr, "pelmora-boardshot: a bot's move was refused at turn %u\n", state.turn);
            return std::nullopt;
        }
    }
    return state;
}

// What the board and dice pictures load once a window is open. The shader starts with id 0, which
// closeScene reads as nothing to unload.
struct Scene {
    Shader shader{0, nullptr};
    ModelLibrary library;
    ui::UiFonts fonts;
    ui::Ui ui;
};

// On false nothing has been loaded and the caller returns without closeScene. The multisampling
// flag has to be set before the window is created, as the context is made with it.
bool openScene(Scene& scene, int width, int height, const char* title, bool msaa = false) {
    if (msaa) SetConfigFlags(FLAG_MSAA_4X_HINT);
    InitWindow(width, height, title);
    if (!IsWindowReady()) {
        std::fprintf(stderr, "pelmora-boardshot: no window could be opened\n");
        return false;
    }
    scene.shader = loadBoardShader();
    scene.library.build(std::string(GetApplicationDirectory()) + "assets/", scene.shader);
    return true;
}

void closeScene(Scene& scene) {
    // The board labels use one font for both faces.
    if (scene.fonts.bold.texture.id != 0) UnloadFont(scene.fonts.bold);
    // Models and shader belong to the graphics context, so they go before the window closes and
    // takes the context with it.
    scene.library.unloadAll();
    if (scene.shader.id != 0) UnloadShader(scene.shader);
    CloseWindow();
}

// The order is the layering: sky, then the 3D board, then labels placed in screen coordinates over
// it. Light and ambient level are handed to the shader each frame from the current palette, so a
// change of appearance needs no further step here.
void drawFrame(Scene& scene, BoardRenderer& renderer, const BoardCamera& camera, const engine::GameState& state,
               int width, int height, bool labels) {
    BeginDrawing();
    ClearBackground(renderer.palette.skyTop);
    DrawRectangleGradientV(0, 0, width, height, renderer.palette.skyTop, renderer.palette.skyBottom);
    setShaderLight(scene.shader, renderer.palette.lightDirection, renderer.palette.ambient);
    BeginMode3D(camera.camera);
    renderer.draw(state, BoardPrompt{}, -1, scene.ui.playerColor(0));
    EndMode3D();
    if (labels) {
        scene.ui.beginFrame(scene.fonts, 1.0f);
        renderer.drawTokenLabels(scene.ui, camera.camera, state);
        scene.ui.endFrame();
    }
    EndDrawing();
}

int boardPicture(const Options& o) {
    // The game is played before any window opens, so a configuration that gives none fails early
    // with nothing to release.
    auto played = playedGame(o);
    if (!played) {
        std::fprintf(stderr, "pelmora-boardshot: the configuration gives no game\n");
        return 1;
    }
    const engine::GameState& state = *played;
    Scene scene;
    if (!openScene(scene, o.width, o.height, "pelmora-boardshot", o.msaa)) return 1;
    scene.fonts.bold = LoadFontEx(PELMORA_BOARDSHOT_FONT_BOLD, 48, nullptr, 0);
    scene.fonts.regular = scene.fonts.bold;
    // Held by pointer so that it can be destroyed at a chosen moment: it uses the scene's library
    // and shader, and must be gone before closeScene releases them.
    auto owned = std::make_unique<BoardRenderer>(&scene.library, scene.shader);
    BoardRenderer& renderer = *owned;
    renderer.setAppearance(o.theme, o.style, static_cast<std::uint8_t>(o.quality));
    renderer.batching = o.batch;
    renderer.animation = 0.5f;
    BoardCamera camera;
    camera.reset();
    geom::BoardBounds bounds = geom::boardBounds(*state.board);
    camera.fitToBoard(bounds.centre, bounds.radius);

    if (o.bench > 0) {
        // Measures one drawing path. Setup, the two warm frames and the vector for the times all
        // come before the counters are read, so the allocation figure covers steady frames only.
        // Animation time advances by a sixtieth of a second per frame whatever the real speed, so
        // both paths draw the same sequence.
        auto timeFrames = [&](bool batch) {
            renderer.batching = batch;
            renderer.time = 0.0f;
            drawFrame(scene, renderer, camera, state, o.width, o.height, true);  // warm: builds the batch
            drawFrame(scene, renderer, camera, state, o.width, o.height, true);
            // Each frame's time as well: on a shared machine the median says more than the mean.
            std::vector<double> frames(static_cast<std::size_t>(o.bench));
            long allocations = allocationCount();
            // The drawing thread's own processor time: what a loaded machine's scheduling does not add.
            const double cpuStart = threadCpuSeconds();
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < o.bench; ++i) {
                renderer.time = static_cast<float>(i) / 60.0f;
                auto begin = std::chrono::steady_clock::now();
                drawFrame(scene, renderer, camera, state, o.width, o.height, true);
                frames[static_cast<std::size_t>(i)] =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            }
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / o.bench;
            // Read before sorting and printing, so that neither can add to the count.
            double perFrame = static_cast<double>(allocationCount() - allocations) / o.bench;
            const double cpu = (threadCpuSeconds() - cpuStart) * 1000.0 / o.bench;
            std::sort(frames.begin(), frames.end());
            // The parser demands at least one frame, so the list is never empty. For 3 frames this
            // is the middle one; for 4 it is the upper of the two in the middle.
            const double median = frames[frames.size() / 2];
            gfxtest::FrameStats stats = gfxtest::GetLastFrameStats();
            std::printf(
                "%s: %.2f ms per frame (%.1f frames/s), %d draw calls, %.2f allocations per frame; median %.2f ms (%.1f frames/s), "
                "drawing thread %.2f ms\n",
                batch ? "batched" : "direct", ms, 1000.0 / ms, stats.drawCalls, perFrame, median, 1000.0 / median, cpu);
        };
        timeFrames(true);
        timeFrames(false);
        // The build at every quality of this style, to show its cost against the vertex count.
        for (int quality = 0; quality <= 2; ++quality) {
            renderer.setAppearance(o.theme, o.style, static_cast<std::uint8_t>(quality));
            const int builds = 5;
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < builds; ++i) renderer.buildStatic(state);
            double buildMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / builds;
            long vertices = 0, distinct = 0;
            for (int m = 0; m < renderer.staticModel.meshCount; ++m) {
                // Three corners per triangle is what gets drawn, while vertexCount is what is
                // stored. A square of two triangles sharing an edge would count 6 here and 4 as
                // distinct.
                vertices += 3L * renderer.staticModel.meshes[m].triangleCount;
                distinct += renderer.staticModel.meshes[m].vertexCount;
            }
            std::printf("batch at quality %d: %ld vertices (%ld distinct), built in %.2f ms\n", quality, vertices,
                        distinct, buildMs);
        }
        // Every style at every quality as the client draws it: batched, multisampled at quality 2 only.
        renderer.batching = true;
        for (int style = 0; style < 4; ++style)
            for (int quality = 0; quality <= 2; ++quality) {
                renderer.setAppearance(o.theme, style, static_cast<std::uint8_t>(quality));
                SetWindowMultisampling(quality == 2);
                renderer.time = 0.0f;
                // Again two untimed frames, so the rebuild after the change of appearance stays
                // out of the figures.
                drawFrame(scene, renderer, camera, state, o.width, o.height, true);
                drawFrame(scene, renderer, camera, state, o.width, o.height, true);
                const double cpuStart = threadCpuSeconds();
                auto start = std::chrono::steady_clock::now();
                for (int i = 0; i < o.bench; ++i) {
                    renderer.time = static_cast<float>(i) / 60.0f;
                    drawFrame(scene, renderer, camera, state, o.width, o.height, true);
                }
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                    o.bench;
                const double cpu = (threadCpuSeconds() - cpuStart) * 1000.0 / o.bench;
                std::printf(
                    "style %d quality %d%s: %.2f ms per frame (%.1f frames/s), drawing thread %.2f ms, %d draw calls\n",
                    style, quality, IsWindowMultisampled() ? " (4x multisampling)" : "", ms, 1000.0 / ms, cpu,
                    gfxtest::GetLastFrameStats().drawCalls);
            }
        // The loops above left the last style, quality and multisampling in force. The picture
        // below is to show what the command line asked for, so all of them are put back.
        SetWindowMultisampling(o.msaa);
        renderer.setAppearance(o.theme, o.style, static_cast<std::uint8_t>(o.quality));
        renderer.batching = o.batch;
    }
    drawFrame(scene, renderer, camera, state, o.width, o.height, true);
    if (o.points) {
        // Printed ahead of the hexes because the test reads line by line and must know the
        // robber's hex before it reaches it.
        std::printf("robber %u\n", static_cast<unsigned>(state.robberHex));
        for (std::size_t h = 0; h < state.board->hexes.size(); ++h) {
            Vector2 p = geom::hexPosition(*state.board, static_cast<std::uint16_t>(h));
            Vector2 s = GetWorldToScreen({p.x, 0.22f, p.y}, camera.camera);
            // A second point off the hex's centre, where the tile itself can be seen beside the
            // number token.
            Vector2 t = GetWorldToScreen({p.x + 0.5f, 0.22f, p.y + 0.35f}, camera.camera);
            // The size unit of the token's label: the projected length of 0.26 at the label's point.
            Vector3 label{p.x, 0.27f, p.y};
            Vector2 l = GetWorldToScreen(label, camera.camera);
            // Perspective shortens the two ground directions differently, so the longer of the two
            // projections is taken.
            float u =
                std::fmax(Vector2Distance(l, GetWorldToScreen({label.x + 0.26f, label.y, label.z}, camera.camera)),
                          Vector2Distance(l, GetWorldToScreen({label.x, label.y, label.z + 0.26f}, camera.camera)));
            std::printf("hex %zu terrain %d number %d at %.1f %.1f side %.1f %.1f label %.1f %.1f size %.2f\n", h,
                        static_cast<int>(state.board->hexes[h].terrain), state.hexNumber(static_cast<std::uint16_t>(h)),
                        s.x, s.y, t.x, t.y, l.x, l.y, u);
        }
    }
    bool written = TakeScreenshot(o.out.c_str());
    std::fflush(stdout);
    // The renderer goes first and the scene second; see where it is created.
    owned.reset();
    closeScene(scene);
    if (!written) {
        std::fprintf(stderr, "pelmora-boardshot: cannot write %s\n", o.out.c_str());
        return 1;
    }
    return 0;
}

// Needs no game and no board renderer, so the shader's light, toon and animation values are set
// here. The size is fixed at 360 x 180 and --size has no effect.
int dicePicture(const Options& o) {
    Scene scene;
    if (!openScene(scene, 360, 180, "pelmora-boardshot")) return 1;
    setShaderLight(scene.shader, {-0.45f, -1.0f, -0.35f}, 0.45f);
    setShaderToon(scene.shader, false, 0.0f);
    setShaderAnimation(scene.shader, 0.0f, 0.0f, 0.0f);
    DiceView dice;
    dice.create(&scene.library, 360, 180);
    dice.roll(o.dice[0], o.dice[1], 7919);
    // No frames are run to play the roll out, so the timer is moved on by hand to get the dice at
    // rest.
    dice.timer = 10.0f;
    // Draws into the view's own texture, so it comes before the window's frame, which then copies
    // that texture upright by means of the negative height.
    dice.draw();
    BeginDrawing();
    ClearBackground({70, 78, 92, 255});
    DrawTexturePro(dice.target.texture, {0, 0, 360, -180}, {0, 0, 360, 180}, {0, 0}, 0.0f, WHITE);
    EndDrawing();
    bool written = TakeScreenshot(o.out.c_str());
    dice.release();
    closeScene(scene);
    if (!written) {
        std::fprintf(stderr, "pelmora-boardshot: cannot write %s\n", o.out.c_str());
        return 1;
    }
    return 0;
}

// The nine card textures in a row (faces 0..7, the back), under them the sixteen icons active and,
// in a second row, inactive.
int cardSheet(const Options& o) {
    // Nine cards 210 apart plus a margin give 1900 pixels; a card row of 290, two icon rows of 70
    // and a margin give 440. The test probes fixed points of this layout.
    InitWindow(9 * 210 + 10, 290 + 2 * 70 + 10, "pelmora-boardshot");
    if (!IsWindowReady()) {
        std::fprintf(stderr, "pelmora-boardshot: no window could be opened\n");
        return 1;
    }
    CardArt art;
    // Prepares the textures before the frame starts; inside the frame they are only copied to the
    // window.
    art.render();
    BeginDrawing();
    ClearBackground({70, 78, 92, 255});
    for (int k = 0; k < 9; ++k)
        art.drawFace(static_cast<std::uint8_t>(k), {10.0f + 210.0f * static_cast<float>(k), 10, 200, 280}, WHITE);
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 16; ++i)
            drawActionIcon(static_cast<std::uint8_t>(i),
                           {10.0f + 70.0f * static_cast<float>(i), 300.0f + 70.0f * static_cast<float>(row), 60, 60},
                           row == 0);
    EndDrawing();
    bool written = TakeScreenshot(o.cards.c_str());
    art.unload();
    CloseWindow();
    if (!written) {
        std::fprintf(stderr, "pelmora-boardshot: cannot write %s\n", o.cards.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless the caller picked a video driver: the program never needs a display.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Taken before the general parser, which does not know --models. Without a file name, or with
    // further arguments, the word falls through to the parser and is refused there.
    if (argc == 3 && std::strcmp(argv[1], "--models") == 0) return contactSheet(argv[2]);
    Options options;
    std::string problem = parseOptions(argc, argv, options);
    if (!problem.empty()) {
        std::fprintf(stderr, "pelmora-boardshot: %s\n", problem.c_str());
        return usage();
    }
    // The card sheet is tested first, so --cards wins if --dice is given as well.
    if (!options.cards.empty()) return cardSheet(options);
    if (options.diceMode) return dicePicture(options);
    return boardPicture(options);
}
