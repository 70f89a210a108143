// pelmora-boardshot as a user runs it: the contact sheet of every model, written offscreen, with a model
// drawn in every cell (pixel probes against the cell background) and the figures it prints.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>
#include <cstdlib>
#include <string>

#include "gfx.hpp"
#include "gfx_testing.hpp"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace {

namespace fs = std::filesystem;

// Runs the built program as a child process and judges it by its exit status, its printed lines
// and the pixels of the PNG it writes. One helper runs a shell command and returns its standard
// output; a second builds on it to bring a picture into memory and delete the file. Tests of board
// details read the screen positions that --points prints and probe the picture there, so the
// program's output wording and the scan patterns here must change together. File names carry the
// process id, which keeps test processes running side by side from overwriting each other's
// pictures.
std::string run(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    // Without a pipe the status is left as the caller set it, which is why callers start with -1
    // and not 0.
    if (!pipe) return output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    *status = pclose(pipe);
    return output;
}

// The path is quoted for the shell, as a temporary directory may contain spaces. The three vertex
// counts are exact, so a change to one of these models has to be entered here.
TEST(Boardshot, ModelsContactSheetShowsEveryModel) {
    fs::path sheet = fs::temp_directory_path() / ("pelmora-boardshot-" + std::to_string(getpid()) + ".png");
    int status = -1;
    std::string output =
        run(std::string("'") + PELMORA_BOARDSHOT + "' --models '" + sheet.string() + "' 2>/dev/null", &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("library built in "), std::string::npos) << output;
    EXPECT_NE(output.find("hex_tile 108 vertices\n"), std::string::npos) << output;
    EXPECT_NE(output.find("die_pips 756 vertices\n"), std::string::npos) << output;
    EXPECT_NE(output.find("sea_plane 6561 vertices\n"), std::string::npos) << output;

    int width = 0, height = 0, channels = 0;
    // The last argument forces four bytes per pixel whatever the file holds, and the probes rely
    // on that step.
    unsigned char* pixels = stbi_load(sheet.string().c_str(), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    // The pixels are in memory by now, so the file can go before the checks that may fail.
    fs::remove(sheet);
    // 66 cells of 150 x 150 with an 18-pixel label row, 11 to a row.
    const int cell = 150, row = 168, columns = 11;
    EXPECT_EQ(width, columns * cell);
    EXPECT_EQ(height, 6 * row);
    auto at = [&](int x, int y) { return pixels + (static_cast<std::size_t>(y) * width + x) * 4; };
    const unsigned char background[3] = {70, 78, 92};
    for (int i = 0; i < 66; ++i) {
        // Cell 13, for example, starts at x = 300, y = 168. The corner probe four pixels in lies
        // past the one-pixel gap around each cell.
        int x0 = i % columns * cell, y0 = i / columns * row;
        // The cell background at a corner, and something else drawn over its middle.
        const unsigned char* corner = at(x0 + 4, y0 + 4);
        EXPECT_EQ(corner[0], background[0]) << "cell " << i;
        EXPECT_EQ(corner[2], background[2]) << "cell " << i;
        // Looks at every second pixel of the middle 90 x 90, which makes 45 x 45 = 2025 samples.
        // More than 20 must differ from the background by over 30 summed across the channels, so
        // even a thin model passes but an empty cell does not.
        int drawn = 0;
        for (int y = y0 + 30; y < y0 + cell - 30; y += 2)
            for (int x = x0 + 30; x < x0 + cell - 30; x += 2) {
                const unsigned char* p = at(x, y);
                drawn +=
                    std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) + std::abs(p[2] - background[2]) >
                    30;
            }
        EXPECT_GT(drawn, 20) << "cell " << i << " looks empty";
        // The label: light pixels on the sheet's dark background under the cell.
        int ink = 0;
        for (int y = y0 + cell; y < y0 + row; ++y)
            for (int x = x0; x < x0 + 60; ++x) ink += at(x, y)[0] > 200;
        EXPECT_GT(ink, 5) << "cell " << i << " has no name";
    }
    stbi_image_free(pixels);
}

TEST(Boardshot, RejectsAnUnknownCommandLine) {
    int status = -1;
    // As the last word on the line this is refused for lacking a value, and so is --models without
    // a file; both end before a window opens.
    run(std::string("'") + PELMORA_BOARDSHOT + "' --bogus 2>/dev/null", &status);
    EXPECT_NE(status, 0);
    run(std::string("'") + PELMORA_BOARDSHOT + "' --models 2>/dev/null", &status);
    EXPECT_NE(status, 0);
    // The directory does not exist, so here the sheet is drawn in full and only the writing fails,
    // which must still show in the exit status.
    fs::path missing =
        fs::temp_directory_path() / ("pelmora-boardshot-missing-" + std::to_string(getpid())) / "sheet.png";
    run(std::string("'") + PELMORA_BOARDSHOT + "' --models '" + missing.string() + "' 2>/dev/null", &status);
    EXPECT_NE(status, 0);
    // Bad values name the option that is wrong and write nothing.
    fs::path out = fs::temp_directory_path() / ("pelmora-boardshot-bad-" + std::to_string(getpid()) + ".png");
    // One case for each kind of refusal: not hex, hex that is no configuration, a die above 6, a
    // missing second die, a quality above 2, a size below 16, a negative count and text for a
    // number.
    for (const char* arguments : {"--config 0g", "--config 0102", "--dice 7,1", "--dice 3", "--quality 3",
                                  "--size 10x10", "--turns -1", "--seed x"}) {
        // Standard error is joined to the captured output here, since that is where the program
        // reports what is wrong.
        std::string problem = run(
            std::string("'") + PELMORA_BOARDSHOT + "' " + arguments + " --out '" + out.string() + "' 2>&1", &status);
        EXPECT_NE(status, 0) << arguments;
        // The part of the case before its first space, so "--dice 7,1" gives "--dice".
        std::string option(arguments, std::strchr(arguments, ' '));
        EXPECT_NE(problem.find(option), std::string::npos) << arguments << ": " << problem;
        EXPECT_FALSE(fs::exists(out)) << arguments;
    }
    std::string problem = run(std::string("'") + PELMORA_BOARDSHOT + "' --seed 7 2>&1", &status);
    EXPECT_NE(problem.find("--out is missing"), std::string::npos) << problem;
}

}  // namespace

namespace {

// Four bytes per pixel, rows from the top. The accessor does no range check, so callers keep x and
// y inside the picture; a picture that could not be read has no pixels, and the tests check for
// that before probing.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
};

// Takes one picture and hands back the printed text if asked. The same file name serves each call
// in a process and the file is removed every time, so a failed run cannot be mistaken for the
// picture of an earlier one.
Picture shoot(const std::string& arguments, std::string* output = nullptr) {
    fs::path file = fs::temp_directory_path() / ("pelmora-shot-" + std::to_string(getpid()) + ".png");
    int status = -1;
    std::string printed =
        run(std::string("'") + PELMORA_BOARDSHOT + "' " + arguments + " --out '" + file.string() + "' 2>/dev/null",
            &status);
    if (output) *output = printed;
    Picture picture;
    // A fatal assertion is not possible in a function that returns a value, so this one records
    // the failure and goes on; the caller stops at the empty picture.
    EXPECT_EQ(status, 0) << arguments;
    int channels = 0;
    unsigned char* pixels = stbi_load(file.string().c_str(), &picture.width, &picture.height, &channels, 4);
    if (pixels) {
        picture.rgba.assign(pixels, pixels + static_cast<std::size_t>(picture.width) * picture.height * 4);
        stbi_image_free(pixels);
    }
    fs::remove(file);
    return picture;
}

// Rendering the same position through both paths guards the batch against drifting from the direct
// drawing. Forty turns put pieces on the board, so that more than bare tiles is compared.
TEST(Boardshot, BatchedAndDirectAgreeInEveryStyle) {
    for (int style = 0; style < 4; ++style)
        for (int quality : {0, 2}) {
            std::string args = "--seed 7 --turns 40 --size 640x360 --style " + std::to_string(style) + " --quality " +
                               std::to_string(quality);
            Picture batched = shoot(args);
            Picture direct = shoot(args + " --no-batch");
            ASSERT_EQ(batched.rgba.size(), direct.rgba.size());
            ASSERT_FALSE(batched.rgba.empty());
            std::size_t close = 0, total = batched.rgba.size() / 4;
            for (std::size_t i = 0; i < total; ++i) {
                bool near = true;
                // Each colour channel may differ by 2 to allow for rounding; alpha is left out.
                for (int c = 0; c < 3; ++c) near &= std::abs(batched.rgba[i * 4 + c] - direct.rgba[i * 4 + c]) <= 2;
                close += near;
            }
            // Swaying decorations and the cartoon ink sway and widen alike on both paths.
            const double agreed = static_cast<double>(close) / static_cast<double>(total);
            std::printf("style %d quality %d: %.3f %% of pixels agree\n", style, quality, agreed * 100.0);
            // At 640 x 360 there are 230400 pixels, so up to 1152 of them may disagree, which
            // leaves room for edges.
            EXPECT_GE(agreed, 0.995) << "style " << style << " quality " << quality;
        }
}

// The benchmark's figures: both paths timed, no allocation in steady frames, the batch at each quality.
TEST(Boardshot, BenchPrintsItsFigures) {
    std::string output;
    Picture p = shoot("--seed 7 --style 1 --quality 2 --size 320x180 --bench 3", &output);
    EXPECT_FALSE(p.rgba.empty());
    for (const char* path : {"batched", "direct"}) {
        std::size_t at = output.find(std::string(path) + ": ");
        ASSERT_NE(at, std::string::npos) << output;
        double ms = 0, fps = 0, allocations = -1;
        int calls = 0;
        // Reading starts behind the path's name and the two characters of the colon and space. All
        // four figures must be read, or the wording has changed.
        ASSERT_EQ(std::sscanf(output.c_str() + at + std::strlen(path) + 2,
                              "%lf ms per frame (%lf frames/s), %d draw calls, %lf", &ms, &fps, &calls, &allocations),
                  4)
            << output;
        EXPECT_GT(ms, 0.0);
        EXPECT_GT(calls, 0);
        // The figure is printed with two decimals. Over 3 frames a single allocation would show as
        // 0.33, so an exact comparison with zero is sharp enough.
        EXPECT_EQ(allocations, 0.0) << path;
    }
    long low = 0, high = 0, lowDistinct = 0, highDistinct = 0;
    double ms = 0;
    // Only the lowest and highest quality are compared; the line for quality 1 is not looked at.
    const std::size_t q0 = output.find("batch at quality 0: "), q2 = output.find("batch at quality 2: ");
    ASSERT_NE(q0, std::string::npos) << output;
    ASSERT_NE(q2, std::string::npos) << output;
    ASSERT_EQ(std::sscanf(output.c_str() + q0, "batch at quality 0: %ld vertices (%ld distinct), built in %lf", &low,
                          &lowDistinct, &ms),
              3)
        << output;
    ASSERT_EQ(std::sscanf(output.c_str() + q2, "batch at quality 2: %ld vertices (%ld distinct), built in %lf", &high,
                          &highDistinct, &ms),
              3)
        << output;
    EXPECT_GT(low, 0);
    EXPECT_GT(high, 10 * low);  // the realistic scenes
    // Shared corners are stored once: a tile's flat top alone shares most of its corners.
    EXPECT_GT(lowDistinct, 0);
    // Equal numbers would mean that no corner is shared between triangles.
    EXPECT_LT(lowDistinct, low);
    EXPECT_LT(highDistinct, high);
    // Every style at every quality; what moves goes to the GL in a few draws, so a board takes few calls.
    for (int style = 0; style < 4; ++style)
        for (int quality = 0; quality <= 2; ++quality) {
            const std::string head = "style " + std::to_string(style) + " quality " + std::to_string(quality);
            const std::size_t at = output.find(head);
            ASSERT_NE(at, std::string::npos) << head << "\n" << output;
            // The rest of this one line without its newline, so that a pattern cannot match
            // figures of the next style.
            const std::string rest = output.substr(at + head.size(), output.find('\n', at) - at - head.size());
            // The mark must follow the heading at quality 2 and must be missing at 0 and 1. The
            // program prints it from the window's actual state, so this also shows that the switch
            // took effect.
            EXPECT_EQ(rest.find(" (4x multisampling)") == 0, quality == 2) << rest;
            double frame = 0, fps = 0, cpu = 0;
            int calls = 0;
            ASSERT_EQ(std::sscanf(rest.c_str() + rest.find(": "),
                                  ": %lf ms per frame (%lf frames/s), drawing thread %lf ms, %d draw calls", &frame,
                                  &fps, &cpu, &calls),
                      4)
                << rest;
            EXPECT_GT(frame, 0.0) << head;
            EXPECT_GT(cpu, 0.0) << head;
            EXPECT_GT(calls, 2) << head;
            // An upper bound that fails if moving things go back to one draw call each.
            EXPECT_LE(calls, 60) << head;
        }
}

// Dark (or red) blobs, such as pips, in a box of a picture, by flood fill.
int blobs(const Picture& p, int x0, int y0, int x1, int y1, bool red = false) {
    // The box is cut to the picture, so callers may pass points that lie partly outside; a box
    // left with no area gives 0.
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, p.width), y1 = std::min(y1, p.height);
    std::vector<char> seen(static_cast<std::size_t>(p.width) * p.height, 0);
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            auto dark = [&](int u, int v) {
                const unsigned char* q = p.at(u, v);
                if (red) return q[0] > 150 && q[1] < 90 && q[2] < 80;
                return q[0] < 90 && q[1] < 80 && q[2] < 80;
            };
            if (!dark(x, y) || seen[static_cast<std::size_t>(y) * p.width + x]) continue;
            // A matching pixel not seen before starts a new blob, and the fill below marks all
            // that hangs together with it, so each blob is counted once.
            ++count;
            // A list of pending pixels instead of recursion, so a large dark area cannot exhaust
            // the call stack.
            std::vector<std::pair<int, int>> stack{{x, y}};
            seen[static_cast<std::size_t>(y) * p.width + x] = 1;
            while (!stack.empty()) {
                auto [u, v] = stack.back();
                stack.pop_back();
                // Four neighbours only: pixels that touch just at a corner count as separate
                // blobs.
                for (auto [du, dv] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    int a = u + du, b = v + dv;
                    // The bounds come first, so neither the seen list nor the picture is read
                    // outside the box.
                    if (a < x0 || b < y0 || a >= x1 || b >= y1 || seen[static_cast<std::size_t>(b) * p.width + a] ||
                        !dark(a, b))
                        continue;
                    // Marked when pushed rather than when taken off, so no pixel enters the list
                    // twice.
                    seen[static_cast<std::size_t>(b) * p.width + a] = 1;
                    stack.push_back({a, b});
                }
            }
        }
    return count;
}

TEST(Boardshot, ProbesFindSeaLandTokensAndRedLabels) {
    std::string output;
    Picture p = shoot("--seed 7 --turns 40 --style 0 --quality 0 --points", &output);
    ASSERT_FALSE(p.rgba.empty());
    // The sea in the corner of the picture: blue over red.
    const unsigned char* sea = p.at(8, p.height - 8);
    EXPECT_GT(sea[2], sea[0] + 40);
    std::istringstream lines(output);
    std::string line;
    int redLabels = 0, hexes = 0;
    // A value that no hex index has, so that without a robber line no hex would be excused from
    // the pip check.
    std::size_t robber = 0xFFFF;
    while (std::getline(lines, line)) {
        // On any other line the pattern does not match and the number found earlier stays.
        std::sscanf(line.c_str(), "robber %zu", &robber);
        std::size_t h = 0;
        int terrain = 0, number = 0;
        float x = 0, y = 0, sx = 0, sy = 0, lx = 0, ly = 0, u = 0;
        if (std::sscanf(line.c_str(), "hex %zu terrain %d number %d at %f %f side %f %f label %f %f size %f", &h,
                        &terrain, &number, &x, &y, &sx, &sy, &lx, &ly, &u) != 10)
            continue;
        ++hexes;
        // Beside the token, on the tile: a land colour, not the sea's blue.
        const unsigned char* land = p.at(static_cast<int>(sx), static_cast<int>(sy));
        if (terrain != 6) { EXPECT_LE(land[2], land[0] + 60) << line; }
        // Zero means that the hex has no number token, so there is nothing more to probe.
        if (number == 0) continue;
        // The token disc is light; the label of a 6 or 8 is red, of any other number dark.
        int red = 0, light = 0;
        for (int dy = -14; dy <= 14; ++dy)
            for (int dx = -14; dx <= 14; ++dx) {
                const unsigned char* q = p.at(static_cast<int>(x) + dx, static_cast<int>(y) + dy);
                red += q[0] > 150 && q[1] < 90 && q[2] < 80;
                light += q[0] > 200 && q[1] > 190 && q[2] > 150;
            }
        EXPECT_GT(light, 40) << line;
        // The pips: a row of 6 - |n - 7| dots at 0.55 u under the label's point, in the label's colour.
        const int x0 = static_cast<int>(lx - 1.2f * u), x1 = static_cast<int>(lx + 1.2f * u);
        const int y0 = static_cast<int>(ly + 0.4f * u), y1 = static_cast<int>(ly + 0.72f * u);
        if (h != robber) {  // the robber stands over the pips of its hex
            // For 6 and 8 this asks for 5 dots, for 9 it asks for 4, and for 2 and 12 a single
            // one.
            EXPECT_EQ(blobs(p, x0, y0, x1, y1, number == 6 || number == 8), 6 - std::abs(number - 7)) << line;
        }
        if (number == 6 || number == 8) {
            EXPECT_GT(red, 15) << line;
            ++redLabels;
        } else {
            EXPECT_EQ(red, 0) << line;
        }
    }
    EXPECT_EQ(hexes, 19);
    // Guards the loop itself: if the printed format changed, no line would be read and the checks
    // inside would pass unseen.
    EXPECT_EQ(redLabels, 4);
}

// The cartoon outline pass draws front-culled hulls: ink rims around the models, the tokens still light
// in their middle.
TEST(Boardshot, CartoonInkRimsTheModels) {
    // Counts nearly black pixels over the whole picture, with much lower limits than those used
    // for pips.
    auto ink = [](const Picture& p) {
        int n = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const unsigned char* q = p.at(x, y);
                n += q[0] < 32 && q[1] < 28 && q[2] < 28;
            }
        return n;
    };
    std::string output;
    Picture cartoon = shoot("--seed 7 --style 2 --quality 0 --points", &output);
    Picture classic = shoot("--seed 7 --style 0 --quality 0");
    ASSERT_FALSE(cartoon.rgba.empty());
    ASSERT_FALSE(classic.rgba.empty());
    EXPECT_GT(ink(cartoon), 2000);
    // Compared with the classic style of the same game, as that has some dark pixels too. The
    // added 100 keeps the demand meaningful if the classic count is close to zero.
    EXPECT_GT(ink(cartoon), 10 * ink(classic) + 100);
    std::istringstream lines(output);
    std::string line;
    int tokens = 0;
    while (std::getline(lines, line)) {
        float x = 0, y = 0;
        int number = 0;
        // The starred fields are read but not stored and do not count, so 3 is a full match. Hexes
        // without a token are passed over here as well.
        if (std::sscanf(line.c_str(), "hex %*u terrain %*d number %d at %f %f", &number, &x, &y) != 3 || number == 0)
            continue;
        int light = 0;
        for (int dy = -10; dy <= 10; ++dy)
            for (int dx = -10; dx <= 10; ++dx) {
                const unsigned char* q = cartoon.at(static_cast<int>(x) + dx, static_cast<int>(y) + dy);
                light += q[0] > 190 && q[1] > 180 && q[2] > 120;
            }
        EXPECT_GT(light, 30) << line;
        ++tokens;
    }
    // One less than the 19 hexes of this board, as one of them carries no number.
    EXPECT_EQ(tokens, 18);
}

// Each run shows a value and its complement to 7, so in six runs both dice go through all six
// values.
TEST(Boardshot, DiceShowTheirValuesOnTop) {
    for (int value = 1; value <= 6; ++value) {
        Picture p = shoot("--dice " + std::to_string(value) + "," + std::to_string(7 - value));
        ASSERT_EQ(p.width, 360);
        // The top faces: the upper part of each die's half of the texture.
        EXPECT_EQ(blobs(p, 110, 40, 166, 82), value) << value;
        EXPECT_EQ(blobs(p, 198, 40, 258, 82), 7 - value) << value;
    }
    // A zero must leave its die without pips and the other die unaffected.
    Picture hidden = shoot("--dice 0,4");
    EXPECT_EQ(blobs(hidden, 110, 40, 166, 82), 0);
    EXPECT_EQ(blobs(hidden, 198, 40, 258, 82), 4);
}

// Calls the program directly and not through the picture helper, because the file name follows
// --cards here and no --out is given.
TEST(Boardshot, CardSheet) {
    fs::path file = fs::temp_directory_path() / ("pelmora-cards-" + std::to_string(getpid()) + ".png");
    int status = -1;
    run(std::string("'") + PELMORA_BOARDSHOT + "' --cards '" + file.string() + "' 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    Picture p;
    int channels = 0;
    unsigned char* pixels = stbi_load(file.string().c_str(), &p.width, &p.height, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    p.rgba.assign(pixels, pixels + static_cast<std::size_t>(p.width) * p.height * 4);
    stbi_image_free(pixels);
    fs::remove(file);
    // One colour for each of the faces 0 to 7, in drawing order. The ninth card, the back, is not
    // probed.
    const unsigned char accents[8][3] = {{178, 76, 48},   {46, 112, 54},   {150, 202, 92}, {232, 192, 64},
                                         {122, 128, 144}, {120, 150, 196}, {196, 160, 70}, {92, 96, 170}};
    for (int k = 0; k < 8; ++k) {
        // Same step as in the drawing code: cards are 200 wide and begin every 210 pixels after a
        // margin of 10.
        int x = 10 + 210 * k;
        // Border, body, caption band in the accent (upright: the band is at the bottom), transparent corner
        // showing the sheet background.
        const unsigned char* border = p.at(x + 100, 10 + 2);
        EXPECT_EQ(border[0], 58);
        EXPECT_EQ(border[1], 40);
        EXPECT_EQ(border[2], 26);
        const unsigned char* band = p.at(x + 30, 10 + 235);
        EXPECT_NEAR(band[0], accents[k][0], 2) << k;
        EXPECT_NEAR(band[1], accents[k][1], 2) << k;
        EXPECT_NEAR(band[2], accents[k][2], 2) << k;
        // The body beside the picture: the accent mixed 78 % towards cream.
        const unsigned char* body = p.at(x + 10, 10 + 140);
        const unsigned char cream[3] = {250, 244, 228};
        // For the first card's red this gives 178 + (250 - 178) x 0.78, about 234.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(body[c], accents[k][c] + (cream[c] - accents[k][c]) * 0.78f, 2) << k << " channel " << c;
        // The very first pixel of the card's rectangle; it shows the sheet only if the rounded-off
        // corner is kept transparent.
        const unsigned char* corner = p.at(x, 10);
        EXPECT_EQ(corner[0], 70);
        EXPECT_EQ(corner[2], 92);
    }
    // The dice icon: cream on the active row; on the inactive row the cream at alpha 110 over the background.
    const unsigned char* active = p.at(10 + 30, 300 + 30 - 22);
    const unsigned char* inactive = p.at(10 + 30, 370 + 30 - 22);
    EXPECT_EQ(active[0], 250);
    // An alpha of 110 leaves 255 - 110 = 145 parts of the background, so the red expected is
    // (27500 + 10150) / 255 = 147.
    EXPECT_NEAR(inactive[0], (250 * 110 + 70 * 145) / 255, 3);
}

}  // namespace
