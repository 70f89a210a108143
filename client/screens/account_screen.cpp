// The account screen's frame, its status block, the avatar disc and the sign-in page. Everything is laid
// out in UI units and scaled to window pixels at the toolkit call.
#include "client/screens/account_screen.hpp"
#include "client/screens/menu_backdrop.hpp"

#ifndef _WIN32
#include <string.h>
#endif

#include <algorithm>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "client/app/app.hpp"
#include "net/server_client.hpp"
#include "net/server_protocol.hpp"

namespace pelmora::client {

namespace {

constexpr Color kRed = ui::palette::Red;

// Turns the client's numeric close reason into a text key; 0 and unlisted numbers fall to the
// default. The views refer to string literals, so they stay valid after the return.
std::string_view failureKey(int reason) {
    switch (reason) {
        case 1: return "failure.resolve";
        case 2: return "failure.connect";
        case 3: return "failure.timeout";
        case 4: return "failure.tls";
        case 5: return "failure.certificate";
        case 6: return "failure.lost";
        default: return "failure.none";
    }
}

// Overwrites the text's bytes in a way the compiler keeps, then empties it.
void wipe(std::string& text) {
    // The bytes must be overwritten while size() still tells how many there are, that is, before
    // clear().
    if (!text.empty()) {
#ifdef _WIN32
        // Volatile stores are never left out.
        volatile char* bytes = text.data();
        for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
#else
        // A plain memset just before the text is emptied could be dropped as a store that nobody
        // reads.
        explicit_bzero(text.data(), text.size());
#endif
    }
    // In practice clear() keeps the buffer, so the room reserved in the constructor serves the
    // next typing as well.
    text.clear();
}

}  // namespace

// Rounds to the nearest whole percent, halves upwards, by adding half of the divisor before
// dividing. For 2 of 3 that is (400 + 3) / 6 = 67, and for 1 of 8 it is (200 + 8) / 16 = 13. A
// whole of 0 gives 0 instead of a division by zero.
std::uint64_t percentOf(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0) return 0;
    // 100 × part can pass 32 bits; in 128 bits it cannot overflow at all.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(part) * 100;
    return static_cast<std::uint64_t>((scaled * 2 + whole) / (static_cast<unsigned __int128>(whole) * 2));
}

// Gives the day in the machine's own time zone, or "?" for a time that cannot be converted.
std::string recentGameDate(std::uint64_t unixSeconds) {
    const std::time_t max = std::numeric_limits<std::time_t>::max();
    // Tested before the cast: a value beyond time_t's range would otherwise turn into some other
    // time, possibly a negative one.
    if (unixSeconds > static_cast<std::uint64_t>(max)) return "?";
    const std::time_t when = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
#ifdef _WIN32
    // The two platform functions take their arguments in opposite order and report failure
    // differently: a non-zero code here, a null pointer in the other branch. Both fill the local
    // tm and not a shared one.
    if (localtime_s(&local, &when) != 0) return "?";
#else
    if (localtime_r(&when, &local) == nullptr) return "?";
#endif
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%d/%m/%Y", &local);
    // strftime returns 0 if the text does not fit, and the buffer's contents are then unspecified.
    if (n == 0) return "?";
    return std::string(text, n);
}

// Looks at the spelling only and resolves nothing. The comparison is case-sensitive, so
// "Localhost" is not recognised and an empty text is not either.
bool isLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "::1" || host == "[::1]") return true;
    if (host.substr(0, 4) != "127.") return false;
    // The remainder must be digits and dots, because a name such as "127.host" can belong to
    // another machine. The prefix test has made sure that there are at least four characters to
    // skip.
    for (char c : host.substr(4))
        if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Centre and radius are in window pixels, unlike the unit coordinates of the pages. Avatars 0 to 5
// are filled polygons with 3 to 8 sides, and higher numbers repeat those shapes as outlines: 1 is
// a filled square, 7 an outlined one.
void drawAvatarDisc(const ui::Ui& ui, Vector2 centre, float radius, std::uint8_t avatar, std::uint8_t colour) {
    // Wraps the number so that any byte picks one of the six player colours.
    const std::uint8_t entry = colour % 6;
    DrawCircleV(centre, radius, ui.playerColor(entry));
    DrawCircleLinesV(centre, radius, ui::palette::Outline);
    const Color ink = entry == 2 ? ui::palette::InkDark : ui::palette::InkLight;
    const int sides = avatar % 6 + 3;
    if (avatar < 6) {
        DrawPoly(centre, sides, 0.55f * radius, -90.0f, ink);
    } else {
        DrawPolyLinesEx(centre, sides, 0.55f * radius, -90.0f, 0.16f * radius, ink);
    }
}

AccountScreen::AccountScreen(App* application) : app(application) {
    // Room for the longest password the fields take, so that typing never moves the text elsewhere and
    // leaves a copy behind in freed memory.
    for (std::string* secret : {&password, &confirm, &oldPassword}) secret->reserve(136);
    // Comes before the client is looked up below, so that a connection made here is already taken
    // into account.
    app->ensureServerConnection();
    const Settings& settings = app->settings;
    // Copies for the settings form to edit; the settings themselves change only when that form is
    // applied.
    serverHost = settings.server_host;
    serverPort = std::to_string(settings.server_port);
    serverTls = settings.server_tls;
    caFile = settings.server_ca_file;
    // Results left by earlier requests would otherwise appear as this screen's own.
    clearStatus();
    const auto& server = app->networkController.serverClient();
    // A session that is already signed in opens on the profile page, which is drawn from the
    // profile, so it is requested right away.
    if (server && server->state == net::ServerClient::kSignedIn) server->requestProfile("");
}

// Covers the ways out that wipe nothing themselves, such as leaving with a half-typed password.
AccountScreen::~AccountScreen() { wipeSecrets(); }

void AccountScreen::wipeSecrets() {
    wipe(password);
    wipe(confirm);
    wipe(oldPassword);
}

bool AccountScreen::signedIn() const {
    const auto& server = app->networkController.serverClient();
    return server && server->state == net::ServerClient::kSignedIn;
}

// Turns units into window pixels. Coordinates and text sizes that do not pass through here have to
// be multiplied by the scale by the caller.
Rectangle AccountScreen::box(float x, float y, float w, float h) const { return app->ui.rect(x, y, w, h); }

// Takes the text size in units and scales it here, so callers pass 16 and not 16 * s as they do
// for ui.text.
void AccountScreen::label(std::string_view key, float x, float y, float w, float h, float size) {
    app->ui.text(app->tr(key), box(x, y, w, h), size * app->ui.scale, ui::palette::InkMuted, ui::Align::Left, false);
}

// Called before a request goes out, so that the outcome shown next belongs to that request. The
// mismatch flag has to go too, because drawStatus puts it ahead of the server's answers.
void AccountScreen::clearStatus() {
    app->networkController.lastError.reset();
    app->networkController.lastOk.reset();
    mismatch = false;
}

// The password texts go once the request they fed has succeeded: signed in, upgraded to a full account,
// or the Ok to a password change (noticed by the status block).
void AccountScreen::wipeWhenDone() {
    const auto& server = app->networkController.serverClient();
    // Checked in each frame instead of on an event. After a refused request neither condition
    // holds, so the texts stay for another try. Registration uses SignIn as well, since it too
    // ends in the signed-in state.
    if (secretUse_ == SecretUse::SignIn && signedIn()) {
        wipeSecrets();
        secretUse_ = SecretUse::None;
    } else if (secretUse_ == SecretUse::Upgrade && server && server->profile && !server->profile->guest) {
        wipeSecrets();
        secretUse_ = SecretUse::None;
    }
}

void AccountScreen::draw() {
    ui::Ui& ui = app->ui;
    const float s = ui.scale;
    const float W = ui.unitWidth();
    const float H = ui.unitHeight();

    paintMenuBackdrop();
    ui.text(app->tr("account.title"), box(0, 12, W, 44), 32 * s, ui::palette::InkLight, ui::Align::Centre, true);

    // Runs before the pages, so that a finished request's passwords are gone before their fields
    // are drawn again.
    wipeWhenDone();
    // A mode outside the known pages leaves only the backdrop and the title.
    if (mode > ServerSettings || mode < 0) return;
    // Keeps 20 units free at each side, up to a width of 1100. A window of 1280 gives 1100
    // starting at 90, and one of 1000 gives 960 starting at 20.
    const float A = std::min(W - 40, 1100.0f);
    const float x = (W - A) / 2;
    const float y = 64;
    switch (mode) {
        // One mode stands for two pages, chosen by the session's state. The other pages can
        // therefore return to SignIn without knowing whether anyone is signed in.
        case SignIn:
            if (signedIn()) {
                // The 84 units are the 64 above the page and a margin of 20 below it.
                drawProfile(x, y, A, H - 84);
            } else {
                drawSignIn(x, y, A);
            }
            break;
        case Leaderboard: drawLeaderboard(x, y, A, H - 84); break;
        case ChangePassword: drawChangePassword(x, y, A); break;
        case Upgrade: drawUpgrade(x, y, A); break;
        case ServerSettings: drawServerSettings(x, y, A); break;
        default: break;
    }
}

// Uses two lines: the connection's state at y and, 26 units lower, one message about the last
// action. A mismatch comes before a server error, that before a recent Ok, and the hint for an
// unreachable server comes last.
void AccountScreen::drawStatus(float x, float y, float width) {
    ui::Ui& ui = app->ui;
    const float s = ui.scale;
    NetworkController& network = app->networkController;
    const auto& server = network.serverClient();

    std::string line;
    Color colour = ui::palette::InkMuted;
    bool show = true;
    bool unreachable = false;
    if (!server) {
        line = app->tr("account.status.offline");
    } else {
        switch (server->state) {
            case net::ServerClient::kOffline:
                line = app->textTable.translateArgs("account.status.unreachable",
                                                    {std::string(app->tr(failureKey(server->lastCloseReason)))});
                colour = kRed;
                unreachable = true;
                break;
            case net::ServerClient::kConnecting: line = app->tr("account.status.connecting"); break;
            case net::ServerClient::kConnected:
                line = app->textTable.translateArgs("account.status.connected", {app->settings.server_host});
                break;
            case net::ServerClient::kSignedIn:
                // The state can be signed in before the profile is there; the name is then left
                // empty.
                line = app->textTable.translateArgs("account.status.signed_in",
                                                    {server->profile ? server->profile->displayName : std::string()});
                colour = ui::palette::HoverGreen;
                break;
            case net::ServerClient::kIncompatible:
                line = app->tr("account.status.incompatible");
                colour = kRed;
                break;
            // An unlisted state hides the first line but not the message below it.
            default: show = false; break;
        }
    }
    if (show) ui.text(line, box(x, y, width, 26), 17 * s, colour, ui::Align::Left, false);

    if (mismatch) {
        ui.text(app->tr("account.mismatch"), box(x, y + 26, width, 26), 17 * s, kRed, ui::Align::Left, false);
    } else if (network.lastError) {
        // The key is built from the error's name, so each name that the protocol can return needs
        // a text of its own.
        const std::string key = "server.error." + std::string(net::srv::errorName(network.lastError->code));
        ui.text(app->tr(key), box(x, y + 26, width, 26), 17 * s, kRed, ui::Align::Left, false);
    } else if (network.lastOk && GetTime() - lastOkTime < 3.0) {
        ui.text(app->tr("account.saved"), box(x, y + 26, width, 26), 17 * s, ui::palette::HoverGreen, ui::Align::Left,
                false);
    } else if (unreachable) {
        // What to do about it: the server's address is set through the server button of the page.
        ui.wrappedTextFit(app->tr("account.status.unreachable_hint"), box(x, y + 28, width, 24), 16 * s, 12 * s,
                          ui::palette::InkMuted);
    }

    if (network.lastOk && static_cast<std::int32_t>(*network.lastOk) != lastOkTag) {
        lastOkTag = static_cast<std::int16_t>(*network.lastOk);
        lastOkTime = GetTime();
        if (secretUse_ == SecretUse::Change) {
            wipeSecrets();
            secretUse_ = SecretUse::None;
        }
    }
}

// Draws both signing in and registering, told apart by the registering flag. The texts are shared,
// so switching between the two keeps the username and password already typed.
void AccountScreen::drawSignIn(float x, float y, float width) {
    ui::Ui& ui = app->ui;
    const auto& server = app->networkController.serverClient();
    const bool invite = registering && server && server->welcome.inviteRequired;
    const float P = std::min(width, 560.0f);
    const float left = x + (width - P) / 2;
    const float L = left + 24;
    const float I = P - 48;
    const float B = (P - 60) / 2;
    const float R = left + 36 + B;
    const int fields = !registering ? 2 : invite ? 4 : 3;
    float height = !registering ? 420 : invite ? 560 : 480;
    // Too tall for the window (the invitation code at a large scale): each label moves beside its
    // field, which saves a line per field.
    const float H = ui.unitHeight();
    // With an invitation field the usual height is 560, so at y = 64 the labels move aside in a
    // window below 632 units. The pitch drops to 48 and the height becomes 70 + 192 + 6 + 118 + 40
    // + 16 = 442.
    const bool besideFields = y + height > H - 8;
    const float pitch = besideFields ? 48 : 74;
    // Adds up the same distances that place the buttons further down, so a change to those offsets
    // must be repeated here.
    if (besideFields) height = 70 + pitch * static_cast<float>(fields) + 6 + 118 + 40 + 16;
    ui.panel(box(left, y, P, height));

    drawStatus(L, y + 12, I);

    // Row k starts k pitches below the first, in either layout. The ids follow the text and not
    // the page: 31 is the password here and on the other forms too.
    const auto field = [&](int k, std::string_view key, std::string& text, std::size_t maxBytes,
                           std::string_view placeholder, std::int32_t id, bool secret) {
        const float top = y + 70 + pitch * static_cast<float>(k);
        if (besideFields) {
            ui.wrappedTextFit(app->tr(key), box(L, top + 2, 170, 38), 16 * ui.scale, 12 * ui.scale,
                              ui::palette::InkMuted);
            ui.textField(box(L + 180, top, I - 180, 40), text, maxBytes, placeholder, id, secret);
        } else {
            label(key, L, top, I, 24, 16);
            ui.textField(box(L, top + 24, I, 40), text, maxBytes, placeholder, id, secret);
        }
    };
    field(0, "account.username", username, 20, app->tr("account.username_tip"), 30, false);
    field(1, "account.password", password, 128, {}, 31, true);
    if (registering) {
        field(2, "account.password_confirm", confirm, 128, {}, 32, true);
        if (invite) field(3, "account.invite_code", inviteCode, 64, {}, 34, false);
    }

    // Also covers the null test, so the branches below may use server once their button is
    // enabled. While connecting it is false, and no request can be sent.
    const bool connected = server && server->state == net::ServerClient::kConnected;
    const float Y = y + 70 + pitch * static_cast<float>(fields) + 6;
    if (!registering) {
        // Signing in asks only for non-empty texts; the format rules apply to new accounts.
        if (ui.button(box(L, Y, B, 46), app->tr("account.sign_in"), ui::palette::HoverGreen,
                      connected && !username.empty() && !password.empty(), {})) {
            clearStatus();
            secretUse_ = SecretUse::SignIn;
            server->login(username, password);
        }
        // Without a server the switch stays available, as nothing has yet said that registration
        // is closed.
        if (ui.standardButton(box(R, Y, B, 46), app->tr("account.register_mode"),
                              !server || server->welcome.registrationOpen, {})) {
            registering = true;
        }
    } else {
        if (ui.button(box(L, Y, B, 46), app->tr("account.create"), ui::palette::HoverGreen,
                      connected && net::srv::isValidUsername(username) && net::srv::isValidPassword(password), {})) {
            clearStatus();
            if (password != confirm) {
                mismatch = true;
            } else {
                secretUse_ = SecretUse::SignIn;
                server->registerAccount(username, password, app->defaultPlayerName(), inviteCode);
            }
        }
        if (ui.standardButton(box(R, Y, B, 46), app->tr("account.login_mode"), true, {})) registering = false;
    }
    // Read once so that the name on the guest button is the one that is sent.
    const std::string playerName = app->defaultPlayerName();
    if (ui.standardButton(box(L, Y + 58, I, 46), app->textTable.translateArgs("account.guest", {playerName}),
                          connected, app->tr("account.guest_tip"))) {
        clearStatus();
        // No password is sent here, so secretUse_ is not set.
        server->guestLogin(playerName);
    }
    if (ui.standardButton(box(L, Y + 118, B, 40), app->tr("account.server_settings"), true, {})) mode = ServerSettings;
    if (ui.standardButton(box(R, Y + 118, B, 40), app->tr("menu.back"), true, {})) leave_ = true;
}

}  // namespace pelmora::client
