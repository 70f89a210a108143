// The 3D board of a GameState: the static batch (sea plate, frame, tiles with their decorations and
// tokens, docks) built once per board and appearance through one emission routine, then per frame the
// pieces, the per-style passes, the ambient animations of the realistic style, the prompt targets, and
// the 2D labels of tokens, harbours and owners.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "board_theme.hpp"
#include "engine/state.hpp"
#include "gfx.hpp"
#include "model_library.hpp"

namespace pelmora::client::ui {
class Ui;
}

namespace pelmora::client::render {

class FrameBatch;

struct BoardPulse {
    std::uint8_t kind = 0;  // 0 the piece on a corner, 1 the piece on an edge, 2 the robber
    std::int16_t index = 0;
    float lift = 0.0f;
};

struct AnimatedDecoration {
    std::int32_t kind = 0;
    Vector3 position{0, 0, 0};
    float rotation = 0.0f;
    float scale = 1.0f;
    float phase = 0.0f;
};

// What the game screen's board prompt offers: prompt kind (0 none), target kind (1 hex, 2 vertex,
// 3 edge) and the target indices.
struct BoardPrompt {
    std::uint8_t kind = 0;
    std::uint8_t targetKind = 0;
    std::vector<std::uint16_t> targets;
};

// The receiver of every model the emission routine places: a non-owning function object.
struct ModelEmitter {
    void* context = nullptr;
    void (*emit)(void* context, const Model& model, Vector3 position, float rotation, float scale,
                 Color tint) = nullptr;
    void operator()(const Model& model, Vector3 position, float rotation, float scale, Color tint) const {
        emit(context, model, position, rotation, scale, tint);
    }
};

struct StaticBatch {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Color> colors;

    void append(const Model& model, Vector3 position, float rotation, float scale, Color tint);
    // The model's triangles placed by `transform` in board space, each vertex coloured by the tint times the
    // material's diffuse colour times its own colour, alpha the tint's.
    void appendPlaced(const Model& model, const Matrix& transform, Color tint);
    ModelEmitter emitter() {
        return {this, [](void* self, const Model& m, Vector3 p, float r, float s, Color t) {
                    static_cast<StaticBatch*>(self)->append(m, p, r, s, t);
                }};
    }
};

// The batch as one indexed mesh (32-bit indices) over its distinct vertices, for UploadMesh; its arrays
// come from MemAlloc. The batch must hold at least one triangle.
Mesh weldedMesh(const StaticBatch& batch);

// Vertices a static batch may hold with its tile decorations; a board that would go beyond keeps its
// tiles, tokens, frame and docks only. A standard board stays far below it.
inline constexpr std::size_t kStaticVertexBudget = 8'000'000;

Matrix modelTransform(const Model& model, Vector3 position, float rotation, float scale);
// DrawModelEx, and DrawModelEx at the position turned about y and scaled, with a CompanionScope's
// program in place of its board shader while one is open.
void drawModelEx(const Model& model, Vector3 position, Vector3 axis, float angle, Vector3 scale, Color tint);
void drawModelAt(const Model& model, Vector3 position, float rotation, float scale, Color tint);

// While open, the models that drawModelAt and drawModelEx draw with this board shader take its
// companion for the uniforms set now (`boardShaderFor`): the same pixels for less work. Open it after
// the pass's last uniform change and close it before the next; models drawn on their own with a
// placement (ShaderPlacement) need the board shader itself.
class CompanionScope {
public:
    explicit CompanionScope(Shader board);
    ~CompanionScope();
    CompanionScope(const CompanionScope&) = delete;
    CompanionScope& operator=(const CompanionScope&) = delete;
};
Color scaleColor(Color c, float factor);
// The emitter that draws every model at once.
ModelEmitter directEmitter();

class BoardRenderer {
public:
    BoardRenderer() = default;
    BoardRenderer(const ModelLibrary* library, Shader boardShader);
    BoardRenderer(const BoardRenderer&) = delete;
    BoardRenderer& operator=(const BoardRenderer&) = delete;
    ~BoardRenderer();

    void setAppearance(std::int32_t newTheme, std::int32_t newStyle, std::uint8_t newQuality);
    void buildStatic(const engine::GameState& state) const;
    void emitBoard(const engine::GameState& state, ModelEmitter emitter) const;
    void emitTile(const engine::HexSpec& hex, ModelEmitter emitter) const;

    void draw(const engine::GameState& state, const BoardPrompt& prompt, std::int16_t hovered, Color local);
    void drawGamePieces(const engine::GameState& state) const;
    void drawPromptTargets(const engine::GameState& state, const BoardPrompt& prompt, std::int16_t hovered,
                           Color local) const;
    void drawBuilding(std::uint8_t kind, Vector3 position, Color colour) const;
    void drawShip(const engine::GameState& state, std::uint16_t edge, Color hull, Color sail, float scale) const;
    void drawAmbient(const engine::GameState& state) const;
    void drawTokenLabels(ui::Ui& ui, const Camera3D& camera, const engine::GameState& state) const;

    // Whether the next batched draw of this state rebuilds the static batch.
    bool needsRebuild(const engine::GameState& state) const;
    // Number of static builds so far (for tests and the benchmark).
    std::uint64_t buildCount() const { return builds_; }

    std::vector<BoardPulse> pulses;
    const ModelLibrary* models = nullptr;
    Shader shader{0, nullptr};
    std::int32_t theme = 0;
    std::int32_t style = 0;
    BoardTheme palette = themedPalette(0, 0);
    std::uint8_t quality = 2;
    bool batching = true;
    // The pieces take the colour-blind row of the player colours.
    bool colorBlind = false;
    // While batching, the pieces, ambient life and prompt targets of each pass go to the GL in one call;
    // false draws each model on its own (for tests that look at each model's draw).
    bool batchMoving = true;
    float time = 0.0f;
    float animation = 0.0f;
    mutable std::vector<AnimatedDecoration> decorations;
    mutable Model staticModel{};
    // The board of the last build; held weakly, so a freed board never matches a new one at its address.
    mutable std::weak_ptr<const engine::Board> builtBoard;
    mutable bool builtValid = false;

private:
    float pulseLift(std::uint8_t kind, std::int32_t index) const;
    void drawStaticDirect(const engine::GameState& state) const;
    bool decorate(const engine::GameState& state) const;

    mutable std::uint64_t builds_ = 0;
    // Whether the tile decorations fit the vertex budget, for the board in budgetBoard_ at this appearance.
    mutable std::weak_ptr<const engine::Board> budgetBoard_;
    mutable bool budgetValid_ = false;
    mutable bool budgetFits_ = true;
    mutable bool emitDecorations_ = true;
    // Alphas in the last build: all 255 (opaque), or 255 and the sway mark only (opaque while it sways).
    mutable bool staticOpaque_ = false;
    mutable bool staticMarksOnly_ = false;
    // Whether the wave plane's vertex colours are all opaque (-1 not yet known).
    mutable int seaPlaneOpaque_ = -1;
    // The pieces, ambient life and prompt targets of a batched frame, pass by pass (made at the first draw).
    std::unique_ptr<FrameBatch> frameBatch_;
};

}  // namespace pelmora::client::render
