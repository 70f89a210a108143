// The recipes of the named models: the fixed sequence of mesh-builder operations that makes each one,
// with its shading value. Board, pieces and dice in model_recipes_board.cpp; terrain decorations and farm
// props in model_recipes_terrain.cpp; animals, animated parts and the mine in model_recipes_animated.cpp.
#pragma once

#include <span>
#include <string_view>

#include "mesh_builder.hpp"
#include "mine_layout.hpp"

namespace pelmora::client::render {

struct Recipe {
    std::string_view name;  // the model's name, and the stem of its model file
    float shade;            // toModel's shading value; 0: no vertex colours
    // Fills a fresh builder (which sets its own smooth flag). mine_track alone needs the mine layout.
    void (*build)(MeshBuilder& builder, const MineLayout& mine);
};

// The recipe of that name among the 65 named models, or null.
const Recipe* findRecipe(std::string_view name);

// The recipes of each group, in the library's build order within it.
std::span<const Recipe> boardRecipes();
std::span<const Recipe> terrainRecipes();
std::span<const Recipe> animatedRecipes();

}  // namespace pelmora::client::render
