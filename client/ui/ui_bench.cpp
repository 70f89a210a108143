// Figures for the toolkit and the sound synthesis: the start-up cost of the music and the effects, and
// a busy toolkit frame on the offscreen driver (time, draw calls, allocations once warm).
// Prints one "name value" line per figure; asserts nothing.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/audio/sound_synthesis.hpp"
#include "client/ui/ui.hpp"
#include "client/ui/ui_probe.hpp"
#include "gfx_allocation_count.hpp"
#include "gfx_testing.hpp"

using namespace pelmora::client;

namespace {

// The steady clock never jumps when the system time is set, and the double keeps fractions of a
// millisecond.
double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 600;

    auto start = std::chrono::steady_clock::now();
    // The samples are freed at the end of this statement, so the figure covers releasing them too;
    // only their count is kept.
    const std::size_t musicSamples = synthesizeMusic().size();
    std::printf("synthesize_music_ms %.1f (%zu samples)\n", millisecondsSince(start), musicSamples);
    start = std::chrono::steady_clock::now();
    std::size_t effectSamples = 0;
    for (int n = 0; n < 10; ++n) effectSamples += synthesizeEffect(n).size();
    std::printf("synthesize_effects_ms %.2f (%zu samples)\n", millisecondsSince(start), effectSamples);

    // Has to precede InitWindow, since SDL reads the variable when its video starts. A driver
    // already chosen in the environment is kept.
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    InitWindow(1280, 720, "ui bench");
    if (!IsWindowReady()) return 1;
    // Zero lifts the frame cap; otherwise the wait for the next frame would be timed as well.
    SetTargetFPS(0);
    ui::UiFonts fonts{LoadFontEx(PELMORA_TEST_FONT_REGULAR, 32, nullptr, 0),
                      LoadFontEx(PELMORA_TEST_FONT_BOLD, 32, nullptr, 0)};
    ui::Ui toolkit;
    // The literal is split because "e" is a hexadecimal digit: joined to the first part, it would
    // be read as part of the \xA9 escape.
    std::string name =
        "Ann\xC3\xA9"
        "e";
    std::string password = "secret";
    std::int32_t players = 4;
    bool ticked = true;
    // Far wider than its 300-pixel box and without a space; built once here so that making it does
    // not count as a frame's allocation.
    const std::string longText(10000, 'w');
    const auto busy = [&] {
        toolkit.panel({10, 10, 1260, 700});
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 10; ++column) {
                // Columns 0, 4 and 8 are disabled, so 24 of the 80 buttons draw in that state.
                toolkit.standardButton({20.0f + 124 * column, 20.0f + 44 * row, 120, 40}, "Construire", column % 4 != 0,
                                       "Une ville");
            }
        }
        toolkit.text(longText, {20, 380, 300, 24}, 18, ui::palette::InkDark, ui::Align::Left, true);
        for (int line = 0; line < 12; ++line) {
            toolkit.text("Ana a construit une route.", {400, 380.0f + 24 * line, 400, 22}, 16, ui::palette::InkDark,
                         ui::Align::Left, false);
        }
        toolkit.stepper({20, 420, 160, 32}, players, 2, 6, 1);
        toolkit.checkbox({200, 420, 200, 30}, "Voleur amical", ticked);
        // The two fields need different ids, as focus is tracked by id.
        toolkit.textField({20, 460, 300, 36}, name, 48, "Nom", 1, false);
        toolkit.textField({20, 500, 300, 36}, password, 48, "Mot de passe", 2, true);
        for (std::uint8_t seat = 0; seat < 6; ++seat) toolkit.playerMarker({40.0f + 40 * seat, 600}, 14, seat);
    };
    const auto frame = [&] {
        BeginDrawing();
        ClearBackground(BLACK);
        toolkit.beginFrame(fonts, 1.0f);
        busy();
        toolkit.updateFocus();
        toolkit.endFrame();
        EndDrawing();
    };
    // Ten untimed frames let the reused buffers and the layout cache fill, so the figures below
    // describe a warm toolkit.
    for (int i = 0; i < 10; ++i) frame();
    const long allocationsBefore = allocationCount();
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) frame();
    const double total = millisecondsSince(start);
    const gfxtest::FrameStats stats = gfxtest::GetLastFrameStats();
    std::printf("busy_frame_ms %.3f\n", total / frames);
    std::printf("busy_frame_draw_calls %d\n", stats.drawCalls);
    std::printf("busy_frame_vertices %d\n", stats.vertices);
    // The cast keeps the fraction: 300 allocations over 600 frames give 0.50, where integer
    // division would give 0.
    std::printf("busy_frame_allocations %.2f\n", static_cast<double>(allocationCount() - allocationsBefore) / frames);

    // The same frame with the screen tests' probe on: recording, and the frame's JSON line.
    toolkit.probing = true;
    ui::ProbeKeys keys;
    const std::string texts[] = {"Construire", "Une ville", "Voleur amical", "Nom", "Mot de passe"};
    // The reference points into the array, so the pointer difference is the index: "Construire"
    // becomes bench.0. The widgets pass literals stored elsewhere, so lookup finds these keys by
    // content rather than by address.
    for (const std::string& text : texts) keys.add("bench." + std::to_string(&text - texts), text);
    std::string line;
    std::size_t lineBytes = 0;
    // Warms up again, because the item storage first grows once probing is on.
    for (int i = 0; i < 10; ++i) frame();
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) frame();
    std::printf("probed_frame_ms %.3f (%zu items)\n", millisecondsSince(start) / frames, toolkit.probedItems().size());
    ui::ProbeFrame header;
    header.screen = "menu";
    header.width = 1280;
    header.height = 720;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        // appendProbeLine only appends; clearing keeps one line per pass, and the capacity stays
        // for the next.
        line.clear();
        ui::appendProbeLine(line, header, toolkit.probedItems(), keys);
        lineBytes = line.size();
    }
    std::printf("probe_line_ms %.3f (%zu bytes)\n", millisecondsSince(start) / frames, lineBytes);
    UnloadFont(fonts.regular);
    UnloadFont(fonts.bold);
    CloseWindow();
    return 0;
}
