// What the client remembers of its network play: the account's session token and the rejoin keys of the
// last joined game, copied into the settings when they change and written at once; the settings file
// itself; and the link to the game server built from the settings.
#include <algorithm>
#include <cstdio>
#include <string>

#include "client/app/app.hpp"
#include "platform/services.hpp"

namespace pelmora::client {

void App::saveSettings() {
    if (settingsPath.empty()) return;
    // The settings stay in effect for this run; the player learns why they will not be there next time.
    std::string error;
    if (saveSettingsFile(platform::pathFromUtf8(settingsPath), settings, &error))
        ++settingsWrites;
    else
        std::fprintf(stderr, "pelmora-client: the settings were not saved: %s\n", error.c_str());
}

void App::setCameraFixed(bool fixed) {
    settings.orbit_camera = !fixed;
    saveSettings();
}

void App::persistAccountToken() {
    const std::shared_ptr<net::ServerClient>& server = networkController.serverClient();
    if (!server) return;
    const auto& token = server->sessionToken;
    const bool none = std::all_of(token.begin(), token.end(), [](std::uint8_t b) { return b == 0; });
    const std::string text = none ? std::string() : bytesToHex(token);
    if (text == settings.account_token) return;
    settings.account_token = text;
    saveSettings();
}

void App::persistRejoinInfo() {
    GameClient* client = networkController.gameClient();
    if (!client) return;
    const bool over = client->hasView != 0 && client->view.phase == engine::Phase::GameOver;
    if (client->state == GameClient::State::Refused || over) {
        if (settings.last_room_code.empty() && settings.last_host_address.empty() && settings.last_seat_token.empty())
            return;
        settings.last_room_code.clear();
        settings.last_host_address.clear();
        settings.last_seat_token.clear();
        networkController.rejoinCode.clear();
        networkController.rejoinHost.clear();
        networkController.rejoinToken = SeatToken{};
        saveSettings();
        return;
    }
    if (client->seat == engine::kNoSeat) return;
    const std::string& code = client->roomCode;
    const std::string& address = networkController.hostAddress;
    const std::string token = bytesToHex(client->token);
    if (code == settings.last_room_code && address == settings.last_host_address && token == settings.last_seat_token)
        return;
    settings.last_room_code = code;
    settings.last_host_address = address;
    settings.last_seat_token = token;
    networkController.rejoinCode = code;
    networkController.rejoinHost = address;
    networkController.rejoinToken = client->token;
    saveSettings();
}

void App::connectServer() {
    networkController.connectServer(serverSettingsFrom(settings), accountTokenFromSettings(settings));
}

void App::ensureServerConnection() {
    if (!networkController.serverClient()) connectServer();
}

}  // namespace pelmora::client
