// The renderer record, the static batch and its build, and the per-frame draw with its passes, pieces
// and prompt targets.
#include "board_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board_prompt_kind.hpp"
#include "board_shader.hpp"
#include "frame_batch.hpp"
#include "hex_geometry.hpp"
#include "client/ui/ui.hpp"

namespace pelmora::client::render {

using engine::BoardKind;
using engine::GameState;
using engine::Terrain;

namespace {

// Builds the unmoving part of the board into one welded mesh and draws each frame from it, with
// pieces, ambient life and prompt targets on top. emitBoard() describes the board to a
// ModelEmitter, so the same pass can count vertices, fill a StaticBatch or draw directly. draw()
// rebuilds the mesh when the board or appearance has changed, then runs its passes in an order
// that matters, because the shader uniforms set before a pass decide which companion program it
// takes. Without a mesh, the board is drawn model by model.
constexpr Color rgba(std::uint32_t v, unsigned char a = 255) {
    return Color{static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v),
                 a};
}

Color withAlpha(Color c, unsigned char a) { return Color{c.r, c.g, c.b, a}; }

float edgeRotation(const engine::Board& board, std::uint16_t edge) {
    // raylib takes degrees, and a positive turn about +y carries +x towards -z, hence the minus
    // sign.
    return -geom::edgeAngle(board, edge) * 180.0f / 3.1415927f;
}

// Counts the vertices a pass would put in the batch, without building anything.
struct VertexCounter {
    std::size_t vertices = 0;
    // The emitter holds a bare pointer to this counter, so the counter must outlive it. The count
    // per mesh follows appendPlaced(), which may skip some corners but adds none, so the total is
    // enough to reserve for.
    ModelEmitter emitter() {
        return {this, [](void* self, const Model& m, Vector3, float, float, Color) {
                    for (int i = 0; i < m.meshCount; ++i) {
                        const Mesh& mesh = m.meshes[i];
                        static_cast<VertexCounter*>(self)->vertices +=
                            static_cast<std::size_t>(mesh.indices ? mesh.triangleCount * 3 : mesh.vertexCount);
                    }
                }};
    }
};

// Hashes a vertex's bytes (position, normal, colour) for the weld.
std::uint64_t vertexHash(const Vector3& p, const Vector3& n, Color c) {
    // Three words of position, three of normal and one of colour, 28 bytes in all. Copying the raw
    // bits means 0.0 and -0.0 hash differently, in line with sameVertex().
    std::uint32_t words[7];
    std::memcpy(words, &p, 12);
    std::memcpy(words + 3, &n, 12);
    std::memcpy(words + 6, &c, 4);
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::uint32_t w : words) {
        h ^= w;
        h *= 0xBF58476D1CE4E5B9ull;
        // The table masks off all but the low bits of the hash, so the high bits are folded down
        // into them.
        h ^= h >> 29;
    }
    return h;
}

bool sameVertex(const StaticBatch& b, std::size_t i, std::size_t j) {
    // Compares bytes, not float values: the hash works on the same bytes, and an equality that
    // ignored the sign of zero would disagree with it.
    return std::memcmp(&b.positions[i], &b.positions[j], sizeof(Vector3)) == 0 &&
           std::memcmp(&b.normals[i], &b.normals[j], sizeof(Vector3)) == 0 &&
           std::memcmp(&b.colors[i], &b.colors[j], sizeof(Color)) == 0;
}

// Whether every material's diffuse colour is opaque (the draw's alpha is the tint's times it).
bool opaqueMaterials(const Model& model) {
    // Materials without maps, and models without materials, count as opaque.
    for (int i = 0; i < model.materialCount && model.materials; ++i)
        if (model.materials[i].maps && model.materials[i].maps[MATERIAL_MAP_DIFFUSE].color.a != 255) return false;
    return true;
}

}  // namespace

// The triangles of the batch, in their order, over its distinct vertices: vertices equal byte for byte in
// position, normal and colour are stored once. Every triangle keeps the exact vertices it had, so the
// picture is the same, while the drawing shades each distinct vertex about once instead of once per
// triangle corner.
Mesh weldedMesh(const StaticBatch& batch) {
    // Drops a trailing incomplete triangle: 10 entries give 9 corners.
    const std::size_t count = batch.positions.size() - batch.positions.size() % 3;
    // A power of two lets the mask stand in for a modulo, and at least twice the corner count
    // leaves half the slots free, so each probe ends. 30 corners need 60 and get 64 slots.
    std::size_t capacity = 16;
    while (capacity < count * 2) capacity <<= 1;
    // Open addressing; a slot holds a distinct vertex's number plus one (0 is free), and first[] the
    // batch entry it was taken from.
    std::vector<std::uint32_t> slots(capacity, 0);
    std::vector<std::uint32_t> first;
    first.reserve(count);
    // The mesh arrays come from MemAlloc because raylib frees them when the model that takes the
    // mesh is unloaded.
    auto* indices = static_cast<unsigned int*>(MemAlloc(static_cast<unsigned>(count * sizeof(unsigned int))));
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t slot = vertexHash(batch.positions[i], batch.normals[i], batch.colors[i]) & (capacity - 1);
        while (slots[slot] != 0 && !sameVertex(batch, i, first[slots[slot] - 1])) slot = (slot + 1) & (capacity - 1);
        if (slots[slot] == 0) {
            first.push_back(static_cast<std::uint32_t>(i));
            slots[slot] = static_cast<std::uint32_t>(first.size());
        }
        // Each corner gets an index whether its vertex is new or known, so the order of the
        // triangles is kept.
        indices[i] = slots[slot] - 1;
    }
    const std::size_t distinct = first.size();
    auto* positions = static_cast<Vector3*>(MemAlloc(static_cast<unsigned>(distinct * sizeof(Vector3))));
    auto* normals = static_cast<Vector3*>(MemAlloc(static_cast<unsigned>(distinct * sizeof(Vector3))));
    auto* colors = static_cast<Color*>(MemAlloc(static_cast<unsigned>(distinct * sizeof(Color))));
    for (std::size_t d = 0; d < distinct; ++d) {
        positions[d] = batch.positions[first[d]];
        normals[d] = batch.normals[first[d]];
        colors[d] = batch.colors[first[d]];
    }
    Mesh mesh{};
    mesh.vertexCount = static_cast<int>(distinct);
    mesh.triangleCount = static_cast<int>(count / 3);
    // Vector3 is three floats and Color four bytes without padding, so the arrays can pass as the
    // flat ones that Mesh expects.
    mesh.vertices = reinterpret_cast<float*>(positions);
    mesh.normals = reinterpret_cast<float*>(normals);
    mesh.colors = reinterpret_cast<unsigned char*>(colors);
    // The indices are 32 bits wide, so a board with more than 65536 distinct vertices can still be
    // indexed.
    mesh.wideIndices = indices;
    return mesh;
}

Color scaleColor(Color c, float factor) {
    auto ch = [factor](unsigned char v) {
        float x = v * factor;
        // Clamped before the cast, because converting a float outside the range of unsigned char
        // is undefined. Alpha is left as it was.
        if (x < 0.0f) x = 0.0f;
        if (x > 255.0f) x = 255.0f;
        return static_cast<unsigned char>(x);
    };
    return Color{ch(c.r), ch(c.g), ch(c.b), c.a};
}

Matrix modelTransform(const Model& model, Vector3 position, float rotation, float scale) {
    // MatrixMultiply applies its left side first: the model's own transform, then scale, turn
    // about y in degrees, and move. Another order would scale or turn the position as well.
    Matrix placement =
        MatrixMultiply(MatrixMultiply(MatrixScale(scale, scale, scale), MatrixRotate({0, 1, 0}, rotation * DEG2RAD)),
                       MatrixTranslate(position.x, position.y, position.z));
    return MatrixMultiply(model.transform, placement);
}

namespace {
// The program that single models drawn with the board shader take instead while a CompanionScope is
// open, and that board shader's program name (0: none open).
Shader gCompanion{};
unsigned int gCompanionOf = 0;
}  // namespace

// Asks for the companion once, here, so the uniforms of the pass must be set before the scope
// opens. When the board shader is its own companion, nothing is opened and models keep their
// program.
CompanionScope::CompanionScope(Shader board) {
    const Shader companion = boardShaderFor(board);
    if (companion.id != board.id && board.id != 0) {
        gCompanion = companion;
        gCompanionOf = board.id;
    }
}

// Clears the globals instead of restoring earlier values, so these scopes must not be nested: the
// end of an inner one would close the outer one too.
CompanionScope::~CompanionScope() {
    gCompanion = Shader{};
    gCompanionOf = 0;
}

Shader drawingProgram(Shader board) { return gCompanionOf != 0 && gCompanionOf == board.id ? gCompanion : board; }

void drawModelEx(const Model& model, Vector3 position, Vector3 axis, float angle, Vector3 scale, Color tint) {
    // If an open batch takes the model, nothing is drawn here.
    if (takeIntoOpenBatch(model, position, axis, angle, scale, tint)) return;
    constexpr int kMaterials = 8;
    // With no companion open, no materials, or more materials than the stack array holds, the
    // model is drawn with the shaders it already has.
    if (gCompanionOf == 0 || !model.materials || model.materialCount <= 0 || model.materialCount > kMaterials) {
        DrawModelEx(model, position, axis, angle, scale, tint);
        return;
    }
    Material materials[kMaterials];
    // A shallow copy: the meshes are shared, and only the materials pointer is redirected to the
    // local array. The library's model stays untouched, and the array lives until DrawModelEx
    // returns.
    Model swapped = model;
    for (int i = 0; i < model.materialCount; ++i) {
        materials[i] = model.materials[i];
        // Only materials that use the board shader are switched; others keep their own program.
        if (materials[i].shader.id == gCompanionOf) materials[i].shader = gCompanion;
    }
    swapped.materials = materials;
    DrawModelEx(swapped, position, axis, angle, scale, tint);
}

void drawModelAt(const Model& model, Vector3 position, float rotation, float scale, Color tint) {
    drawModelEx(model, position, {0, 1, 0}, rotation, {scale, scale, scale}, tint);
}

ModelEmitter directEmitter() {
    // The lambda captures nothing, so the emitter needs no context and passes null.
    return {nullptr, [](void*, const Model& m, Vector3 p, float r, float s, Color t) { drawModelAt(m, p, r, s, t); }};
}

void StaticBatch::append(const Model& model, Vector3 position, float rotation, float scale, Color tint) {
    appendPlaced(model, modelTransform(model, position, rotation, scale), tint);
}

void StaticBatch::appendPlaced(const Model& model, const Matrix& m, Color tint) {
    for (int i = 0; i < model.meshCount; ++i) {
        const Mesh& mesh = model.meshes[i];
        int materialIndex = model.meshMaterial ? model.meshMaterial[i] : 0;
        // A material index out of range falls back to the first material; with no materials at
        // all, the diffuse colour stays white.
        if (materialIndex < 0 || materialIndex >= model.materialCount) materialIndex = 0;
        Color d{255, 255, 255, 255};
        if (model.materialCount > 0 && model.materials && model.materials[materialIndex].maps)
            d = model.materials[materialIndex].maps[MATERIAL_MAP_DIFFUSE].color;
        // Products of two bytes divided by 255 stay within a byte: 200 times 128 gives 100.
        const int tr = tint.r * d.r / 255, tg = tint.g * d.g / 255, tb = tint.b * d.b / 255;
        // Indexed meshes are unrolled to one entry per triangle corner; weldedMesh() later merges
        // the equal ones.
        const int count = mesh.indices ? mesh.triangleCount * 3 : mesh.vertexCount;
        if (!mesh.vertices || count <= 0) continue;
        for (int k = 0; k < count; ++k) {
            const int v = mesh.indices ? mesh.indices[k] : k;
            if (v < 0 || v >= mesh.vertexCount) continue;
            const float* p = mesh.vertices + 3 * v;
            // Positions are baked in board space, which is why draw() places the finished mesh at
            // the origin with scale 1.
            positions.push_back({p[0] * m.m0 + p[1] * m.m4 + p[2] * m.m8 + m.m12,
                                 p[0] * m.m1 + p[1] * m.m5 + p[2] * m.m9 + m.m13,
                                 p[0] * m.m2 + p[1] * m.m6 + p[2] * m.m10 + m.m14});
            // A mesh without normals is lit as if it faced straight up.
            Vector3 n{0, 1, 0};
            if (mesh.normals) {
                const float* q = mesh.normals + 3 * v;
                // Normals leave out the translation, and dividing by the length takes out the
                // scale. A zero normal stays zero, which avoids a division by zero.
                n = {q[0] * m.m0 + q[1] * m.m4 + q[2] * m.m8, q[0] * m.m1 + q[1] * m.m5 + q[2] * m.m9,
                     q[0] * m.m2 + q[1] * m.m6 + q[2] * m.m10};
                float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                n = length > 0.0f ? Vector3{n.x / length, n.y / length, n.z / length} : Vector3{0, 0, 0};
            }
            normals.push_back(n);
            // The alpha is the tint's alone; neither the diffuse nor the vertex alpha enters.
            // buildStatic() reads it afterwards to tell opaque colours and marks apart.
            Color c{static_cast<unsigned char>(tr), static_cast<unsigned char>(tg), static_cast<unsigned char>(tb),
                    tint.a};
            if (mesh.colors) {
                const unsigned char* vc = mesh.colors + 4 * v;
                c.r = static_cast<unsigned char>(tr * vc[0] / 255);
                c.g = static_cast<unsigned char>(tg * vc[1] / 255);
                c.b = static_cast<unsigned char>(tb * vc[2] / 255);
            }
            colors.push_back(c);
        }
    }
}

// The library is kept as a plain pointer and not freed here, so it must outlive the renderer. It
// may be null: draw(), decorate() and emitBoard() check for that.
BoardRenderer::BoardRenderer(const ModelLibrary* library, Shader boardShader) : models(library), shader(boardShader) {}

BoardRenderer::~BoardRenderer() {
    // A mesh count of zero means that no static model is held.
    if (staticModel.meshCount > 0) UnloadModel(staticModel);
}

void BoardRenderer::setAppearance(std::int32_t newTheme, std::int32_t newStyle, std::uint8_t newQuality) {
    // Repeating the current settings costs nothing; any real change drops both the built mesh and
    // the cached decoration count, since both depend on these values.
    if (newTheme == theme && newStyle == style && newQuality == quality) return;
    theme = newTheme;
    style = newStyle;
    quality = newQuality;
    palette = themedPalette(theme, style);
    builtValid = false;
    budgetValid_ = false;
}

bool BoardRenderer::needsRebuild(const GameState& state) const {
    if (!builtValid) return true;
    // The weak pointer doesn't keep an old board alive, and an expired one counts as changed, so a
    // new board at a reused address can't pass for the old one. Only identity is compared: a board
    // altered in place causes no rebuild.
    std::shared_ptr<const engine::Board> built = builtBoard.lock();
    return !built || built != state.board;
}

bool BoardRenderer::decorate(const GameState& state) const {
    if (quality == 0 || !models) return false;
    // The count is cached per board, because it takes a full pass over the board and the direct
    // path asks on each draw.
    std::shared_ptr<const engine::Board> last = budgetBoard_.lock();
    if (!budgetValid_ || !last || last != state.board) {
        VertexCounter counter;
        // Counts with decorations on, as the question is whether the full board fits. This leaves
        // emitDecorations_ true, so callers store the result in it after the call.
        emitDecorations_ = true;
        emitBoard(state, counter.emitter());
        budgetFits_ = counter.vertices <= kStaticVertexBudget;
        budgetBoard_ = state.board;
        budgetValid_ = true;
    }
    return budgetFits_;
}

void BoardRenderer::emitBoard(const GameState& state, ModelEmitter emit) const {
    // Several passes may run for one build, so the list starts empty each time and ends up holding
    // what the last pass left.
    decorations.clear();
    if (!models || !state.board) return;
    const engine::Board& board = *state.board;
    // The realistic style gets its sea from draw(), as a separate animated plane.
    if (style != kStyleRealistic) emit(models->sea, {0, -0.05f, 0}, 0.0f, 1.0f, palette.terrain[6]);
    // A board with sea gets no frame. For a custom board, a single sea or gold hex is enough to
    // decide that.
    bool seaBoard = state.config.boardKind == BoardKind::Tolvane || state.config.boardKind == BoardKind::Brisquel ||
                    state.config.boardKind == BoardKind::Archipelago;
    if (state.config.boardKind == BoardKind::Custom)
        for (const engine::HexSpec& h : state.config.hexes)
            if (h.terrain == Terrain::Sea || h.terrain == Terrain::Gold) seaBoard = true;
    if (!seaBoard) {
        geom::BoardBounds bounds = geom::boardBounds(board);
        // The frame only grows: a radius of 4.2 gives 0.88 and is raised to 1, while a radius of 6
        // gives about 1.23.
        float scale = std::fmax(1.0f, (bounds.radius / 0.866f + 0.35f) / 5.9f);
        emit(models->frame, {bounds.centre.x, -0.02f, bounds.centre.y}, 0.0f, scale, palette.frame);
    }
    for (const engine::HexSpec& hex : board.hexes) emitTile(hex, emit);
    for (const engine::Board::Harbour& port : board.harbours) {
        Vector2 p = geom::edgeOffsetPoint(board, port.edge, 0.32f);
        emit(models->dock, {p.x, 0.0f, p.y}, edgeRotation(board, port.edge), 1.0f, palette.dock);
    }
}

void BoardRenderer::buildStatic(const GameState& state) const {
    // The old model is released and its record zeroed first, so an early return below leaves a
    // valid empty model that draw() and the destructor recognise.
    if (staticModel.meshCount > 0) UnloadModel(staticModel);
    std::memset(&staticModel, 0, sizeof staticModel);
    builtBoard = state.board;
    // Set even if no mesh comes out, so an empty board isn't built again on each draw.
    builtValid = true;
    ++builds_;
    emitDecorations_ = decorate(state);
    // The same pass counted once more gives the exact size, so the vectors are allocated once.
    VertexCounter counter;
    emitBoard(state, counter.emitter());
    StaticBatch batch;
    batch.positions.reserve(counter.vertices);
    batch.normals.reserve(counter.vertices);
    batch.colors.reserve(counter.vertices);
    emitBoard(state, batch.emitter());
    // Decorations are switched back on for later passes; the choice made above holds for this
    // build only.
    emitDecorations_ = true;
    if (batch.positions.size() < 3) return;
    // Two flags, because alphas 249 to 251 are marks that the sway turns opaque. An alpha of 250
    // clears only staticOpaque_; 220 clears both.
    staticOpaque_ = staticMarksOnly_ = true;
    for (const Color& c : batch.colors) {
        if (c.a != 255) staticOpaque_ = false;
        if (c.a != 255 && (c.a < 249 || c.a > 251)) staticMarksOnly_ = false;
    }
    Mesh mesh = weldedMesh(batch);
    UploadMesh(&mesh, false);
    // The model takes over the mesh's arrays, so from here on UnloadModel frees them.
    staticModel = LoadModelFromMesh(mesh);
    if (staticModel.materialCount > 0) staticModel.materials[0].shader = shader;
}

float BoardRenderer::pulseLift(std::uint8_t kind, std::int32_t index) const {
    for (const BoardPulse& p : pulses)
        if (p.kind == kind && (kind == 2 || p.index == index)) return p.lift;
    return 0.0f;
}

void BoardRenderer::drawBuilding(std::uint8_t kind, Vector3 position, Color colour) const {
    // Any kind other than 2 is drawn as a settlement.
    const bool city = kind == 2;
    drawModelAt(city ? models->city : models->settlement, position, 30.0f, 1.45f, colour);
    drawModelAt(city ? models->city_roof : models->settlement_roof, position, 30.0f, 1.45f, scaleColor(colour, 0.7f));
}

void BoardRenderer::drawShip(const GameState& state, std::uint16_t edge, Color hull, Color sail, float scale) const {
    const engine::Board& board = *state.board;
    Vector2 p = geom::edgeMidpoint(board, edge);
    const engine::Board::Edge& e = board.edges[edge];
    // On a coast the ship is moved 0.2 from the edge's midpoint towards the centre of the sea hex,
    // which brings it clear of the land. An edge that touches no land keeps its midpoint.
    if (e.touchesLand) {
        for (int i = 0; i < e.hexCount && i < 2; ++i) {
            std::uint16_t h = e.hexes[static_cast<std::size_t>(i)];
            if (h >= board.hexes.size() || board.hexes[h].terrain != Terrain::Sea) continue;
            Vector2 c = geom::hexPosition(board, h);
            float d = geom::distance(p, c);
            if (d > 0.0f) p = {p.x + (c.x - p.x) / d * 0.2f, p.y + (c.y - p.y) / d * 0.2f};
        }
    }
    float rotation = edgeRotation(board, edge);
    drawModelAt(models->ship, {p.x, 0.0f, p.y}, rotation, scale, hull);
    drawModelAt(models->ship_sail, {p.x, 0.0f, p.y}, rotation, scale, sail);
}

void BoardRenderer::drawGamePieces(const GameState& state) const {
    const engine::Board& board = *state.board;
    // The owner array and the board may differ in length, so the shorter one bounds the loop.
    const std::size_t edges = std::min(state.edgeOwner.size(), board.edges.size());
    for (std::size_t i = 0; i < edges; ++i) {
        std::uint8_t owner = state.edgeOwner[i];
        if (owner == engine::kNoSeat) continue;
        Color c = ui::playerColor(owner, colorBlind);
        auto edge = static_cast<std::uint16_t>(i);
        // The ship array may be empty or short; edges beyond its end are drawn as roads.
        if (!state.edgeIsShip.empty() && i < state.edgeIsShip.size() && state.edgeIsShip[i]) {
            drawShip(state, edge, c, rgba(0xfaf8f0), 1.0f);
            continue;
        }
        if (owner < state.players.size() && state.players[owner].damagedRoad == edge) c = scaleColor(c, 0.4f);
        Vector2 m = geom::edgeMidpoint(board, edge);
        drawModelAt(models->road, {m.x, 0.22f + pulseLift(1, edge), m.y}, edgeRotation(board, edge), 1.0f, c);
    }
    const std::size_t vertices =
        std::min({state.vertexOwner.size(), state.vertexBuilding.size(), board.vertices.size()});
    for (std::size_t i = 0; i < vertices; ++i) {
        std::uint8_t owner = state.vertexOwner[i];
        if (owner == engine::kNoSeat) continue;
        Vector2 v = geom::vertexPosition(board, static_cast<std::uint16_t>(i));
        drawBuilding(state.vertexBuilding[i], {v.x, 0.22f + pulseLift(0, static_cast<std::int32_t>(i)), v.y},
                     ui::playerColor(owner, colorBlind));
    }
    // Walls, metropolises and knights all hang on this array: while it is empty, none of them is
    // drawn.
    if (!state.knightOwner.empty()) {
        const std::size_t n = std::min(state.knightOwner.size(), board.vertices.size());
        for (std::size_t i = 0; i < n; ++i) {
            Vector2 v = geom::vertexPosition(board, static_cast<std::uint16_t>(i));
            if (i < state.cityWall.size() && state.cityWall[i])
                drawModelAt(models->ring, {v.x, 0.22f, v.y}, 0.0f, 0.3f, rgba(0x78746e));
            for (std::uint16_t metro : state.metropolis)
                if (metro == i && i < state.vertexOwner.size() && state.vertexOwner[i] != engine::kNoSeat) {
                    // A second, smaller settlement set higher, at 0.38, on top of the building
                    // already drawn at this corner.
                    drawModelAt(models->settlement, {v.x, 0.38f, v.y}, 30.0f, 1.16f,
                                ui::playerColor(state.vertexOwner[i], colorBlind));
                    break;
                }
            std::uint8_t knight = state.knightOwner[i];
            if (knight == engine::kNoSeat) continue;
            Color c = ui::playerColor(knight, colorBlind);
            bool active = i < state.knightFlags.size() && (state.knightFlags[i] & engine::kKnightActive);
            // An active knight stands on a bright marker in its full colour; an inactive one has
            // no marker and is darkened.
            if (active) drawModelAt(models->marker, {v.x, 0.23f, v.y}, 0.0f, 1.2f, rgba(0xffec8c, 220));
            else c = scaleColor(c, 0.45f);
            int level = i < state.knightLevel.size() ? state.knightLevel[i] : 1;
            // The level shows in the size: level 1 gives 0.57, level 3 gives 0.81.
            drawModelAt(models->robber, {v.x, 0.22f + pulseLift(0, static_cast<std::int32_t>(i)), v.y}, 0.0f,
                        0.45f + 0.12f * static_cast<float>(level), c);
        }
    }
    if (state.merchantHex != engine::kNoIndex && state.merchantHex < board.hexes.size()) {
        Vector2 h = geom::hexPosition(board, state.merchantHex);
        // The merchant stands left of the hex's centre and the robber right of it, so both can be
        // seen on the same hex.
        drawModelAt(models->robber, {h.x - 0.3f, 0.22f, h.y - 0.05f}, 0.0f, 0.6f,
                    ui::playerColor(state.merchantOwner, colorBlind));
    }
    if (state.robberHex < board.hexes.size()) {
        Vector2 h = geom::hexPosition(board, state.robberHex);
        drawModelAt(models->robber, {h.x + 0.3f, 0.22f + pulseLift(2, 0), h.y + 0.05f}, 0.0f, 1.0f, palette.robber);
    }
    if (state.pirateHex != engine::kNoIndex && state.pirateHex < board.hexes.size()) {
        Vector2 h = geom::hexPosition(board, state.pirateHex);
        drawModelAt(models->ship, {h.x, 0.0f, h.y}, 30.0f, 1.5f, rgba(0x242026));
        drawModelAt(models->ship_sail, {h.x, 0.0f, h.y}, 30.0f, 1.5f, rgba(0x3c383e));
    }
}

void BoardRenderer::drawPromptTargets(const GameState& state, const BoardPrompt& prompt, std::int16_t hovered,
                                      Color local) const {
    if (prompt.targets.empty()) return;
    const engine::Board& board = *state.board;
    auto ghostShip = [&](std::uint16_t t, bool h) {
        if (h) drawShip(state, t, withAlpha(local, 235), rgba(0xfafaf5, 235), 1.1f);
        else drawShip(state, t, withAlpha(local, 110), rgba(0xfafaf5, 120), 0.95f);
    };
    auto ghostRoad = [&](std::uint16_t t, bool h) {
        Vector2 m = geom::edgeMidpoint(board, t);
        drawModelAt(models->road, {m.x, 0.23f, m.y}, edgeRotation(board, t), h ? 1.0f : 0.9f,
                    withAlpha(local, h ? 235 : 110));
    };
    for (std::uint16_t t : prompt.targets) {
        // The sign is tested before the cast, since -1 would otherwise turn into 65535 and could
        // match a target.
        const bool h = hovered >= 0 && t == static_cast<std::uint16_t>(hovered);
        switch (prompt.targetKind) {
            case geom::kPickHex: {
                // This break leaves only the switch, so a target out of range is skipped and the
                // loop goes on.
                if (t >= board.hexes.size()) break;
                Vector2 p = geom::hexPosition(board, t);
                drawModelAt(models->ring, {p.x, 0.225f, p.y}, 0.0f, 1.0f,
                            h ? withAlpha(local, 170) : rgba(0xffffff, 70));
                break;
            }
            case geom::kPickVertex: {
                if (t >= board.vertices.size()) break;
                Vector2 p = geom::vertexPosition(board, t);
                if (h) drawModelAt(models->marker, {p.x, 0.23f, p.y}, 0.0f, 1.5f, local);
                else drawModelAt(models->marker, {p.x, 0.23f, p.y}, 0.0f, 1.0f, rgba(0xffffff, 170));
                // Under the pointer, settlement and city prompts also preview the building in the
                // local player's colour, see-through at alpha 200.
                if (h && (prompt.kind == kPromptSettlement || prompt.kind == kPromptCity))
                    drawBuilding(prompt.kind == kPromptCity ? 2 : 1, {p.x, 0.26f, p.y}, withAlpha(local, 200));
                break;
            }
            case geom::kPickEdge: {
                if (t >= board.edges.size()) break;
                // Where both are allowed, an edge that touches land shows a road and one in open
                // sea shows a ship.
                if (prompt.kind == kPromptShip || prompt.kind == kPromptShipToMove ||
                    prompt.kind == kPromptShipDestination ||
                    (prompt.kind == kPromptRoadOrShip && !board.edges[t].touchesLand))
                    ghostShip(t, h);
                else ghostRoad(t, h);
                break;
            }
            default: break;
        }
    }
}

void BoardRenderer::drawStaticDirect(const GameState& state) const {
    emitDecorations_ = decorate(state);
    // Each model tells the shader where it stands, so that it sways and is outlined as in the batch.
    ShaderPlacement placement(shader);
    // The transform is set just before each draw and must be the one drawModelAt() uses, or the
    // shader would work from a wrong position.
    emitBoard(state, {&placement, [](void* self, const Model& m, Vector3 p, float r, float s, Color t) {
                          static_cast<ShaderPlacement*>(self)->set(modelTransform(m, p, r, s));
                          drawModelAt(m, p, r, s, t);
                      }});
    // Cleared so that the last model's transform doesn't carry over to the pieces drawn next.
    placement.clear();
    emitDecorations_ = true;
}

void BoardRenderer::draw(const GameState& state, const BoardPrompt& prompt, std::int16_t hovered, Color local) {
    if (!models || !state.board) return;
    // The rebuild comes before anything is drawn, because the choices below read the flags and the
    // mesh it leaves.
    if (batching && needsRebuild(state)) buildStatic(state);
    setShaderToon(shader, style == kStyleCartoon, 0.0f);
    // The sea and the merged board cover most of the picture; where every fragment they give has alpha
    // 1 they are drawn without blending, which leaves the same pixels and spares reading the target.
    bool seaOpaque = false;
    if (style == kStyleRealistic) {
        // A negative value means not yet examined. The vertex colours are scanned once and the
        // answer kept; the palette and the materials are checked anew each time.
        if (seaPlaneOpaque_ < 0) {
            seaPlaneOpaque_ = 1;
            for (int m = 0; m < models->sea_plane.meshCount; ++m) {
                const Mesh& mesh = models->sea_plane.meshes[m];
                for (int v = 0; mesh.colors && v < mesh.vertexCount; ++v)
                    if (mesh.colors[4 * v + 3] != 255) seaPlaneOpaque_ = 0;
            }
        }
        seaOpaque = seaPlaneOpaque_ == 1 && palette.terrain[6].a == 255 && opaqueMaterials(models->sea_plane);
    }
    auto seaPlane = [&] {
        // The swell is on for the sea only. It is set before boardShaderFor() is asked, which
        // chooses by the uniforms, and the last line of this lambda swaps it for the sway that the
        // board needs.
        setShaderAnimation(shader, time, 0.0f, animation);
        // The sea needs only the swell of the board shader: its companion for these uniforms draws it.
        Model sea = models->sea_plane;
        // A local copy takes the companion shader, so the library's own material isn't changed. It
        // has to live until DrawModel returns.
        Material seaMaterial{};
        if (sea.materialCount == 1 && sea.materials) {
            seaMaterial = sea.materials[0];
            seaMaterial.shader = boardShaderFor(shader);
            sea.materials = &seaMaterial;
        }
        if (seaOpaque) rlDisableColorBlend();
        DrawModel(sea, {0, -0.05f, 0}, 1.0f, palette.terrain[6]);
        if (seaOpaque) rlEnableColorBlend();
        // Anything still waiting in rlgl's batch goes out before the uniforms change.
        rlDrawRenderBatchActive();
        setShaderAnimation(shader, time, 0.15f * animation, 0.0f);
    };
    // The sway (realistic, animation on) makes its marked corners opaque.
    const bool staticOpaque = staticOpaque_ || (staticMarksOnly_ && style == kStyleRealistic && animation > 0.0f);
    const bool batched = batching && staticModel.meshCount > 0;
    auto staticBoard = [&] {
        if (batched) {
            // The board shader's companion for the uniforms set now: outside the cartoon style's shaded pass
            // no cartoon shading (the outline pass is all ink), and only the sway that the style uses.
            if (staticModel.materialCount > 0) staticModel.materials[0].shader = boardShaderFor(shader);
            if (staticOpaque) rlDisableColorBlend();
            DrawModel(staticModel, {0, 0, 0}, 1.0f, WHITE);
            if (staticOpaque) rlEnableColorBlend();
        } else {
            drawStaticDirect(state);
        }
    };
    // Both opaque, the sea drawn after the board with a strict depth test leaves the pixels that the sea
    // drawn first would (ties go to the board either way), and shades only the sea that shows.
    const bool seaAfterBoard = style == kStyleRealistic && batched && staticOpaque && seaOpaque;
    if (style == kStyleRealistic) {
        // When the sea comes later, seaPlane() hasn't set the sway yet, so it is set here for the
        // board.
        if (seaAfterBoard) setShaderAnimation(shader, time, 0.15f * animation, 0.0f);
        else seaPlane();
    }
    staticBoard();
    if (seaAfterBoard) {
        // Flushed so that nothing queued earlier is drawn under the strict depth test, which is
        // lifted again right after the sea.
        rlDrawRenderBatchActive();
        rlSetDepthStrict(true);
        seaPlane();
        rlSetDepthStrict(false);
    }
    // Pieces, ambient life and prompt targets take the companion of the uniforms of their pass; batched,
    // each pass's models go to the GL together.
    const bool batchPasses = batching && batchMoving;
    // Created at first use and kept for later frames.
    if (batchPasses && !frameBatch_) frameBatch_ = std::make_unique<FrameBatch>();
    auto batchedPass = [&](auto&& drawPass) {
        CompanionScope companion(shader);
        if (!batchPasses) {
            drawPass();
            return;
        }
        // Declared after the companion scope and so destroyed before it: the batch ends while the
        // companion is still open.
        BatchScope scope(*frameBatch_, shader);
        drawPass();
    };
    batchedPass([&] { drawGamePieces(state); });
    if (style == kStyleCartoon) {
        rlDrawRenderBatchActive();
        // The outline pass draws the same geometry again with front faces culled and a toon width
        // of 0.04, so the ink shows around the shapes. The flushes on either side keep queued work
        // out of the changed cull state and uniforms.
        rlSetCullFace(RL_CULL_FACE_FRONT);
        setShaderToon(shader, true, 0.04f);
        staticBoard();
        {
            CompanionScope companion(shader);
            // The pieces are drawn straight here, without the frame batch, even when the other
            // passes use it.
            drawGamePieces(state);
        }
        rlDrawRenderBatchActive();
        rlSetCullFace(RL_CULL_FACE_BACK);
        setShaderToon(shader, true, 0.0f);
    }
    if (style == kStyleRealistic) {
        rlDrawRenderBatchActive();
        // Swell and sway are both off for the ambient models, and this must come before
        // batchedPass() picks the companion.
        setShaderAnimation(shader, time, 0.0f, 0.0f);
        batchedPass([&] { drawAmbient(state); });
    }
    // Targets come last because many are see-through and must blend over the finished board. In
    // the cartoon style they also get no outline this way.
    batchedPass([&] { drawPromptTargets(state, prompt, hovered, local); });
    // Leaves the shared shader with toon shading off, whatever the style.
    setShaderToon(shader, false, 0.0f);
}

}  // namespace pelmora::client::render
