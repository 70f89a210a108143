// The game screen offscreen: one window on SDL's offscreen driver with a fixed frame clock and injected
// keys and mouse, a scripted session around a real local game (networked flags, rejections, chat and
// connection states on demand), and the screen's update and draw run frame by frame.
#include "client/game/game_screen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "board_shader.hpp"
#include "client/app/app.hpp"
#include "client/game/game_text_keys.hpp"
#include "client/session/local_session.hpp"
#include "client/session/replay_session.hpp"
#include "client/ui/ui.hpp"
#include "client/game/game_screen_fixture.hpp"
#include "gfx_allocation_count.hpp"
#include "gfx_testing.hpp"
#include "hex_geometry.hpp"

namespace pelmora::client {
namespace {

using engine::Action;
using engine::Phase;
namespace act = engine::action;

// A local game whose network side is scripted by the test.
class ScriptedSession final : public GameSession {
public:
    explicit ScriptedSession(LocalSession session) : inner(std::move(session)) {}

    const engine::GameState& state() const override { return inner.state(); }
    const std::vector<SeatInfo>& seats() const override { return inner.seats(); }
    std::uint8_t currentPlayer() override { return inner.currentPlayer(); }
    bool isBotSeat(std::uint8_t seat) const override { return inner.isBotSeat(seat); }
    std::uint16_t submit(const Action& action) override {
        submitted.push_back(action);
        return inner.submit(action);
    }
    bool stepBot() override {
        ++steps;
        return inner.stepBot();
    }
    std::vector<engine::Event> takeEvents() override { return inner.takeEvents(); }
    std::vector<std::uint8_t> localSeats() const override { return local ? *local : inner.localSeats(); }
    bool isLocalSeat(std::uint8_t seat) const override {
        if (!local) return inner.isLocalSeat(seat);
        return std::find(local->begin(), local->end(), seat) != local->end();
    }
    std::optional<std::uint8_t> firstLocalSeat() const override {
        if (!local) return inner.firstLocalSeat();
        if (local->empty()) return std::nullopt;
        return local->front();
    }
    std::vector<std::uint8_t> takeRejections() override { return std::exchange(rejections, {}); }
    int connectionStatus() const override { return status; }
    bool isNetworked() const override { return networked; }
    void sendChat(const std::string& text) override { sentChat.push_back(text); }
    void sendQuickMessage(std::uint8_t code) override { sentQuick.push_back(code); }
    std::vector<ChatLine> takeChat() override { return std::exchange(chat, {}); }
    std::vector<TurnTimer> turnTimers() const override { return timers; }

    LocalSession inner;
    std::optional<std::vector<std::uint8_t>> local;
    std::vector<std::uint8_t> rejections;
    std::vector<ChatLine> chat;
    std::vector<TurnTimer> timers;
    std::vector<std::string> sentChat;
    std::vector<std::uint8_t> sentQuick;
    std::vector<Action> submitted;
    int status = kNotNetworked;
    bool networked = false;
    int steps = 0;
};

using testing::kFrame;
using Window = testing::GameScreenWindow;
const auto* const kWindow = ::testing::AddGlobalTestEnvironment(new Window("game screen test"));

std::vector<SeatInfo> seatsOf(std::initializer_list<std::uint8_t> kinds) {
    std::vector<SeatInfo> seats;
    int i = 0;
    for (std::uint8_t kind : kinds) {
        SeatInfo seat;
        seat.kind = kind;
        seat.name = "Seat" + std::to_string(i++);
        seats.push_back(seat);
    }
    return seats;
}

engine::GameConfig configFor(int players) {
    engine::GameConfig config;
    config.players = players;
    config.boardKind = engine::BoardKind::Beginner;
    return config;
}

class GameScreenTest : public ::testing::Test {
protected:
    App& app() { return *Window::app; }

    void SetUp() override {
        app().options = LaunchOptions{};
        app().options.botDelay = 0.45f;
        app().settings.orbit_camera = false;
        app().settings.animations = 2;
        app().ui.focusedId = 0;
    }
    void TearDown() override {
        // Release what a pressed key or button left behind for the next test.
        frame();
    }

    ScriptedSession& open(std::vector<SeatInfo> seats, std::uint64_t seed = 7) {
        const engine::GameConfig config = configFor(static_cast<int>(seats.size()));
        auto local = LocalSession::create(config, seed, std::move(seats));
        if (!local) throw std::runtime_error("no local game");
        auto owned = std::make_unique<ScriptedSession>(std::move(*local));
        ScriptedSession* raw = owned.get();
        screen = std::make_unique<GameScreen>(&app(), std::move(owned));
        return *raw;
    }

    void frame(float dt = kFrame) {
        if (screen) screen->update(dt);
        BeginDrawing();
        ClearBackground(BLACK);
        app().ui.beginFrame(app().fonts, uiScale);
        if (screen) screen->draw();
        app().ui.updateFocus();
        app().ui.endFrame();
        EndDrawing();
    }
    // A frame that the screen does not see: the window takes the queued input.
    void idle() {
        BeginDrawing();
        EndDrawing();
    }
    // The key is down during the second frame's update.
    void tap(int key) {
        gfxtest::InjectKey(key, true);
        frame();
        gfxtest::InjectKey(key, false);
        frame();
    }
    void clickAt(float x, float y) {
        gfxtest::InjectMouseMove(x, y);
        frame();
        gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, true);
        frame();
        gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, false);
        frame();
        frame();  // the frame that sees the release (a board click ends there)
    }
    // Plays the humans' set-up through the session until the phase is `phase` with a human to act.
    void playSetupHumans(ScriptedSession& s) {
        for (int guard = 0; guard < 200 && s.state().phase <= Phase::SetupRoad; ++guard) {
            const std::uint8_t seat = s.state().seatToAct();
            if (s.isBotSeat(seat)) {
                s.inner.stepBot();
            } else {
                s.inner.submit(s.state().legalActions(seat).front());
            }
        }
        s.inner.takeEvents();
    }

    // The screen's inner state, for the checks and the set-ups the screen offers no way to.
    GameScreenTestAccess access() const { return GameScreenTestAccess(*screen); }

    std::unique_ptr<GameScreen> screen;
    float uiScale = 1.0f;  // the toolkit's scale of the frames drawn
};

TEST(GameScreenTexts, BubbleCutsOnACharacterBoundary) {
    EXPECT_EQ(bubbleText(std::string(40, 'a'), 40), std::string(40, 'a'));
    EXPECT_EQ(bubbleText(std::string(41, 'a'), 40), std::string(40, 'a') + "\xE2\x80\xA6");
    // 39 ASCII bytes and a two-byte character across the limit: the character is left out whole.
    const std::string accented = std::string(39, 'a') + "\xC3\xA9" + "zz";
    EXPECT_EQ(bubbleText(accented, 40), std::string(39, 'a') + "\xE2\x80\xA6");
    EXPECT_EQ(printableText("a\x01"
                            "b\x7F"
                            "c\n"),
              "abc");
    EXPECT_EQ(quickMessageKey(3), "emote.3");
    EXPECT_EQ(quickMessageKey(-2), "emote.-2");
}

TEST(GameScreenTexts, ReplaySpeedAndSeekTargets) {
    float speed = 1.0f;
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i) {
        seen.push_back(replayShownSpeed(speed));
        speed = replayNextSpeed(speed);
    }
    EXPECT_EQ(seen, (std::vector<float>{1, 2, 4, 8, 1}));
    EXPECT_EQ(replayShownSpeed(3.0f), 4.0f);
    struct Case {
        std::uint64_t n;
        float t;
        std::uint64_t target;
    };
    for (const Case& c : {Case{7, 0.0f, 0}, Case{7, 1.0f, 7}, Case{7, 0.5f, 4}, Case{7, -3.0f, 0}, Case{7, 9.0f, 7},
                          Case{0, 0.5f, 0}, Case{10, 0.25f, 3}}) {
        EXPECT_EQ(replaySeekTarget(c.n, c.t), c.target) << c.n << " " << c.t;
    }
    EXPECT_EQ(replaySeekTarget(7, std::nanf("")), 0u);
}

TEST_F(GameScreenTest, RollAndEndTurnKeysAreGated) {
    ScriptedSession& s = open(seatsOf({0, 0}));
    playSetupHumans(s);
    frame();
    ASSERT_EQ(s.state().phase, Phase::PreRoll);
    // Not while a dialog or an overlay is open, nor while the chat field has the focus.
    access().dialog = kDialogPause;
    tap(KEY_R);
    EXPECT_EQ(s.state().phase, Phase::PreRoll);
    access().dialog = kDialogNone;
    access().rulesOpen = true;
    tap(KEY_R);
    EXPECT_EQ(s.state().phase, Phase::PreRoll);
    access().rulesOpen = false;
    gfxtest::InjectKey(KEY_R, true);
    frame();
    gfxtest::InjectKey(KEY_R, false);
    app().ui.focusedId = kChatFieldId;
    screen->update(kFrame);
    EXPECT_EQ(s.state().phase, Phase::PreRoll);
    app().ui.focusedId = 0;
    idle();
    // E before the roll is not legal; R rolls.
    tap(KEY_E);
    EXPECT_EQ(s.state().phase, Phase::PreRoll);
    tap(KEY_R);
    EXPECT_NE(s.state().phase, Phase::PreRoll);
    ASSERT_FALSE(s.submitted.empty());
    EXPECT_TRUE(s.submitted.back().is<act::RollDice>());
    EXPECT_EQ(access().rollCount, 1);
}

TEST_F(GameScreenTest, HelpKeyAndChatKey) {
    ScriptedSession& s = open(seatsOf({0, 0}));
    tap(KEY_F1);
    EXPECT_TRUE(access().rulesOpen);
    tap(KEY_F1);
    EXPECT_FALSE(access().rulesOpen);
    // T does nothing in a local game; it toggles the panel of a networked one and clears the count.
    tap(KEY_T);
    EXPECT_FALSE(access().chatOpen);
    s.networked = true;
    access().chatUnread = 3;
    tap(KEY_T);
    EXPECT_TRUE(access().chatOpen);
    EXPECT_EQ(access().chatUnread, 0);
}

TEST_F(GameScreenTest, CameraKeyStoresTheMode) {
    open(seatsOf({0, 0}));
    frame();
    EXPECT_EQ(access().camera.mode, 1);
    tap(KEY_C);
    EXPECT_TRUE(app().settings.orbit_camera);
    EXPECT_EQ(access().camera.mode, 0);
    // The setting leads: changed elsewhere, the camera follows on the next frame.
    app().settings.orbit_camera = false;
    frame();
    EXPECT_EQ(access().camera.mode, 1);
}

TEST_F(GameScreenTest, DebugKeysOnlyWithTheDebugOption) {
    ScriptedSession& s = open(seatsOf({0, 0}));
    playSetupHumans(s);
    frame();
    tap(KEY_F10);
    EXPECT_EQ(access().dialog, kDialogNone);
    const std::size_t before = s.submitted.size();
    tap(KEY_F9);
    EXPECT_EQ(s.submitted.size(), before);
    app().options.debug = true;
    tap(KEY_F10);
    EXPECT_EQ(access().dialog, kDialogBank);
    tap(KEY_F9);
    EXPECT_EQ(s.submitted.size(), before + 1);
    EXPECT_EQ(access().dialog, kDialogNone);
}

TEST_F(GameScreenTest, ToastShowsTheLastRefusalForThreeSeconds) {
    ScriptedSession& s = open(seatsOf({0, 0}));
    s.rejections = {static_cast<std::uint8_t>(engine::RuleError::NotYourTurn),
                    static_cast<std::uint8_t>(engine::RuleError::ActionNotAvailable)};
    frame();
    EXPECT_EQ(access().toastText,
              ruleErrorText(app().textTable, static_cast<std::uint8_t>(engine::RuleError::ActionNotAvailable)));
    EXPECT_FLOAT_EQ(access().toastTimer + kFrame, 3.0f);
    for (int i = 0; i < 179; ++i) frame();
    EXPECT_GT(access().toastTimer, 0.0f);
    frame();
    frame();
    EXPECT_EQ(access().toastTimer, 0.0f);
    // A refused submission shows its error the same way.
    access().submit(Action(1, act::EndTurn{}));
    EXPECT_FLOAT_EQ(access().toastTimer, 3.0f);
}

TEST_F(GameScreenTest, LogKeepsEightyLinesAndNoEmptyOne) {
    open(seatsOf({0, 0}));
    access().gameLog.clear();
    access().appendLog("\n\nfirst\n\nsecond\n");
    EXPECT_EQ(access().gameLog, (std::deque<std::string>{"first", "second"}));
    for (int i = 0; i < 100; ++i) access().appendLog("line " + std::to_string(i));
    ASSERT_EQ(access().gameLog.size(), kGameLogLines);
    EXPECT_EQ(access().gameLog.front(), "line 20");
    EXPECT_EQ(access().gameLog.back(), "line 99");
    for (const std::string& line : access().gameLog) EXPECT_FALSE(line.empty());
}

TEST_F(GameScreenTest, HotSeatActsForTheHumanWhoMustDiscard) {
    // A bot is current; the human seat owes a discard after a seven.
    for (std::uint64_t seed = 1; seed < 400; ++seed) {
        ScriptedSession& s = open(seatsOf({1, 0}), seed);
        playSetupHumans(s);
        // Give the human eight cards and let the bot roll until a seven.
        for (int turn = 0; turn < 40 && s.state().phase != Phase::Discard; ++turn) {
            auto& hand = const_cast<engine::GameState&>(s.state()).players[1].hand;
            hand[engine::Resource::Wool] = 9;
            if (s.state().phase == Phase::GameOver) break;
            s.inner.stepBot();
            if (s.state().seatToAct() == 1 && s.state().phase != Phase::Discard) break;
        }
        s.inner.takeEvents();
        if (s.state().phase != Phase::Discard || !s.state().mustDiscard(1) || s.state().currentPlayer != 0) continue;
        frame();
        EXPECT_EQ(access().actingSeat, 1);
        EXPECT_EQ(access().dialog, kDialogDiscard);
        EXPECT_TRUE(access().canAct());
        // Escape does not close a decision dialog.
        tap(KEY_ESCAPE);
        EXPECT_EQ(access().dialog, kDialogDiscard);
        return;
    }
    GTEST_SKIP() << "no seed gave a bot's seven with the human owing a discard";
}

TEST_F(GameScreenTest, BotStepWaitsForTheDelayAndTheDice) {
    ScriptedSession& s = open(seatsOf({1, 1}));
    frame();
    access().botTimer = 0.0f;
    const int start = s.steps;
    // 0.45 s of delay: 26 frames are not enough, 28 are.
    for (int i = 0; i < 26; ++i) frame();
    EXPECT_EQ(s.steps, start);
    frame();
    frame();
    EXPECT_EQ(s.steps, start + 1);
    // Right after a roll the dice tumble for 0.9 s; the next step waits for them.
    access().dice.timer = 0.0f;
    access().botTimer = 0.0f;
    const int rolled = s.steps;
    for (int i = 0; i < 50; ++i) frame();
    EXPECT_EQ(s.steps, rolled);
    for (int i = 0; i < 8; ++i) frame();
    EXPECT_EQ(s.steps, rolled + 1);
    // The pause dialog stops the steps.
    access().dialog = kDialogPause;
    const int paused = s.steps;
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_EQ(s.steps, paused);
}

TEST_F(GameScreenTest, ReplayStepsFollowTheSpeedAndASeekEmptiesTheLog) {
    auto local = LocalSession::create(configFor(2), 9, seatsOf({1, 1}));
    ASSERT_TRUE(local);
    for (int i = 0; i < 40; ++i) local->stepBot();
    auto replaySession = ReplaySession::create(local->log(), seatsOf({1, 1}));
    ASSERT_TRUE(replaySession);
    auto owned = std::make_unique<ReplaySession>(std::move(*replaySession));
    ReplaySession* r = owned.get();
    screen = std::make_unique<GameScreen>(&app(), std::move(owned));
    ASSERT_EQ(access().replay, r);
    r->speed = 8.0f;
    // 0.45 / 8 s a step, the sum restarting at each step: one step every fourth frame of 1/60 s, so 60
    // frames give 15 steps where speed 1 gives 2.
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_GE(r->position(), 14u);
    EXPECT_LE(r->position(), 15u);
    ASSERT_FALSE(access().gameLog.empty());
    r->seek(3);
    frame();
    // The log holds at most what the one step after the seek wrote.
    EXPECT_LE(access().gameLog.size(), 3u);
    // The bar's start button: pause, then seek to 0 by clicking it.
    EXPECT_EQ(screen->probeJson().find("\"replay\": -1"), std::string::npos);
}

TEST_F(GameScreenTest, LegalActionsAtMostTwiceAFrame) {
    ScriptedSession& s = open(seatsOf({0, 1}));
    for (int i = 0; i < 300 && s.state().phase != Phase::GameOver; ++i) {
        frame(0.1f);
        EXPECT_LE(access().legalComputations, 2);
        if (s.state().seatToAct() == 0 && access().canAct()) {
            // Play the human seat through F9's bot.
            app().options.debug = true;
            tap(KEY_F9);
        }
    }
}

TEST_F(GameScreenTest, FastForwardStepsWithoutAnimation) {
    ScriptedSession& s = open(seatsOf({1, 1}));
    screen->fastForward(30);
    EXPECT_EQ(s.steps, 30);
    EXPECT_GT(s.inner.log().actions.size(), 20u);
    EXPECT_FALSE(access().gameLog.empty());
    EXPECT_TRUE(access().pulses.empty());
    if (access().rollCount > 0) { EXPECT_GE(access().dice.timer, 10.0f); }
}

TEST_F(GameScreenTest, ReconnectingDisablesActingButKeepsTheCamera) {
    ScriptedSession& s = open(seatsOf({0, 0}));
    playSetupHumans(s);
    s.networked = true;
    s.status = kConnecting;
    frame();
    EXPECT_FALSE(access().canAct());
    EXPECT_TRUE(access().legalActions.empty());
    tap(KEY_R);
    EXPECT_EQ(s.state().phase, Phase::PreRoll);
    const std::string probe = screen->probeJson();
    EXPECT_NE(probe.find("\"canAct\": false"), std::string::npos);
    s.status = kConnected;
    frame();
    EXPECT_TRUE(access().canAct());
}

TEST_F(GameScreenTest, ChatLogBoundUnreadAndSending) {
    ScriptedSession& s = open(seatsOf({0, 0}));
    s.networked = true;
    s.local = std::vector<std::uint8_t>{0};
    for (int i = 0; i < 61; ++i) s.chat.push_back({1, "line " + std::to_string(i), ChatLine::kTyped});
    s.chat.push_back({7, "from nowhere", ChatLine::kTyped});  // no such seat: dropped
    frame();
    ASSERT_EQ(access().chatLog.size(), kChatLogLines);
    EXPECT_EQ(access().chatLog.front().text, "line 1");
    EXPECT_EQ(access().chatUnread, 61);
    // Enter in the focused field sends a non-empty line only.
    access().chatOpen = true;
    access().chatUnread = 0;
    app().ui.focusedId = kChatFieldId;
    access().chatInput.clear();
    tap(KEY_ENTER);
    EXPECT_TRUE(s.sentChat.empty());
    access().chatInput = "hello";
    app().ui.focusedId = kChatFieldId;
    tap(KEY_ENTER);
    EXPECT_EQ(s.sentChat, std::vector<std::string>{"hello"});
    EXPECT_TRUE(access().chatInput.empty());
    // The player rows see the turn timers.
    s.timers = {{1, 9.5f}};
    frame();
    ASSERT_TRUE(access().turnTimerOf(1).has_value());
    EXPECT_FALSE(access().turnTimerOf(0).has_value());
}

TEST_F(GameScreenTest, OpeningADialogClearsTheWorkingBlock) {
    ScriptedSession& s = open(seatsOf({0, 0, 0}));
    playSetupHumans(s);
    frame();
    access().dialogCountsA[engine::Resource::Ore] = 3;
    access().dialogIndex = 5;
    access().dialogOfferId = 44;
    access().boardTool = kToolRoad;
    access().openDialog(kDialogTrade);
    EXPECT_EQ(access().dialogCountsA, engine::ResourceCounts{});
    EXPECT_EQ(access().dialogIndex, 0);
    EXPECT_EQ(access().dialogOfferId, 44u);
    EXPECT_EQ(access().boardTool, kToolNone);
    EXPECT_EQ(access().dialogSeat, access().actingSeat);
    EXPECT_EQ(access().dialogTargets, 0b111u & ~(1u << access().actingSeat));
}

TEST_F(GameScreenTest, ShortSeatListNamesMissingSeats) {
    open(seatsOf({0, 0}));
    EXPECT_EQ(access().seatName(5), "?");
    EXPECT_EQ(access().seatName(255), "?");
    EXPECT_EQ(access().seatName(1), "Seat1");
}

}  // namespace
}  // namespace pelmora::client

namespace pelmora::client {
namespace {

// A hot-seat game of two human seats played by the mouse alone: set-up pieces on the board's targets
// (window points through the camera, as the probe gives them), the roll and end-turn buttons, the road
// tool, the robber, the choice and discard dialogs.
TEST_F(GameScreenTest, MousePlaysAHotSeatGame) {
    app().settings.quality = 0;
    ScriptedSession& s = open(seatsOf({0, 0}), 21);
    const float W = 1280;
    const float H = 720;
    const float X = (W - 520) / 2;
    const float Y = std::max(8.0f, std::min(H - 500, H / 2 - 190));
    auto cell = [](int col, int row) { return Vector2{616 + 132.0f * col + 62, 616 + 50.0f * row + 21}; };
    // The board's targets as the probe line gives them: window points through the camera.
    auto probedTargets = [&] {
        std::vector<Vector2> points;
        const std::string json = screen->probeJson();
        const std::size_t from = json.find("\"targets\": [");
        const std::size_t to = json.find("], \"seats\"");
        const std::string list = json.substr(from, to - from);
        static const std::regex pair(R"(\[(-?[0-9]+), (-?[0-9]+)\])");
        for (auto it = std::sregex_iterator(list.begin(), list.end(), pair); it != std::sregex_iterator(); ++it)
            points.push_back({std::stof((*it)[1]), std::stof((*it)[2])});
        return points;
    };
    engine::Pcg32 rng(5, 1);
    int boardClicks = 0;
    int discards = 0;
    int robberMoves = 0;
    int roadsByTool = 0;
    int toolClicks = 0;
    bool granted = false;
    frame();
    for (int step = 0; step < 900 && s.state().turn < 30; ++step) {
        const engine::GameState& st = s.state();
        if (!granted && st.phase == Phase::PreRoll) {
            // Cards for both seats once the set-up is done, so that the road tool and discards come up soon.
            for (engine::PlayerState& p : const_cast<engine::GameState&>(st).players)
                p.hand = engine::makeCounts(3, 3, 3, 3, 3);
            granted = true;
        }
        if (!access().canAct()) {
            frame();
            continue;
        }
        if (access().dialog == kDialogDiscard) {
            const engine::PlayerState& me = st.players[access().actingSeat];
            if (access().dialogCountsA.total() < me.discardOwed) {
                int best = 0;
                for (int i = 1; i < 5; ++i)
                    if (me.hand[i] - access().dialogCountsA[i] > me.hand[best] - access().dialogCountsA[best]) best = i;
                clickAt(X + 40 + 92.0f * best + 32, Y + 56 + 44);
            } else {
                const std::size_t before = s.submitted.size();
                clickAt(X + 260, Y + 244);
                if (s.submitted.size() > before && s.submitted.back().is<act::Discard>()) ++discards;
            }
            continue;
        }
        if (access().dialog == kDialogChoice) {
            clickAt(X + 260, Y + 77);
            continue;
        }
        if (access().dialog != kDialogNone) {
            tap(KEY_ESCAPE);
            continue;
        }
        const std::vector<Vector2> targets = probedTargets();
        ASSERT_EQ(targets.size(), access().prompt.targets.size());
        if (!targets.empty()) {
            const Phase phase = st.phase;
            const std::size_t pieces = s.submitted.size();
            const Vector2 p = targets[rng.below(static_cast<std::uint32_t>(targets.size()))];
            clickAt(p.x, p.y);
            if (s.submitted.size() > pieces || access().dialog == kDialogChoice) {
                ++boardClicks;
                if (phase == Phase::Robber) ++robberMoves;
                if (phase == Phase::Main && s.submitted.back().is<act::BuildRoad>()) ++roadsByTool;
            }
            continue;
        }
        if (st.phase == Phase::PreRoll) {
            clickAt(cell(0, 0).x, cell(0, 0).y);
            continue;
        }
        if (st.phase == Phase::Main && access().boardTool == kToolNone && rng.below(2) == 0 &&
            std::any_of(access().legalActions.begin(), access().legalActions.end(),
                        [](const Action& a) { return a.is<act::BuildRoad>(); })) {
            clickAt(cell(1, 0).x, cell(1, 0).y);
            EXPECT_EQ(access().boardTool, kToolRoad);
            ++toolClicks;
            continue;
        }
        clickAt(cell(4, 1).x, cell(4, 1).y);
    }
    EXPECT_GE(s.state().turn, 30u) << "the game stalled in phase " << static_cast<int>(s.state().phase);
    // Eight set-up pieces at the least came from board clicks, and every action came from the screen.
    EXPECT_GE(boardClicks, 8);
    EXPECT_EQ(s.inner.log().actions.size(), s.submitted.size());
    EXPECT_GT(toolClicks, 0);
    EXPECT_GT(roadsByTool, 0);
    EXPECT_GT(robberMoves, 0);
    EXPECT_GT(discards, 0);
}

}  // namespace
}  // namespace pelmora::client

namespace pelmora::client {
namespace {

// The dialog column of a 1280 × 720 window.
constexpr float kDialogX = (1280 - 520) / 2.0f;
constexpr float kDialogY = 170;

class GameScreenDialogs : public GameScreenTest {
protected:
    // A game in the main phase with seat 0 to act, every seat holding `cards` of each resource.
    ScriptedSession& mainPhase(std::vector<SeatInfo> seats, int cards) {
        ScriptedSession& s = open(std::move(seats), 11);
        playSetupHumans(s);
        for (int i = 0; i < 20 && !(s.state().phase == Phase::PreRoll && s.state().currentPlayer == 0); ++i) {
            const std::uint8_t seat = s.state().seatToAct();
            s.inner.submit(s.state().legalActions(seat).front().is<act::RollDice>() ? Action(seat, act::RollDice{})
                                                                                    : Action(seat, act::EndTurn{}));
        }
        for (engine::PlayerState& p : const_cast<engine::GameState&>(s.state()).players)
            p.hand = engine::makeCounts(cards, cards, cards, cards, cards);
        // Roll until the dice leave the main phase open (no seven).
        for (int i = 0; i < 50; ++i) {
            frame();
            if (s.state().phase == Phase::PreRoll && s.state().currentPlayer == 0) {
                tap(KEY_R);
                if (s.state().phase == Phase::Main) break;
            }
            while (s.state().phase != Phase::Main && s.state().phase != Phase::PreRoll) {
                const std::uint8_t seat = s.state().seatToAct();
                auto legal = s.state().legalActions(seat);
                s.inner.submit(legal.front());
                if (s.state().phase == Phase::PreRoll) break;
            }
        }
        s.inner.takeEvents();
        frame();
        return s;
    }

    // Three human seats in the main phase; seat 0 has offered one brick for one ore to the seats of `to`.
    ScriptedSession& threeSeatsWithAnOffer(std::uint8_t to) {
        ScriptedSession& s = mainPhase(seatsOf({0, 0, 0}), 3);
        EXPECT_EQ(s.state().phase, Phase::Main);
        EXPECT_EQ(s.inner.submit(Action(
                      0, act::ProposeTrade{engine::makeCounts(1, 0, 0, 0, 0), engine::makeCounts(0, 0, 0, 0, 1), to})),
                  kSubmitAccepted);
        return s;
    }
};

// In the main phase, where the road tool has its edges: a tool with nothing to pick is put down by
// itself, so the order is shown where a tool stays armed.
TEST_F(GameScreenDialogs, EscapeClosesTheTopmostThingInOrder) {
    ScriptedSession& s = mainPhase(seatsOf({0, 0}), 4);
    ASSERT_EQ(s.state().phase, Phase::Main);
    access().rulesOpen = true;
    access().boardTool = kToolRoad;
    tap(KEY_ESCAPE);
    EXPECT_FALSE(access().rulesOpen);
    EXPECT_EQ(access().boardTool, kToolRoad);
    tap(KEY_ESCAPE);
    EXPECT_EQ(access().boardTool, kToolNone);
    tap(KEY_ESCAPE);
    EXPECT_EQ(access().dialog, kDialogPause);
    tap(KEY_ESCAPE);
    EXPECT_EQ(access().dialog, kDialogNone);
    // The bank dialog closes; the discard dialog stays (see the hot-seat test).
    access().dialog = kDialogBank;
    tap(KEY_ESCAPE);
    EXPECT_EQ(access().dialog, kDialogNone);
}

TEST_F(GameScreenDialogs, BankExchangeStaysOpenAndTradesAgain) {
    ScriptedSession& s = mainPhase(seatsOf({0, 0}), 4);
    ASSERT_EQ(s.state().phase, Phase::Main);
    // The bank button (column 1, row 1 of the bar).
    clickAt(616 + 132 + 62, 666 + 21);
    ASSERT_EQ(access().dialog, kDialogBank);
    const engine::ResourceCounts before = s.state().players[0].hand;
    // Give ore (card 4 of the give row), receive wool (card 2 of the receive row).
    const float cardX = kDialogX + 30 + (92 - 8 - 64) / 2.0f + 32;
    clickAt(cardX + 92 * 4, kDialogY + 70 + 44);
    clickAt(cardX + 92 * 2, kDialogY + 224 + 44);
    EXPECT_EQ(access().dialogPick1, 4);
    EXPECT_EQ(access().dialogPick2, 2);
    clickAt(kDialogX + 140, kDialogY + 348);
    EXPECT_EQ(access().dialog, kDialogBank);
    const std::int32_t ratio = s.state().tradeRatio(0, engine::Resource::Ore);
    EXPECT_EQ(s.state().players[0].hand[engine::Resource::Ore], before[engine::Resource::Ore] - ratio);
    EXPECT_EQ(s.state().players[0].hand[engine::Resource::Wool], before[engine::Resource::Wool] + 1);
    // Close.
    clickAt(kDialogX + 380, kDialogY + 348);
    EXPECT_EQ(access().dialog, kDialogNone);
}

TEST_F(GameScreenDialogs, ProposalAnsweredByABotAndConfirmedFromTheOffers) {
    ScriptedSession& s = mainPhase(seatsOf({0, 1, 1}), 3);
    ASSERT_EQ(s.state().phase, Phase::Main);
    clickAt(616 + 264 + 62, 666 + 21);  // trade
    ASSERT_EQ(access().dialog, kDialogTrade);
    // Give two bricks and a grain, want one ore: a bargain the bots take. Both other seats are addressed.
    const float card = kDialogX + 40 + 32;
    clickAt(card, kDialogY + 70 + 44);
    clickAt(card, kDialogY + 70 + 44);
    clickAt(card + 92 * 3, kDialogY + 70 + 44);
    clickAt(card + 92 * 4, kDialogY + 224 + 44);
    EXPECT_EQ(access().dialogCountsA, engine::makeCounts(2, 0, 0, 1, 0));
    EXPECT_EQ(access().dialogCountsB[engine::Resource::Ore], 1);
    EXPECT_EQ(access().dialogTargets, 0b110u);
    clickAt(kDialogX + 140, kDialogY + 456);
    ASSERT_EQ(access().dialog, kDialogNone);
    ASSERT_EQ(s.state().offers.size(), 1u);
    // The bots answer while the author keeps the move.
    for (int i = 0; i < 300 && !s.state().offers.empty() &&
                    (s.state().offers[0].accepted | s.state().offers[0].declined) != 0b110u;
         ++i)
        frame();
    ASSERT_FALSE(s.state().offers.empty());
    const engine::TradeOffer offer = s.state().offers[0];
    EXPECT_EQ(offer.accepted | offer.declined, 0b110u);
    ASSERT_NE(offer.accepted, 0u) << "no bot took the bargain";
    // The author's row: "trade.with" for the first partner that accepted, in the panel's first row.
    const engine::ResourceCounts before = s.state().players[0].hand;
    clickAt(932 + 12 + 52, 132 + 32 + 80 + 17);
    EXPECT_TRUE(s.state().offers.empty());
    EXPECT_EQ(s.state().players[0].hand[engine::Resource::Ore], before[engine::Resource::Ore] + 1);
    EXPECT_EQ(s.state().players[0].hand[engine::Resource::Brick], before[engine::Resource::Brick] - 2);
}

TEST_F(GameScreenDialogs, ABotsOfferOpensTheResponseDialog) {
    ScriptedSession& s = mainPhase(seatsOf({1, 0}), 3);
    // Seat 0 is a bot here; play until it is the bot's main phase, then let it offer to the human.
    for (int i = 0; i < 40 && !(s.state().phase == Phase::Main && s.state().currentPlayer == 0); ++i) {
        const std::uint8_t seat = s.state().seatToAct();
        s.inner.submit(s.state().legalActions(seat).front());
    }
    ASSERT_EQ(s.state().phase, Phase::Main);
    ASSERT_EQ(s.state().currentPlayer, 0);
    for (engine::PlayerState& p : const_cast<engine::GameState&>(s.state()).players)
        p.hand = engine::makeCounts(3, 3, 3, 3, 3);
    ASSERT_EQ(s.inner.submit(Action(
                  0, act::ProposeTrade{engine::makeCounts(1, 0, 0, 0, 0), engine::makeCounts(0, 0, 0, 0, 1), 0b10u})),
              kSubmitAccepted);
    // The bot keeps its move: the screen must not step it while the human answers.
    app().options.botDelay = 1000.0f;
    frame();
    EXPECT_EQ(access().actingSeat, 1);
    ASSERT_EQ(access().dialog, kDialogTradeResponse);
    EXPECT_EQ(access().dialogOfferId, s.state().offers[0].id);
    // Escape leaves it open; counter replaces it by the trade dialog with the sides swapped.
    tap(KEY_ESCAPE);
    EXPECT_EQ(access().dialog, kDialogTradeResponse);
    clickAt(kDialogX + 185 + 75, kDialogY + 223);
    ASSERT_EQ(access().dialog, kDialogTrade);
    EXPECT_NE(access().dialogIndex, 0);
    EXPECT_EQ(access().dialogCountsB, engine::makeCounts(1, 0, 0, 0, 0));
    EXPECT_EQ(access().dialogCountsA, engine::makeCounts(0, 0, 0, 0, 1));
    // Cancel: the automatic dialogs bring the response back, and accept takes the offer.
    clickAt(kDialogX + 380, kDialogY + 456);
    frame();
    ASSERT_EQ(access().dialog, kDialogTradeResponse);
    clickAt(kDialogX + 20 + 75, kDialogY + 223);
    EXPECT_EQ(access().dialog, kDialogNone);
    EXPECT_TRUE(s.state().offers.empty() || (s.state().offers[0].accepted & 0b10u) != 0);
}

// Once the screen has drawn a situation a few times, drawing it again allocates nothing: not for the
// human's turn with the action bar and the board prompt, with a tool's targets, with open offers under
// the author's row, nor while a bot's move is awaited.
TEST_F(GameScreenDialogs, SteadyFramesAllocateNothing) {
    const struct {
        const char* name;
        std::function<void()> setUp;
    } cases[] = {
        {"human to act in the main phase",
         [&] {
             mainPhase(seatsOf({0, 1, 1}), 3);
         }},
        {"road tool chosen",
         [&] {
             mainPhase(seatsOf({0, 1, 1}), 3);
             access().boardTool = kToolRoad;
         }},
        {"open offer of a local author", [&] { threeSeatsWithAnOffer(0b110u); }},
        {"a bot's move awaited",
         [&] {
             open(seatsOf({1, 1, 1, 1}), 3);
             screen->fastForward(120);
             app().options.botDelay = 1e9f;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        gfxtest::InjectMouseMove(640, 700);  // over no panel and no button
        for (int i = 0; i < 5; ++i) frame();
        const std::string status = screen->probeJson();
        const long before = allocationCount();
        for (int i = 0; i < 30; ++i) frame();
        EXPECT_EQ(allocationCount() - before, 0) << "allocations in 30 steady frames";
        // The frames were steady indeed: the screen shows what it showed before them.
        EXPECT_EQ(screen->probeJson(), status);
        screen.reset();
        app().options.botDelay = 0.45f;
    }
}

TEST_F(GameScreenDialogs, HotSeatCounterOfferIsAnsweredByTheCurrentPlayerFromTheOffers) {
    // Three human seats at one screen: seat 0 offers to seat 1, which counters through its response
    // dialog. The current player gets no response dialog; the counter-offer's row carries its accept,
    // reject and counter buttons (the author, seat 1, is local too but is not the seat at the screen).
    ScriptedSession& s = threeSeatsWithAnOffer(0b10u);
    ASSERT_EQ(s.state().offers.size(), 1u);
    s.inner.takeEvents();
    frame();
    ASSERT_EQ(access().actingSeat, 1);
    ASSERT_EQ(access().dialog, kDialogTradeResponse);
    clickAt(kDialogX + 185 + 75, kDialogY + 223);  // counter
    ASSERT_EQ(access().dialog, kDialogTrade);
    clickAt(kDialogX + 140, kDialogY + 456);  // offer the swapped sides back
    ASSERT_EQ(s.state().offers.size(), 2u);
    frame();
    EXPECT_EQ(access().actingSeat, 0);
    EXPECT_EQ(access().dialog, kDialogNone);
    // The panel's second row (the counter-offer, by seat 1 to seat 0): accept at (12, row + 80).
    const float row = 132 + 32 + 124;
    const engine::ResourceCounts hand = s.state().players[0].hand;
    clickAt(932 + 12 + 48, row + 80 + 17);
    ASSERT_FALSE(s.submitted.empty());
    const auto* accept = s.submitted.back().as<act::AcceptOffer>();
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(s.submitted.back().player, 0);
    // A counter-offer addresses one seat: accepting it completes the trade (ore for brick).
    EXPECT_EQ(s.state().players[0].hand[engine::Resource::Ore], hand[engine::Resource::Ore] + 1);
    EXPECT_EQ(s.state().players[0].hand[engine::Resource::Brick], hand[engine::Resource::Brick] - 1);
}

TEST_F(GameScreenDialogs, DevelopmentCardsDialogPlaysAKnight) {
    ScriptedSession& s = mainPhase(seatsOf({0, 0}), 2);
    ASSERT_EQ(s.state().phase, Phase::Main);
    auto& me = const_cast<engine::GameState&>(s.state()).players[0];
    me.devCards[0] = 1;     // a knight to play
    me.newDevCards[3] = 1;  // a year of plenty bought this turn
    frame();
    clickAt(616 + 62, 666 + 21);  // development cards
    ASSERT_EQ(access().dialog, kDialogDevCards);
    // Row 3 (year of plenty) has a disabled play button; row 0 (knight) plays.
    clickAt(kDialogX + 520 - 80, kDialogY + 52 + 64 * 3 + 26);
    EXPECT_EQ(access().dialog, kDialogDevCards);
    clickAt(kDialogX + 520 - 80, kDialogY + 52 + 26);
    EXPECT_EQ(access().dialog, kDialogNone);
    EXPECT_EQ(s.state().phase, Phase::Robber);
    ASSERT_FALSE(s.submitted.empty());
    EXPECT_TRUE(s.submitted.back().is<act::PlayKnight>());
}

}  // namespace
}  // namespace pelmora::client

namespace pelmora::client {
namespace {

// What the toolkit drew in the last frame (the language table is empty here, so every text is its key).
class GameScreenDrawn : public GameScreenTest {
protected:
    void SetUp() override {
        GameScreenTest::SetUp();
        app().ui.probing = true;
    }
    void TearDown() override {
        GameScreenTest::TearDown();
        app().ui.probing = false;
    }
    std::vector<ui::ProbeItem> drawn(std::string_view text, std::string_view kind = "button") {
        std::vector<ui::ProbeItem> found;
        for (const ui::ProbeItem& item : app().ui.probedItems())
            if (item.text == text && item.kind == kind) found.push_back(item);
        return found;
    }
};

TEST_F(GameScreenDrawn, ChatOnlyInNetworkGamesWithItsBubble) {
    ScriptedSession& s = open(seatsOf({0, 0}));
    frame();
    EXPECT_TRUE(drawn("chat.button").empty());
    s.networked = true;
    s.local = std::vector<std::uint8_t>{0};
    frame();
    ASSERT_EQ(drawn("chat.button").size(), 1u);
    // A long line from seat 1: the button counts it, and the bubble shows 40 bytes and the ellipsis.
    const std::string line = std::string(38, 'x') + "\xC3\xA9\xC3\xA9 and more";
    s.chat.push_back({1, line, ChatLine::kTyped});
    frame();
    EXPECT_TRUE(drawn("chat.button").empty());
    EXPECT_EQ(drawn("chat.button_unread").size(), 1u);
    EXPECT_EQ(drawn(std::string(38, 'x') + "\xC3\xA9\xE2\x80\xA6", "label").size(), 1u);
    // The bubble goes after four seconds.
    for (int i = 0; i < 245; ++i) frame();
    EXPECT_TRUE(drawn(std::string(38, 'x') + "\xC3\xA9\xE2\x80\xA6", "label").empty());
}

TEST_F(GameScreenDrawn, ReconnectingDisablesEveryBarButtonButTheCamera) {
    ScriptedSession& s = open(seatsOf({0, 0}));
    playSetupHumans(s);
    s.networked = true;
    // The bar's buttons, each at its cell: the roll button first, the camera button (which carries its
    // own label) in column 3 of the second row.
    auto barButtons = [&] {
        std::vector<ui::ProbeItem> found;
        for (const ui::ProbeItem& item : app().ui.probedItems())
            if (item.kind == "button" && item.rect.y >= 600) found.push_back(item);
        return found;
    };
    frame();
    ASSERT_EQ(barButtons().size(), 10u);
    EXPECT_TRUE(barButtons().front().enabled);  // roll
    s.status = kConnecting;
    frame();
    const std::vector<ui::ProbeItem> bar = barButtons();
    ASSERT_EQ(bar.size(), 10u);
    for (const ui::ProbeItem& item : bar) {
        const bool camera = item.rect.x == 1012 && item.rect.y == 666;
        EXPECT_EQ(item.enabled, camera) << item.rect.x << " " << item.rect.y;
    }
    EXPECT_EQ(drawn("hud.reconnecting", "label").size(), 1u);
}

TEST_F(GameScreenDrawn, BarButtonsShowTheirTipsUnderThePointerOnly) {
    ScriptedSession& s = open(seatsOf({0, 0}));
    playSetupHumans(s);
    frame();
    std::vector<ui::ProbeItem> firstRow;
    for (const ui::ProbeItem& item : app().ui.probedItems())
        if (item.kind == "button" && item.rect.y >= 600 && item.rect.y < 660) firstRow.push_back(item);
    ASSERT_GE(firstRow.size(), 5u);
    std::sort(firstRow.begin(), firstRow.end(), [](const auto& a, const auto& b) { return a.rect.x < b.rect.x; });
    const auto centre = [](const ui::ProbeItem& item) {
        return Vector2{item.rect.x + item.rect.width / 2, item.rect.y + item.rect.height / 2};
    };
    // Over the road button: its tip and, on the next line, what a road costs.
    const Vector2 road = centre(firstRow[1]);
    gfxtest::InjectMouseMove(road.x, road.y);
    frame();
    frame();
    const std::string roadTip = app().ui.tooltipText;
    EXPECT_EQ(roadTip.rfind(std::string(app().tr("action.road.tip")) + "\n", 0), 0u) << roadTip;
    EXPECT_GT(roadTip.size(), app().tr("action.road.tip").size() + 1);
    // Over the roll button: its own tip, nothing of the road's.
    const Vector2 roll = centre(firstRow[0]);
    gfxtest::InjectMouseMove(roll.x, roll.y);
    frame();
    frame();
    EXPECT_EQ(app().ui.tooltipText, app().tr("action.roll.tip"));
}

}  // namespace
}  // namespace pelmora::client

namespace pelmora::client {
namespace {

class GameScreenTradeLayout : public GameScreenDialogs {
protected:
    void SetUp() override {
        GameScreenDialogs::SetUp();
        app().ui.probing = true;
    }
    void TearDown() override {
        GameScreenDialogs::TearDown();
        app().ui.probing = false;
    }
    std::vector<ui::ProbeItem> items(std::string_view kind) {
        std::vector<ui::ProbeItem> found;
        for (const ui::ProbeItem& item : app().ui.probedItems())
            if (item.kind == kind) found.push_back(item);
        return found;
    }
    static bool overlap(const Rectangle& a, const Rectangle& b) {
        return std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x) > 0.5f &&
               std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y) > 0.5f;
    }
};

TEST_F(GameScreenTradeLayout, TargetBoxesOfSixPlayersFitTheDialog) {
    for (int players : {4, 5, 6}) {
        std::vector<SeatInfo> seats = seatsOf({0, 0, 0, 0});
        while (static_cast<int>(seats.size()) < players) seats.push_back(seats.front());
        ScriptedSession& s = mainPhase(std::move(seats), 2);
        ASSERT_EQ(s.state().phase, Phase::Main) << players;
        access().openDialog(kDialogTrade);
        frame();
        const std::vector<ui::ProbeItem> boxes = items("checkbox");
        ASSERT_EQ(boxes.size(), static_cast<std::size_t>(players - 1));
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_GE(boxes[i].rect.x, kDialogX + 20) << players;
            EXPECT_LE(boxes[i].rect.x + boxes[i].rect.width, kDialogX + 500) << players;
            if (i > 0) { EXPECT_FALSE(overlap(boxes[i - 1].rect, boxes[i].rect)) << players; }
        }
        access().dialog = kDialogNone;
    }
}

TEST_F(GameScreenTradeLayout, GameOverScoresOfSixPlayersStayAboveTheButtons) {
    for (int players : {4, 5, 6}) {
        std::vector<SeatInfo> seats = seatsOf({0, 0, 0, 0});
        while (static_cast<int>(seats.size()) < players) seats.push_back(seats.front());
        ScriptedSession& s = mainPhase(std::move(seats), 2);
        auto& st = const_cast<engine::GameState&>(s.state());
        st.phase = Phase::GameOver;
        st.winner = static_cast<std::uint8_t>(players - 1);
        frame();
        float lastScore = 0, firstScore = 1e9f, buttonsTop = 1e9f;
        int scores = 0;
        for (const ui::ProbeItem& item : app().ui.probedItems()) {
            if (item.key == "gameover.score") {
                ++scores;
                firstScore = std::min(firstScore, item.rect.y);
                lastScore = std::max(lastScore, item.rect.y + item.rect.height);
            } else if (item.kind == "button" && (item.text == "gameover.replay" || item.text == "dialog.pause.menu")) {
                buttonsTop = std::min(buttonsTop, item.rect.y);
            }
        }
        ASSERT_EQ(scores, players);
        EXPECT_LE(lastScore, buttonsTop) << players;
        // Four players keep the panel where it always was, centred on the window.
        if (players == 4) { EXPECT_FLOAT_EQ(firstScore, 720 / 2 - 150 + 80); }
        EXPECT_GE(firstScore, 0) << players;
        EXPECT_LE(buttonsTop + 46, 720) << players;
    }
}

TEST_F(GameScreenTradeLayout, TwoPartnersButtonsStayInsideTheOffersPanel) {
    ScriptedSession& s = threeSeatsWithAnOffer(0b110u);
    ASSERT_EQ(s.state().offers.size(), 1u);
    const std::uint32_t id = s.state().offers[0].id;
    ASSERT_EQ(s.inner.submit(Action(1, act::AcceptOffer{id})), kSubmitAccepted);
    ASSERT_EQ(s.inner.submit(Action(2, act::AcceptOffer{id})), kSubmitAccepted);
    s.inner.takeEvents();
    frame();
    std::vector<ui::ProbeItem> row;
    for (const ui::ProbeItem& item : items("button"))
        if (item.rect.x >= 932 && item.rect.y > 200 && item.rect.y < 300) row.push_back(item);
    // trade.with twice, edit, cancel: in this order, inside the 340-unit panel, apart.
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0].key, "trade.with");
    EXPECT_EQ(row[1].key, "trade.with");
    EXPECT_EQ(row[2].text.substr(0, 6), "trade.");
    for (std::size_t i = 0; i < row.size(); ++i) {
        EXPECT_LE(row[i].rect.x + row[i].rect.width, 932 + 340 - 4) << i;
        if (i > 0) {
            EXPECT_FALSE(overlap(row[i - 1].rect, row[i].rect)) << i;
            EXPECT_GT(row[i].rect.x, row[i - 1].rect.x) << i;
        }
    }
    // The second partner's button completes the trade with seat 2.
    clickAt(row[1].rect.x + row[1].rect.width / 2, row[1].rect.y + row[1].rect.height / 2);
    EXPECT_TRUE(s.state().offers.empty());
    ASSERT_FALSE(s.submitted.empty());
    const auto* confirm = s.submitted.back().as<act::ConfirmTrade>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->partner, 2);
}

}  // namespace
}  // namespace pelmora::client

namespace pelmora::client {
namespace {

// Layouts that must hold at large UI scales and with the real language files: nothing a player needs
// lies outside the 1280 × 720 window, under another panel, or cut short with an ellipsis.
class GameScreenFit : public GameScreenDialogs {
protected:
    void SetUp() override {
        GameScreenDialogs::SetUp();
        app().ui.probing = true;
    }
    void TearDown() override {
        GameScreenDialogs::TearDown();
        app().ui.probing = false;
        app().textTable.clear();
        uiScale = 1.0f;
    }
    void language(const std::string& code) {
        std::ifstream file("../assets/lang/" + code + ".lang", std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        ASSERT_FALSE(text.str().empty()) << code;
        app().textTable.clear();
        app().textTable.parse(text.str());
    }
    std::vector<ui::ProbeItem> items(std::string_view kind) {
        std::vector<ui::ProbeItem> found;
        for (const ui::ProbeItem& item : app().ui.probedItems())
            if (item.kind == kind) found.push_back(item);
        return found;
    }
    const ui::ProbeItem* keyed(std::string_view key) {
        for (const ui::ProbeItem& item : app().ui.probedItems())
            if (item.key == key) return &item;
        return nullptr;
    }
    const ui::ProbeItem* labelled(std::string_view text, std::string_view kind = "button") {
        for (const ui::ProbeItem& item : app().ui.probedItems())
            if (item.kind == kind && item.text == text) return &item;
        return nullptr;
    }
    static bool overlap(const Rectangle& a, const Rectangle& b) {
        return std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x) > 0.5f &&
               std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y) > 0.5f;
    }
    static bool inWindow(const Rectangle& r) {
        return r.x >= 0 && r.y >= 0 && r.x + r.width <= 1280.5f && r.y + r.height <= 720.5f;
    }
};

TEST_F(GameScreenFit, ChatPanelHasItsRoomAtEveryScaleAndItsQuickMessagesReadInFull) {
    struct Case {
        const char* language;
        float scale;
        int players;
    };
    const Case cases[] = {{"en", 1.0f, 4}, {"fr", 1.0f, 4}, {"en", 1.2f, 4}, {"fr", 1.3f, 4},
                          {"en", 1.3f, 6}, {"fr", 1.2f, 5}, {"en", 1.0f, 6}};
    for (const Case& c : cases) {
        const std::string name =
            std::string(c.language) + " " + std::to_string(c.scale) + " " + std::to_string(c.players);
        language(c.language);
        std::vector<SeatInfo> seats = seatsOf({0, 0, 0, 0});
        while (static_cast<int>(seats.size()) < c.players) seats.push_back(seats.front());
        ScriptedSession& s = open(std::move(seats));
        s.networked = true;
        s.local = std::vector<std::uint8_t>{0};
        uiScale = c.scale;
        access().chatOpen = true;
        frame();
        frame();
        // The panel is there: its input field, its send button and the eight quick messages.
        const std::vector<ui::ProbeItem> fields = items("field");
        ASSERT_EQ(fields.size(), 1u) << name;
        const ui::ProbeItem* send = labelled(app().tr("chat.send"));
        ASSERT_NE(send, nullptr) << name;
        std::vector<ui::ProbeItem> quick;
        for (int i = 0; i < 8; ++i) {
            const ui::ProbeItem* button = labelled(app().tr(quickMessageKey(i)));
            ASSERT_NE(button, nullptr) << name << " " << i;
            quick.push_back(*button);
            EXPECT_TRUE(button->whole.empty()) << name << ": " << button->whole << " reads " << button->text;
        }
        // Inside the window and clear of the player panels (the first panel), the status bar and the chat
        // button.
        const Rectangle players = items("panel").front().rect;
        const ui::ProbeItem* status = keyed("#status");
        ASSERT_NE(status, nullptr);
        const ui::ProbeItem* chatButton = labelled(app().tr("chat.button"));
        ASSERT_NE(chatButton, nullptr) << name;
        std::vector<Rectangle> parts{fields[0].rect, send->rect};
        for (const ui::ProbeItem& q : quick) parts.push_back(q.rect);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(inWindow(parts[i])) << name << " part " << i;
            EXPECT_FALSE(overlap(parts[i], players)) << name << " part " << i;
            EXPECT_FALSE(overlap(parts[i], status->rect)) << name << " part " << i;
            EXPECT_FALSE(overlap(parts[i], chatButton->rect)) << name << " part " << i;
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(overlap(parts[i], parts[j])) << name << " " << i << " " << j;
        }
        // A line sent to the chat is shown in the panel.
        s.chat.push_back({1, "ahoy", ChatLine::kTyped});
        frame();
        bool shown = false;
        for (const ui::ProbeItem& item : items("label")) shown = shown || item.text.find("ahoy") != std::string::npos;
        EXPECT_TRUE(shown) << name;
    }
}

TEST_F(GameScreenFit, TheFirstSeatsBubbleHidesNoStatusText) {
    ScriptedSession& s = open(seatsOf({0, 0, 0}));
    s.networked = true;
    s.local = std::vector<std::uint8_t>{1};
    for (float scale : {1.0f, 1.3f}) {
        uiScale = scale;
        s.chat.push_back({0, "a line from the first seat", ChatLine::kTyped});
        frame();
        const ui::ProbeItem* bubble = labelled("a line from the first seat", "label");
        const ui::ProbeItem* status = keyed("#status");
        ASSERT_NE(bubble, nullptr) << scale;
        ASSERT_NE(status, nullptr) << scale;
        EXPECT_FALSE(overlap(bubble->rect, status->rect)) << scale << ": bubble at " << bubble->rect.y;
        // Still beside the first seat's row (rows start at 14 and are 62 high).
        EXPECT_LT(bubble->rect.y, (14 + 62) * scale) << scale;
    }
}

TEST_F(GameScreenFit, OpenOffersStayBelowTheCornerButtonsWhenNoDieShows) {
    language("en");
    ScriptedSession& s = threeSeatsWithAnOffer(0b110u);
    ASSERT_EQ(s.state().offers.size(), 1u);
    const std::int32_t rolled[2] = {access().dice.values[0], access().dice.values[1]};
    for (bool dice : {false, true}) {
        if (dice) {
            access().dice.values[0] = rolled[0];
            access().dice.values[1] = rolled[1];
        } else {
            access().dice.values[0] = access().dice.values[1] = 0;  // as after a resume
        }
        frame();
        const ui::ProbeItem* title = labelled(app().tr("trade.open_offers"), "label");
        ASSERT_NE(title, nullptr) << dice;
        EXPECT_TRUE(title->whole.empty()) << title->text;
        const ui::ProbeItem* help = labelled("?");
        ASSERT_NE(help, nullptr);
        const ui::ProbeItem* settings = nullptr;
        for (const ui::ProbeItem& item : items("button"))
            if (item.text.empty() && item.rect.x == help->rect.x) settings = &item;
        ASSERT_NE(settings, nullptr);
        Rectangle panel{};
        for (const ui::ProbeItem& item : items("panel"))
            if (item.rect.x <= title->rect.x && item.rect.y <= title->rect.y && title->rect.y < item.rect.y + 40)
                panel = item.rect;
        ASSERT_GT(panel.width, 0) << dice;
        EXPECT_FALSE(overlap(panel, help->rect)) << dice;
        EXPECT_FALSE(overlap(panel, settings->rect)) << dice;
        if (dice) { EXPECT_FLOAT_EQ(panel.y, 132) << "below the dice, as before"; }
    }
}

TEST_F(GameScreenFit, DevelopmentCardDescriptionsAreReadInFull) {
    for (const char* code : {"en", "fr"}) {
        language(code);
        ScriptedSession& s = mainPhase(seatsOf({0, 0}), 2);
        ASSERT_EQ(s.state().phase, Phase::Main);
        auto& me = const_cast<engine::GameState&>(s.state()).players[0];
        me.devCards = {1, 1, 0, 2, 1};
        access().openDialog(kDialogDevCards);
        frame();
        if (const char* folder = std::getenv("PELMORA_SCREENSHOT_DIR"); folder != nullptr && *folder != '\0')
            TakeScreenshot((std::string(folder) + "/dev_cards_" + code + ".png").c_str());
        for (int i = 0; i < engine::kDevCardKinds; ++i) {
            const std::string key = std::string(devCardKey(static_cast<std::uint8_t>(i))) + ".desc";
            const std::string_view desc = app().tr(key);
            const ui::ProbeItem* drawn = nullptr;
            for (const ui::ProbeItem& item : app().ui.probedItems())
                if (item.origin == desc.data()) drawn = &item;
            ASSERT_NE(drawn, nullptr) << code << " " << key;
            EXPECT_TRUE(drawn->whole.empty()) << code << " " << key << " reads " << drawn->text;
            EXPECT_EQ(drawn->text, desc) << code;
            // Between its heading and the next row (rows of 64 from 52).
            const float rowTop = kDialogY + 52 + 64 * static_cast<float>(i);
            EXPECT_GE(drawn->rect.y, rowTop + 24) << code << " " << key;
            EXPECT_LE(drawn->rect.y + drawn->rect.height, rowTop + 64 + 0.5f) << code << " " << key;
        }
        access().dialog = kDialogNone;
    }
}

TEST_F(GameScreenFit, PartnerButtonsShowTheWholeNameOfABot) {
    language("en");
    ScriptedSession& s = threeSeatsWithAnOffer(0b110u);
    const std::uint32_t first = s.state().offers[0].id;
    auto& seats = const_cast<std::vector<SeatInfo>&>(s.inner.seats());
    seats[1].name = "Player 2 (bot)";
    seats[2].name = "Player 3 (bot)";
    // One partner (the other declines), then both: the narrower buttons of two partners too.
    std::uint32_t id = first;
    for (std::uint8_t partner : {1, 2}) {
        if (partner == 2) {
            ASSERT_EQ(s.inner.submit(Action(0, act::WithdrawOffer{id})), kSubmitAccepted);
            ASSERT_EQ(s.inner.submit(Action(0, act::ProposeTrade{engine::makeCounts(1, 0, 0, 0, 0),
                                                                 engine::makeCounts(0, 0, 0, 0, 1), 0b110u})),
                      kSubmitAccepted);
            id = s.state().offers.back().id;
        }
        ASSERT_EQ(s.inner.submit(Action(1, act::AcceptOffer{id})), kSubmitAccepted);
        if (partner == 1) {
            ASSERT_EQ(s.inner.submit(Action(2, act::DeclineOffer{id})), kSubmitAccepted);
        } else {
            ASSERT_EQ(s.inner.submit(Action(2, act::AcceptOffer{id})), kSubmitAccepted);
        }
        s.inner.takeEvents();
        frame();
        std::vector<std::string> names;
        for (const ui::ProbeItem& item : items("button")) {
            if (item.key != "trade.with") continue;
            EXPECT_TRUE(item.whole.empty()) << int(partner) << ": " << item.text;
            EXPECT_LE(item.rect.x + item.rect.width, 1280 - 8 + 0.5f);
            names.push_back(item.text);
        }
        ASSERT_EQ(names.size(), partner) << "one button per partner who accepted";
        for (std::size_t k = 0; k < names.size(); ++k)
            EXPECT_NE(names[k].find("Player " + std::to_string(k + 2) + " (bot)"), std::string::npos) << names[k];
    }
}

TEST_F(GameScreenFit, AFastReplayKeepsOneChangeLabelPerCardKind) {
    ScriptedSession& s = mainPhase(seatsOf({0, 0}), 2);
    ASSERT_EQ(s.state().phase, Phase::Main);
    frame();
    access().handChanges.clear();  // the labels of the set-up are gone
    auto& me = const_cast<engine::GameState&>(s.state()).players[0];
    // Eight quick gains of brick, one a frame, as a replay at a high speed shows them.
    for (int i = 0; i < 8; ++i) {
        me.hand[0] += 1;
        frame();
    }
    std::vector<ui::ProbeItem> labels;
    for (const ui::ProbeItem& item : items("label"))
        if (!item.text.empty() && (item.text[0] == '+' || item.text[0] == '-')) labels.push_back(item);
    // The brick's column (the first card, at 18): one label that sums the eight.
    std::vector<ui::ProbeItem> brick;
    for (const ui::ProbeItem& label : labels)
        if (label.rect.x == 18) brick.push_back(label);
    ASSERT_EQ(brick.size(), 1u) << "one label for the brick";
    EXPECT_EQ(brick[0].text, "+8");

    // A loss once that label has done rising and fades at the top joins it there: a new label would rise
    // into it.
    ASSERT_EQ(access().handChanges.size(), 1u);
    access().handChanges[0].age = 1.0f;
    me.hand[0] -= 2;
    frame();
    brick.clear();
    for (const ui::ProbeItem& item : items("label"))
        if (item.rect.x == 18 && !item.text.empty() && (item.text[0] == '+' || item.text[0] == '-'))
            brick.push_back(item);
    ASSERT_EQ(brick.size(), 1u) << "still one label for the brick";
    EXPECT_EQ(brick[0].text, "+6");
    EXPECT_LT(access().handChanges[0].age, 1.0f) << "its fading started over";
}

}  // namespace
}  // namespace pelmora::client
