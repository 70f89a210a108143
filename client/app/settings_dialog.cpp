// The settings dialog's one frame: a snapshot of the settings, the panel, two columns of rows, the
// restart notice, and one apply-and-save when anything differs from the snapshot.
#include "client/app/settings_dialog.hpp"

#include <algorithm>
#include <string>

#include "board_theme.hpp"
#include "client/app/app.hpp"

namespace pelmora::client {

namespace {

// The rows of one column, top to bottom: headings, rows and the preview strip move Y down.
struct Column {
    App& app;
    float x;
    // Width of the whole column; a control takes the rightmost k of it and the label the rest,
    // less a gap of 10.
    float c;
    float k;
    float y;
    float s;

    void heading(const char* key) {
        app.ui.text(app.tr(key), app.ui.rect(x, y, c, 30), 19 * s, ui::palette::HoverGreen, ui::Align::Left, true);
        y += 36;
    }
    void label(const char* key) {
        app.ui.text(app.tr(key), app.ui.rect(x, y, c - k - 10, 40), 16 * s, ui::palette::InkDark, ui::Align::Left,
                    false);
    }
    // Placed from the current y, so it has to be called before the row moves y down.
    Rectangle control() const { return app.ui.rect(x + c - k, y, k, 40); }
    // Label and control share one row 40 high, then y moves by 48 to leave a gap of 8. A null
    // tipKey means no tooltip.
    bool button(const char* labelKey, std::string_view shown, const char* tipKey) {
        label(labelKey);
        bool clicked = app.ui.standardButton(control(), shown, true, tipKey ? app.tr(tipKey) : std::string_view{});
        y += 48;
        return clicked;
    }
    // The value is edited in place through the reference, so a change reaches the settings
    // directly and is noticed by the comparison at the end of draw.
    void stepper(const char* labelKey, std::int32_t& value, std::int32_t min, std::int32_t max, std::int32_t step) {
        label(labelKey);
        app.ui.stepper(control(), value, min, max, step);
        y += 48;
    }
};

}  // namespace

bool SettingsDialog::draw(App& app, Rectangle area) {
    // This copy has to be taken before any row is drawn, because the rows write straight into
    // app.settings and the copy is the only record of the earlier values.
    const Settings snapshot = app.settings;
    Settings& set = app.settings;
    const float s = app.ui.scale;
    const float x = area.x, y = area.y, w = area.width, h = area.height;
    app.ui.panel(app.ui.rect(x, y, w, h));
    app.ui.text(app.tr("settings.title"), app.ui.rect(x + 20, y + 12, w - 160, 36), 26 * s, ui::palette::InkDark,
                ui::Align::Left, true);
    const bool closed =
        app.ui.standardButton(app.ui.rect(x + w - 140, y + 12, 120, 38), app.tr("settings.close"), true, {});

    // Margins of 20 at both sides and between the columns: w = 800 gives columns of 370 and
    // controls of 185. Controls stop growing at 230, once a column is wider than 460.
    const float c = (w - 60) / 2;
    const float k = std::min(c / 2, 230.0f);
    const float y0 = y + 64;

    Column left{app, x + 20, c, k, y0, s};
    left.heading("settings.display");
    std::string language;
    if (set.language == "fr") {
        language = app.tr("settings.language_fr");
    } else if (set.language == "en") {
        language = app.tr("settings.language_en");
    } else {
        // In automatic mode the button also names the language actually in use, taken from
        // languageCode and not from the setting.
        const std::string name(app.tr(app.languageCode == "fr" ? "settings.language_fr" : "settings.language_en"));
        language = app.textTable.translateArgs("settings.language_auto", {name});
    }
    if (left.button("settings.language", language, "settings.language.tip")) {
        // Clicks go from auto to fr, en and back to auto; an unknown code also returns to auto.
        set.language = set.language == "auto" ? "fr" : set.language == "fr" ? "en" : "auto";
    }
    left.stepper("settings.ui_scale", set.ui_scale, 90, 130, 10);
    static const char* const kQuality[] = {"settings.quality_low", "settings.quality_medium", "settings.quality_high"};
    // The clamp keeps a stored value outside 0 to 2 from reading past the name table.
    if (left.button("settings.quality", app.tr(kQuality[std::clamp(set.quality, 0, 2)]), "settings.quality.tip")) {
        set.quality = (set.quality + 1) % 3;
    }
    const std::string fps = set.fps_limit == 0 ? std::string(app.tr("settings.fps_unlimited")) : std::to_string(set.fps_limit);
    if (left.button("settings.fps", fps, "settings.fps.tip")) {
        // Zero stands for no limit, and the cycle is 30, 60, 0, 30. A stored value outside it,
        // such as 144, is shown as it is and becomes 30 at the next click.
        set.fps_limit = set.fps_limit == 30 ? 60 : set.fps_limit == 60 ? 0 : 30;
    }
    if (left.button("settings.board_theme", app.tr(render::boardTheme(set.board_theme).nameKey), nullptr)) {
        set.board_theme = (set.board_theme + 1) % 4;
    }
    if (left.button("settings.board_style", app.tr(render::boardStyleName(set.board_style)), "settings.board_style.tip")) {
        set.board_style = (set.board_style + 1) % 4;
    }

    Column right{app, x + 40 + c, c, k, y0, s};
    right.heading("settings.sound");
    right.stepper("settings.music_volume", set.music_volume, 0, 100, 10);
    right.stepper("settings.effects_volume", set.effects_volume, 0, 100, 10);
    right.heading("settings.game");
    if (right.button("settings.camera", app.tr(set.orbit_camera ? "action.camera_orbit" : "action.camera_fixed"),
                     "settings.camera.tip")) {
        set.orbit_camera = !set.orbit_camera;
    }
    right.heading("settings.accessibility");
    if (right.button("settings.colorblind", app.tr(set.colorblind ? "settings.on" : "settings.off"),
                     "settings.colorblind.tip")) {
        set.colorblind = !set.colorblind;
    }
    // Sample markers for players 0 to 3, drawn after the colour-blind button so that a change can
    // be judged on the spot. They bypass the row helpers, so y is moved by hand below.
    for (int i = 0; i < 4; ++i) {
        app.ui.playerMarker(Vector2{(right.x + 14 + 30 * static_cast<float>(i)) * s, (right.y + 14) * s}, 11 * s,
                            static_cast<std::uint8_t>(i));
    }
    right.y += 36;
    static const char* const kAnimations[] = {"settings.animations_none", "settings.animations_reduced",
                                              "settings.animations_full"};
    if (right.button("settings.animations", app.tr(kAnimations[std::clamp(set.animations, 0, 2)]),
                     "settings.animations.tip")) {
        // Adding 2 modulo 3 steps backwards: full (2), reduced (1), none (0), then full again.
        set.animations = (set.animations + 2) % 3;
    }

    // Only a change into or out of quality 2 asks for a restart: 1 to 2 does, 0 to 1 does not. The
    // flag outlives the frame because the next snapshot already contains the new quality.
    if (set.quality != snapshot.quality && ((set.quality == 2) != (snapshot.quality == 2))) restartNotice = true;
    if (restartNotice) {
        app.ui.wrappedText(app.tr("settings.restart_notice"), app.ui.rect(right.x, right.y + 8, c, 60), 14 * s,
                           ui::palette::InkMuted);
    }
    // One comparison covers all the rows, so frames without a change write nothing, and a change
    // made in the frame that closes the dialog is still saved.
    if (!(set == snapshot)) app.applyAndSaveSettings();
    return closed;
}

}  // namespace pelmora::client
