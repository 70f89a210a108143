// pelmora-boardshot as a user runs it: the contact sheet of every model, written offscreen, with a model
// drawn in every cell (pixel probes against the cell background) and the figures it prints.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "gfx.hpp"
#include "gfx_testing.hpp"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  *status = pclose(pipe);
  return output;
}

TEST(Boardshot, ModelsContactSheetShowsEveryModel) {
  fs::path sheet = fs::temp_directory_path() / ("pelmora-boardshot-" + std::to_string(getpid()) + ".png");
  int status = -1;
  std::string output = run(std::string("'") + PELMORA_BOARDSHOT + "' --models '" + sheet.string() + "' 2>/dev/null", &status);
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("library built in "), std::string::npos) << output;
  EXPECT_NE(output.find("hex_tile 108 vertices\n"), std::string::npos) << output;
  EXPECT_NE(output.find("die_pips 756 vertices\n"), std::string::npos) << output;
  EXPECT_NE(output.find("sea_plane 6561 vertices\n"), std::string::npos) << output;

  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(sheet.string().c_str(), &width, &height, &channels, 4);
  ASSERT_NE(pixels, nullptr);
  fs::remove(sheet);
  // 66 cells of 150 x 150 with an 18-pixel label row, 11 to a row.
  const int cell = 150, row = 168, columns = 11;
  EXPECT_EQ(width, columns * cell);
  EXPECT_EQ(height, 6 * row);
  auto at = [&](int x, int y) { return pixels + (static_cast<std::size_t>(y) * width + x) * 4; };
  const unsigned char background[3] = {70, 78, 92};
  for (int i = 0; i < 66; ++i) {
    int x0 = i % columns * cell, y0 = i / columns * row;
    // The cell background at a corner, and something else drawn over its middle.
    const unsigned char* corner = at(x0 + 4, y0 + 4);
    EXPECT_EQ(corner[0], background[0]) << "cell " << i;
    EXPECT_EQ(corner[2], background[2]) << "cell " << i;
    int drawn = 0;
    for (int y = y0 + 30; y < y0 + cell - 30; y += 2)
      for (int x = x0 + 30; x < x0 + cell - 30; x += 2) {
        const unsigned char* p = at(x, y);
        drawn += std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) + std::abs(p[2] - background[2]) > 30;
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
  run(std::string("'") + PELMORA_BOARDSHOT + "' --bogus 2>/dev/null", &status);
  EXPECT_NE(status, 0);
  run(std::string("'") + PELMORA_BOARDSHOT + "' --models 2>/dev/null", &status);
  EXPECT_NE(status, 0);
  fs::path missing = fs::temp_directory_path() / ("pelmora-boardshot-missing-" + std::to_string(getpid())) / "sheet.png";
  run(std::string("'") + PELMORA_BOARDSHOT + "' --models '" + missing.string() + "' 2>/dev/null", &status);
  EXPECT_NE(status, 0);
}

}  // namespace
