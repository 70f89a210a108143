// The per-frame batch of the models that move: pieces, ambient life and prompt targets that a pass draws
// with the board shader, gathered in their order into one mesh in board space and drawn with one call.
// The static board has its own batch (StaticBatch), built once per board.
#pragma once

#include <cstdint>

#include "board_renderer.hpp"
#include "gfx.hpp"

namespace pelmora::client::render {

class FrameBatch {
public:
    FrameBatch() = default;
    ~FrameBatch();
    FrameBatch(const FrameBatch&) = delete;
    FrameBatch& operator=(const FrameBatch&) = delete;

    // Takes the model placed by `transform` when every mesh of it has its vertices and every material
    // draws on the program `board` with an opaque diffuse colour; false leaves it to be drawn on its own.
    bool take(const Model& model, const Matrix& transform, Color tint, unsigned int board);
    // Draws what it holds with `program` in the order taken, then empties itself; its memory stays for
    // the next pass, so a steady frame allocates nothing.
    void flush(Shader program);
    bool empty() const { return vertices_.positions.empty(); }

private:
    StaticBatch vertices_;
    // GL buffers for capacity_ vertices, refilled at each flush.
    Mesh mesh_{};
    int capacity_ = 0;
};

// While open, drawModelAt and drawModelEx hand what they draw on `board` to the batch. Before a model
// the batch cannot take, and when the scope closes, the batch is drawn, with the program of the
// CompanionScope open at that moment: the pixels are those of the models drawn one by one, in one call.
// Open it inside the pass's CompanionScope; passes whose shader works in each model's own coordinates
// (the outline) must not open one.
class BatchScope {
public:
    BatchScope(FrameBatch& batch, Shader board);
    ~BatchScope();
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;
};

// The open batch takes the model drawn at this placement (as DrawModelEx places it); when it cannot, it
// draws what it holds first and gives false. False without an open batch.
bool takeIntoOpenBatch(const Model& model, Vector3 position, Vector3 axis, float angle, Vector3 scale, Color tint);

// The program a model on the board shader draws with now: the open CompanionScope's, or the board shader.
Shader drawingProgram(Shader board);

}  // namespace pelmora::client::render
