// pelmora-auto-number SEED Q,R,TERRAIN...: the number tokens that the editor's automatic assignment gives
// the hexes of the list (in that order) with that seed, printed space-separated, 0 for a hex without
// one. The editor test compares them with what the button drew.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/base/board_map.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pelmora-auto-number SEED Q,R,TERRAIN...\n");
        return 1;
    }
    const std::uint64_t seed = std::strtoull(argv[1], nullptr, 10);
    std::vector<pelmora::engine::HexSpec> hexes;
    for (int i = 2; i < argc; ++i) {
        int q = 0, r = 0, t = 0;
        if (std::sscanf(argv[i], "%d,%d,%d", &q, &r, &t) != 3 || t < 0 || t > 7) {
            std::fprintf(stderr, "pelmora-auto-number: bad hex %s\n", argv[i]);
            return 1;
        }
        hexes.push_back({q, r, static_cast<pelmora::engine::Terrain>(t), 0});
    }
    pelmora::client::autoNumber(hexes, seed);
    std::string out;
    for (const auto& hex : hexes) out += (out.empty() ? "" : " ") + std::to_string(hex.number);
    std::printf("%s\n", out.c_str());
    return 0;
}
