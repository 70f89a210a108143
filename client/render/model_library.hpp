// Every 3D model of the board scene, built once at start-up from its recipe or, where the assets folder
// holds one, from a model file of the same name; plus the animated sea plane and the mine-track data.
// A plain record: the renderer reads the members directly and never looks a model up by name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gfx.hpp"
#include "mine_layout.hpp"

namespace pelmora::client::render {

struct ModelLibrary {
    Model hex_tile{}, sea{}, frame{}, foliage{}, trunk{}, mound{}, peak{}, snow{}, sheep{}, wheat{}, dune{}, cactus{},
        token{}, road{}, settlement{}, settlement_roof{}, city{}, city_roof{}, robber{}, dock{}, ship{}, ship_sail{},
        marker{}, ring{}, die{}, die_pips{}, bark{}, pine{}, leafy{}, bush{}, grass{}, rock{}, wheat_tuft{},
        sheep_wool{}, sheep_head{}, sheep_legs{}, fence{}, hay{}, trough{}, brick_stack{}, kiln{}, mine_frame{},
        mine_hole{}, cart{}, cart_ore{}, glint{}, mill{}, mill_sails{}, gull{}, puff{}, sea_plane{};

    std::vector<MinePeak> minePeaks;

    Model mine_mountain{}, mine_snow{}, mine_track{};

    std::vector<Vector3> trackPoints;
    std::vector<float> trackTimes;  // one more than trackPoints: 0 first, one loop last
    std::vector<Vector4> trackPortals;

    Model barn{}, barn_roof{}, well{}, chicken{}, haystack{}, brick_row{}, pool{}, clay_pit{}, palm_trunk{},
        palm_leaves{}, saguaro{}, tumbleweed{};

    ModelLibrary() = default;

    // Builds every member in build order; assetsDirectory ends with a separator, shader is the board
    // shader (a shader that failed to compile leaves the layer's default shader on the materials).
    void build(const std::string& assetsDirectory, Shader shader);
    // Loads assetsDirectory + "models/" + name + ".glb", else ".obj", into output when the file yields a
    // mesh; every material then gets the shader. Only the 65 model names are looked up (never sea_plane),
    // and a file without a mesh is released before the next one is tried.
    static bool loadOverride(const std::string& assetsDirectory, std::string_view name, Shader shader, Model& output);
    // Releases every loaded member, in build order; a library never built releases nothing.
    void unloadAll();
};

// The named model members in build order (65 of them), then sea_plane.
struct ModelSlot {
    std::string_view name;
    Model ModelLibrary::*member;
};
const std::vector<ModelSlot>& modelSlots();

}  // namespace pelmora::client::render
