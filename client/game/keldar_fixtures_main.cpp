// pelmora-keldar-fixtures DIRECTORY [SITUATION...]: plays keldar games (and event-card and base games)
// with the engine and bots until a chosen situation arises with seat 0 to decide (or the game ends),
// then stores that game as a local save (seat 0 a human, the others bots) in DIRECTORY/SITUATION.pms,
// so that the client resumes it at that point. Seat 0 is played by a bot of its own here. Every file is
// read back and replayed: the replayed state must show the situation again. Without names, every
// situation is made; "--list" prints the names. Exit status 0 when every asked situation was found and
// stored, 1 when one was not found, 2 on bad usage or a file error.
//
// pelmora-keldar-fixtures --state FILE [N]: prints, as one JSON object, the state of the game a save file
// holds after its first N actions (all of them without N): the phase, the seat to act, the last action
// played, the robber, the barbarians, the seat to act's board moves, the hex numbers and each seat's
// pieces and cards. The screen tests
// read with it what a route played by mouse did to the game the client autosaved.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/bot_factory.hpp"
#include "client/game/game_text_keys.hpp"
#include "client/session/local_session.hpp"
#include "client/session/save_file.hpp"
#include "client/base/save_records.hpp"
#include "engine/state.hpp"

namespace {

using namespace pelmora;
using engine::Action;
using engine::GameState;
using engine::Phase;
using engine::ProgressCard;
namespace act = engine::action;

// Finds game positions by search: each one is a name, the rules to play under and a predicate, and
// seeded games are played until the predicate holds. A hit is saved, read back and replayed, and
// the same predicate must hold on the replayed state before it counts, so predicates may depend
// only on the state and the legal list they are given. The state mode is a separate path that
// searches nothing: it cuts the action list of an existing save, replays the rest and writes the
// resulting state as JSON.
struct Situation {
    std::string name;
    bool keldar = true;
    bool eventCards = false;
    int players = 4;
    int points = 0;  // victory points to win; 0 the rule set's usual
    // True when the state (seat 0 to decide, or the game over) is the situation.
    std::function<bool(const GameState&, const std::vector<Action>&)> holds;
    // Stays behind holds because the brace initialisers in situations list their values by
    // position and stop at holds, which leaves the board at random. A field put in between would
    // shift them.
    engine::BoardKind board = engine::BoardKind::Random;
};

template <class Alternative>
bool anyLegal(const std::vector<Action>& legal) {
    for (const Action& a : legal)
        if (a.is<Alternative>()) return true;
    return false;
}

// One legal play of the card is enough, whatever its target. The null check has to come first,
// since as gives null for an action of another kind.
bool playable(const std::vector<Action>& legal, ProgressCard card) {
    for (const Action& a : legal)
        if (const auto* play = a.as<act::PlayProgressCard>(); play != nullptr && play->card == card) return true;
    return false;
}

// Adds the hidden count to the counts by kind, so 1 hidden card and two kinds held twice give 5,
// which is enough for the five-progress situation.
std::int64_t progressHeld(const engine::PlayerState& p) {
    std::int64_t n = p.hiddenProgressCards;
    for (std::int32_t c : p.progressCards) n += c;
    return n;
}

// The names serve as command-line arguments and as file names, so they have to be unique: main
// keeps the last match, and two situations of one name would write the same file.
std::vector<Situation> situations() {
    std::vector<Situation> out;
    for (std::uint8_t c = 0; c < engine::kProgressCardKinds; ++c) {
        const auto card = static_cast<ProgressCard>(c);
        // No situation is made for these two, so card-printing and card-constitution are refused
        // as unknown names.
        if (card == ProgressCard::Printing || card == ProgressCard::Constitution) continue;
        std::string key(client::progressCardKey(c));
        Situation s;
        // Takes the part after the dot, so "progress.smith" gives "card-smith". Changing a
        // language key therefore renames the situation and its file.
        s.name = "card-" + key.substr(key.find('.') + 1);
        // The card is captured by value because the predicate is called long after this pass of
        // the loop has ended.
        s.holds = [card](const GameState& st, const std::vector<Action>& legal) {
            // The Alchemist is looked for before the dice are rolled, the other cards in the main
            // phase.
            const Phase wanted = card == ProgressCard::Alchemist ? Phase::PreRoll : Phase::Main;
            return st.phase == wanted && st.currentPlayer == 0 && playable(legal, card);
        };
        out.push_back(std::move(s));
    }
    auto add = [&](std::string name, std::function<bool(const GameState&, const std::vector<Action>&)> holds,
                   bool keldar = true, bool eventCards = false, int players = 4, int points = 0) {
        out.push_back({std::move(name), keldar, eventCards, players, points, std::move(holds)});
    };
    add(
        "reward-empty-deck",
        [](const GameState& st, const std::vector<Action>&) {
            // owesDecision asks about seat 0 itself, so the test does not depend on whose turn it
            // is.
            if (st.phase != Phase::DefenderReward || !st.owesDecision(0)) return false;
            // One exhausted track is enough. Both the listed cards and the hidden count must be
            // used up, so a deck known only by its count is not taken for empty.
            for (std::size_t t = 0; t < engine::kTracks; ++t)
                if (st.progressDecks[t].empty() && st.progressDecksHidden[t] <= 0) return true;
            return false;
        },
        true, false, 4, 20);  // a longer game, so that a deck runs out
    add("reward", [](const GameState& st, const std::vector<Action>&) {
        return st.phase == Phase::DefenderReward && st.owesDecision(0);
    });
    add("harbor", [](const GameState& st, const std::vector<Action>&) {
        return st.phase == Phase::Harbor && st.currentPlayer == 0;
    });
    add("spy-pick", [](const GameState& st, const std::vector<Action>&) {
        return st.phase == Phase::Peek && st.currentPlayer == 0 && st.pendingCard == ProgressCard::Spy;
    });
    add("merchant-take", [](const GameState& st, const std::vector<Action>&) {
        return st.phase == Phase::Peek && st.currentPlayer == 0 && st.pendingCard == ProgressCard::MasterMerchant;
    });
    // Shares its phase with harbor-answer; giveCommoditiesOnly alone separates the two.
    add("wedding-give", [](const GameState& st, const std::vector<Action>&) {
        return st.phase == Phase::GiveCards && st.owesDecision(0) && st.giveCommoditiesOnly == 0;
    });
    add("harbor-answer", [](const GameState& st, const std::vector<Action>&) {
        return st.phase == Phase::GiveCards && st.owesDecision(0) && st.giveCommoditiesOnly != 0;
    });
    // Played without keldar and with event cards, so here the phase and the open decision are
    // enough and giveCommoditiesOnly is not consulted.
    add(
        "event-give-cards",
        [](const GameState& st, const std::vector<Action>&) {
            return st.phase == Phase::GiveCards && st.owesDecision(0);
        },
        false, true);
    add("five-progress", [](const GameState& st, const std::vector<Action>&) {
        return st.phase == Phase::Main && st.currentPlayer == 0 && progressHeld(st.players[0]) >= 5;
    });
    add("metropolis-only", [](const GameState& st, const std::vector<Action>& legal) {
        if (st.phase != Phase::Main || st.currentPlayer != 0) return false;
        // Tracks are judged one by one. If a track's legal improvements all name a metropolis
        // vertex, say 12 and 30, and none carries kNoIndex, the situation holds; a single plain
        // improvement on that track rules it out.
        for (std::uint8_t t = 0; t < engine::kTracks; ++t) {
            bool plain = false;
            bool metropolis = false;
            for (const Action& a : legal)
                if (const auto* improve = a.as<act::ImproveCity>();
                    improve && static_cast<std::uint8_t>(improve->track) == t)
                    (improve->metropolisVertex == engine::kNoIndex ? plain : metropolis) = true;
            if (metropolis && !plain) return true;
        }
        return false;
    });
    // Wraps a test of the legal list in the common condition that seat 0 is in its main phase. The
    // probe is copied into the returned lambda, so it stays valid after this statement.
    auto mainWith = [](auto probe) {
        return [probe](const GameState& st, const std::vector<Action>& legal) {
            return st.phase == Phase::Main && st.currentPlayer == 0 && probe(legal);
        };
    };
    add("knight-build", mainWith(anyLegal<act::BuildKnight>));
    add("knight-activate", mainWith(anyLegal<act::ActivateKnight>));
    add("knight-promote", mainWith(anyLegal<act::PromoteKnight>));
    add("knight-move", mainWith(anyLegal<act::MoveKnight>));
    add("knight-chase", mainWith(anyLegal<act::ChaseRobber>));
    add("remove-knight", [](const GameState& st, const std::vector<Action>&) {
        return st.phase == Phase::RemoveKnight && st.owesDecision(0);
    });
    add("place-knight", [](const GameState& st, const std::vector<Action>&) {
        return st.phase == Phase::PlaceKnight && st.owesDecision(0);
    });
    add("lose-city", [](const GameState& st, const std::vector<Action>&) {
        return st.phase == Phase::LoseCity && st.owesDecision(0);
    });
    // The Diplomat can take back one of seat 0's own roads, which gives it a free road to build at once.
    add("diplomat-own-road", [](const GameState& st, const std::vector<Action>& legal) {
        if (st.phase != Phase::Main || st.currentPlayer != 0) return false;
        for (const Action& a : legal) {
            const auto* play = a.as<act::PlayProgressCard>();
            // The order of the conditions matters: the edge may be read only once the action is
            // known to be a Diplomat play.
            if (play == nullptr || play->card != ProgressCard::Diplomat || st.edgeOwner[play->edge] != 0) continue;
            // The play is tried on a copy, because the search goes on from st if this is not the
            // situation. Both the success of apply and the phase after it are needed, since taking
            // back a road must really open the building step.
            GameState after = st;
            if (after.apply(a) && after.phase == Phase::RoadBuilding) return true;
        }
        return false;
    });
    add(
        "harbor-six",
        [](const GameState& st, const std::vector<Action>&) {
            return st.phase == Phase::Harbor && st.currentPlayer == 0;
        },
        true, false, 6);
    // Base-game dialogs, for the screens that show them: a hand of development cards with a monopoly or a
    // year of plenty to play, a discard after a seven, and a pick from a gold hex on a sea map.
    auto base = [&](std::string name, std::function<bool(const GameState&, const std::vector<Action>&)> holds,
                    engine::BoardKind board = engine::BoardKind::Random) {
        Situation s{std::move(name), false, false, 4, 0, std::move(holds)};
        s.board = board;
        out.push_back(std::move(s));
    };
    // What is tested is a playable monopoly, not the size of the hand.
    base("dev-cards", [](const GameState& st, const std::vector<Action>& legal) {
        return st.phase == Phase::Main && st.currentPlayer == 0 && anyLegal<act::PlayMonopoly>(legal);
    });
    base("year-of-plenty", [](const GameState& st, const std::vector<Action>& legal) {
        return st.phase == Phase::Main && st.currentPlayer == 0 && anyLegal<act::PlayYearOfPlenty>(legal);
    });
    // Relies on mustDiscard and ignores the legal list, because a discard has none; a test for a
    // legal action would not find this position.
    base("discard", [](const GameState& st, const std::vector<Action>&) {
        return st.phase == Phase::Discard && st.mustDiscard(0);
    });
    base(
        "gold",
        [](const GameState& st, const std::vector<Action>&) {
            return st.phase == Phase::ChooseGold && st.mustChooseGold(0);
        },
        engine::BoardKind::Archipelago);
    // A finished game, for the list of replays.
    base("finished", [](const GameState& st, const std::vector<Action>&) { return st.phase == Phase::GameOver; });
    return out;
}

std::vector<client::SeatInfo> seatsFor(int players) {
    std::vector<client::SeatInfo> seats;
    for (int i = 0; i < players; ++i) {
        client::SeatInfo seat;
        // Only seat 0 is human, so the session leaves its moves to the caller, and play can stop
        // exactly where seat 0 has to decide.
        seat.kind = i == 0 ? client::SeatInfo::kHuman : client::SeatInfo::kBot;
        seat.name = i == 0 ? "Player" : "Bot " + std::to_string(i);
        seat.botLevel = 1;
        seats.push_back(seat);
    }
    return seats;
}

engine::GameConfig configFor(const Situation& s) {
    engine::GameConfig config;
    config.players = s.players;
    config.boardKind = s.board;
    config.keldar = s.keldar ? 1 : 0;
    config.eventCards = s.eventCards ? 1 : 0;
    // A total given by the situation wins; otherwise 0 stands for 13 with keldar and 10 without.
    // The reward-empty-deck situation asks for 20 and gets it.
    config.victoryPoints = s.points != 0 ? s.points : (s.keldar ? 13 : 10);
    return config;
}

// Plays games from successive seeds; the session at the first state that holds, or none.
std::optional<client::LocalSession> play(const Situation& s, int games, std::size_t actionsPerGame) {
    for (int g = 0; g < games; ++g) {
        // The seeds are fixed: game 0 uses 1000, game 1 uses 8919 and game 2 uses 16838. A
        // repeated run with the same engine and bots therefore tries the same seeds in the same
        // order.
        const std::uint64_t seed = 1000 + static_cast<std::uint64_t>(g) * 7919;
        auto session = client::LocalSession::create(configFor(s), seed, seatsFor(s.players));
        // Gives up the whole search, as the next game would use the same configuration and differ
        // only in its seed.
        if (!session) return std::nullopt;
        // A new bot for every game, seeded from the game's seed but with a different value, so the
        // choices of seat 0 depend on this game alone and not on the ones before.
        auto own = ai::makeBot(1, seed ^ 0x5eed);
        // The limit counts the moves of all seats, not only those of seat 0. A game that reaches
        // it is dropped and the next seed is tried.
        for (std::size_t n = 0; n < actionsPerGame; ++n) {
            const GameState& st = session->state();
            if (st.phase == Phase::GameOver) {
                // The list is empty because nobody acts in a finished game. Of the situations only
                // the finished one accepts this phase; for the others the game was a miss.
                if (s.holds(st, {})) return session;
                break;
            }
            const std::uint8_t seat = st.seatToAct();
            // Bot seats move before any test is made, so a position in which another seat acts
            // does not count as found.
            if (session->isBotSeat(seat)) {
                if (!session->stepBot()) break;
                continue;
            }
            const std::vector<Action> legal = st.legalActions(seat);
            // Tested before seat 0 moves, so that the saved game stops with the decision still
            // open.
            if (seat == 0 && s.holds(st, legal)) return session;
            // The bot decides from the view of its own seat, not from the full state. If its
            // choice is refused, the first legal action is submitted so that the game can go on;
            // when that fails too, the game is abandoned.
            const GameState view = st.viewFor(seat);
            // The discard has no legal list (any cards of the right count): the bot makes its own choice.
            if (session->submit(own->chooseAction(view, seat, legal)) != client::kSubmitAccepted &&
                (legal.empty() || session->submit(legal.front()) != client::kSubmitAccepted))
                break;
        }
    }
    return std::nullopt;
}

bool storeAndCheck(const Situation& s, const client::LocalSession& session, const std::filesystem::path& dir) {
    const client::SaveRecord record = client::makeLocalSaveRecord(session);
    const std::filesystem::path path = dir / (s.name + ".pms");
    // A value here means failure: it holds the message, while an empty result means the file was
    // stored.
    if (auto error = client::storeSaveFile(path, record)) {
        std::fprintf(stderr, "%s\n", error->c_str());
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator are needed; without them the line would be
    // parsed as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GameState replayed;
    auto read = client::readSaveFile(bytes, &replayed);
    if (!read) {
        std::fprintf(stderr, "%s: the stored file does not read back\n", path.string().c_str());
        return false;
    }
    // A finished game has no seat to act, so it is accepted separately. The legal list of seat 0
    // is asked for only after this test, and the predicate then sees the same kind of input as
    // during the search.
    const bool decides = replayed.phase == Phase::GameOver || replayed.seatToAct() == 0;
    if (!decides || !s.holds(replayed, replayed.legalActions(0))) {
        std::fprintf(stderr, "%s: the replayed game is not the situation\n", path.string().c_str());
        return false;
    }
    std::printf("%s: %zu actions, phase %d\n", s.name.c_str(), record.actions.size(), static_cast<int>(replayed.phase));
    return true;
}

// The state must be the one after the first played actions of the record, and played may not
// exceed their number, because the last action is read from the record at played - 1. The text is
// joined by hand without escaping, which works as long as the values are numbers or null.
std::string stateJson(const GameState& st, const client::SaveRecord& record, std::size_t played) {
    std::string out = "{\"actions\": " + std::to_string(played);
    out += ", \"recorded\": " + std::to_string(record.actions.size());
    out += ", \"phase\": " + std::to_string(static_cast<int>(st.phase));
    out += ", \"currentPlayer\": " + std::to_string(st.currentPlayer);
    out += ", \"seatToAct\": " + std::to_string(st.seatToAct());
    out += ", \"robberHex\": " + std::to_string(st.robberHex);
    out += ", \"robberActive\": " + std::to_string(st.robberActive);
    out += ", \"merchantHex\": " + std::to_string(st.merchantHex);
    out += ", \"merchantOwner\": " + std::to_string(st.merchantOwner);
    out += ", \"barbarianPosition\": " + std::to_string(st.barbarianPosition);
    out += ", \"eventDie\": " + std::to_string(st.eventDie);
    out += ", \"citiesOnBoard\": " + std::to_string(st.citiesOnBoard());
    // The sum over all seats, so strengths of 2, 0 and 3 give a defence of 5.
    std::int32_t defence = 0;
    for (std::size_t seat = 0; seat < st.players.size(); ++seat)
        defence += st.activeKnightStrength(static_cast<std::uint8_t>(seat));
    out += ", \"defence\": " + std::to_string(defence);
    out += ", \"last\": ";
    // Kept apart because played is unsigned: played - 1 would wrap around at 0 and index far
    // outside the list.
    if (played == 0) {
        out += "null";
    } else {
        const Action& last = record.actions[played - 1];
        // The index is the position of the action's type among the alternatives, so readers of
        // this output depend on the order of those types in the engine.
        out += "{\"index\": " + std::to_string(last.index()) + ", \"player\": " + std::to_string(last.player);
        if (const auto* play = last.as<act::PlayProgressCard>())
            out += ", \"card\": " + std::to_string(static_cast<int>(play->card));
        if (const auto* choose = last.as<act::ChooseVertex>()) out += ", \"vertex\": " + std::to_string(choose->vertex);
        out += "}";
    }
    // The seat to act's legal knight moves and vertex choices, as [alternative, vertex, destination], and its
    // roads and Diplomat plays, as [alternative, edge, the edge's owner], in the order of the legal list (the
    // order in which the board offers their corners and edges).
    out += ", \"legal\": [";
    // Shared by all calls of entry, so the separator is left out only before the first entry
    // written, even when legal actions before it were skipped.
    bool first = true;
    auto entry = [&](std::size_t index, std::uint16_t vertex, std::uint16_t to) {
        out += (first ? "[" : ", [") + std::to_string(index) + ", " + std::to_string(vertex) + ", " +
               std::to_string(to) + "]";
        first = false;
    };
    // After the end of the game there is no seat to ask, and the list stays an empty array.
    if (st.phase != Phase::GameOver)
        for (const Action& a : st.legalActions(st.seatToAct())) {
            // Each action matches at most one branch, and kinds not named here are left out. Where
            // there is no destination, kNoIndex fills the third place, so every entry has three
            // numbers.
            if (const auto* k = a.as<act::BuildKnight>()) entry(a.index(), k->vertex, engine::kNoIndex);
            else if (const auto* k = a.as<act::ActivateKnight>()) entry(a.index(), k->vertex, engine::kNoIndex);
            else if (const auto* k = a.as<act::PromoteKnight>()) entry(a.index(), k->vertex, engine::kNoIndex);
            else if (const auto* k = a.as<act::MoveKnight>()) entry(a.index(), k->from, k->to);
            else if (const auto* k = a.as<act::ChaseRobber>()) entry(a.index(), k->vertex, engine::kNoIndex);
            else if (const auto* k = a.as<act::ChooseVertex>()) entry(a.index(), k->vertex, engine::kNoIndex);
            else if (const auto* road = a.as<act::BuildRoad>()) entry(a.index(), road->edge, st.edgeOwner[road->edge]);
            else if (const auto* play = a.as<act::PlayProgressCard>(); play && play->card == ProgressCard::Diplomat)
                entry(a.index(), play->edge, st.edgeOwner[play->edge]);
        }
    out += "]";
    out += ", \"numbers\": [";
    // A state without a board prints an empty array. Otherwise the position in the array is the
    // hex index.
    const std::size_t hexes = st.board ? st.board->hexCount() : 0;
    for (std::size_t h = 0; h < hexes; ++h) {
        if (h > 0) out += ", ";
        out += std::to_string(st.hexNumber(static_cast<std::uint16_t>(h)));
    }
    out += "], \"seats\": [";
    for (std::size_t i = 0; i < st.players.size(); ++i) {
        const auto seat = static_cast<std::uint8_t>(i);
        int knights = 0, active = 0, levels = 0, cities = 0, settlements = 0, roads = 0, walls = 0;
        std::vector<int> knightAt;
        for (std::size_t v = 0; v < st.knightOwner.size(); ++v) {
            if (st.knightOwner[v] != seat) continue;
            ++knights;
            knightAt.push_back(static_cast<int>(v));
            // The level and flag arrays may be shorter than the owner array; what is absent counts
            // as 0. Knights of level 1 and 3 give knights 2 and levels 4, and bit 0 of the flags
            // marks an active knight.
            levels += v < st.knightLevel.size() ? st.knightLevel[v] : 0;
            active += v < st.knightFlags.size() && (st.knightFlags[v] & 1) != 0 ? 1 : 0;
        }
        for (std::size_t v = 0; v < st.vertexOwner.size(); ++v) {
            if (st.vertexOwner[v] != seat) continue;
            // Only the values 2 and 1 are counted, as city and settlement; a vertex whose building
            // entry is absent reads as 0 and adds to neither.
            const std::uint8_t building = v < st.vertexBuilding.size() ? st.vertexBuilding[v] : 0;
            cities += building == 2 ? 1 : 0;
            settlements += building == 1 ? 1 : 0;
            walls += v < st.cityWall.size() && st.cityWall[v] != 0 ? 1 : 0;
        }
        for (std::uint8_t owner : st.edgeOwner) roads += owner == seat ? 1 : 0;
        if (i > 0) out += ", ";
        out += "{\"knights\": " + std::to_string(knights) + ", \"active\": " + std::to_string(active) +
               ", \"levels\": " + std::to_string(levels) + ", \"cities\": " + std::to_string(cities) +
               ", \"settlements\": " + std::to_string(settlements) + ", \"roads\": " + std::to_string(roads) +
               ", \"walls\": " + std::to_string(walls) +
               ", \"progress\": " + std::to_string(progressHeld(st.players[i])) +
               ", \"hand\": " + std::to_string(st.cardCount(seat)) + ", \"knightAt\": [";
        // The vertices come out in ascending order, because the scan above went through them by
        // index.
        for (std::size_t k = 0; k < knightAt.size(); ++k) out += (k > 0 ? ", " : "") + std::to_string(knightAt[k]);
        out += "]}";
    }
    out += "]}";
    return out;
}

// --state FILE [N]
int printState(int argc, char** argv) {
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s cannot be opened\n", argv[2]);
        return 2;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the record is wanted here; the state is produced by the second read below, once the
    // number of actions is known.
    auto read = client::readSaveFile(bytes);
    if (!read) {
        std::fprintf(stderr, "%s is not a readable save file\n", argv[2]);
        return 2;
    }
    const client::SaveRecord& record = read.value();
    std::size_t played = record.actions.size();
    if (argc > 3) {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(argv[3], &end, 10);
        // Each condition stops another input: an empty text converts nothing, "12x" leaves a rest,
        // and "-1" needs the look at the first character because strtoull accepts a minus sign. A
        // number too large for the type comes back as the maximum and fails the comparison with
        // the count.
        if (end == argv[3] || *end != '\0' || argv[3][0] == '-' || n > record.actions.size()) {
            std::fprintf(stderr, "%s is not a number of actions from 0 to %zu, which the file holds\n", argv[3],
                         record.actions.size());
            return 2;
        }
        played = static_cast<std::size_t>(n);
    }
    // Works on a copy, because stateJson still needs the full record to report how many actions
    // the file holds.
    client::SaveRecord prefix = record;
    prefix.actions.resize(played);
    GameState st;
    // Writes the shortened record to memory and reads it back, so the cut game is replayed by the
    // same reader as a whole save and no file is touched.
    if (!client::readSaveFile(client::writeSaveFile(prefix), &st)) {
        std::fprintf(stderr, "%s: the first %zu actions do not replay\n", argv[2], played);
        return 2;
    }
    std::printf("%s\n", stateJson(st, record, played).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pelmora-keldar-fixtures DIRECTORY [SITUATION...] | --list | --state FILE [N]\n");
        return 2;
    }
    // Both options are handled before the directory is created, since the first argument would
    // otherwise be taken as its name.
    if (std::strcmp(argv[1], "--state") == 0) {
        if (argc < 3 || argc > 4) {
            std::fprintf(stderr, "usage: pelmora-keldar-fixtures --state FILE [N]\n");
            return 2;
        }
        return printState(argc, argv);
    }
    const std::vector<Situation> all = situations();
    if (std::strcmp(argv[1], "--list") == 0) {
        for (const Situation& s : all) std::printf("%s\n", s.name.c_str());
        return 0;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    // The overload with an error code reports a failure without throwing. A directory that already
    // exists is not an error.
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", dir.string().c_str(), error.message().c_str());
        return 2;
    }
    std::vector<const Situation*> wanted;
    // All names are resolved before the first game is played, so a misspelt one ends the run
    // before a long search. The pointers refer into all, which is const and outlives them.
    for (int i = 2; i < argc; ++i) {
        const Situation* found = nullptr;
        for (const Situation& s : all)
            if (s.name == argv[i]) found = &s;
        if (found == nullptr) {
            std::fprintf(stderr, "no situation named %s\n", argv[i]);
            return 2;
        }
        wanted.push_back(found);
    }
    if (wanted.empty())
        for (const Situation& s : all) wanted.push_back(&s);
    int status = 0;
    for (const Situation* s : wanted) {
        // At most 600 games of 6000 steps each, so a situation that does not turn up costs up to
        // 3,600,000 steps.
        auto session = play(*s, 600, 6000);
        if (!session) {
            std::printf("%s: not found\n", s->name.c_str());
            // A miss is remembered and the remaining situations are still tried, whereas a failure
            // to store or verify ends the run at once and leaves the files written so far in
            // place.
            status = 1;
            continue;
        }
        if (!storeAndCheck(*s, *session, dir)) return 2;
    }
    return status;
}
