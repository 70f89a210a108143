// The game screen's keldar controls offscreen: a session over a state built by the test (the engine's
// keldar position on its test board), the real screen's update and draw frame by frame, injected keys and
// mouse, and the UI probe's items to find buttons and read what the dialogs show.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <memory>
#include <optional>
#include <string>

#include "board_shader.hpp"
#include "client/app/app.hpp"
#include "client/game/game_screen.hpp"
#include "client/game/game_text_keys.hpp"
#include "client/ui/ui.hpp"
#include "engine/keldar_fixture.hpp"
#include "client/game/game_screen_fixture.hpp"
#include "gfx_testing.hpp"
#include "hex_geometry.hpp"

namespace pelmora::client {
namespace {

using engine::Action;
using engine::GameState;
using engine::Phase;
using engine::ProgressCard;
using engine::Resource;
using engine::Track;
namespace act = engine::action;

// A game on a state the test sets up; every seat in `local` is a local human, the others are remote.
class StateSession final : public GameSession {
public:
    StateSession(GameState start, std::size_t names) : game(std::move(start)) {
        for (std::size_t i = 0; i < names; ++i) {
            SeatInfo seat;
            seat.name = "Seat" + std::to_string(i);
            seatList.push_back(seat);
        }
    }
    const GameState& state() const override { return game; }
    const std::vector<SeatInfo>& seats() const override { return seatList; }
    std::uint8_t currentPlayer() override { return game.seatToAct(); }
    bool isBotSeat(std::uint8_t) const override { return false; }
    std::uint16_t submit(const Action& action) override {
        submitted.push_back(action);
        auto result = game.apply(action);
        if (!result) return refusal(result.error());
        return kSubmitAccepted;
    }
    bool stepBot() override { return false; }
    std::vector<engine::Event> takeEvents() override { return {}; }
    std::vector<std::uint8_t> localSeats() const override { return local; }

    GameState game;
    std::vector<SeatInfo> seatList;
    std::vector<std::uint8_t> local{0};
    std::vector<Action> submitted;
};

using testing::kFrame;
using Window = testing::GameScreenWindow;
const auto* const kWindow = ::testing::AddGlobalTestEnvironment(new Window("keldar controls test", true));

struct Found {
    Rectangle rect{};
    bool enabled = false;
    std::string text;
};

class KeldarScreenTest : public ::testing::Test {
protected:
    App& app() { return *Window::app; }

    void SetUp() override {
        app().options = LaunchOptions{};
        app().settings.orbit_camera = false;
        app().ui.focusedId = 0;
    }
    void TearDown() override {
        frame();
        screen.reset();
    }

    StateSession& open(GameState state, std::size_t names = 0) {
        if (names == 0) names = state.players.size();
        auto owned = std::make_unique<StateSession>(std::move(state), names);
        StateSession* raw = owned.get();
        screen = std::make_unique<GameScreen>(&app(), std::move(owned));
        return *raw;
    }

    void frame() {
        if (screen) screen->update(kFrame);
        BeginDrawing();
        ClearBackground(BLACK);
        app().ui.beginFrame(app().fonts, 1.0f);
        if (screen) screen->draw();
        items.assign(app().ui.probedItems().begin(), app().ui.probedItems().end());
        app().ui.updateFocus();
        app().ui.endFrame();
        EndDrawing();
    }
    void tap(int key) {
        gfxtest::InjectKey(key, true);
        frame();
        gfxtest::InjectKey(key, false);
        frame();
    }
    void clickAt(Vector2 p) {
        gfxtest::InjectMouseMove(p.x, p.y);
        frame();
        gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, true);
        frame();
        gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, false);
        frame();
    }
    // The n-th (from 0) item of a kind whose text is `text` in the last frame.
    std::optional<Found> find(std::string_view kind, std::string_view text, int n = 0) const {
        for (const ui::ProbeItem& item : items) {
            if (item.kind != kind || (item.text != text && item.whole != text)) continue;
            if (n-- > 0) continue;
            return Found{item.rect, item.enabled, item.text};
        }
        return std::nullopt;
    }
    int count(std::string_view kind, std::string_view text) const {
        int n = 0;
        for (const ui::ProbeItem& item : items)
            if (item.kind == kind && (item.text == text || item.whole == text)) ++n;
        return n;
    }
    void clickButton(std::string_view text, int n = 0) {
        const auto b = find("button", text, n);
        ASSERT_TRUE(b.has_value()) << text;
        ASSERT_TRUE(b->enabled) << text;
        clickAt({b->rect.x + b->rect.width / 2, b->rect.y + b->rect.height / 2});
    }
    // The panel drawn last (the dialog's own panel, over the HUD).
    Rectangle lastPanel() const {
        Rectangle r{};
        for (const ui::ProbeItem& item : items)
            if (item.kind == "panel") r = item.rect;
        return r;
    }

    // The screen's inner state, for the checks and the set-ups the screen offers no way to.
    GameScreenTestAccess access() const { return GameScreenTestAccess(*screen); }

    std::unique_ptr<GameScreen> screen;
    std::vector<ui::ProbeItem> items;
};

GameState keldarMain(int players = 3) {
    GameState s = engine::testing::keldarState(players);
    s.config.keldar = 1;
    return s;
}

TEST_F(KeldarScreenTest, AutomaticDialogsFollowThePhaseInOrder) {
    struct Case {
        const char* what;
        Phase phase;
        std::uint8_t current;
        std::int32_t openBefore;
        std::int32_t expected;
        bool applies;
    };
    const Case cases[] = {
        {"defender's reward owed", Phase::DefenderReward, 1, kDialogHarbor, kDialogProgressDeck, true},
        {"progress discard owed", Phase::DiscardProgress, 1, kDialogNone, kDialogProgressPick, true},
        {"cards owed", Phase::GiveCards, 1, kDialogProgressDeck, kDialogGiveCards, true},
        {"spy's peek", Phase::Peek, 0, kDialogNone, kDialogProgressPick, true},
        {"master merchant's peek", Phase::Peek, 0, kDialogNone, kDialogGiveCards, true},
        {"harbour", Phase::Harbor, 0, kDialogNone, kDialogHarbor, true},
        {"harbour of another seat", Phase::Harbor, 1, kDialogHarbor, kDialogNone, false},
        {"main phase after a reward", Phase::Main, 0, kDialogProgressDeck, kDialogNone, false},
        {"main phase after a give", Phase::Main, 0, kDialogGiveCards, kDialogNone, false},
        {"a pick left open past its phase", Phase::PreRoll, 0, kDialogProgressPick, kDialogNone, false},
        {"another dialog stays", Phase::Main, 0, kDialogImprovement, kDialogImprovement, false},
    };
    for (const Case& c : cases) {
        GameState s = keldarMain();
        s.phase = c.phase;
        s.currentPlayer = c.current;
        s.players[0].defenderRewardOwed = 1;
        s.players[0].progressDiscardOwed = 1;
        s.players[0].progressCards[static_cast<std::size_t>(ProgressCard::Crane)] = 1;
        s.players[0].giveCardsOwed = 2;
        s.players[0].giveCardsTo = 1;
        s.pendingSeat = 1;
        s.pendingCard = std::string_view(c.what) == "spy's peek" ? ProgressCard::Spy : ProgressCard::MasterMerchant;
        open(s);
        access().actingSeat = 0;
        access().dialog = c.openBefore;
        EXPECT_EQ(access().syncKeldarDialogs(), c.applies) << c.what;
        EXPECT_EQ(access().dialog, c.expected) << c.what;
    }
}

TEST_F(KeldarScreenTest, ProgressPickInTheMainPhaseLastsOnlyWhileADiscardIsLegal) {
    GameState s = keldarMain();
    s.players[0].progressCards[static_cast<std::size_t>(ProgressCard::Crane)] = 3;
    s.players[0].progressCards[static_cast<std::size_t>(ProgressCard::Mining)] = 2;
    StateSession& session = open(s);
    frame();
    access().openDialog(kDialogProgressPick);
    frame();
    // Five cards on the seat's own turn: the discard is legal, the dialog lists the two kinds.
    EXPECT_EQ(access().dialog, kDialogProgressPick);
    EXPECT_EQ(count("button", "progress.crane"), 1);
    EXPECT_EQ(count("button", "progress.mining"), 1);
    tap(KEY_ESCAPE);
    EXPECT_EQ(access().dialog, kDialogProgressPick);
    clickButton("progress.mining");
    ASSERT_FALSE(session.submitted.empty());
    EXPECT_EQ(session.submitted.back(), Action(0, act::ChooseProgressCard{ProgressCard::Mining}));
    frame();
    // Four cards left: nothing more to discard, and the dialog has no other way out, so it closes.
    EXPECT_EQ(session.game.players[0].progressCards[static_cast<std::size_t>(ProgressCard::Mining)], 1);
    EXPECT_EQ(access().dialog, kDialogNone);
}

TEST_F(KeldarScreenTest, DefenderRewardStaysOpenForTheNextSeatAndDisablesAnEmptyDeck) {
    GameState s = keldarMain();
    s.phase = Phase::DefenderReward;
    s.currentPlayer = 0;
    s.players[0].defenderRewardOwed = 1;
    s.players[1].defenderRewardOwed = 1;
    s.progressDecks[static_cast<std::size_t>(Track::Politics)].clear();
    s.progressDecksHidden[static_cast<std::size_t>(Track::Politics)] = 0;
    StateSession& session = open(s);
    session.local = {0, 1};
    frame();
    frame();
    ASSERT_EQ(access().dialog, kDialogProgressDeck);
    EXPECT_EQ(lastPanel().height, 160);
    ASSERT_TRUE(find("button", "track.trade").has_value());
    EXPECT_TRUE(find("button", "track.trade")->enabled);
    EXPECT_FALSE(find("button", "track.politics")->enabled);
    EXPECT_TRUE(find("button", "track.science")->enabled);
    // Escape leaves the decision open.
    tap(KEY_ESCAPE);
    EXPECT_EQ(access().dialog, kDialogProgressDeck);
    // A mark that openDialog would clear: the dialog is not opened again when the next seat acts.
    access().dialogIndex = 7;
    const std::uint8_t first = access().actingSeat;
    clickButton("track.science");
    ASSERT_EQ(session.submitted.size(), 1u);
    EXPECT_EQ(session.submitted[0], Action(first, act::ChooseProgressDeck{Track::Science}));
    frame();
    EXPECT_NE(access().actingSeat, first);
    EXPECT_EQ(session.game.phase, Phase::DefenderReward);
    EXPECT_EQ(access().dialog, kDialogProgressDeck);
    EXPECT_EQ(access().dialogIndex, 7);
    clickButton("track.trade");
    frame();
    EXPECT_NE(session.game.phase, Phase::DefenderReward);
    EXPECT_EQ(access().dialog, kDialogNone);
}

TEST_F(KeldarScreenTest, HarbourDialogWithSixPlayers) {
    GameState s = keldarMain(6);
    s.phase = Phase::Harbor;
    s.currentPlayer = 2;
    s.players[2].hand = engine::makeCounts(1, 0, 2, 0, 0);
    for (int seat : {0, 1, 3, 4, 5}) {
        auto& hand = s.players[static_cast<std::size_t>(seat)].hand;
        hand[Resource::Paper] = hand[Resource::Cloth] = hand[Resource::Coin] = 1;
    }
    StateSession& session = open(s);
    session.local = {2};
    frame();
    frame();
    ASSERT_EQ(access().dialog, kDialogHarbor);
    EXPECT_EQ(lastPanel().height, 400);
    const Rectangle box = lastPanel();
    std::vector<std::string> rows;
    for (const ui::ProbeItem& item : items)
        if (item.kind == "label" && item.text.rfind("Seat", 0) == 0 && item.rect.y >= box.y &&
            item.rect.y < box.y + box.height && item.rect.x >= box.x && item.rect.x < box.x + box.width)
            rows.push_back(item.text);
    EXPECT_EQ(rows, (std::vector<std::string>{"Seat0", "Seat1", "Seat3", "Seat4", "Seat5"}));
    // Five rows of five: only the resources in hand are offered.
    EXPECT_EQ(count("button", "resource.brick"), 5);
    EXPECT_TRUE(find("button", "resource.brick")->enabled);
    EXPECT_FALSE(find("button", "resource.lumber")->enabled);
    const auto done = find("button", "dialog.harbor.done");
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->rect.y - lastPanel().y, 54 + 56 * 5 + 6);
    tap(KEY_ESCAPE);
    EXPECT_EQ(access().dialog, kDialogHarbor);
    clickButton("resource.wool", 3);  // the fourth row: seat 4
    ASSERT_EQ(session.submitted.size(), 1u);
    EXPECT_EQ(session.submitted[0], Action(2, act::HarborExchange{4, Resource::Wool}));
    // Seat 4 (not local here) now owes a commodity: the harbour dialog has passed.
    frame();
    EXPECT_EQ(session.game.phase, Phase::GiveCards);
    EXPECT_EQ(access().dialog, kDialogNone);

    // The done button is always there and ends the exchanges.
    StateSession& again = open(s);
    again.local = {2};
    frame();
    frame();
    clickButton("dialog.harbor.done");
    ASSERT_EQ(again.submitted.size(), 1u);
    EXPECT_EQ(again.submitted[0], Action(2, act::HarborExchange{engine::kNoSeat, Resource::Brick}));
    frame();
    EXPECT_EQ(again.game.phase, Phase::Main);
    EXPECT_EQ(access().dialog, kDialogNone);
}

TEST_F(KeldarScreenTest, HarbourRowsComeFromTheSeatListTheScreenCanName) {
    GameState s = keldarMain(4);
    s.phase = Phase::Harbor;
    s.currentPlayer = 0;
    s.players[0].hand = engine::makeCounts(1, 1, 1, 1, 1);
    open(s, 2);  // a snapshot with more players than named seats
    frame();
    frame();
    ASSERT_EQ(access().dialog, kDialogHarbor);
    EXPECT_EQ(count("button", "resource.ore"), 1);
    EXPECT_EQ(lastPanel().height, 56 + 120);
}

TEST_F(KeldarScreenTest, EscapeNeverClosesTheKeldarDecisions) {
    struct Case {
        Phase phase;
        ProgressCard card;
        std::int32_t dialog;
    };
    for (const Case& c : {Case{Phase::DiscardProgress, ProgressCard::Spy, kDialogProgressPick},
                          Case{Phase::GiveCards, ProgressCard::Spy, kDialogGiveCards},
                          Case{Phase::Peek, ProgressCard::Spy, kDialogProgressPick},
                          Case{Phase::Peek, ProgressCard::MasterMerchant, kDialogGiveCards}}) {
        GameState s = keldarMain();
        s.phase = c.phase;
        s.pendingCard = c.card;
        s.pendingSeat = 1;
        s.players[0].progressDiscardOwed = 1;
        s.players[0].progressCards[2] = 5;
        s.players[1].progressCards[3] = 1;
        s.players[1].hand = engine::makeCounts(1, 0, 0, 0, 0);
        s.players[0].hand = engine::makeCounts(2, 2, 0, 0, 0);
        s.players[0].giveCardsOwed = 2;
        s.players[0].giveCardsTo = 1;
        open(s);
        frame();
        frame();
        ASSERT_EQ(access().dialog, c.dialog) << static_cast<int>(c.phase);
        tap(KEY_ESCAPE);
        tap(KEY_ESCAPE);
        EXPECT_EQ(access().dialog, c.dialog) << static_cast<int>(c.phase);
    }
}

TEST_F(KeldarScreenTest, GiveAndTakeDialogsAskForTheRightCount) {
    {
        // The master merchant on a hand of one card: one to take, and the title names the peeked seat.
        GameState s = keldarMain();
        s.phase = Phase::Peek;
        s.pendingCard = ProgressCard::MasterMerchant;
        s.pendingSeat = 1;
        s.players[1].hand = engine::makeCounts(0, 0, 0, 1, 0);
        StateSession& session = open(s);
        frame();
        frame();
        ASSERT_EQ(access().dialog, kDialogGiveCards);
        EXPECT_EQ(count("label", "dialog.take.title"), 1);
        EXPECT_EQ(lastPanel().height, 286);
        EXPECT_FALSE(find("button", "dialog.confirm")->enabled);
        access().dialogCountsA[Resource::Grain] = 1;
        frame();
        clickButton("dialog.confirm");
        ASSERT_EQ(session.submitted.size(), 1u);
        EXPECT_EQ(session.submitted[0], Action(0, act::ChooseCards{engine::makeCounts(0, 0, 0, 1, 0)}));
    }
    {
        // An event-card game without keldar: the picker offers the five resources only; a recipient past the
        // seat list is named "?".
        GameState s = engine::testing::stateOn(engine::testing::landBoard(), 3, false);
        s.config.eventCards = 1;
        s.phase = Phase::GiveCards;
        s.currentPlayer = 1;
        s.players[0].hand = engine::makeCounts(2, 2, 2, 0, 0);
        s.players[0].giveCardsOwed = 1;
        s.players[0].giveCardsTo = 200;
        open(s);
        frame();
        frame();
        ASSERT_EQ(access().dialog, kDialogGiveCards);
        bool titled = false;
        for (const ui::ProbeItem& item : items) titled = titled || item.text == "dialog.give.title";
        EXPECT_TRUE(titled);
        EXPECT_EQ(access().seatName(200), "?");
        int pickerCards = 0;
        const Rectangle panel = lastPanel();
        for (const ui::ProbeItem& item : items)
            if (item.kind == "selectable" && item.rect.y > panel.y && item.rect.y < panel.y + panel.height)
                ++pickerCards;
        EXPECT_EQ(pickerCards, 5);
    }
}

TEST_F(KeldarScreenTest, ProgressHandRoutesEachKindOfCard) {
    GameState s = keldarMain();
    auto& cards = s.players[0].progressCards;
    cards[static_cast<std::size_t>(ProgressCard::Bishop)] = 2;
    s.robberActive = 1;
    cards[static_cast<std::size_t>(ProgressCard::Spy)] = 1;
    cards[static_cast<std::size_t>(ProgressCard::Warlord)] = 1;
    s.players[1].progressCards[static_cast<std::size_t>(ProgressCard::Crane)] = 1;
    StateSession& session = open(s);
    frame();
    access().openDialog(kDialogProgressHand);
    frame();
    // Four cards: the plain title, one row per kind, the count after the sign, no discard buttons.
    EXPECT_EQ(count("label", "dialog.progress.title"), 1);
    EXPECT_EQ(count("label",
                    "progress.bishop \xC3\x97"
                    "2"),
              1);
    EXPECT_EQ(count("button", "dialog.discard_card"), 0);
    EXPECT_EQ(lastPanel().height, 110 + 64 * 3);

    // A board-pick card arms the progress tool with no pending pick.
    access().pendingPick = 5;
    access().playProgressCard(static_cast<std::uint8_t>(ProgressCard::Bishop));
    EXPECT_EQ(access().dialog, kDialogNone);
    EXPECT_EQ(access().boardTool, kToolProgressCard);
    EXPECT_EQ(access().pendingPick, engine::kNoIndex);
    EXPECT_EQ(access().progressCardChoice, static_cast<std::uint8_t>(ProgressCard::Bishop));
    frame();
    EXPECT_EQ(access().boardTool, kToolProgressCard);  // the board offers the card's hexes
    EXPECT_TRUE(session.submitted.empty());

    // A choice-dialog card opens dialog 13 with a button per target seat, then cancel submits nothing.
    access().boardTool = kToolNone;
    access().playProgressCard(static_cast<std::uint8_t>(ProgressCard::Spy));
    EXPECT_EQ(access().dialog, kDialogProgressCard);
    frame();
    EXPECT_EQ(count("button", "Seat1"), 1);
    clickButton("dialog.cancel");
    EXPECT_EQ(access().dialog, kDialogNone);
    EXPECT_TRUE(session.submitted.empty());

    // Codes with no legal play, the unknown ones too, change nothing.
    access().openDialog(kDialogProgressHand);
    for (std::uint8_t code : {std::uint8_t{7}, std::uint8_t{25}, std::uint8_t{200}}) access().playProgressCard(code);
    EXPECT_EQ(access().dialog, kDialogProgressHand);
    EXPECT_TRUE(session.submitted.empty());

    // A direct card is submitted at once and closes the hand.
    access().playProgressCard(static_cast<std::uint8_t>(ProgressCard::Warlord));
    EXPECT_EQ(access().dialog, kDialogNone);
    ASSERT_EQ(session.submitted.size(), 1u);
    const auto* played = session.submitted[0].as<act::PlayProgressCard>();
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->card, ProgressCard::Warlord);
}

TEST_F(KeldarScreenTest, FiveProgressCardsGiveTheDiscardButtons) {
    GameState s = keldarMain();
    s.players[0].progressCards[static_cast<std::size_t>(ProgressCard::Crane)] = 4;
    s.players[0].hiddenProgressCards = 1;  // hidden cards count
    open(s);
    frame();
    access().openDialog(kDialogProgressHand);
    frame();
    EXPECT_EQ(count("label", "dialog.progress.too_many"), 1);
    ASSERT_EQ(count("button", "dialog.discard_card"), 1);
}

TEST_F(KeldarScreenTest, AlchemistKeepsItsDiceBetweenPlays) {
    GameState s = keldarMain();
    s.phase = Phase::PreRoll;
    s.players[0].progressCards[static_cast<std::size_t>(ProgressCard::Alchemist)] = 1;
    StateSession& session = open(s);
    frame();
    access().playProgressCard(static_cast<std::uint8_t>(ProgressCard::Alchemist));
    ASSERT_EQ(access().dialog, kDialogProgressCard);
    frame();
    EXPECT_EQ(count("stepper", ""), 2);
    EXPECT_EQ(count("button", "dialog.play"), 1);
    access().alchemistDice[0] = 3;
    access().alchemistDice[1] = 5;
    tap(KEY_ESCAPE);
    EXPECT_EQ(access().dialog, kDialogNone);
    access().playProgressCard(static_cast<std::uint8_t>(ProgressCard::Alchemist));
    frame();
    EXPECT_EQ(access().alchemistDice[0], 3);
    EXPECT_EQ(access().alchemistDice[1], 5);
    clickButton("dialog.play");
    ASSERT_EQ(session.submitted.size(), 1u);
    const auto* play = session.submitted[0].as<act::PlayProgressCard>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->firstDie, 3);
    EXPECT_EQ(play->secondDie, 5);
    EXPECT_EQ(access().dialog, kDialogNone);
}

TEST_F(KeldarScreenTest, BarbarianTrackCellsPositionAndTooltip) {
    GameState s = keldarMain();
    s.barbarianPosition = 4;
    s.robberActive = 0;
    s.eventDie = 0;
    open(s);
    frame();
    const auto* track = [&]() -> const ui::ProbeItem* {
        for (const ui::ProbeItem& item : items)
            if (item.kind == "label" && item.text == "hud.barbarians") return &item;
        return nullptr;
    }();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->rect.y, 8 + 4);
    EXPECT_EQ(access().barbarianTooltip(), "tip.barbarians\ntip.robber_inactive");
    access().dice.values[0] = 3;
    static_cast<StateSession&>(*screen->session).game.eventDie = 3;
    static_cast<StateSession&>(*screen->session).game.robberActive = 1;
    frame();
    EXPECT_EQ(access().barbarianTrackTop(), 132);
    EXPECT_EQ(access().barbarianTooltip(), "tip.barbarians\ntip.event_gate");
    static_cast<StateSession&>(*screen->session).game.eventDie = 1;
    EXPECT_EQ(access().barbarianTooltip(), "tip.barbarians\ntip.event_ship");
}

// A knight moved by two clicks on the board: the knight tool's click on the knight offers its
// destinations, the click on one of them moves it there.
TEST_F(KeldarScreenTest, KnightMovesByAClickOnItThenOnItsDestination) {
    GameState s = keldarMain();
    const std::vector<std::uint16_t> path = engine::testing::walk(s, 3, 4);
    engine::testing::roadAlong(s, 0, path);
    engine::testing::putKnight(s, 0, path[0], 1, 1);  // active, not activated this turn
    StateSession& session = open(s);
    frame();
    auto onScreen = [&](std::uint16_t vertex) {
        const Vector2 plane = geom::vertexPosition(*session.state().board, vertex);
        return GetWorldToScreen({plane.x, 0.22f, plane.y}, access().camera.camera);
    };
    access().boardTool = kToolKnight;
    frame();
    ASSERT_EQ(access().prompt.kind, 9);
    ASSERT_NE(std::find(access().prompt.targets.begin(), access().prompt.targets.end(), path[0]),
              access().prompt.targets.end());
    clickAt(onScreen(path[0]));
    frame();
    frame();  // the prompt of the new tool
    EXPECT_EQ(access().boardTool, kToolMoveKnight);
    EXPECT_EQ(access().pendingPick, path[0]);
    ASSERT_EQ(access().prompt.kind, 10);
    ASSERT_FALSE(access().prompt.targets.empty());
    const std::uint16_t destination = access().prompt.targets.front();
    EXPECT_TRUE(session.submitted.empty());
    clickAt(onScreen(destination));
    frame();
    ASSERT_EQ(session.submitted.size(), 1u);
    const auto* move = session.submitted.front().as<act::MoveKnight>();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->from, path[0]);
    EXPECT_EQ(move->to, destination);
    EXPECT_EQ(session.state().knightOwner[destination], 0);
    EXPECT_EQ(access().boardTool, kToolNone);
}

TEST_F(KeldarScreenTest, StrengthLineCountsEveryCityAndTheActiveKnightsOfEverySeat) {
    GameState s = keldarMain();
    auto city = [&](std::uint16_t v, std::uint8_t seat) {
        s.vertexOwner[v] = seat;
        s.vertexBuilding[v] = 2;
    };
    city(0, 0);
    city(10, 1);
    city(20, 2);
    s.vertexOwner[30] = 1;
    s.vertexBuilding[30] = 1;  // a settlement does not count
    const std::size_t V = s.vertexOwner.size();
    s.knightOwner.assign(V, engine::kNoSeat);
    s.knightLevel.assign(V, 0);
    s.knightFlags.assign(V, 0);
    auto knight = [&](std::uint16_t v, std::uint8_t seat, std::uint8_t level, bool active) {
        s.knightOwner[v] = seat;
        s.knightLevel[v] = level;
        s.knightFlags[v] = active ? 1 : 0;
    };
    knight(5, 0, 2, true);
    knight(15, 1, 3, true);
    knight(25, 2, 1, false);  // inactive knights do not defend
    app().textTable.entries["hud.barbarians_strength"] = "{0}/{1}";
    app().textTable.entries["tip.barbarians"] = "{0}/{1}";
    open(s);
    frame();
    app().textTable.entries.erase("hud.barbarians_strength");
    app().textTable.entries.erase("tip.barbarians");
    EXPECT_EQ(count("label", "3/5"), 1);
}

TEST_F(KeldarScreenTest, ImprovementWithOnlyMetropolisFormsArmsTheMetropolisPick) {
    GameState s = keldarMain();
    const std::uint16_t city = 0;
    s.vertexOwner[city] = 0;
    s.vertexBuilding[city] = 2;
    s.players[0].improvements[static_cast<std::size_t>(Track::Science)] = 3;
    s.players[0].hand[Resource::Paper] = 4;
    StateSession& session = open(s);
    frame();
    std::vector<Action> legal;
    session.game.legalActions(0, legal);
    bool plain = false;
    bool metropolis = false;
    for (const Action& a : legal)
        if (const auto* improve = a.as<act::ImproveCity>(); improve && improve->track == Track::Science)
            (improve->metropolisVertex == engine::kNoIndex ? plain : metropolis) = true;
    ASSERT_TRUE(metropolis && !plain) << "the fixture should leave only metropolis forms";
    access().openDialog(kDialogImprovement);
    frame();
    EXPECT_EQ(lastPanel().height, 330);
    EXPECT_FALSE(find("button", "dialog.improve.do", 0)->enabled);
    clickButton("dialog.improve.do", 2);
    EXPECT_TRUE(session.submitted.empty());
    EXPECT_EQ(access().dialog, kDialogNone);
    EXPECT_EQ(access().boardTool, kToolMetropolis);
    EXPECT_EQ(access().metropolisTrack, static_cast<std::uint8_t>(Track::Science));

    // A plain improvement is submitted as it is, and the dialog stays for the next one.
    GameState t = keldarMain();
    t.vertexOwner[city] = 0;
    t.vertexBuilding[city] = 2;
    t.players[0].hand[Resource::Cloth] = 3;
    StateSession& plainSession = open(t);
    frame();
    access().openDialog(kDialogImprovement);
    frame();
    clickButton("dialog.improve.do", 0);
    ASSERT_EQ(plainSession.submitted.size(), 1u);
    EXPECT_EQ(plainSession.submitted[0], Action(0, act::ImproveCity{Track::Trade, engine::kNoIndex}));
    EXPECT_EQ(plainSession.game.players[0].improvements[static_cast<std::size_t>(Track::Trade)], 1);
    EXPECT_EQ(access().dialog, kDialogImprovement);
    EXPECT_EQ(access().boardTool, kToolNone);
}

// Moves made with a board tool that lead into a phase of their own, or hand the decision to another
// seat: the tool is put down and the new phase's own targets are offered at once, without a key, as if
// the seat had just arrived there; a click on one of them is that phase's move.
TEST_F(KeldarScreenTest, AToolMoveIntoAPhaseOfItsOwnOffersThatPhasesTargets) {
    struct Case {
        const char* what;
        std::uint8_t tool;
        ProgressCard card;        // with the progress tool
        Phase next;               // the phase the tool's move leads to
        std::uint8_t seat;        // the seat that acts there
        std::uint8_t kind;        // the prompt it offers
        std::size_t alternative;  // the legal actions whose targets it offers
    };
    const Case cases[] = {
        {"diplomat on its own road", kToolProgressCard, ProgressCard::Diplomat, Phase::RoadBuilding, 0, 3,
         Action(0, act::BuildRoad{}).index()},
        {"intrigue on a knight of another local seat", kToolProgressCard, ProgressCard::Intrigue, Phase::PlaceKnight, 1,
         12, Action(0, act::ChooseVertex{}).index()},
        {"a knight sent against the robber", kToolKnight, ProgressCard::Alchemist, Phase::Robber, 0, 4,
         Action(0, act::MoveRobber{}).index()},
        {"a knight moved onto a weaker knight of another local seat", kToolMoveKnight, ProgressCard::Alchemist,
         Phase::PlaceKnight, 1, 12, Action(0, act::ChooseVertex{}).index()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameState s = keldarMain();
        std::uint16_t pick = engine::kNoIndex;
        std::uint16_t moving = engine::kNoIndex;  // the knight the move-knight tool carries
        if (c.card == ProgressCard::Diplomat) {
            const std::vector<std::uint16_t> path = engine::testing::walk(s, 3, 4);
            engine::testing::roadAlong(s, 0, path);
            pick = engine::testing::edgeBetween(s, path[2], path[3]);  // the road's open end
        } else if (c.card == ProgressCard::Intrigue) {
            // Seat 1's knight stands at the end of seat 0's road, with seat 1's own road behind it to retreat on.
            const std::vector<std::uint16_t> path = engine::testing::walk(s, 3, 5);
            engine::testing::roadAlong(s, 0, {path[0], path[1], path[2]});
            engine::testing::roadAlong(s, 1, {path[2], path[3], path[4]});
            engine::testing::putKnight(s, 1, path[2], 1, 1);
            pick = path[2];
        } else if (c.tool == kToolMoveKnight) {
            // Seat 0's strong knight goes along its road onto seat 1's basic one, which must retreat.
            const std::vector<std::uint16_t> path = engine::testing::walk(s, 3, 5);
            engine::testing::roadAlong(s, 0, {path[0], path[1], path[2]});
            engine::testing::roadAlong(s, 1, {path[2], path[3], path[4]});
            engine::testing::putKnight(s, 0, path[0], 2, 1);
            engine::testing::putKnight(s, 1, path[2], 1, 1);
            moving = path[0];
            pick = path[2];
        } else {
            s.robberActive = 1;
            const std::uint16_t corner = s.board->hexVertices[s.robberHex][0];
            const std::vector<std::uint16_t> path = engine::testing::walk(s, corner, 3);
            engine::testing::roadAlong(s, 0, path);
            engine::testing::putKnight(s, 0, corner, 1, 1);  // active, not activated this turn
            pick = corner;
        }
        if (c.tool == kToolProgressCard) s.players[0].progressCards[static_cast<std::size_t>(c.card)] = 1;
        StateSession& session = open(s);
        session.local = {0, 1};  // hot seat: the displaced knight's owner is at this screen too
        frame();
        if (c.tool == kToolProgressCard) {
            access().playProgressCard(static_cast<std::uint8_t>(c.card));
        } else {
            access().boardTool = c.tool;
            access().pendingPick = moving;
        }
        frame();
        ASSERT_EQ(access().boardTool, c.tool);
        ASSERT_NE(std::find(access().prompt.targets.begin(), access().prompt.targets.end(), pick),
                  access().prompt.targets.end());
        const engine::Board& board = *session.state().board;
        auto onScreen = [&](std::uint8_t targetKind, std::uint16_t index) {
            Vector2 plane{};
            if (targetKind == geom::kPickHex) plane = geom::hexPosition(board, index);
            else if (targetKind == geom::kPickVertex) plane = geom::vertexPosition(board, index);
            else plane = geom::edgeMidpoint(board, index);
            return GetWorldToScreen({plane.x, 0.22f, plane.y}, access().camera.camera);
        };
        clickAt(onScreen(access().prompt.targetKind, pick));
        frame();                                // the release is read in this frame's update
        if (access().dialog == kDialogChoice) {  // the knight may also be moved or promoted there
            frame();
            clickButton("knight.chase");
            frame();
        }
        ASSERT_EQ(session.submitted.size(), 1u);
        ASSERT_EQ(session.game.phase, c.next);
        frame();
        EXPECT_EQ(access().actingSeat, c.seat);
        EXPECT_EQ(access().boardTool, kToolNone);
        EXPECT_EQ(access().dialog, kDialogNone);
        ASSERT_EQ(access().prompt.kind, c.kind);
        std::vector<std::uint16_t> expected;
        for (const Action& a : session.game.legalActions(c.seat)) {
            if (a.index() != c.alternative) continue;
            std::uint16_t target = engine::kNoIndex;
            if (const auto* road = a.as<act::BuildRoad>()) target = road->edge;
            if (const auto* choose = a.as<act::ChooseVertex>()) target = choose->vertex;
            if (const auto* robber = a.as<act::MoveRobber>()) target = robber->hex;
            if (std::find(expected.begin(), expected.end(), target) == expected.end()) expected.push_back(target);
        }
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(access().prompt.targets, expected);
        // The new phase's move by one click on its first target (a robber hex with several victims asks which).
        clickAt(onScreen(access().prompt.targetKind, access().prompt.targets.front()));
        frame();
        if (access().dialog == kDialogChoice) {
            frame();
            const Rectangle panel = lastPanel();
            for (const ui::ProbeItem& item : items) {
                if (item.kind != "button" || !item.enabled || item.rect.y < panel.y) continue;
                clickAt({item.rect.x + item.rect.width / 2, item.rect.y + item.rect.height / 2});
                frame();
                break;
            }
        }
        ASSERT_EQ(session.submitted.size(), 2u);
        EXPECT_EQ(session.submitted[1].index(), c.alternative);
        EXPECT_EQ(session.submitted[1].player, c.seat);
        frame();
        frame();
        // Back in the main phase nothing of the tool is left armed.
        EXPECT_EQ(session.game.phase, Phase::Main);
        EXPECT_EQ(access().boardTool, kToolNone);
        EXPECT_EQ(access().prompt.kind, 0);
    }
}

// With the real language files, every rule text of the hand and of the improvement dialog is drawn
// whole, inside its row: wrapped, never cut with an ellipsis.
TEST_F(KeldarScreenTest, CardAndImprovementDescriptionsAreReadInFull) {
    // The wrapped texts of the frame: a wrapped text is drawn whole, on as many lines as it takes.
    const auto wrapped = [&] {
        std::vector<ui::ProbeItem> found;
        for (const ui::ProbeItem& item : items)
            if (item.kind == "text") found.push_back(item);
        return found;
    };
    for (const char* code : {"en", "fr"}) {
        std::ifstream file(std::string("../assets/lang/") + code + ".lang", std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        app().textTable.clear();
        app().textTable.parse(text.str());
        // Four kinds at a time, each description under its heading and above the next row.
        for (int first = 0; first < engine::kProgressCardKinds; first += 4) {
            GameState s = keldarMain();
            for (int c = first; c < std::min(first + 4, engine::kProgressCardKinds); ++c)
                s.players[0].progressCards[static_cast<std::size_t>(c)] = 1;
            open(s);
            frame();
            access().openDialog(kDialogProgressHand);
            frame();
            const Rectangle panel = lastPanel();
            std::vector<Rectangle> texts;
            for (const ui::ProbeItem& item : items)
                if (item.kind == "text" && item.rect.y > panel.y && item.rect.y < panel.y + panel.height)
                    texts.push_back(item.rect);
            EXPECT_EQ(static_cast<int>(texts.size()), std::min(4, engine::kProgressCardKinds - first)) << code << first;
            for (std::size_t k = 0; k < texts.size(); ++k) {
                const float row = panel.y + 50 + 64 * static_cast<float>(k);
                EXPECT_GE(texts[k].y, row + 22) << code << " " << first << " " << k;
                EXPECT_LE(texts[k].y + texts[k].height, row + 64 + 0.5f) << code << " " << first << " " << k;
            }
            screen.reset();
        }
        GameState s = keldarMain();
        open(s);
        frame();
        access().openDialog(kDialogImprovement);
        frame();
        // Three tracks 70 apart, each description from 24 under its heading down to the next track.
        const std::vector<ui::ProbeItem> tracks = wrapped();
        ASSERT_EQ(tracks.size(), 3u) << code;
        for (const ui::ProbeItem& item : tracks) {
            EXPECT_LE(item.rect.height, 44.5f) << code << ": " << item.text;
            EXPECT_EQ(item.text.find("{"), std::string::npos) << item.text;
        }
        screen.reset();
    }
    app().textTable.clear();
}

// The resource choice on a board without gold can only be the science bonus: its title says so, and a
// game of the base rules keeps the gold title.
TEST_F(KeldarScreenTest, TheResourceChoiceIsTitledByItsSource) {
    for (bool keldar : {true, false}) {
        GameState s = keldarMain();
        s.config.keldar = keldar ? 1 : 0;
        ASSERT_TRUE(s.board);
        for (const auto& hex : s.board->hexes) ASSERT_NE(hex.terrain, engine::Terrain::Gold);
        s.phase = Phase::ChooseGold;
        s.players[0].goldOwed = 1;
        s.players[0].improvements[static_cast<std::size_t>(engine::Track::Science)] = 3;
        open(s);
        frame();
        access().openDialog(kDialogGold);
        frame();
        EXPECT_EQ(count("label", "dialog.gold.title_science"), keldar ? 1 : 0) << keldar;
        EXPECT_EQ(count("label", "dialog.gold.title"), keldar ? 0 : 1) << keldar;
        screen.reset();
    }
}

}  // namespace
}  // namespace pelmora::client
