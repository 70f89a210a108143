// pelmora-editor-bench [FRAMES]: the board editor's frame with a pasted map of 2,000 hexes (a land island
// of radius 23 with numbers, ringed by sea), in the application on SDL's offscreen driver. Prints the
// main thread's CPU time per frame (the editor's draw with its board check, the toolkit and the
// submission of the drawing), the time of the board check alone, and the frame of an empty map.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/app/app.hpp"
#include "client/app/all_screens.hpp"
#include "client/base/board_map.hpp"
#include "client/screens/editor_screen.hpp"
#include "engine/board.hpp"
#include "gfx_thread_clock.hpp"

namespace {

pelmora::client::BoardMap bigMap() {
    using pelmora::engine::HexSpec;
    using pelmora::engine::Terrain;
    pelmora::client::BoardMap map;
    map.name = "banc";
    const int numbers[] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12};
    int k = 0;
    // The island with its first sea ring (1,951 hexes), then the second ring until there are 2,000.
    for (int ring = 0; ring < 2; ++ring) {
        for (int q = -30; q <= 30; ++q) {
            for (int r = -30; r <= 30; ++r) {
                const int d = (std::abs(q) + std::abs(r) + std::abs(q + r)) / 2;
                if (ring == 0 ? d > 25 : (d != 26 || map.hexes.size() >= 2000)) continue;
                const Terrain t = d >= 24 ? Terrain::Sea : static_cast<Terrain>(1 + k % 5);
                map.hexes.push_back(HexSpec{q, r, t, t == Terrain::Sea ? 0 : numbers[k % 10]});
                ++k;
            }
        }
    }
    return map;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                       ("pelmora-editor-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);

    pelmora::client::LaunchOptions options;
    options.newInstance = true;
    options.registerUrlScheme = false;
    {
        pelmora::client::App app(options);
        app.init();
        pelmora::client::EditorScreen& editor = app.openEditorScreen();
        // The same frame with an empty map first: what the window, the toolkit and the empty area cost.
        for (int i = 0; i < 20; ++i) app.frame();
        const double emptyStart = threadCpuSeconds();
        for (int i = 0; i < frames; ++i) app.frame();
        const double perEmpty = (threadCpuSeconds() - emptyStart) * 1000.0 / frames;
        const pelmora::client::BoardMap source = bigMap();
        // Through the share text, as a paste would take it.
        editor.map = *pelmora::client::mapFromShareText(pelmora::client::mapToShareText(source));
        for (int i = 0; i < 20; ++i) app.frame();

        const double start = threadCpuSeconds();
        for (int i = 0; i < frames; ++i) app.frame();
        const double perFrame = (threadCpuSeconds() - start) * 1000.0 / frames;

        const double checkStart = threadCpuSeconds();
        for (int i = 0; i < frames; ++i)
            (void)pelmora::engine::Board::build(pelmora::engine::BoardSpec{editor.map.hexes, editor.map.ports});
        const double perCheck = (threadCpuSeconds() - checkStart) * 1000.0 / frames;
        std::printf("Éditeur, carte de %zu cases : %.3f ms de CPU par image (dont vérification du plateau %.3f ms), "
                    "%d images ; carte vide : %.3f ms\n", editor.map.hexes.size(), perFrame, perCheck, frames, perEmpty);
    }
    std::filesystem::remove_all(home);
    return 0;
}
