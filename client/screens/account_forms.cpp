// The account screen's form pages: the password change, the guest upgrade and the server settings.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "client/app/app.hpp"
#include "client/screens/account_screen.hpp"
#include "net/server_client.hpp"
#include "net/server_protocol.hpp"

namespace pelmora::client {

namespace {

constexpr Color kRed = ui::palette::Red;

// The host field's placeholder: the game server a fresh installation connects to.
const std::string& defaultHost() {
    // Taken from a default-constructed Settings, so the placeholder shows the built-in default and
    // not the host now in use. The static is built on the first call, and the returned reference
    // stays valid after that.
    static const std::string host = Settings{}.server_host;
    return host;
}

}  // namespace

// Only sends the request: the answer turns up in a later frame, where drawStatus shows it. The
// three texts are members, so they outlive the frame and have to be wiped explicitly.
void AccountScreen::drawChangePassword(float x, float y, float width) {
    ui::Ui& ui = app->ui;
    const auto& server = app->networkController.serverClient();
    // The form is at most 560 units wide and centred. With a width of 1100, D is 560, P is x + 270
    // and B is 250; the second button then runs from P + 286 to P + 536, which leaves the same 24
    // units at the right edge as L leaves at the left.
    const float D = std::min(width, 560.0f);
    const float P = x + (width - D) / 2;
    const float L = P + 24;
    const float B = (D - 60) / 2;
    ui.panel(box(P, y, D, 420));
    drawStatus(L, y + 12, D - 48);
    label("account.old_password", L, y + 70, D - 48, 24, 16);
    ui.textField(box(L, y + 94, D - 48, 40), oldPassword, 128, {}, 35, true);
    label("account.new_password", L, y + 144, D - 48, 24, 16);
    ui.textField(box(L, y + 168, D - 48, 40), password, 128, {}, 31, true);
    label("account.password_confirm", L, y + 218, D - 48, 24, 16);
    ui.textField(box(L, y + 242, D - 48, 40), confirm, 128, {}, 32, true);
    // Only the new password's format enables the button; a differing confirmation is reported on
    // the click. The branch uses server without a second test, so it relies on a disabled button
    // reporting no click.
    if (ui.button(box(L, y + 302, B, 46), app->tr("account.change_password"), ui::palette::HoverGreen,
                  server != nullptr && net::srv::isValidPassword(password), {})) {
        clearStatus();
        if (password != confirm) {
            mismatch = true;
        } else {
            // Records which request the password texts feed. drawStatus checks for this value
            // before it wipes them on an Ok.
            secretUse_ = SecretUse::Change;
            server->changePassword(oldPassword, password);
        }
    }
    // Leaving the form drops the typed passwords and the pending use together, so that a later Ok
    // finds nothing left to wipe.
    if (ui.standardButton(box(P + 36 + B, y + 302, B, 46), app->tr("menu.back"), true, {})) {
        wipeSecrets();
        secretUse_ = SecretUse::None;
        mode = SignIn;
    }
}

void AccountScreen::drawUpgrade(float x, float y, float width) {
    ui::Ui& ui = app->ui;
    const float s = ui.scale;
    const auto& server = app->networkController.serverClient();
    // The upgrade is over once the profile is no longer a guest's. The page changes with the next
    // frame, because draw() has already chosen this form; SignIn then leads to the profile page.
    if (server && server->profile && !server->profile->guest) mode = SignIn;
    const bool invite = server && server->welcome.inviteRequired;
    const float D = std::min(width, 560.0f);
    const float P = x + (width - D) / 2;
    const float L = P + 24;
    const float B = (D - 60) / 2;
    ui.panel(box(P, y, D, invite ? 500 : 430));
    drawStatus(L, y + 12, D - 48);
    ui.wrappedText(app->tr("account.upgrade_tip"), box(L, y + 60, D - 48, 50), 15 * s, ui::palette::InkDark);
    label("account.username", L, y + 110, D - 48, 24, 16);
    ui.textField(box(L, y + 134, D - 48, 40), username, 20, {}, 30, false);
    label("account.password", L, y + 182, D - 48, 24, 16);
    ui.textField(box(L, y + 206, D - 48, 40), password, 128, {}, 31, true);
    label("account.password_confirm", L, y + 254, D - 48, 24, 16);
    ui.textField(box(L, y + 278, D - 48, 40), confirm, 128, {}, 32, true);
    if (invite) {
        label("account.invite_code", L, y + 326, D - 48, 24, 16);
        ui.textField(box(L, y + 350, D - 48, 40), inviteCode, 64, {}, 34, false);
    }
    // The invitation field takes 72 units, so the buttons move from 326 to 398 when the server
    // asks for a code.
    const float Y = y + (invite ? 398 : 326);
    if (ui.button(box(L, Y, B, 46), app->tr("account.upgrade"), ui::palette::HoverGreen,
                  server != nullptr && net::srv::isValidUsername(username) && net::srv::isValidPassword(password),
                  {})) {
        clearStatus();
        if (password != confirm) {
            mismatch = true;
        } else {
            secretUse_ = SecretUse::Upgrade;
            server->upgradeGuest(username, password, inviteCode);
        }
    }
    if (ui.standardButton(box(P + 36 + B, Y, B, 46), app->tr("menu.back"), true, {})) mode = SignIn;
}

void AccountScreen::drawServerSettings(float x, float y, float width) {
    ui::Ui& ui = app->ui;
    const float s = ui.scale;
    const float D = std::min(width, 620.0f);
    const float P = x + (width - D) / 2;
    const float L = P + 24;
    const float B = (D - 60) / 2;
    ui.panel(box(P, y, D, 450));
    drawStatus(L, y + 12, D - 48);
    label("account.server_host", L, y + 66, D - 48, 24, 16);
    ui.textField(box(L, y + 90, D - 200, 40), serverHost, 128, defaultHost(), 36, false);
    ui.textField(box(P + D - 160, y + 90, 136, 40), serverPort, 5, "4242", 37, false);
    ui.checkbox(box(L, y + 142, D - 48, 36), app->tr("account.server_tls"), serverTls);
    label("account.server_ca", L, y + 188, D - 48, 24, 16);
    ui.textField(box(L, y + 212, D - 48, 40), caFile, 512, app->tr("account.server_ca_placeholder"), 38, false);
    ui.wrappedText(app->tr("account.server_help"), box(L, y + 264, D - 48, 60), 14 * s, ui::palette::InkMuted);

    // An empty or non-numeric text gives 0, which disables the button. Five characters reach 99999
    // at most, so the conversion cannot overflow and the upper bound rejects the rest.
    const int port = std::atoi(serverPort.c_str());
    const bool valid = port > 0 && port <= 65535 && !serverHost.empty();
    if (ui.button(box(L, y + 334, B, 46), app->tr("account.server_apply"), ui::palette::HoverGreen, valid, {})) {
        // The fields are working copies, and the settings change only here. They must hold the new
        // values before connectServer(), which is given no arguments.
        app->settings.server_host = serverHost;
        app->settings.server_port = port;
        app->settings.server_tls = serverTls;
        app->settings.server_ca_file = caFile;
        app->saveSettings();
        clearStatus();
        app->connectServer();
    }
    if (ui.standardButton(box(P + 36 + B, y + 334, B, 46), app->tr("menu.back"), true, {})) mode = SignIn;
    // Without TLS the password of a sign-in crosses the network in the clear, unless the server is this
    // machine.
    if (!serverTls && !isLoopbackHost(serverHost)) {
        // Judged from the fields as they stand, not from the saved settings, so the warning shows
        // before the change is applied. An empty host does not count as loopback and brings it up
        // too.
        ui.wrappedText(app->tr("account.server_tls_warning"), box(L, y + 392, D - 48, 50), 14 * s, kRed);
    }
}

}  // namespace pelmora::client
