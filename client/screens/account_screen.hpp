// The account screen: the state of the game-server link, sign-in, registration and guest sessions, the
// profile with its statistics, achievements and recent games, the leaderboard, the password change, the
// guest upgrade and the server settings. It never talks to the network itself: it calls the requests of
// the network controller's server client and shows, in later frames, what the controller took from it.
//
// account_screen.cpp: construction, the frame, the status block, the avatar disc and the sign-in page.
// account_profile.cpp: the profile page and the leaderboard page.
// account_forms.cpp: the password, guest-upgrade and server-settings pages.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "gfx.hpp"

namespace pelmora::client {

class App;
namespace ui {
class Ui;
}

// The avatar of an account in window pixels: a disc in the seat colour (colour mod 6) of the toolkit's row, with a
// regular polygon of (avatar mod 6) + 3 sides, filled for avatars 0..5 and hollow from 6 on.
void drawAvatarDisc(const ui::Ui& ui, Vector2 centre, float radius, std::uint8_t avatar, std::uint8_t colour);

// round(100 × part / whole), halves away from zero, 0 when whole is 0; in 64 bits.
std::uint64_t percentOf(std::uint64_t part, std::uint64_t whole);
// The finish date of a recent game in local time as day/month/year, or "?" when the C library cannot
// turn the time into a date.
std::string recentGameDate(std::uint64_t unixSeconds);
// Whether a server host names this machine (a loopback address or "localhost").
bool isLoopbackHost(std::string_view host);

class AccountScreen {
public:
    // 0 sign-in, or the profile while signed in; 1 leaderboard; 2 password; 3 guest upgrade; 4 server.
    enum Mode : std::int32_t { SignIn = 0, Leaderboard = 1, ChangePassword = 2, Upgrade = 3, ServerSettings = 4 };

    static constexpr std::array<std::string_view, 11> achievementIds{
        "first_game", "first_win", "games_10", "games_50", "wins_10", "streak_3",
        "longest_road", "largest_army", "big_win", "full_table", "giant_slayer"};

    explicit AccountScreen(App* app);
    // Wipes the password texts.
    ~AccountScreen();
    AccountScreen(const AccountScreen&) = delete;
    AccountScreen& operator=(const AccountScreen&) = delete;

    // The frame: draws the screen and handles its input. A back button to the menu only asks to leave;
    // the frame loop returns to the menu once the draw is over.
    void draw();
    bool leaveRequested() const { return leave_; }

    void drawStatus(float x, float y, float width);
    void clearStatus();
    void drawSignIn(float x, float y, float width);
    void drawProfile(float x, float y, float width, float height);
    void drawLeaderboard(float x, float y, float width, float height);
    void drawChangePassword(float x, float y, float width);
    void drawUpgrade(float x, float y, float width);
    void drawServerSettings(float x, float y, float width);

    App* app;
    std::int32_t mode = SignIn;
    bool registering = false;
    std::string username;
    std::string password;
    std::string confirm;
    std::string inviteCode;
    std::string oldPassword;
    std::string serverHost;
    std::string serverPort;
    bool serverTls = true;
    std::string caFile;
    std::string displayName;
    bool profileLoaded = false;
    bool mismatch = false;
    std::int16_t lastOkTag = -1;
    double lastOkTime = -10.0;

private:
    // Which request the password texts fed; they are wiped once it has succeeded.
    enum class SecretUse : std::uint8_t { None, SignIn, Upgrade, Change };

    bool signedIn() const;
    // Overwrites the password, confirmation and old-password texts (a wipe the compiler keeps) and
    // empties them.
    void wipeSecrets();
    void wipeWhenDone();
    // Window pixels of a rectangle in UI units.
    Rectangle box(float x, float y, float w, float h) const;
    void label(std::string_view key, float x, float y, float w, float h, float size);
    // The profile page's sections: the left card of width G (identity, colour and avatar pickers and the
    // buttons; false when a button ended the page for this frame), then in the right panel of width C,
    // whose text column starts at U and is S wide, the statistics, the achievements and the recent games.
    bool drawProfileCard(float x, float y, float G, float height);
    void drawProfileStats(float U, float y, float S);
    void drawProfileAchievements(float U, float y, float S);
    void drawRecentGames(float U, float y, float C, float height, float resultRight);

    SecretUse secretUse_ = SecretUse::None;
    // Set by a back button to the menu; the screen draws nothing more in that frame.
    bool leave_ = false;
};

}  // namespace pelmora::client
