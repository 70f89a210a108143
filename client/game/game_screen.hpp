// The screen of a running game (local hot seat with bots, a network game or a replay): the board with
// its picking, the action bar, the panels, the modal dialogs, trading, the development cards, the replay
// controls and the chat. The App creates it with the session it hands over, calls update(dt) and then
// draw() once a frame, and polls leaveRequested and replayRequested; the screen never leaves by itself.
// Tests reach the rest through GameScreenTestAccess (game_screen_fixture.hpp).
//
// game_screen.cpp: construction, the per-frame update and draw, submission, events, keys, pacing.
// game_panels.cpp: status bar, corner buttons, dice, game log, hand, card widgets, pause, game over.
// player_panels.cpp: the seat rows. action_bar.cpp: the button grid. game_dialogs.cpp: the modal frame
// and the choice, discard, year-of-plenty, monopoly, bank and gold dialogs. trade_dialogs.cpp: the trade
// proposal and response dialogs and the open offers. dev_cards_dialog.cpp, replay_controls.cpp, chat.cpp.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/random_bot.hpp"
#include "board_camera.hpp"
#include "board_renderer.hpp"
#include "client/game/board_prompt.hpp"
#include "client/game/status_line.hpp"
#include "client/session/game_session.hpp"
#include "client/app/rules_dialog.hpp"
#include "client/app/settings_dialog.hpp"
#include "dice_view.hpp"
#include "engine/action.hpp"
#include "engine/state.hpp"
#include "gfx.hpp"

namespace pelmora::client {

class App;
class ReplaySession;
struct TextTable;
enum class SoundEffect : std::uint8_t;

namespace ui {
class Ui;
enum class Align : std::uint8_t;
}

// The dialogs of the screen (values of GameScreen::dialog).
enum : std::int32_t {
    kDialogNone = 0,
    kDialogDiscard = 1,
    kDialogChoice = 2,
    kDialogYearOfPlenty = 3,
    kDialogMonopoly = 4,
    kDialogDevCards = 5,
    kDialogBank = 6,
    kDialogTrade = 7,
    kDialogTradeResponse = 8,
    kDialogPause = 9,
    kDialogGold = 10,
    kDialogImprovement = 11,
    kDialogProgressHand = 12,
    kDialogProgressCard = 13,
    kDialogProgressDeck = 14,
    kDialogProgressPick = 15,
    kDialogGiveCards = 16,
    kDialogHarbor = 17,
    kDialogLast = 17,
};

struct ScreenPulse {
    std::uint8_t kind = 0;  // 0 vertex, 1 edge, 2 robber
    std::uint16_t target = 0;
    float age = 0.0f;
};

struct HandChange {
    std::uint8_t kind = 0;
    std::int32_t delta = 0;
    float age = 0.0f;
};

struct ChatEntry {
    std::uint8_t seat = 0;
    std::string text;
    std::int32_t quick = -1;
    double time = 0.0;
};

// The chat log's bound and the bubble's: lines kept, seconds shown, bytes of typed text shown.
inline constexpr std::size_t kChatLogLines = 60;
inline constexpr double kBubbleSeconds = 4.0;
inline constexpr std::size_t kBubbleBytes = 40;
inline constexpr std::size_t kChatInputBytes = 200;
inline constexpr std::int32_t kChatFieldId = 50;
inline constexpr std::size_t kGameLogLines = 80;

// "emote." and the code in decimal.
std::string quickMessageKey(std::int32_t code);
// The text at most `limit` bytes long, cut before a UTF-8 continuation byte and followed by "…" when cut.
std::string bubbleText(std::string_view text, std::size_t limit);
// The text without bytes below 32 and without 127 (what --verbose prints of other players' words).
std::string printableText(std::string_view text);
// The step the replay speed button shows for a speed, and the one a click sets.
float replayShownSpeed(float speed);
float replayNextSpeed(float speed);
// The replay position for a click at t (0..1, clamped) of a bar of n actions: n t rounded half away from 0.
std::uint64_t replaySeekTarget(std::uint64_t n, float t);

class GameScreen {
public:
    GameScreen(App* owner, std::unique_ptr<GameSession> ownedSession);
    ~GameScreen();
    GameScreen(const GameScreen&) = delete;
    GameScreen& operator=(const GameScreen&) = delete;

    // Once a frame: update, then draw. drawBoard is draw's first two steps alone (the board image and the
    // number-token labels); fastForward has the session step its bots n times (fewer when one has no
    // move), without animating what they did.
    void update(float dt);
    void draw();
    void drawBoard();
    void fastForward(int n);
    bool showsReplay() const { return replay != nullptr; }
    // The probe's view of the screen: one JSON object (phase, acting seat, dialog, prompt, targets in window
    // pixels, seats with points, game over, replay position).
    std::string probeJson() const;

    std::unique_ptr<GameSession> session;
    // Set by the screen, read and acted on by the application: the screen never leaves by itself.
    bool leaveRequested = false;
    bool replayRequested = false;
    // The time (seconds) the HUD took in the last draw, for the benchmark.
    double hudSeconds = 0.0;

private:
    friend class GameScreenTestAccess;

    // --- The moves and the state of play, as the panels and dialogs share them ---
    void submit(const engine::Action& action);
    void openDialog(std::int32_t n);
    void appendLog(const std::string& text);
    bool isLocalSeat(std::uint8_t seat) const;
    bool canAct() const;
    std::string seatName(std::uint8_t seat) const;
    std::optional<float> turnTimerOf(std::uint8_t seat) const;
    // The keldar controls (game_screen_keldar.cpp). syncKeldarDialogs opens the decision dialog the shown
    // phase demands of the acting seat (true: one applies) and closes one whose phase has passed.
    bool syncKeldarDialogs();
    float barbarianTrackTop() const;
    std::string barbarianTooltip() const;
    void playProgressCard(std::uint8_t card);

    // Legal-action computations in the last update.
    int legalComputations = 0;
    render::BoardCamera camera;
    render::DiceView dice;
    std::uint8_t actingSeat = 0;
    std::vector<engine::Action> legalActions;
    std::uint8_t boardTool = kToolNone;
    std::uint16_t pendingPick = engine::kNoIndex;
    BoardPrompt prompt;
    std::int32_t dialog = kDialogNone;
    engine::ResourceCounts dialogCountsA;
    engine::ResourceCounts dialogCountsB;
    std::uint32_t dialogTargets = 0;
    std::int32_t dialogIndex = 0;
    std::uint32_t dialogOfferId = 0;
    std::uint8_t dialogSeat = 0;
    std::uint8_t dialogPick1 = 0;
    std::uint8_t dialogPick2 = 0;
    std::uint8_t progressCardChoice = 0;
    std::uint8_t metropolisTrack = 0;
    std::int32_t alchemistDice[2] = {1, 1};
    std::deque<std::string> gameLog;
    std::string toastText;
    float toastTimer = 0.0f;
    float botTimer = 0.0f;
    std::int32_t rollCount = 0;
    ReplaySession* replay = nullptr;
    std::deque<ChatEntry> chatLog;
    bool chatOpen = false;
    std::string chatInput;
    std::int32_t chatUnread = 0;
    bool rulesOpen = false;
    std::vector<HandChange> handChanges;
    std::vector<ScreenPulse> pulses;

    App& app;
    std::unique_ptr<render::BoardRenderer> renderer;
    std::uint16_t hoverTarget = engine::kNoIndex;
    bool boardClicked = false;
    std::vector<engine::Action> choices;
    std::vector<engine::Action> toolActions;
    std::vector<std::string_view> logLines;  // the log panel's shown lines, reused from frame to frame
    bool logExpanded = false;
    std::vector<TurnTimer> turnTimers;
    ai::RandomBot debugBot{12345};
    RulesDialog rulesDialog;
    SettingsDialog settingsDialog;
    bool settingsOpen = false;
    RenderTexture2D boardTarget{};
    bool boardTargetActive = false;
    std::string hoverTooltip;
    engine::ResourceCounts handSnapshot;
    std::uint8_t handSeat = engine::kNoSeat;

    void processEvents(bool animate);
    std::uint8_t viewSeat() const;
    bool chatInputFocused() const;

    // Panels (UI units; W and H the logical window).
    void drawStatusBar(float W);
    void drawCornerButtons(float W);
    // The left edge of the rules and settings buttons' column (UI units), which ends at y 102.
    static float cornerButtonsLeft(float W);
    static constexpr float kCornerButtonsBottom = 102;
    void drawDice(float W);
    void drawGameLog(float H);
    void drawHand(float H);
    void drawGameOver(float W, float H);
    void drawPauseDialog(float x, float y, float w);
    void drawPlayerPanels();
    void drawActionBar(float W, float H);
    void drawReplayControls(float W, float H);
    void drawOpenOffers(float W);
    // The parts of one row of the open offers: what it trades and how each addressed seat answered, then
    // the buttons of the author's or of a responder's local seat (true when a button submitted a move,
    // which ends the drawing of the rows).
    void drawOfferSummary(const engine::TradeOffer& offer, float left, float row);
    bool drawAuthorButtons(const engine::TradeOffer& offer, float left, float by);
    bool drawResponderButtons(const engine::TradeOffer& offer, std::uint8_t responder, float left, float by);
    void drawDialog(float W, float H);
    void drawChoiceDialog(float x, float y, float w);
    void drawDiscardDialog(float x, float y, float w);
    void drawYearOfPlentyDialog(float x, float y, float w);
    void drawMonopolyDialog(float x, float y, float w);
    void drawBankDialog(float x, float y, float w);
    void drawGoldDialog(float x, float y, float w);
    void drawDevCardsDialog(float x, float y, float w);
    void drawTradeDialog(float x, float y, float w);
    void drawTradeResponseDialog(float x, float y, float w);
    void pollChat();
    void drawChatPanel(float H);
    void drawChatButton(float H);
    void drawChatBubble(std::uint8_t seat, float x, float y);
    void drawBarbarianTrack(float W);
    void drawImprovementDialog(float x, float y, float w);
    void drawProgressDeckDialog(float x, float y, float w);
    void drawHarborDialog(float x, float y, float w);
    void drawProgressHandDialog(float x, float y, float w);
    void drawProgressCardDialog(float x, float y, float w);
    void drawProgressPickDialog(float x, float y, float w);
    void drawGiveCardsDialog(float x, float y, float w);
    // The legal plays of a progress card, in list order; whether the engine accepts an action now.
    std::vector<engine::Action> progressCandidates(std::uint8_t card) const;
    bool accepts(const engine::Action& action) const;

    // Card widgets (UI units).
    void drawResourceCard(Rectangle r, std::uint8_t kind, std::int32_t count, bool dim);
    void drawCardRow(float x, float y, const engine::ResourceCounts& counts, float width, float maxCardWidth);
    void cardPicker(float x, float y, engine::ResourceCounts& counts, const engine::ResourceCounts& limits,
                    std::int32_t kinds);

    ui::Ui& ui() const;
    const TextTable& texts() const;
    float scale() const;
    // A rectangle in UI units turned into window pixels.
    Rectangle px(float x, float y, float w, float h) const;
    Rectangle px(Rectangle r) const;
    Vector2 pt(float x, float y) const;
    void text(std::string_view s, Rectangle unitRect, float size, Color c, ui::Align align, bool bold);
    bool button(Rectangle unitRect, std::string_view label, Color c, bool enabled, std::string_view tip = {});
    bool standardButton(Rectangle unitRect, std::string_view label, bool enabled, std::string_view tip = {});
    void panel(Rectangle unitRect);
    void dialogTitle(float x, float y, float w, std::string_view title);
    // The seats' names, rebuilt only when one changes, so that a steady frame builds nothing.
    const std::vector<std::string>& seatNames() const;
    mutable std::vector<std::string> seatNames_;
    mutable std::uint64_t seatNamesVersion_ = 0;  // counts the rebuilds of seatNames_
    // What drawBoardScene hands the renderer as the prompt.
    render::BoardPrompt shownPrompt_;
    // The key's text with its arguments, in one of the buffers that the frame's texts keep from frame to
    // frame (draw starts again at the first); valid until the next draw.
    std::string_view translateArgs(std::string_view key, std::initializer_list<std::string_view> args);
    // countedTextWith into the screen's kept buffers: the key's ".one" entry for a singular count.
    std::string_view countedText(std::string_view key, std::initializer_list<std::string_view> args,
                                 std::int64_t count);
    std::string& frameText();
    std::deque<std::string> frameTexts_;
    std::size_t frameTextsUsed_ = 0;
    // The status line, built again only when what it reads changes.
    std::string statusText_;
    StatusLineKey statusKey_{};
    std::uint64_t statusNames_ = 0;
    std::string statusLanguage_;
    std::size_t statusEntries_ = 0;
    bool statusBuilt_ = false;
    // The open-offers panel's rows and the seats' answers under an offer, kept from frame to frame.
    std::vector<engine::TradeOffer> offersShown_;
    std::vector<engine::Action> offerConfirms_;

    void chooseActingSeat();
    void refreshLegalActions();
    bool hasLegal(std::size_t alternative) const;
    void stepPulses(float dt);
    void paceBots(float dt);
    void automaticDialogs();
    void handleKeys();
    void updatePrompt();
    void buildPrompt();
    bool waitsForBots() const;
    void updateBoardInput(float dt);
    void prepareBoardImage();
    void drawBoardScene(int width, int height);
    void playEffect(SoundEffect effect);
    void debugBotMove();
    const engine::GameState& state() const { return session->state(); }

    int boardTargetWidth_ = 0;
    int boardTargetHeight_ = 0;
    bool offersEnded_ = false;  // a submission ended the open-offers panel's drawing this frame
    // The phase and acting seat the board tool was last shown in: a tool does not outlive either.
    engine::Phase toolPhase_ = engine::Phase::SetupSettlement;
    std::uint8_t toolSeat_ = engine::kNoSeat;
};

}  // namespace pelmora::client
