#!/usr/bin/env bash
# Applies .clang-format to the C++ files that are still written in 2-space indentation (the graphics
# layer, the renderer, the UI toolkit, the audio files and parts of the game and menu screens), once, so
# the tree has one style. The other files already follow it and are left alone.
#   bash scripts/format.sh          rewrites the listed files that differ from the style
#   bash scripts/format.sh --check  names them and changes nothing (exit 1 when there is one)
set -euo pipefail
cd "$(dirname "$0")/.."
formatter="${CLANG_FORMAT:-clang-format-14}"
files=(
  client/app/screen_probe.cpp
  client/audio/audio_player.cpp
  client/audio/audio_player.hpp
  client/audio/audio_player_test.cpp
  client/audio/sound_synthesis.cpp
  client/audio/sound_synthesis.hpp
  client/audio/sound_synthesis_test.cpp
  client/game/action_bar.cpp
  client/game/chat.cpp
  client/game/dev_cards_dialog.cpp
  client/game/game_dialogs.cpp
  client/game/game_panels.cpp
  client/game/game_screen.cpp
  client/game/game_screen.hpp
  client/game/game_screen_bench.cpp
  client/game/game_screen_fixture.hpp
  client/game/game_screen_keldar.cpp
  client/game/game_screen_keldar_test.cpp
  client/game/game_screen_probe.cpp
  client/game/game_screen_test.cpp
  client/game/keldar_fixtures_main.cpp
  client/game/player_panels.cpp
  client/game/replay_controls.cpp
  client/game/screen_style.hpp
  client/game/trade_dialogs.cpp
  client/gfx/disk_audio_fixture.hpp
  client/gfx/gfx.hpp
  client/gfx/gfx3d_bench.cpp
  client/gfx/gfx_3d.hpp
  client/gfx/gfx_3d_test.cpp
  client/gfx/gfx_allocation_count.cpp
  client/gfx/gfx_audio.cpp
  client/gfx/gfx_audio.hpp
  client/gfx/gfx_audio_test.cpp
  client/gfx/gfx_batch.cpp
  client/gfx/gfx_draw3d.cpp
  client/gfx/gfx_files.cpp
  client/gfx/gfx_font_file.cpp
  client/gfx/gfx_font_file.hpp
  client/gfx/gfx_gl.cpp
  client/gfx/gfx_input.cpp
  client/gfx/gfx_internal.hpp
  client/gfx/gfx_math.hpp
  client/gfx/gfx_math_test.cpp
  client/gfx/gfx_mesh_gl.cpp
  client/gfx/gfx_model.cpp
  client/gfx/gfx_model_file.hpp
  client/gfx/gfx_model_file_test.cpp
  client/gfx/gfx_model_fixture.hpp
  client/gfx/gfx_model_fuzz.cpp
  client/gfx/gfx_model_gltf.cpp
  client/gfx/gfx_model_obj.cpp
  client/gfx/gfx_probe.cpp
  client/gfx/gfx_probe_scene.cpp
  client/gfx/gfx_probe_scene.hpp
  client/gfx/gfx_shader.cpp
  client/gfx/gfx_shapes.cpp
  client/gfx/gfx_test.cpp
  client/gfx/gfx_testing.hpp
  client/gfx/gfx_testing_3d.hpp
  client/gfx/gfx_text.cpp
  client/gfx/gfx_textures.cpp
  client/gfx/gfx_thread_clock.hpp
  client/gfx/gfx_window.cpp
  client/render/ambient.cpp
  client/render/board_camera.cpp
  client/render/board_camera.hpp
  client/render/board_labels.cpp
  client/render/board_prompt_kind.hpp
  client/render/board_renderer.cpp
  client/render/board_renderer.hpp
  client/render/board_renderer_gl_test.cpp
  client/render/board_renderer_test.cpp
  client/render/board_shader.cpp
  client/render/board_shader.hpp
  client/render/board_shader_test.cpp
  client/render/board_theme.cpp
  client/render/board_theme.hpp
  client/render/boardshot.cpp
  client/render/boardshot_test.cpp
  client/render/card_art.cpp
  client/render/card_art.hpp
  client/render/dice_view.cpp
  client/render/dice_view.hpp
  client/render/frame_batch.cpp
  client/render/frame_batch.hpp
  client/render/hex_geometry.cpp
  client/render/hex_geometry.hpp
  client/render/hex_geometry_test.cpp
  client/render/mesh_builder.cpp
  client/render/mesh_builder.hpp
  client/render/mesh_builder_test.cpp
  client/render/mine_layout.cpp
  client/render/mine_layout.hpp
  client/render/mine_layout_test.cpp
  client/render/model_library.cpp
  client/render/model_library.hpp
  client/render/model_library_test.cpp
  client/render/model_recipes.hpp
  client/render/model_recipes_animated.cpp
  client/render/model_recipes_board.cpp
  client/render/model_recipes_terrain.cpp
  client/render/model_recipes_test.cpp
  client/render/tile_emission.cpp
  client/screens/house_rules_dialog.cpp
  client/screens/house_rules_dialog_test.cpp
  client/screens/main_menu.cpp
  client/screens/main_menu.hpp
  client/testing/save_info.cpp
  client/ui/ui.cpp
  client/ui/ui.hpp
  client/ui/ui_bench.cpp
  client/ui/ui_probe.cpp
  client/ui/ui_probe.hpp
  client/ui/ui_probe_test.cpp
  client/ui/ui_test.cpp
)
differing=0
for file in "${files[@]}"; do
  [ -f "$file" ] || continue
  if ! "$formatter" --dry-run --Werror "$file" >/dev/null 2>&1; then
    differing=$((differing + 1))
    if [ "${1:-}" = "--check" ]; then
      echo "$file"
    else
      "$formatter" -i "$file"
    fi
  fi
done
if [ "${1:-}" = "--check" ] && [ "$differing" -gt 0 ]; then
  exit 1
fi
