// The game screen's life, per-frame update and draw, submission, events, the log, keys, pacing and the
// board picking.
#include "client/game/game_screen.hpp"
#include "client/game/screen_style.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <span>

#include "client/app/app.hpp"
#include "client/game/event_log_text.hpp"
#include "client/game/game_text_keys.hpp"
#include "client/game/text_format.hpp"
#include "client/game/tooltips.hpp"
#include "client/session/replay_session.hpp"
#include "client/ui/ui.hpp"
#include "board_shader.hpp"
#include "hex_geometry.hpp"

namespace pelmora::client {

using engine::Action;
using engine::GameState;
using engine::Phase;
namespace act = engine::action;
namespace ev = engine::event;

namespace {

// Seconds after a roll before a bot may step in a live game. drawDice uses the same 0.9 to reveal
// the sum, so keep both equal.
constexpr float kDiceSettle = 0.9f;
constexpr float kPulseLife = 0.45f;
constexpr float kToastSeconds = 3.0f;
// Height of the plane on which the mouse position is looked up. Targets and tooltips share it, so
// both refer to the same spot on the board.
constexpr float kPickHeight = 0.22f;

// The dialogs that only the decision they ask for closes: Escape leaves them open, and the automatic
// dialogs take them away as soon as the screen can no longer act for the seat that owes the decision.
bool closedOnlyByDecision(std::int32_t dialog) {
    // A dialog missing from this list can be dismissed with Escape and stays open when the seat
    // can no longer act, so a new compulsory dialog has to be added here.
    switch (dialog) {
        case kDialogDiscard:
        case kDialogTradeResponse:
        case kDialogGold:
        case kDialogProgressDeck:
        case kDialogProgressPick:
        case kDialogGiveCards:
        case kDialogHarbor: return true;
        default: return false;
    }
}

}  // namespace

std::string quickMessageKey(std::int32_t code) { return "emote." + std::to_string(code); }

// The limit counts bytes, not characters, and the ellipsis comes on top of it. The cut moves back
// over UTF-8 continuation bytes so that no character is split: "aé" is three bytes, and a limit of
// 2 would fall inside the second character, so only "a" is kept.
std::string bubbleText(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    std::size_t m = limit;
    while (m > 0 && (static_cast<unsigned char>(text[m]) & 0xC0) == 0x80) --m;
    return std::string(text.substr(0, m)) + "\xE2\x80\xA6";
}

std::string printableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, UTF-8 bytes would be negative and fall under the test for 32. The
        // unsigned value keeps them, and only control characters are dropped.
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b == 127) continue;
        out.push_back(c);
    }
    return out;
}

// Rounds up to the nearest step the controls can show: 3 becomes 4, and everything above 4 becomes
// 8.
float replayShownSpeed(float speed) {
    if (speed <= 1.0f) return 1.0f;
    if (speed <= 2.0f) return 2.0f;
    if (speed <= 4.0f) return 4.0f;
    return 8.0f;
}

// Steps on from the shown speed rather than the stored one, then wraps round: 3 is shown as 4 and
// goes to 8, and 8 goes back to 1.
float replayNextSpeed(float speed) {
    const float shown = replayShownSpeed(speed);
    return shown >= 8.0f ? 1.0f : shown * 2.0f;
}

// Maps a position along the bar, 0 to 1, to the nearest action: n = 10 and t = 0.26 give
// floor(3.1) = 3. The final minimum keeps the result within n even when a very large n is rounded
// up as a double.
std::uint64_t replaySeekTarget(std::uint64_t n, float t) {
    if (!(t > 0.0f)) t = 0.0f;  // also NaN from a zero-width bar
    if (t > 1.0f) t = 1.0f;
    const double target = std::floor(static_cast<double>(n) * static_cast<double>(t) + 0.5);
    return std::min<std::uint64_t>(n, static_cast<std::uint64_t>(target));
}

// ---- Life ----------------------------------------------------------------------------------------------

GameScreen::GameScreen(App* owner, std::unique_ptr<GameSession> ownedSession)
    : session(std::move(ownedSession)), app(*owner) {
    camera.reset();
    renderer = std::make_unique<render::BoardRenderer>(&app.modelLibrary, app.boardShader);
    // Starts well past kDiceSettle, so that bots do not wait for a roll that has not been made.
    dice.timer = 10.0f;
    // A second view of the object that session owns, null for any session that is not a replay.
    // The rest of the screen tests it to tell a replay from a live game, and it must not outlive
    // session.
    replay = dynamic_cast<ReplaySession*>(session.get());
    camera.setMode(app.settings.orbit_camera ? 0 : 1);
    if (state().board) {
        const geom::BoardBounds bounds = geom::boardBounds(*state().board);
        camera.fitToBoard(bounds.centre, bounds.radius);
    }
    dice.create(&app.modelLibrary, 360, 180);
    // Events already waiting are written to the log without sounds or pulses. This comes last
    // because a waiting dice roll needs the dice set up above.
    processEvents(false);
}

// Releases what this screen made on the graphics device, so it must run while the window is still
// open. The model library and the board shader belong to the app and are left alone.
GameScreen::~GameScreen() {
    dice.release();
    if (boardTarget.id != 0) UnloadRenderTexture(boardTarget);
    renderer.reset();
}

ui::Ui& GameScreen::ui() const { return app.ui; }
const TextTable& GameScreen::texts() const { return app.textTable; }
float GameScreen::scale() const { return app.ui.scale; }

Rectangle GameScreen::px(float x, float y, float w, float h) const { return app.ui.rect(x, y, w, h); }
Rectangle GameScreen::px(Rectangle r) const { return app.ui.rect(r); }
Vector2 GameScreen::pt(float x, float y) const { return app.ui.point(x, y); }

// Hands out strings from a pool that draw() starts anew each frame, so their memory is reused.
// Views of earlier strings are still in use when the pool grows, so its container must not move
// its elements.
std::string& GameScreen::frameText() {
    if (frameTextsUsed_ == frameTexts_.size()) frameTexts_.emplace_back();
    return frameTexts_[frameTextsUsed_++];
}

// The returned view holds until a later draw() reuses its string. Text that has to last longer
// must be copied, as drawStatusBar does with statusText_.
std::string_view GameScreen::translateArgs(std::string_view key, std::initializer_list<std::string_view> args) {
    std::string& out = frameText();
    texts().translateArgsInto(out, key, std::span<const std::string_view>(args.begin(), args.size()));
    return out;
}

std::string_view GameScreen::countedText(std::string_view key, std::initializer_list<std::string_view> args,
                                         std::int64_t count) {
    // When the language uses the singular for this count, the key with ".one" added is tried
    // first. A table without that entry falls back to the plain key, so translations may leave it
    // out.
    if (singularCount(texts(), count)) {
        std::string& singular = frameText();
        singular.assign(key);
        singular += ".one";
        if (texts().contains(singular)) return translateArgs(singular, args);
    }
    return translateArgs(key, args);
}

// Takes UI units for both the rectangle and the size and converts them here. Values that have
// already been through px() or pt() must go to ui() directly.
void GameScreen::text(std::string_view s, Rectangle r, float size, Color c, ui::Align align, bool bold) {
    ui().text(s, px(r), size * scale(), c, align, bold);
}
bool GameScreen::button(Rectangle r, std::string_view label, Color c, bool enabled, std::string_view tip) {
    return ui().button(px(r), label, c, enabled, tip);
}
bool GameScreen::standardButton(Rectangle r, std::string_view label, bool enabled, std::string_view tip) {
    return ui().standardButton(px(r), label, enabled, tip);
}
void GameScreen::panel(Rectangle r) { ui().panel(px(r)); }
void GameScreen::dialogTitle(float x, float y, float w, std::string_view title) {
    text(title, {x + 20, y + 12, w - 40, 32}, 20, ui::palette::InkDark, ui::Align::Left, true);
}

// Keeps a copy of the session's names and compares it on every call. The version rises only when a
// name or the number of seats differs, which lets callers that cache text notice a change cheaply.
const std::vector<std::string>& GameScreen::seatNames() const {
    const std::vector<SeatInfo>& seats = session->seats();
    bool same = seatNames_.size() == seats.size();
    for (std::size_t i = 0; same && i < seats.size(); ++i) same = seatNames_[i] == seats[i].name;
    if (!same) {
        seatNames_.resize(seats.size());
        for (std::size_t i = 0; i < seats.size(); ++i) seatNames_[i] = seats[i].name;
        ++seatNamesVersion_;
    }
    return seatNames_;
}

// ---- Queries -------------------------------------------------------------------------------------------

bool GameScreen::isLocalSeat(std::uint8_t seat) const { return session->isLocalSeat(seat); }

// The gate for everything a person can do here: false after the game ends, for seats that are not
// local, for bots, and while the connection is being made or is lost. refreshLegalActions then
// empties the list, so keys, prompt and board clicks have nothing to offer.
bool GameScreen::canAct() const {
    if (state().phase == Phase::GameOver) return false;
    if (!state().isSeat(actingSeat) || !isLocalSeat(actingSeat)) return false;
    if (session->isBotSeat(actingSeat)) return false;
    const int status = session->connectionStatus();
    return status != kConnecting && status != kDisconnected;
}

// The seat whose hand is shown: the acting seat if it is local, otherwise the first local one, so
// an opponent's turn does not replace the player's hand. Without a local seat it falls back to the
// acting seat.
std::uint8_t GameScreen::viewSeat() const {
    if (isLocalSeat(actingSeat)) return actingSeat;
    return session->firstLocalSeat().value_or(actingSeat);
}

std::string GameScreen::seatName(std::uint8_t seat) const {
    const auto& seats = session->seats();
    if (seat < seats.size()) return seats[seat].name;
    return "?";
}

bool GameScreen::chatInputFocused() const { return app.ui.focusedId == kChatFieldId; }

std::optional<float> GameScreen::turnTimerOf(std::uint8_t seat) const {
    for (const TurnTimer& timer : turnTimers)
        if (timer.seat == seat) return timer.secondsLeft;
    return std::nullopt;
}

// The argument is the position of an action type in the Action variant, not a position in
// legalActions.
bool GameScreen::hasLegal(std::size_t alternative) const {
    return std::any_of(legalActions.begin(), legalActions.end(),
                       [&](const Action& a) { return a.index() == alternative; });
}

// ---- Actions, events and the log ------------------------------------------------------------------------

void GameScreen::playEffect(SoundEffect effect) { app.audio.playEffect(effect); }

// A result below kRefused means the action was taken, and its events are handled at once.
// Otherwise the low byte is the rule error to show. Refusals that arrive later come through
// takeRejections in update().
void GameScreen::submit(const Action& action) {
    const std::uint16_t result = session->submit(action);
    if (result < kRefused) {
        processEvents(true);
        return;
    }
    toastText = ruleErrorText(texts(), static_cast<std::uint8_t>(result & 0xFF));
    playEffect(SoundEffect::Error);
    toastTimer = kToastSeconds;
}

void GameScreen::appendLog(const std::string& text) {
    std::size_t start = 0;
    // The text is split at line breaks and empty pieces are dropped, so "a", two breaks and "b"
    // give two entries. Running while start equals the size is fine: find returns npos and the
    // next start ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) {
            std::string piece = text.substr(start, end - start);
            if (app.options.verbose) {
                const std::string shown = printableText(piece);
                std::printf("%s\n", shown.c_str());
                std::fflush(stdout);
            }
            gameLog.push_back(std::move(piece));
        }
        start = end + 1;
    }
    while (gameLog.size() > kGameLogLines) gameLog.pop_front();
}

// Takes the waiting events from the session and turns each into dice, sound, pulses and log text.
// With animate false only the dice and the log are updated, for events that should appear as
// already past.
void GameScreen::processEvents(bool animate) {
    const std::vector<std::string>& names = seatNames();
    const std::vector<engine::Event> events = session->takeEvents();
    for (const engine::Event& event : events) {
        if (const auto* rolled = std::get_if<ev::DiceRolled>(&event)) {
            // The seed depends only on how many rolls came before, 7919 for the first and 15838
            // for the second, so the same sequence of rolls gets the same seeds each time.
            const auto seed = static_cast<std::uint32_t>(7919u * static_cast<std::uint32_t>(rollCount) + 7919u);
            ++rollCount;
            dice.roll(rolled->first, rolled->second, seed);
            // Moves the timer past kDiceSettle, so the sum is shown immediately and bots do not
            // wait.
            if (!animate) dice.timer += 10.0f;
        }
        if (animate) {
            std::optional<SoundEffect> effect;
            if (const auto* started = std::get_if<ev::TurnStarted>(&event)) {
                if (isLocalSeat(started->seat) && !session->isBotSeat(started->seat) && replay == nullptr) {
                    effect = SoundEffect::YourTurn;
                }
            } else if (std::holds_alternative<ev::DiceRolled>(event)) {
                effect = SoundEffect::Dice;
            } else if (std::holds_alternative<ev::SettlementBuilt>(event) ||
                       std::holds_alternative<ev::CityBuilt>(event) || std::holds_alternative<ev::RoadBuilt>(event)) {
                effect = SoundEffect::Build;
            } else if (std::holds_alternative<ev::DevelopmentCardBought>(event) ||
                       std::holds_alternative<ev::DevelopmentCardPlayed>(event)) {
                effect = SoundEffect::DevelopmentCard;
            } else if (std::holds_alternative<ev::RobberMoved>(event)) {
                effect = SoundEffect::Robber;
            } else if (std::holds_alternative<ev::BankTraded>(event) ||
                       std::holds_alternative<ev::TradeExecuted>(event)) {
                effect = SoundEffect::Trade;
            } else if (std::holds_alternative<ev::GameWon>(event)) {
                effect = SoundEffect::Victory;
            }
            if (effect) playEffect(*effect);
            // The first number is the kind of pulse and the second its target: 0 with a vertex, 1
            // with an edge, 2 for the robber, which needs no target. The lower animation settings
            // add none.
            if (app.settings.animations == 2) {
                if (const auto* e = std::get_if<ev::SettlementBuilt>(&event)) pulses.push_back({0, e->vertex, 0.0f});
                if (const auto* e = std::get_if<ev::CityBuilt>(&event)) pulses.push_back({0, e->vertex, 0.0f});
                if (const auto* e = std::get_if<ev::KnightBuilt>(&event)) pulses.push_back({0, e->vertex, 0.0f});
                if (const auto* e = std::get_if<ev::RoadBuilt>(&event)) pulses.push_back({1, e->edge, 0.0f});
                if (std::holds_alternative<ev::RobberMoved>(event)) pulses.push_back({2, 0, 0.0f});
            }
        }
        // With event cards in play the roll gets no log line. The test stands after the sound and
        // dice handling, which still apply.
        if (std::holds_alternative<ev::DiceRolled>(event) && state().config.eventCards != 0) continue;
        appendLog(eventLogText(texts(), event, names));
    }
}

// Plays up to n bot steps silently and stops early when the session has none to make. The acting
// seat and the legal actions are not refreshed here; the next update() does that.
void GameScreen::fastForward(int n) {
    for (int i = 0; i < n; ++i) {
        if (!session->stepBot()) break;
        processEvents(false);
    }
}

// Clears everything a previous dialog may have left, so calling it for a dialog that is already
// open would wipe the player's choices. Callers that run every frame check for that first.
void GameScreen::openDialog(std::int32_t n) {
    dialog = n;
    dialogCountsA = {};
    dialogCountsB = {};
    dialogIndex = 0;
    if (canAct() || isLocalSeat(actingSeat)) {
        dialogSeat = actingSeat;
    } else {
        dialogSeat = session->firstLocalSeat().value_or(actingSeat);
    }
    boardTool = kToolNone;
    const auto players = static_cast<std::uint32_t>(state().players.size());
    // A shift by 32 is undefined for a 32-bit value, hence the separate case. Trades start out
    // addressed to everyone but the dialog's own seat: four players and seat 1 give 1111 less bit
    // 1, which is 1101.
    const std::uint32_t all = players >= 32 ? 0xFFFFFFFFu : ((1u << players) - 1u);
    dialogTargets = all & ~(dialogSeat < 32 ? (1u << dialogSeat) : 0u);
    dialogPick1 = 0;
    dialogPick2 = 0;
}

// ---- Update --------------------------------------------------------------------------------------------

void GameScreen::chooseActingSeat() {
    const std::uint8_t current = session->currentPlayer();
    // The current player comes first if local. Otherwise another local seat may owe something out
    // of turn, such as a discard or an answer to an offer, and the first such seat is taken. If
    // there is none, the screen follows the current player.
    if (isLocalSeat(current)) {
        actingSeat = current;
        return;
    }
    // The local seats in seat order, as localSeats lists them.
    const std::size_t seats = session->seats().size();
    for (std::size_t i = 0; i < seats; ++i) {
        const auto seat = static_cast<std::uint8_t>(i);
        if (session->isLocalSeat(seat) && state().canSeatAct(seat)) {
            actingSeat = seat;
            return;
        }
    }
    actingSeat = current;
}

void GameScreen::refreshLegalActions() {
    if (canAct()) {
        // The list is refilled in place and describes the state as of this call. After a submit it
        // is out of date until the next refresh, so code that submits must not go on using it.
        state().legalActions(actingSeat, legalActions);
        ++legalComputations;
    } else {
        legalActions.clear();
    }
}

// The renderer's list is rebuilt from the screen's own on each update. Strength falls with the
// square of the remaining life: at 0.225 of 0.45 seconds f is 0.5 and the strength 1.2 * 0.25 =
// 0.3.
void GameScreen::stepPulses(float dt) {
    renderer->pulses.clear();
    for (ScreenPulse& pulse : pulses) {
        pulse.age += dt;
        float strength = 0.0f;
        if (pulse.age < kPulseLife) {
            const float f = 1.0f - pulse.age / kPulseLife;
            strength = 1.2f * f * f;
        }
        renderer->pulses.push_back({pulse.kind, static_cast<std::int16_t>(pulse.target), strength});
    }
    // Erasing comes after the loop, so an expired pulse has passed on a strength of zero before it
    // goes.
    std::erase_if(pulses, [](const ScreenPulse& p) { return p.age >= kPulseLife; });
}

bool GameScreen::waitsForBots() const {
    // A local player's open offer leaves that player acting while bots owe their answers: the bot that the
    // session names is stepped then too, or the offer would never be answered.
    const bool botAnswers = replay == nullptr && state().phase == Phase::Main && !state().offers.empty() &&
                            session->isBotSeat(session->currentPlayer());
    return state().phase != Phase::GameOver && (session->isBotSeat(actingSeat) || botAnswers);
}

// Makes at most one step per update, so the frame rate limits even the fastest replay. The pause
// dialog stops the clock for bots and replays alike.
void GameScreen::paceBots(float dt) {
    if (!waitsForBots() || dialog == kDialogPause) return;
    botTimer += dt;
    const float delay = app.options.botDelay;
    bool due = false;
    if (replay != nullptr) {
        // A delay of 0.8 seconds at speed 4 is due after 0.2. The lower bound on the speed avoids
        // a division by zero. A replay does not wait for the dice, a live game does.
        due = botTimer >= delay / std::max(replay->speed, 0.001f);
    } else {
        due = botTimer >= delay && dice.timer >= kDiceSettle;
    }
    if (!due) return;
    botTimer = 0.0f;
    session->stepBot();
    processEvents(true);
    // The step may have passed the turn on. The dialogs, keys and prompt that follow in the same
    // update need the new acting seat and its actions.
    chooseActingSeat();
    refreshLegalActions();
}

void GameScreen::automaticDialogs() {
    const GameState& st = state();
    auto closeIf = [&](std::int32_t n) {
        if (dialog == n) dialog = kDialogNone;
    };
    // Once the screen cannot act, compulsory dialogs go away, while those the player opened freely
    // stay.
    if (!canAct()) {
        if (closedOnlyByDecision(dialog)) dialog = kDialogNone;
        return;
    }
    // A true result means a dialog of these rules has been dealt with, and the ordinary ones below
    // are not considered in this update.
    if ((st.config.keldar != 0 || st.config.eventCards != 0) && syncKeldarDialogs()) return;
    if (st.phase == Phase::Discard && st.mustDiscard(actingSeat)) {
        // Opening resets the chosen cards, so it is done only once and not on every update while
        // the seat still has to discard.
        if (dialog != kDialogDiscard) openDialog(kDialogDiscard);
    } else {
        closeIf(kDialogDiscard);
    }
    if (st.phase == Phase::ChooseGold && st.mustChooseGold(actingSeat)) {
        if (dialog != kDialogGold) openDialog(kDialogGold);
    } else {
        closeIf(kDialogGold);
    }
    if (st.phase == Phase::Main && actingSeat != st.currentPlayer) {
        const engine::TradeOffer* found = nullptr;
        const std::uint32_t bit = actingSeat < 32 ? (1u << actingSeat) : 0u;
        for (const engine::TradeOffer& offer : st.offers) {
            // An offer waits for this seat when it is addressed to it and the seat has neither
            // accepted nor declined. Seat 2 is bit 4, for example, and the first such offer is
            // taken.
            if ((offer.targets & bit) != 0 && (offer.accepted & bit) == 0 && (offer.declined & bit) == 0) {
                found = &offer;
                break;
            }
        }
        if (found != nullptr) {
            // A trade dialog that is already open is not replaced, so a player in the middle of an
            // offer does not lose it.
            if (dialog != kDialogTrade && dialog != kDialogTradeResponse) {
                const std::uint32_t id = found->id;
                openDialog(kDialogTradeResponse);
                dialogOfferId = id;
            }
        } else {
            closeIf(kDialogTradeResponse);
        }
    } else {
        closeIf(kDialogTradeResponse);
    }
}

// The bot chooses from the state as this seat may see it, and its move goes through submit() like
// any other. The caller makes sure that there are legal actions.
void GameScreen::debugBotMove() {
    dialog = kDialogNone;
    const GameState view = state().viewFor(actingSeat);
    const Action choice = debugBot.chooseAction(view, actingSeat, legalActions);
    submit(choice);
}

void GameScreen::handleKeys() {
    // While the chat field has the focus, letters belong to the message. Escape is handled
    // regardless, further down.
    const bool typing = chatInputFocused();
    if (!typing) {
        if (IsKeyPressed(KEY_T) && session->isNetworked() && replay == nullptr) {
            chatOpen = !chatOpen;
            chatUnread = 0;
        }
        if (IsKeyPressed(KEY_F1)) rulesOpen = !rulesOpen;
    }
    // The setting can also be changed in the settings dialog, so the camera is brought into line
    // on every update. Mode 0 orbits, mode 1 is fixed.
    const std::int32_t wanted = app.settings.orbit_camera ? 0 : 1;
    if (camera.mode != wanted) camera.setMode(wanted);
    if (!typing && IsKeyPressed(KEY_C)) {
        const bool fixedNow = camera.mode == 1;
        app.setCameraFixed(!fixedNow);
        camera.setMode(app.settings.orbit_camera ? 0 : 1);
    }
    // Each press undoes one thing, starting with what lies on top: settings, rules, a stored pick,
    // the board tool, the chat, then the dialog. With nothing open it brings up the pause dialog.
    if (IsKeyPressed(KEY_ESCAPE) || IsKeyPressed(KEY_BACK)) {
        if (settingsOpen) {
            settingsOpen = false;
        } else if (rulesOpen) {
            rulesOpen = false;
        } else if (pendingPick != engine::kNoIndex) {
            pendingPick = engine::kNoIndex;
        } else if (boardTool != kToolNone) {
            boardTool = kToolNone;
        } else if (chatOpen) {
            chatOpen = false;
        } else if (dialog == kDialogNone) {
            openDialog(kDialogPause);
        } else if (closedOnlyByDecision(dialog)) {
            // left to its decision
        } else {
            dialog = kDialogNone;
        }
    }
    if (!typing && app.options.debug) {
        if (IsKeyPressed(KEY_F10) && canAct()) openDialog(kDialogBank);
        if (IsKeyPressed(KEY_F9) && canAct() && !legalActions.empty()) debugBotMove();
    }
    if (!typing && dialog == kDialogNone && !rulesOpen && !settingsOpen && canAct() && !legalActions.empty()) {
        const std::uint8_t player = legalActions.front().player;
        // After a roll the legal actions are out of date, so an E pressed in the same frame must
        // not be tested against them.
        bool rolled = false;
        if (IsKeyPressed(KEY_R)) {
            const Action roll(player, act::RollDice{});
            if (std::find(legalActions.begin(), legalActions.end(), roll) != legalActions.end()) {
                submit(Action(actingSeat, act::RollDice{}));
                rolled = true;
            }
        }
        if (!rolled && IsKeyPressed(KEY_E)) {
            const Action end(player, act::EndTurn{});
            if (std::find(legalActions.begin(), legalActions.end(), end) != legalActions.end())
                submit(Action(actingSeat, act::EndTurn{}));
        }
    }
}

void GameScreen::updatePrompt() {
    const GameState& st = state();
    // A tool is chosen for one seat's moves in one phase. A move that leads into a phase of its own (a
    // card's free road, a displaced knight, the robber after a chase) or hands the decision to another
    // seat puts it down, so that the new phase offers its own targets as if the seat had just arrived.
    if (boardTool != kToolNone && (st.phase != toolPhase_ || actingSeat != toolSeat_)) boardTool = kToolNone;
    // Noted only after the comparison above, so each update compares with the phase and seat of
    // the one before.
    toolPhase_ = st.phase;
    toolSeat_ = actingSeat;
    buildPrompt();
    // A tool with nothing left to pick is put down too, in every phase: a prompt filtered through it would
    // offer nothing while the phase's own actions wait.
    if (boardTool != kToolNone && prompt.targets.empty()) {
        boardTool = kToolNone;
        buildPrompt();
    }
}

void GameScreen::buildPrompt() {
    const GameState& st = state();
    // Only these tools work in two steps and remember the first pick. Under any other tool a
    // leftover pick would distort the prompt.
    if (boardTool != kToolMoveShip && boardTool != kToolMoveKnight && boardTool != kToolProgressCard)
        pendingPick = engine::kNoIndex;
    // The filters below work on a copy, since legalActions still serves the keys and the buttons.
    // Board clicks use this filtered list, so they can submit only what the prompt offered.
    toolActions = legalActions;
    if (boardTool == kToolProgressCard) {
        std::erase_if(toolActions, [&](const Action& a) {
            const auto* card = a.as<act::PlayProgressCard>();
            return card == nullptr || static_cast<std::uint8_t>(card->card) != progressCardChoice;
        });
    } else if (boardTool == kToolMetropolis) {
        std::erase_if(toolActions, [&](const Action& a) {
            const auto* improve = a.as<act::ImproveCity>();
            return improve == nullptr || static_cast<std::uint8_t>(improve->track) != metropolisTrack ||
                   improve->metropolisVertex == engine::kNoIndex;
        });
    }
    makeBoardPrompt(prompt, st, boardTool, toolActions, promptPending(pendingPick));
    // A stored pick can lose its last follow-up when the state changes. It is then forgotten and
    // the prompt built again from the first step, with -1 for no pick.
    if (pendingPick != engine::kNoIndex && prompt.targets.empty()) {
        pendingPick = engine::kNoIndex;
        makeBoardPrompt(prompt, st, boardTool, toolActions, -1);
    }
}

void GameScreen::updateBoardInput(float dt) {
    const GameState& st = state();
    const bool allowed = !app.ui.mouseOverUi() && dialog == kDialogNone && !rulesOpen && !settingsOpen;
    // The camera call stands to the left of the and, so it runs on every update, even when the
    // board may not be used. The click counts only when it may.
    boardClicked = camera.handleInput(dt, allowed) && allowed;
    hoverTarget = engine::kNoIndex;
    hoverTooltip.clear();
    if (!allowed || !st.board) return;
    const Vector2 mouse = GetMousePosition();
    if (canAct() && prompt.targetKind != 0) {
        if (const auto ground = camera.pickGround(mouse, kPickHeight)) {
            const geom::PickResult hit = geom::pick(*st.board, *ground, prompt.targetKind);
            // The nearest spot of the right kind is not enough: it must be among the prompt's
            // targets, or the board would highlight places where no move is possible.
            if (hit.kind != geom::kPickNone &&
                std::find(prompt.targets.begin(), prompt.targets.end(), hit.index) != prompt.targets.end())
                hoverTarget = hit.index;
        }
    }
    if (hoverTarget == engine::kNoIndex) {
        if (const auto ground = camera.pickGround(mouse, kPickHeight)) {
            const std::vector<std::string>& names = seatNames();
            hoverTooltip = boardTooltip(texts(), st, *ground, names);
        }
    }
    if (!boardClicked || hoverTarget == engine::kNoIndex) return;
    // The first click of a two-step move submits nothing. The next update builds the prompt again
    // with this pick and offers the second step.
    if (prompt.storesPick()) {
        pendingPick = hoverTarget;
        return;
    }
    std::vector<Action> candidates = actionsForTarget(toolActions, prompt, hoverTarget);
    // One knight may have many moves, one for each destination. They are reduced to a single entry
    // at the end, so a knight with one other action and three destinations gives two choices, not
    // four.
    if (prompt.kind == render::kPromptKnight) {
        std::vector<Action> ordered;
        std::optional<Action> firstMove;
        for (const Action& a : candidates) {
            if (a.is<act::MoveKnight>()) {
                if (!firstMove) firstMove = a;
            } else {
                ordered.push_back(a);
            }
        }
        if (firstMove) ordered.push_back(*firstMove);
        candidates = std::move(ordered);
    }
    if (candidates.size() == 1) {
        // A knight picked with the knight tool: its destinations follow. A destination picked with the
        // move-knight tool is the move itself.
        if (prompt.kind == render::kPromptKnight && candidates.front().is<act::MoveKnight>()) {
            boardTool = kToolMoveKnight;
            pendingPick = hoverTarget;
            return;
        }
        submit(candidates.front());
        // The state is read again because the submit may have changed the phase. In the phases not
        // named here updatePrompt decides whether the tool is put down.
        if (state().phase == Phase::Main || state().phase == Phase::SpecialBuild) boardTool = kToolNone;
    } else if (candidates.size() > 1) {
        // Several actions fit the same spot, so the player chooses among them in a dialog.
        choices = std::move(candidates);
        dialog = kDialogChoice;
    }
}

// The order matters: waiting events and rejections come first, then the acting seat and its legal
// actions, then bots, dialogs and keys, which use both. The prompt is built after the keys so that
// it sees a changed tool, and board clicks come after the prompt because they are tested against
// its targets.
void GameScreen::update(float dt) {
    legalComputations = 0;
    // After a jump the old lines no longer match the position. They are cleared before
    // processEvents adds those of the new one.
    if (replay != nullptr && replay->takeJumped()) gameLog.clear();
    processEvents(true);
    pollChat();
    for (std::uint8_t code : session->takeRejections()) {
        toastText = ruleErrorText(texts(), code);
        toastTimer = kToastSeconds;
    }
    chooseActingSeat();
    refreshLegalActions();
    dice.timer += dt;
    toastTimer = std::max(0.0f, toastTimer - dt);
    stepPulses(dt);
    paceBots(dt);
    automaticDialogs();
    handleKeys();
    updatePrompt();
    updateBoardInput(dt);
    // The reduced board picture and the dice are prepared here, and draw() then copies them to the
    // window.
    prepareBoardImage();
    dice.draw();
}

// ---- Board image ---------------------------------------------------------------------------------------

void GameScreen::drawBoardScene(int width, int height) {
    const GameState& st = state();
    ClearBackground(renderer->palette.skyTop);
    DrawRectangleGradientV(0, 0, width, height, renderer->palette.skyTop, renderer->palette.skyBottom);
    if (!st.board) return;
    if (app.boardShader.id != 0)
        render::setShaderLight(app.boardShader, renderer->palette.lightDirection, renderer->palette.ambient);
    // The renderer's prompt reuses its targets' memory from frame to frame.
    render::BoardPrompt& shown = shownPrompt_;
    // The prompt is passed on only while the seat can act. Otherwise it stays empty and no targets
    // are marked on an opponent's turn.
    shown.kind = shown.targetKind = 0;
    shown.targets.clear();
    if (canAct()) {
        shown.kind = prompt.kind;
        shown.targetKind = prompt.targetKind;
        shown.targets.assign(prompt.targets.begin(), prompt.targets.end());
    }
    const std::int16_t hovered =
        hoverTarget == engine::kNoIndex ? std::int16_t{-1} : static_cast<std::int16_t>(hoverTarget);
    BeginMode3D(camera.camera);
    renderer->draw(st, shown, hovered, ui().playerColor(actingSeat));
    EndMode3D();
}

// Passes the settings to the renderer and, at the two lower qualities, draws the board into a
// smaller texture. Each early return leaves boardTargetActive false, and drawBoard then draws
// straight to the window.
void GameScreen::prepareBoardImage() {
    const Settings& settings = app.settings;
    renderer->setAppearance(settings.board_theme, settings.board_style, static_cast<std::uint8_t>(settings.quality));
    renderer->batching = !app.options.noBatch;
    renderer->colorBlind = app.ui.colorBlindMode;
    renderer->time = static_cast<float>(GetTime());
    // The settings 0, 1 and 2 become 0, 0.5 and 1.
    renderer->animation = static_cast<float>(settings.animations) * 0.5f;
    boardTargetActive = false;
    if (settings.quality > 1) return;
    // At quality 0 a window of 1920 by 1080 is drawn as 1152 by 648, which leaves about a third of
    // the pixels to shade.
    const float factor = settings.quality == 0 ? 0.6f : 0.8f;
    const int width = static_cast<int>(static_cast<float>(GetScreenWidth()) * factor);
    const int height = static_cast<int>(static_cast<float>(GetScreenHeight()) * factor);
    if (width < 1 || height < 1) return;
    // The texture is kept between frames and made again only when the window or the quality
    // changes its size.
    if (boardTarget.id == 0 || width != boardTargetWidth_ || height != boardTargetHeight_) {
        if (boardTarget.id != 0) UnloadRenderTexture(boardTarget);
        boardTarget = LoadRenderTexture(width, height);
        if (boardTarget.id == 0) return;
        SetTextureFilter(boardTarget.texture, TEXTURE_FILTER_BILINEAR);
        boardTargetWidth_ = width;
        boardTargetHeight_ = height;
    }
    BeginTextureMode(boardTarget);
    drawBoardScene(width, height);
    EndTextureMode();
    boardTargetActive = true;
}

// ---- Draw ----------------------------------------------------------------------------------------------

void GameScreen::drawBoard() {
    const GameState& st = state();
    if (boardTargetActive) {
        const auto tw = static_cast<float>(boardTarget.texture.width);
        const auto th = static_cast<float>(boardTarget.texture.height);
        DrawTexturePro(boardTarget.texture, {0, 0, tw, -th},
                       {0, 0, static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight())}, {0, 0}, 0,
                       WHITE);
    } else {
        drawBoardScene(GetScreenWidth(), GetScreenHeight());
    }
    // The labels are drawn onto the window itself, after the board picture has been stretched, so
    // they stay sharp at the lower qualities.
    if (st.board) renderer->drawTokenLabels(ui(), camera.camera, st);
}

void GameScreen::draw() {
    // From here on the strings handed out during the previous frame are reused, and no view of
    // them may still be held.
    frameTextsUsed_ = 0;
    drawBoard();
    const GameState& st = state();
    const float s = scale();
    const float W = ui().unitWidth();
    const float H = ui().unitHeight();

    const auto hudStart = std::chrono::steady_clock::now();
    const bool overlay = rulesOpen || settingsOpen;
    // Remembered so that a dialog opened by a button in this frame gets no input yet; otherwise
    // the same click could also press something inside it.
    const std::int32_t dialogBefore = dialog;
    if (overlay || dialog != kDialogNone || st.phase == Phase::GameOver) {
        // With an overlay, a dialog or the final result in front, the panels behind are still
        // drawn but do not react.
        ui().inputEnabled = false;
    } else {
        ui().inputEnabled = true;
        if (!hoverTooltip.empty()) ui().tooltipText = hoverTooltip;
    }
    drawStatusBar(W);
    drawPlayerPanels();
    if (chatOpen) drawChatPanel(H);
    else drawGameLog(H);
    drawDice(W);
    if (st.config.keldar != 0) drawBarbarianTrack(W);
    drawHand(H);
    drawChatButton(H);
    if (replay != nullptr) drawReplayControls(W, H);
    else drawActionBar(W, H);
    drawOpenOffers(W);

    ui().inputEnabled = !overlay && dialog == dialogBefore;
    // The state and the dialog are read again, since the panels above may have submitted a move or
    // opened something. The final result takes precedence over an open dialog.
    if (state().phase == Phase::GameOver) drawGameOver(W, H);
    else if (dialog != kDialogNone) drawDialog(W, H);
    // Drawn with the dialog's input setting, so the rules and settings can also be reached while a
    // dialog or the result is open, but not under another overlay.
    drawCornerButtons(W);

    ui().inputEnabled = true;
    if (rulesOpen || settingsOpen) {
        DrawRectangle(0, 0, GetScreenWidth(), GetScreenHeight(), Color{0, 0, 0, 90});
        ui().addBlockingRect({0, 0, static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight())});
        // The dialogs take their area in UI units and scale it themselves, as on the main menu.
        const float ow = std::min(W - 40, 980.0f);
        // If both flags are set, the settings are shown and the rules wait behind them.
        if (settingsOpen) {
            const float oh = std::min(H - 40, 500.0f);
            if (settingsDialog.draw(app, Rectangle{(W - ow) / 2, (H - oh) / 2, ow, oh})) settingsOpen = false;
        } else {
            const float oh = std::min(H - 40, 600.0f);
            if (rulesDialog.draw(app, Rectangle{(W - ow) / 2, (H - oh) / 2, ow, oh})) rulesOpen = false;
        }
    }
    const int status = session->connectionStatus();
    if (status == kConnecting || status == kDisconnected) {
        const Rectangle box = px(W / 2 - 300, 64, 600, 44);
        DrawRectangleRounded(box, 0.3f, 8, Color{60, 48, 38, 235});
        ui().text(texts().translate(status == kConnecting ? "hud.reconnecting" : "hud.connection_ended"), box, 19 * s,
                  ui::palette::InkLight, ui::Align::Centre, false);
    }
    if (toastTimer > 0.0f) {
        // The box fits the measured text with 16 units on each side. It has the same height on the
        // screen as the connection notice and is drawn later, so the message covers the notice
        // while it lasts.
        const Vector2 size = ui().measureText(toastText, 20 * s, false);
        const float w = size.x / s + 32;
        const Rectangle box = px((W - w) / 2, 64, w, 38);
        DrawRectangleRounded(box, 0.3f, 8, Color{186, 64, 52, 235});
        ui().text(toastText, box, 20 * s, ui::palette::InkLight, ui::Align::Centre, false);
    }
    // The clock starts after the board is drawn, so the figure covers only the panels, dialogs and
    // messages.
    hudSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - hudStart).count();
}

}  // namespace pelmora::client
