// keldar and event-card decisions of the strategic bot: one-step heuristics over the legal actions of
// one alternative, without look-ahead or randomness, and the values of progress cards.
#include "ai/strategic_keldar.hpp"

#include <algorithm>
#include <limits>

#include "ai/eval.hpp"

namespace pelmora::ai {

using engine::Action;
using engine::GameState;
using engine::kKnightActive;
using engine::kNoIndex;
using engine::kNoSeat;
using engine::Phase;
using engine::ProgressCard;
using engine::ResourceCounts;
namespace action = engine::action;

namespace {

// Doubles as the default floor in bestOf and as the verdict "do not play" in progressCardValue.
// bestOf wants a strictly greater score, so a candidate valued at minus infinity can never be
// picked.
constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

// Indexed by the numeric value of ProgressCard, so the order here must follow the enum. A kind
// added without its own entry at the end would silently get 0.0, below every value listed.
constexpr std::array<double, engine::kProgressCardKinds> kKeepValue{
    3.0, 2.0, 3.0, 2.5, 3.0, 3.5, 3.0, 1.5, 2.5, 2.5,  // Alchemist .. Smith
    2.0, 1.5, 2.5, 1.5, 1.5, 2.0, 2.5, 2.5, 3.0,       // Bishop .. Wedding
    2.0, 3.0, 3.0, 1.5, 3.5, 2.5,                      // Harbor .. TradeMonopoly
};

// The first candidate of strictly greatest score, or nullptr for an empty list.
template <class Score>
const Action* bestOf(const std::vector<const Action*>& candidates, Score score, double start = kMinusInfinity) {
    const Action* best = nullptr;
    // The start score is also a threshold: keldarCandidates passes 0.0 and thereby gets nullptr
    // when no candidate is worth more than nothing.
    double bestScore = start;
    for (const Action* candidate : candidates) {
        double value = score(*candidate);
        // On equal scores the earlier candidate stays, so ties are settled by the order of the
        // legal actions and the choice is repeatable.
        if (value > bestScore) {
            bestScore = value;
            best = candidate;
        }
    }
    return best;
}

// Turns a pointer from bestOf into a value the caller can keep after the list of legal actions is
// gone. A null pointer, meaning no candidate, becomes an empty optional.
std::optional<Action> copyOf(const Action* chosen) {
    if (!chosen) return std::nullopt;
    return *chosen;
}

// Adds the cards known by resource and those known only by number. A seat outside the player list
// counts as holding 0, which matters for play.target: progressCardValue passes it on unchecked for
// MasterMerchant.
std::int64_t cardsOf(const GameState& state, std::size_t seat) {
    if (seat >= state.players.size()) return 0;
    return state.players[seat].hand.total() + state.players[seat].hiddenHand;
}

// An index outside the board gives false rather than an error, so callers may pass the robber's
// hex or the hex of a play as it stands.
bool seatOnHex(const GameState& state, std::uint8_t seat, std::uint16_t hex) {
    if (!state.board || hex >= state.board->hexCount()) return false;
    for (std::uint16_t corner : state.board->hexVertices[hex])
        if (corner < state.vertexOwner.size() && state.vertexOwner[corner] == seat) return true;
    return false;
}

// Settlements count 1 and cities 2, over the seat's buildings on the corners of the hex.
int buildingWeight(const GameState& state, std::uint8_t seat, std::uint16_t hex) {
    if (!state.board || hex >= state.board->hexCount()) return 0;
    int weight = 0;
    for (std::uint16_t corner : state.board->hexVertices[hex])
        if (corner < state.vertexOwner.size() && state.vertexOwner[corner] == seat)
            weight += state.vertexBuilding[corner] == 2 ? 2 : 1;
    return weight;
}

// The number comes from the state and not from the board record, the same source that alchemist
// uses for its totals.
int hexPips(const GameState& state, std::uint16_t hex) {
    if (!state.board || hex >= state.board->hexCount()) return 0;
    return pipCount(state.hexNumber(hex));
}

// Settlements and cities both count 1 here, unlike in buildingWeight. The result ranks spots for a
// knight by how many of the seat's own buildings stand right next to it.
int buildingNeighbours(const GameState& state, std::uint8_t seat, std::uint16_t vertex) {
    if (!state.board || vertex >= state.board->vertexCount()) return 0;
    const auto& record = state.board->vertices[vertex];
    int count = 0;
    for (std::uint8_t slot = 0; slot < record.degree; ++slot) {
        std::uint16_t neighbour = record.neighbours[slot];
        if (neighbour < state.vertexOwner.size() && state.vertexOwner[neighbour] == seat) ++count;
    }
    return count;
}

// Sums the pips of each resource times its scarcity, so a vertex on scarce resources can beat one
// with more pips. The same figure is negated to pick the city to lose and used as it is to pick
// the city to wall.
double production(const GameState& state, std::uint16_t vertex) {
    ResourceCounts pips = vertexPips(state, vertex, true);
    const Scarcity scarcity = resourceScarcity(state);
    double value = 0;
    for (std::size_t r = 0; r < scarcity.size(); ++r) value += pips[r] * scarcity[r];
    return value;
}

// Only these four kinds of action are understood and the rest give kNoIndex. Another kind that
// carries a vertex must be added here before the scoring lambdas can rank it.
std::uint16_t vertexOf(const Action& candidate) {
    if (const auto* a = candidate.as<action::ChooseVertex>()) return a->vertex;
    if (const auto* a = candidate.as<action::BuildKnight>()) return a->vertex;
    if (const auto* a = candidate.as<action::ActivateKnight>()) return a->vertex;
    if (const auto* a = candidate.as<action::BuildCityWall>()) return a->vertex;
    return kNoIndex;
}

std::uint8_t knightLevelAt(const GameState& state, std::uint16_t vertex) {
    return vertex < state.knightLevel.size() ? state.knightLevel[vertex] : 0;
}

// A hex counts once, however many of the seat's buildings touch it. The board is used without a
// null check, so the caller must have made sure of it, as progressCardValue does on entry.
int countTerrainHexes(const GameState& state, std::uint8_t seat, engine::Terrain terrain) {
    int count = 0;
    for (std::size_t h = 0; h < state.board->hexCount(); ++h)
        if (state.board->hexes[h].terrain == terrain && seatOnHex(state, seat, static_cast<std::uint16_t>(h))) ++count;
    return count;
}

// Worth of cards given away (positive) or taken (the same sum, to be maximised).
double cardsWorth(const GameState& view, const ResourceCounts& cards, const ResourceCounts& hand, const Goal& goal) {
    // The first part charges 1.5 for each given card that the goal would then lack, the second
    // charges every card its resource weight. With 3 in hand, a goal cost of 2 and 2 given away,
    // min(2, 2 + 2 - 3) = 1 card is lacking, so the worth is 1.5 plus twice the weight.
    double worth = 0;
    // The loss is a sum of per-resource worths: each resource's two parts are added together first.
    for (std::size_t r = 0; r < engine::kResourceSlots; ++r)
        worth += 1.5 * std::max(0, std::min(cards[r], cards[r] + goal.cost[r] - hand[r])) +
                 cards[r] * resourceWeight(view, static_cast<std::uint8_t>(r));
    return worth;
}

// Tries each dice total but 7, scores what it would pay the seat against what it would pay the
// rivals, and returns the legal play that sets the best total, if that is worth the card.
std::optional<Action> alchemist(const GameState& view, std::uint8_t seat, std::span<const Action> legal) {
    bool held = false;
    for (const Action& candidate : legal)
        if (const auto* play = candidate.as<action::PlayProgressCard>())
            held = held || play->card == ProgressCard::Alchemist;
    // Without a legal Alchemist play the scan of the board below would be wasted.
    if (!held) return std::nullopt;

    const engine::Board& board = *view.board;
    int bestTotal = 0;
    double bestWorth = 0;
    for (int total = 2; total <= 12; ++total) {
        if (total == 7) continue;
        double worth = 0;
        for (std::size_t h = 0; h < board.hexCount(); ++h) {
            // The hex under the robber pays nobody, so it must not speak for its number.
            if (h == view.robberHex) continue;
            int resource = terrainResource(board.hexes[h].terrain);
            if (resource < 0 || view.hexNumber(static_cast<std::uint16_t>(h)) != total) continue;
            double weight = resourceWeight(view, static_cast<std::uint8_t>(resource));
            for (std::uint16_t corner : board.hexVertices[h]) {
                if (corner >= view.vertexOwner.size() || view.vertexOwner[corner] == kNoSeat) continue;
                const bool city = view.vertexBuilding[corner] == 2;
                // Own income counts in full, a rival's is held against the total at 0.3 of its
                // size. On a hex of weight 1, an own city and a rival settlement give 2 - 0.3 =
                // 1.7.
                if (view.vertexOwner[corner] == seat)
                    worth += weight * (city ? 2 : 1);
                else
                    worth += weight * (city ? -0.6 : -0.3);
            }
        }
        // As bestWorth starts at 0, a total that helps the rivals more than the seat is never
        // taken. Among equal totals the lowest stays.
        if (worth > bestWorth) {
            bestWorth = worth;
            bestTotal = total;
        }
    }
    // The bar keeps the card for a good roll: at weight 1 a lone city (2) is not enough, a city
    // and a settlement (3) are.
    if (bestTotal == 0 || bestWorth < 2.5) return std::nullopt;
    // Builds one fixed pair of dice for the total: 5 becomes 1 and 4, 8 becomes 2 and 6, 12
    // becomes 6 and 6. The search below accepts just this pair in this order, so both lines must
    // keep each die between 1 and 6.
    const int first = bestTotal < 7 ? 1 : bestTotal - 6;
    const int second = bestTotal < 7 ? bestTotal - 1 : 6;
    for (const Action& candidate : legal) {
        const auto* play = candidate.as<action::PlayProgressCard>();
        if (play && play->card == ProgressCard::Alchemist && play->firstDie == first && play->secondDie == second)
            return candidate;
    }
    return std::nullopt;
}

}  // namespace

// A card value outside the table gets 1.5, equal to the lowest entry, so an unknown card is among
// the first to be discarded.
double progressKeepValue(std::uint8_t card) { return card < kKeepValue.size() ? kKeepValue[card] : 1.5; }

// Negating the keep value makes bestOf return the card least worth keeping. State and seat play no
// part in the choice.
std::optional<Action> progressCardToDiscard(const GameState&, std::uint8_t, std::span<const Action> legal) {
    return copyOf(bestOf(actionsOf<action::ChooseProgressCard>(legal), [](const Action& a) {
        return -progressKeepValue(static_cast<std::uint8_t>(a.as<action::ChooseProgressCard>()->card));
    }));
}

// Answers the phases that demand a particular choice. Each case first checks that this seat is the
// one that owes it. An empty result means that there is nothing for this seat to decide here, or
// that no legal action fits.
std::optional<Action> specialDecision(const GameState& view, std::uint8_t seat, std::span<const Action> legal) {
    if (!view.isSeat(seat) || !view.board) return std::nullopt;
    const engine::PlayerState& player = view.players[seat];
    switch (view.phase) {
        case Phase::PreRoll: return alchemist(view, seat, legal);
        case Phase::LoseCity: {
            if (player.citiesToLose <= 0) return std::nullopt;
            std::vector<const Action*> cities;
            for (const Action* candidate : actionsOf<action::ChooseVertex>(legal)) {
                std::uint16_t v = vertexOf(*candidate);
                // ChooseVertex also serves other phases, so the list is narrowed to the seat's own
                // cities before the least productive one is given up.
                if (v < view.vertexOwner.size() && view.vertexOwner[v] == seat && view.vertexBuilding[v] == 2)
                    cities.push_back(candidate);
            }
            return copyOf(bestOf(cities, [&](const Action& a) { return -production(view, vertexOf(a)); }));
        }
        case Phase::DefenderReward: {
            if (!player.defenderRewardOwed) return std::nullopt;
            return copyOf(bestOf(actionsOf<action::ChooseProgressDeck>(legal), [&](const Action& a) {
                auto track = a.as<action::ChooseProgressDeck>()->track;
                auto t = static_cast<std::size_t>(track);
                double cards = t < engine::kTracks
                                   ? static_cast<double>(view.progressDecks[t].size()) + view.progressDecksHidden[t]
                                   : 0;
                double bonus = track == engine::Track::Science ? 1.0 : track == engine::Track::Trade ? 0.5 : 0.0;
                // The deck size is scaled down to a tie-breaker. Science leads Trade by 0.5, which
                // a Trade deck could only make up with more than 50 extra cards.
                return 0.01 * cards + bonus;
            }));
        }
        case Phase::DiscardProgress:
            if (player.progressDiscardOwed <= 0) return std::nullopt;
            return progressCardToDiscard(view, seat, legal);
        case Phase::GiveCards: {
            if (player.giveCardsOwed <= 0) return std::nullopt;
            // The goal is chosen once, outside the lambda, since it is the same for every set of
            // cards compared.
            const Goal goal = chooseGoal(view, seat);
            return copyOf(bestOf(actionsOf<action::ChooseCards>(legal), [&](const Action& a) {
                return -cardsWorth(view, a.as<action::ChooseCards>()->cards, player.hand, goal);
            }));
        }
        case Phase::Peek: {
            if (seat != view.currentPlayer) return std::nullopt;
            // Keep values are finite, so this finds a card whenever a ChooseProgressCard action is
            // legal. The choice among resource cards below is reached only when there is none.
            if (auto taken = copyOf(bestOf(actionsOf<action::ChooseProgressCard>(legal), [](const Action& a) {
                    return progressKeepValue(static_cast<std::uint8_t>(a.as<action::ChooseProgressCard>()->card));
                })))
                return taken;
            const Goal goal = chooseGoal(view, seat);
            return copyOf(bestOf(actionsOf<action::ChooseCards>(legal), [&](const Action& a) {
                return cardsWorth(view, a.as<action::ChooseCards>()->cards, player.hand, goal);
            }));
        }
        case Phase::RemoveKnight: {
            if (seat != view.pendingSeat) return std::nullopt;
            std::vector<const Action*> knights;
            for (const Action* candidate : actionsOf<action::ChooseVertex>(legal)) {
                std::uint16_t v = vertexOf(*candidate);
                if (v < view.knightOwner.size() && view.knightOwner[v] == seat) knights.push_back(candidate);
            }
            return copyOf(bestOf(knights, [&](const Action& a) {
                std::uint16_t v = vertexOf(a);
                bool active = v < view.knightFlags.size() && (view.knightFlags[v] & kKnightActive);
                // The level outweighs activity: an active knight of level 1 costs 2 + 1 = 3, an
                // inactive one of level 2 costs 4, so the former goes. Activity decides only
                // between knights of equal level.
                return -(2.0 * knightLevelAt(view, v) + (active ? 1 : 0));
            }));
        }
        case Phase::PlaceKnight: {
            // The choice belongs to the owner of the displaced knight, who need not be the current
            // player.
            if (seat != view.displacedKnightOwner) return std::nullopt;
            return copyOf(bestOf(actionsOf<action::ChooseVertex>(legal), [&](const Action& a) {
                return static_cast<double>(buildingNeighbours(view, seat, vertexOf(a)));
            }));
        }
        case Phase::Harbor: {
            if (seat != view.currentPlayer) return std::nullopt;
            const Goal goal = chooseGoal(view, seat);
            std::vector<const Action*> candidates;
            for (const Action* candidate : actionsOf<action::HarborExchange>(legal)) {
                const auto* exchange = candidate->as<action::HarborExchange>();
                auto r = static_cast<std::size_t>(exchange->resource);
                // An exchange without a target always stays in the list, as the fallback. One with
                // a target must offer a resource of which the seat holds more than the goal costs.
                // This test also bounds r for the score below.
                if (exchange->target == kNoSeat ||
                    (r < engine::kResourceSlots && player.hand[r] - goal.cost[r] > 0))
                    candidates.push_back(candidate);
            }
            return copyOf(bestOf(candidates, [&](const Action& a) {
                const auto* exchange = a.as<action::HarborExchange>();
                if (exchange->target == kNoSeat) return 0.0;
                auto r = static_cast<std::size_t>(exchange->resource);
                // Compared with the 0 of the targetless exchange. A surplus of 3 at weight 0.75
                // gives 0.03 + 2 - 0.75 = 1.28, so cheap resources go first and the surplus only
                // separates near ties. The target has no influence: the first legal one wins.
                return 0.01 * (player.hand[r] - goal.cost[r]) + 2 -
                       resourceWeight(view, static_cast<std::uint8_t>(r));
            }));
        }
        default: return std::nullopt;
    }
}

// Puts all cards on one scale so that plays of different cards can be compared. pickKeldarAction
// plays from 2 upwards and keldarCandidates lists anything above 0, so a change to a constant here
// can move a card across either bar.
double progressCardValue(const GameState& state, std::uint8_t seat, const action::PlayProgressCard& play,
                         const Goal& goal) {
    if (!state.isSeat(seat) || !state.board) return kMinusInfinity;
    const engine::PlayerState& player = state.players[seat];
    // True when the hand does not yet cover the goal's cost of that resource. An index out of
    // range counts as not missing.
    auto missing = [&](std::size_t r) { return r < engine::kResourceSlots && goal.cost[r] - player.hand[r] > 0; };
    switch (play.card) {
        // These are never proposed through this scale. The Alchemist is decided before the roll by
        // specialDecision.
        case ProgressCard::Alchemist:
        case ProgressCard::Printing:
        case ProgressCard::Constitution:
        case ProgressCard::Fleet: return kMinusInfinity;
        case ProgressCard::Inventor: {
            // Positive when the swap brings the better number to the hex where the seat has more.
            // With weight 2 on a hex of 1 pip and nothing on a hex of 5 pips, the value is 2 x 4 x
            // 0.8 - 1 = 5.4. Naming the hexes the other way round flips both factors and gives the
            // same result.
            double weights = buildingWeight(state, seat, play.hex) - buildingWeight(state, seat, play.secondHex);
            return weights * (hexPips(state, play.secondHex) - hexPips(state, play.hex)) * 0.8 - 1;
        }
        case ProgressCard::Crane:
            for (int t = 0; t < engine::kTracks; ++t) {
                std::int32_t level = player.improvements[static_cast<std::size_t>(t)];
                // The next step costs level + 1 commodities, so holding exactly level means being
                // one short, the case where the card makes the difference. Level 0 and the top
                // level 5 are left out.
                if (level >= 1 && level <= 4 &&
                    player.hand[engine::trackCommodity(static_cast<engine::Track>(t))] == level)
                    return 4;
            }
            return kMinusInfinity;
        case ProgressCard::Engineer: return 2.5;
        // Each own Fields hex adds 2.4. One hex gives 1.4, below the bar of 2 in pickKeldarAction,
        // two give 3.8. Mining works the same way with Mountains.
        case ProgressCard::Irrigation: return 1.2 * 2 * countTerrainHexes(state, seat, engine::Terrain::Fields) - 1;
        case ProgressCard::Mining: return 1.2 * 2 * countTerrainHexes(state, seat, engine::Terrain::Mountains) - 1;
        case ProgressCard::Medicine: return 8;
        // Without an Expand goal the value of 1 keeps the card out of pickKeldarAction, yet still
        // lets keldarCandidates list it.
        case ProgressCard::Roads: return goal.kind == GoalKind::Expand ? 5 : 1;
        case ProgressCard::Smith: return play.secondVertex != kNoIndex ? 4 : 2.5;
        case ProgressCard::Bishop: {
            // A hex with an own building is ruled out, so the buildings counted below are all
            // rivals'. Two of them on a hex of 5 pips give 2 + 1 - 0.5 = 2.5.
            if (play.hex >= state.board->hexCount() || seatOnHex(state, seat, play.hex)) return kMinusInfinity;
            int buildings = 0;
            for (std::uint16_t corner : state.board->hexVertices[play.hex])
                if (corner < state.vertexOwner.size() && state.vertexOwner[corner] != kNoSeat) ++buildings;
            return buildings + 0.2 * hexPips(state, play.hex) - 0.5;
        }
        case ProgressCard::Deserter: {
            int highest = 0;
            for (std::size_t v = 0; v < state.knightOwner.size(); ++v)
                if (state.knightOwner[v] == play.target)
                    highest = std::max<int>(highest, knightLevelAt(state, static_cast<std::uint16_t>(v)));
            // A target without knights leaves 1, under the bar of 2. A knight of level 1 just
            // reaches it.
            return 1 + highest;
        }
        case ProgressCard::Diplomat: {
            if (play.edge >= state.edgeOwner.size()) return kMinusInfinity;
            std::uint8_t owner = state.edgeOwner[play.edge];
            // Only a road of the rival who holds the longest road is worth the card. Own roads and
            // empty edges are refused.
            return owner != kNoSeat && owner != seat && owner == state.longestRoadHolder ? 2.5 : kMinusInfinity;
        }
        case ProgressCard::Intrigue: return 1.5;
        case ProgressCard::Saboteur: {
            const std::int32_t mine = state.totalVictoryPoints(seat);
            std::int64_t halves = 0;
            // Rivals level on points count too, unlike for the Wedding, and each half is rounded
            // down. Rivals with 7 and 5 cards give 3 + 2 = 5 halves, hence 0.6 x 5 - 1 = 2.
            for (std::size_t o = 0; o < state.players.size(); ++o)
                if (o != seat && state.totalVictoryPoints(static_cast<std::uint8_t>(o)) >= mine)
                    halves += cardsOf(state, o) / 2;
            return 0.6 * static_cast<double>(halves) - 1;
        }
        case ProgressCard::Spy: {
            if (!state.isSeat(play.target)) return 0;
            const auto& target = state.players[play.target];
            // Adds progress cards known only by number to those known by kind. Three cards give
            // 2.4 and pass the bar of 2, two give 1.6 and do not.
            std::int64_t cards = target.hiddenProgressCards;
            for (auto count : target.progressCards) cards += count;
            return 0.8 * static_cast<double>(cards);
        }
        case ProgressCard::Warlord: {
            int inactive = 0;
            for (std::size_t v = 0; v < state.knightOwner.size(); ++v)
                if (state.knightOwner[v] == seat && v < state.knightFlags.size() &&
                    (state.knightFlags[v] & kKnightActive) == 0)
                    ++inactive;
            // An inactive knight counts 1 with the barbarians at 0 and 3 with them at 7. The
            // factor 2.0 comes first so that the division by 7 is not done in integers.
            return inactive * (2.0 * state.barbarianPosition / 7 + 1) - 0.5;
        }
        case ProgressCard::Wedding: {
            const std::int32_t mine = state.totalVictoryPoints(seat);
            int richer = 0;
            // Only rivals strictly ahead and holding a card count. One gives 1.5, too little for
            // pickKeldarAction, two give 3.5.
            for (std::size_t o = 0; o < state.players.size(); ++o)
                if (o != seat && state.totalVictoryPoints(static_cast<std::uint8_t>(o)) > mine && cardsOf(state, o) >= 1)
                    ++richer;
            return 2.0 * richer - 0.5;
        }
        case ProgressCard::Harbor: return player.hand.total() > 1 ? 2 : kMinusInfinity;
        case ProgressCard::MasterMerchant: return 0.1 * static_cast<double>(cardsOf(state, play.target)) + 3;
        case ProgressCard::Merchant: {
            // Starts at 3, so any hex clears the bar of 2 and the pips mainly choose between
            // hexes. A hex of 5 pips whose resource the goal lacks gets 1.5 + 3 + 1 = 5.5.
            double value = 0.3 * hexPips(state, play.hex) + 3;
            if (play.hex < state.board->hexCount()) {
                int resource = terrainResource(state.board->hexes[play.hex].terrain);
                if (resource >= 0 && missing(static_cast<std::size_t>(resource))) value += 1;
            }
            return value;
        }
        case ProgressCard::ResourceMonopoly: {
            std::int64_t take = 0;
            for (std::size_t o = 0; o < state.players.size(); ++o) {
                if (o == seat) continue;
                std::int64_t cards = cardsOf(state, o);
                // An estimate from hand sizes, as the make-up of a rival's hand may be hidden: 2
                // cards from more than five, 1 from three to five, none below. Rivals with 6 and 4
                // cards give 3. At weight 1 that is worth 3 x 1.5 - 1 = 3.5 if the goal lacks the
                // resource, otherwise 1.4.
                take += cards > 5 ? 2 : cards / 3;
            }
            auto r = static_cast<std::size_t>(play.resource);
            return resourceWeight(state, static_cast<std::uint8_t>(r)) * static_cast<double>(take) *
                       (missing(r) ? 1.5 : 0.8) -
                   1;
        }
        case ProgressCard::TradeMonopoly: return missing(static_cast<std::size_t>(play.resource)) ? 3 : 1.5;
    }
    // Reached only by a value that no case names. The switch has no default, so a compiler can
    // warn when a new card is not handled.
    return kMinusInfinity;
}

// Works down a fixed list of priorities and returns at the first step that offers something, so
// scores are compared within a step but never between steps. Reordering the blocks changes how the
// bot plays.
std::optional<Action> pickKeldarAction(const GameState& state, std::uint8_t seat, std::span<const Action> legal,
                                       const Goal& goal) {
    if (!state.isSeat(seat) || !state.board) return std::nullopt;
    const engine::PlayerState& player = state.players[seat];

    // The robber is chased only when it sits on a hex with an own building. The first legal chase
    // is taken without comparing them.
    if (seatOnHex(state, seat, state.robberHex))
        if (auto chase = actionsOf<action::ChaseRobber>(legal); !chase.empty()) return *chase.front();

    int cities = 0;
    for (std::size_t v = 0; v < state.vertexOwner.size(); ++v)
        if (state.vertexOwner[v] == seat && state.vertexBuilding[v] == 2) ++cities;
    // Knights matter while the active ones are weaker than the seat's cities, and then only if the
    // goal asks for one or the barbarians have come to 3 or further.
    if (cities >= 1 && state.activeKnightStrength(seat) < cities &&
        (goal.kind == GoalKind::Knight || state.barbarianPosition >= 3)) {
        auto activate = actionsOf<action::ActivateKnight>(legal);
        // Activation comes before building, and the strongest knight first. The result may be
        // dereferenced at once because the list is not empty and every score is finite, so bestOf
        // cannot return null.
        if (!activate.empty())
            return *bestOf(activate, [&](const Action& a) { return double(knightLevelAt(state, vertexOf(a))); });
        auto build = actionsOf<action::BuildKnight>(legal);
        if (!build.empty())
            return *bestOf(build, [&](const Action& a) { return double(buildingNeighbours(state, seat, vertexOf(a))); });
    }

    if (auto improve = actionsOf<action::ImproveCity>(legal); !improve.empty()) {
        return *bestOf(improve, [&](const Action& a) {
            const auto* city = a.as<action::ImproveCity>();
            auto t = static_cast<std::size_t>(city->track);
            std::int32_t level = t < engine::kTracks ? player.improvements[t] : 0;
            // The step from level 2 gets an extra 2, or 2.5 for Science: it scores 6 or 6.5, ahead
            // of the 5 for the step from level 3.
            double value = level + 2;
            if (level == 2) value += city->track == engine::Track::Science ? 2.5 : 2;
            if (city->metropolisVertex != kNoIndex) {
                ResourceCounts pips = vertexPips(state, city->metropolisVertex, true);
                double worth = 0;
                for (std::size_t r = 0; r < engine::kBasicResources; ++r)
                    worth += pips[r] * resourceWeight(state, static_cast<std::uint8_t>(r));
                // The 6 puts a step that places a metropolis ahead of ordinary ones, and the
                // production term chooses between cities for the same step: level 3 gives 5 + 6 =
                // 11 plus a tenth of the city's worth.
                value += 0.1 * worth + 6;
            }
            return value;
        });
    }

    {
        std::vector<const Action*> plays;
        // Weak plays are dropped before the comparison, so the card is kept for later when none
        // reaches 2.
        for (const Action* candidate : actionsOf<action::PlayProgressCard>(legal))
            if (progressCardValue(state, seat, *candidate->as<action::PlayProgressCard>(), goal) >= 2)
                plays.push_back(candidate);
        if (const Action* best = bestOf(plays, [&](const Action& a) {
                return progressCardValue(state, seat, *a.as<action::PlayProgressCard>(), goal);
            }))
            return *best;
    }

    // A wall is built only from spare Brick, at least 2 beyond the goal's cost, and when the hand
    // is nearly full: with a limit of 7, from 6 cards on.
    if (player.hand[engine::Resource::Brick] - goal.cost[engine::Resource::Brick] > 1 &&
        cardsOf(state, seat) >= state.handLimit(seat) - 1) {
        if (const Action* wall = bestOf(actionsOf<action::BuildCityWall>(legal),
                                        [&](const Action& a) { return production(state, vertexOf(a)); }))
            return *wall;
    }
    return std::nullopt;
}

// Gathers a short list of differing actions for the caller to weigh, without the priorities and
// most of the conditions of pickKeldarAction. It holds pointers, so the legal actions must outlive
// it.
std::vector<const Action*> keldarCandidates(const GameState& state, std::uint8_t seat, std::span<const Action> legal,
                                            const Goal& goal) {
    std::vector<const Action*> list;
    // Null results from first and bestOf are skipped here, so the calls below need no check.
    // Duplicates are recognised by address, not by comparing contents.
    auto add = [&](const Action* candidate) {
        if (candidate && std::find(list.begin(), list.end(), candidate) == list.end()) list.push_back(candidate);
    };
    auto first = [](const std::vector<const Action*>& found) { return found.empty() ? nullptr : found.front(); };

    for (const Action* candidate : actionsOf<action::ImproveCity>(legal)) add(candidate);
    // Unlike pickKeldarAction, this takes the first activation on offer, not that of the strongest
    // knight.
    add(first(actionsOf<action::ActivateKnight>(legal)));
    add(bestOf(actionsOf<action::BuildKnight>(legal),
               [&](const Action& a) { return double(buildingNeighbours(state, seat, vertexOf(a))); }));
    add(first(actionsOf<action::PromoteKnight>(legal)));
    add(first(actionsOf<action::ChaseRobber>(legal)));
    add(bestOf(actionsOf<action::BuildCityWall>(legal), [&](const Action& a) { return production(state, vertexOf(a)); }));

    const auto plays = actionsOf<action::PlayProgressCard>(legal);
    // Keeps at most one play per kind of card, so a card with many targets cannot flood the list.
    // The start of 0.0 drops plays worth nothing or less, while one worth 1.5, such as a Wedding
    // with a single richer rival, is listed here though pickKeldarAction would hold it back.
    for (int card = 0; card < engine::kProgressCardKinds; ++card) {
        std::vector<const Action*> ofCard;
        for (const Action* candidate : plays)
            if (static_cast<int>(candidate->as<action::PlayProgressCard>()->card) == card) ofCard.push_back(candidate);
        add(bestOf(
            ofCard, [&](const Action& a) { return progressCardValue(state, seat, *a.as<action::PlayProgressCard>(), goal); },
            0.0));
    }
    return list;
}

}  // namespace pelmora::ai
