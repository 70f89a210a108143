// The progress cards of the keldar rule set: playing each of the 25 kinds, the decisions some of them
// open (cards given or taken, progress cards discarded or stolen, the Harbor exchanges) and the limit of
// four progress cards in hand. The draws themselves belong to the city gates and the defender reward.
#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/card_draw.hpp"
#include "engine/keldar_common.hpp"
#include "engine/rules_common.hpp"
#include "engine/state.hpp"
#include "engine/state_internals.hpp"

namespace pelmora::engine {

using namespace keldar;

namespace {

// The rule check, the lister and the payment all read this one constant, so a play that was listed
// or accepted can also be paid.
constexpr ResourceCounts kMedicineCost = makeCounts(0, 0, 0, 1, 2);

// Callers test that the seat is a real one first; kNoSeat would match the empty vertices.
bool hasKnightOnBoard(const GameState& state, std::uint8_t seat) {
    return std::find(state.knightOwner.begin(), state.knightOwner.end(), seat) != state.knightOwner.end();
}

// Says whether the seat has a building of any level on the hex, not how many, so two buildings on
// one hex count once for the harvest cards. The hex must be in range; callers test it or loop over
// the board.
bool buildingOnHex(const GameState& state, std::uint8_t seat, std::uint16_t hex) {
    for (std::uint16_t vertex : state.board->hexVertices[hex])
        if (ownerAt(state, vertex) == seat && buildingAt(state, vertex) != 0) return true;
    return false;
}

// The Diplomat's test: an end of the road is open when its owner has no building there and no other
// piece on the vertex's other edges.
bool hasOpenEnd(const GameState& state, std::uint16_t edge) {
    const auto& board = *state.board;
    // The edge must have an owner, which both callers test beforehand: the comparisons below look
    // for pieces of that owner.
    std::uint8_t owner = edgeOwnerAt(state, edge);
    const auto& side = board.edges[edge];
    for (std::uint16_t vertex : {side.a, side.b}) {
        // The owner's own building closes this end. A building of another seat does not, and the
        // end is then judged by its edges.
        if (vertex >= board.vertices.size() || ownerAt(state, vertex) == owner) continue;
        const auto& node = board.vertices[vertex];
        // In a chain of three roads without buildings, the middle one finds a neighbour at both
        // ends and is closed, while each outer road has one end without a neighbour and is open.
        bool joined = false;
        for (std::uint8_t slot = 0; slot < node.degree && slot < node.edges.size() && !joined; ++slot)
            joined = node.edges[slot] != edge && edgeOwnerAt(state, node.edges[slot]) == owner;
        if (!joined) return true;
    }
    return false;
}

// One random card of the victim's known hand, laid out in Resource order, as the robber steals it. On a
// view the victim's cards may all be folded into its hidden total: then nothing is drawn or taken.
void stealOneCard(GameState& state, std::uint8_t thief, std::uint8_t victim, EventList& events) {
    auto& hand = state.players[victim].hand;
    auto stolen = drawWeightedCard(state.rng, hand);
    if (!stolen) return;
    // One card leaves and the same card arrives, so the number of cards in the game stays the
    // same.
    hand[*stolen] -= 1;
    state.players[thief].hand[*stolen] += 1;
    events.push_back(event::CardStolen{thief, victim, *stolen, 1});
}

// Tests the card's own rule and arguments, returning an empty value for a valid play. Turn, phase
// and possession are left to checkAction, which runs first; PlayLister calls it directly for cards
// already known to be held. Board indices are range-tested before they are used for a lookup.
std::optional<RuleError> checkCardRule(const GameState& state, std::uint8_t seat, const action::PlayProgressCard& play) {
    const auto& board = *state.board;
    const auto& player = state.players[seat];
    auto hexCount = board.hexes.size();
    auto vertexCount = board.vertices.size();
    // This has to be the first operand wherever it is used: what follows it indexes the players by
    // the target.
    auto targetOk = [&] { return state.isSeat(play.target) && play.target != seat; };
    switch (play.card) {
        case ProgressCard::Alchemist:
            if (play.firstDie < 1 || play.firstDie > 6 || play.secondDie < 1 || play.secondDie > 6)
                return RuleError::ActionNotAvailable;
            return std::nullopt;
        case ProgressCard::Inventor:
            if (play.hex >= hexCount) return RuleError::InvalidHex;
            // Swapping a hex with itself counts as an invalid hex, so an accepted play names two
            // different hexes.
            if (play.secondHex == play.hex || play.secondHex >= hexCount) return RuleError::InvalidHex;
            if (!swappableNumber(state.hexNumber(play.hex)) || !swappableNumber(state.hexNumber(play.secondHex)))
                return RuleError::InvalidNumber;
            return std::nullopt;
        case ProgressCard::Engineer: return StateInternals::canBuildWall(state, seat, play.vertex);
        case ProgressCard::Medicine:
            if (play.vertex >= vertexCount) return RuleError::InvalidVertex;
            if (ownerAt(state, play.vertex) != seat || buildingAt(state, play.vertex) != 1)
                return RuleError::NotYourSettlement;
            // The city stock is tested before the price, so a seat lacking both hears about the
            // missing piece.
            if (player.citiesLeft <= 0) return RuleError::NoPiecesLeft;
            if (!player.hand.covers(kMedicineCost)) return RuleError::NotEnoughResources;
            return std::nullopt;
        // These two kinds are never played from the hand, which is also why the lister never
        // offers them.
        case ProgressCard::Printing:
        case ProgressCard::Constitution: return RuleError::NoSuchProgressCard;
        case ProgressCard::Roads:
            // Without a piece or a place for it, the card would open the RoadBuilding phase with
            // nothing to build.
            if (player.roadsLeft <= 0) return RuleError::NoPiecesLeft;
            if (!StateInternals::canPlaceRoad(state, seat)) return RuleError::ActionNotAvailable;
            return std::nullopt;
        case ProgressCard::Smith: return checkSmith(state, seat, play.vertex, play.secondVertex);
        case ProgressCard::Bishop:
            if (!state.robberActive) return RuleError::RobberInactive;
            if (play.hex >= hexCount || board.hexes[play.hex].terrain == Terrain::Sea) return RuleError::InvalidHex;
            if (play.hex == state.robberHex) return RuleError::RobberMustMove;
            if (StateInternals::friendlyRobberForbids(state, seat, play.hex)) return RuleError::FriendlyRobber;
            return std::nullopt;
        case ProgressCard::Deserter:
            if (!targetOk() || !hasKnightOnBoard(state, play.target)) return RuleError::InvalidTarget;
            return std::nullopt;
        case ProgressCard::Diplomat:
            // A road of any seat will do, the player's own included, but an unowned edge or a ship
            // will not.
            if (play.edge >= board.edges.size() || edgeOwnerAt(state, play.edge) == kNoSeat ||
                isShipAt(state, play.edge))
                return RuleError::InvalidEdge;
            if (!hasOpenEnd(state, play.edge)) return RuleError::InvalidTarget;
            return std::nullopt;
        case ProgressCard::Intrigue: {
            if (play.vertex >= vertexCount) return RuleError::InvalidVertex;
            std::uint8_t knight = knightAt(state, play.vertex);
            if (knight == kNoSeat || knight == seat) return RuleError::InvalidTarget;
            if (!touchesOwnPiece(state, seat, play.vertex, false)) return RuleError::NotConnected;
            return std::nullopt;
        }
        case ProgressCard::Spy:
            // The Spy opens a phase that is answered by naming a progress card of the target, so
            // the target must hold at least one.
            if (!targetOk() || progressCardsHeld(state.players[play.target]) <= 0) return RuleError::InvalidTarget;
            return std::nullopt;
        case ProgressCard::MasterMerchant:
            // The target must be strictly ahead: 6 points against 5 is accepted, 5 against 5 is
            // refused.
            if (!targetOk() || state.totalVictoryPoints(play.target) <= state.totalVictoryPoints(seat))
                return RuleError::InvalidTarget;
            if (state.cardCount(play.target) <= 0) return RuleError::InvalidTarget;
            return std::nullopt;
        case ProgressCard::Merchant: {
            if (play.hex >= hexCount) return RuleError::InvalidHex;
            // Terrain values 1 to 5 can take the merchant; a hex outside that range is refused
            // before the seat's buildings are looked at.
            auto terrain = static_cast<std::uint8_t>(board.hexes[play.hex].terrain);
            if (terrain < 1 || terrain > 5) return RuleError::InvalidHex;
            if (!buildingOnHex(state, seat, play.hex)) return RuleError::NotConnected;
            return std::nullopt;
        }
        case ProgressCard::Fleet:
            // Resource values 0 to 4 are the basic resources and 5 to 7 the commodities. The Fleet
            // takes both groups, the two monopolies below one each.
            if (static_cast<std::uint8_t>(play.resource) > 7) return RuleError::ActionNotAvailable;
            return std::nullopt;
        case ProgressCard::ResourceMonopoly:
            if (static_cast<std::uint8_t>(play.resource) > 4) return RuleError::ActionNotAvailable;
            return std::nullopt;
        case ProgressCard::TradeMonopoly: {
            auto resource = static_cast<std::uint8_t>(play.resource);
            if (resource < 5 || resource > 7) return RuleError::ActionNotAvailable;
            return std::nullopt;
        }
        // These cards read no argument and are accepted even when they would change nothing, such
        // as a Warlord without an inactive knight.
        case ProgressCard::Crane:
        case ProgressCard::Irrigation:
        case ProgressCard::Mining:
        case ProgressCard::Saboteur:
        case ProgressCard::Warlord:
        case ProgressCard::Wedding:
        case ProgressCard::Harbor: return std::nullopt;
    }
    // Reached when the value matches no enumerator of the switch.
    return RuleError::NoSuchProgressCard;
}

// The plays of one card with every argument set the card reads; the other arguments hold their neutral
// values (target kNoSeat, resource Brick, board indices 0xFFFF, dice 0). Where the card's rule accepts a
// whole family of candidates (the dice, the swappable pairs, the resource ranges) they are listed without
// asking it; what the rule asks of the seat alone is asked once.
class PlayLister {
public:
    PlayLister(const GameState& state, std::uint8_t seat, std::vector<Action>& out)
        : state_(state), seat_(seat), out_(out) {}

    void list(ProgressCard card) {
        // One play object is changed in place from candidate to candidate. Each listed action gets
        // its own copy, and the fields a card does not read keep their neutral values.
        auto play = neutral(card);
        const auto& board = *state_.board;
        const auto vertexCount = static_cast<std::uint16_t>(board.vertices.size());
        const auto hexCount = static_cast<std::uint16_t>(board.hexes.size());
        const auto edgeCount = static_cast<std::uint16_t>(board.edges.size());
        switch (card) {
            case ProgressCard::Alchemist:
                // This gives 36 plays, since (1, 2) and (2, 1) are separate choices.
                for (std::uint8_t first = 1; first <= 6; ++first)
                    for (std::uint8_t second = 1; second <= 6; ++second) {
                        play.firstDie = first;
                        play.secondDie = second;
                        keep(play);
                    }
                return;
            case ProgressCard::Inventor: {
                // Only hexes with a number the card may swap are named, pair by pair.
                thread_local std::vector<std::uint16_t> swappable;
                // The buffer outlives the call to save allocations, so the hexes of an earlier
                // state must be cleared first.
                swappable.clear();
                for (std::uint16_t hex = 0; hex < hexCount; ++hex)
                    if (swappableNumber(state_.hexNumber(hex))) swappable.push_back(hex);
                // A swap is symmetric, so b starts after a and each pair is listed once: four
                // swappable hexes give six plays, not twelve.
                for (std::size_t a = 0; a < swappable.size(); ++a)
                    for (std::size_t b = a + 1; b < swappable.size(); ++b) {
                        play.hex = swappable[a];
                        play.secondHex = swappable[b];
                        keep(play);
                    }
                return;
            }
            case ProgressCard::Engineer:
                // A wall goes on the seat's city.
                forEachIndexOf(state_.vertexOwner, vertexCount, seat_, [&](std::size_t vertex) {
                    play.vertex = static_cast<std::uint16_t>(vertex);
                    ask(play);
                });
                return;
            case ProgressCard::Medicine: {
                // Medicine goes on the seat's settlement, with a city in stock and its price in hand.
                const auto& player = state_.players[seat_];
                // These conditions do not depend on the vertex, so they are asked once. After
                // them, being the seat's settlement is all that is left to test.
                if (player.citiesLeft <= 0 || !player.hand.covers(kMedicineCost)) return;
                forEachIndexOf(state_.vertexOwner, vertexCount, seat_, [&](std::size_t vertex) {
                    play.vertex = static_cast<std::uint16_t>(vertex);
                    if (buildingAt(state_, vertex) == 1) keep(play);
                });
                return;
            }
            case ProgressCard::Intrigue:
                // Only another seat's knight next to a road of the seat can be driven off.
                for (std::uint16_t vertex = 0; vertex < vertexCount; ++vertex) {
                    const std::uint8_t knight = knightAt(state_, vertex);
                    if (knight == kNoSeat || knight == seat_) continue;
                    play.vertex = vertex;
                    // Together with the tests above, this repeats the rule's conditions for the
                    // card. A change to checkCardRule has to be made here too, because keep does
                    // not ask it.
                    if (touchesOwnPiece(state_, seat_, vertex, false)) keep(play);
                }
                return;
            case ProgressCard::Smith: {
                // Pairs start from a knight the card may promote alone: the rule judges the first knight
                // before the second.
                thread_local std::vector<std::uint16_t> knights;
                knights.clear();
                forEachIndexOf(state_.knightOwner, vertexCount, seat_,
                               [&](std::size_t vertex) { knights.push_back(static_cast<std::uint16_t>(vertex)); });
                for (std::size_t a = 0; a < knights.size(); ++a) {
                    play.vertex = knights[a];
                    play.secondVertex = kNoIndex;
                    // checkSmith returns an error or nothing, so a value here means that this
                    // knight cannot be promoted alone, and no pair starts from it either.
                    if (checkSmith(state_, seat_, play.vertex, play.secondVertex)) continue;
                    keep(play);
                    for (std::size_t b = a + 1; b < knights.size(); ++b) {
                        play.secondVertex = knights[b];
                        // The pair is asked as a whole, because the first knight passing alone
                        // says nothing about the second. Each pair appears once, in vertex order.
                        if (!checkSmith(state_, seat_, play.vertex, play.secondVertex)) keep(play);
                    }
                }
                return;
            }
            case ProgressCard::Bishop:
                if (!state_.robberActive) return;
                for (std::uint16_t hex = 0; hex < hexCount; ++hex) {
                    if (board.hexes[hex].terrain == Terrain::Sea || hex == state_.robberHex ||
                        StateInternals::friendlyRobberForbids(state_, seat_, hex))
                        continue;
                    play.hex = hex;
                    keep(play);
                }
                return;
            case ProgressCard::Merchant:
                for (std::uint16_t hex = 0; hex < hexCount; ++hex) {
                    auto terrain = static_cast<std::uint8_t>(board.hexes[hex].terrain);
                    if (terrain < 1 || terrain > 5 || !buildingOnHex(state_, seat_, hex)) continue;
                    play.hex = hex;
                    keep(play);
                }
                return;
            case ProgressCard::Deserter:
            case ProgressCard::Spy:
            case ProgressCard::MasterMerchant:
                // The player's own seat is among the candidates and is sorted out by the rule
                // itself.
                for (std::uint8_t target = 0; target < state_.players.size(); ++target) {
                    play.target = target;
                    ask(play);
                }
                return;
            case ProgressCard::Diplomat:
                // Only a road, anybody's, with an open end can be taken away.
                for (std::uint16_t edge = 0; edge < edgeCount; ++edge) {
                    if (edgeOwnerAt(state_, edge) == kNoSeat || isShipAt(state_, edge) || !hasOpenEnd(state_, edge))
                        continue;
                    play.edge = edge;
                    keep(play);
                }
                return;
            case ProgressCard::Fleet:
            case ProgressCard::ResourceMonopoly:
            case ProgressCard::TradeMonopoly: {
                // The Fleet names any card, the monopolies a resource or a commodity.
                std::uint8_t first = card == ProgressCard::TradeMonopoly ? kBasicResources : 0;
                std::uint8_t end = card == ProgressCard::ResourceMonopoly ? kBasicResources : kResourceSlots;
                for (std::uint8_t resource = first; resource < end; ++resource) {
                    play.resource = static_cast<Resource>(resource);
                    keep(play);
                }
                return;
            }
            // The cards without a choice end here and give at most one play. Roads is still
            // refused when no road can be placed, and so are Printing and Constitution.
            default: ask(play); return;
        }
    }

private:
    static action::PlayProgressCard neutral(ProgressCard card) {
        action::PlayProgressCard play;
        play.card = card;
        play.target = kNoSeat;
        play.resource = Resource::Brick;
        play.hex = play.secondHex = play.vertex = play.secondVertex = play.edge = kNoIndex;
        play.firstDie = play.secondDie = 0;
        return play;
    }
    // Lists the play unconditionally; the caller must already have tested what the card's rule
    // demands.
    void keep(const action::PlayProgressCard& play) { out_.emplace_back(seat_, play); }
    void ask(const action::PlayProgressCard& play) {
        if (!checkCardRule(state_, seat_, play)) keep(play);
    }

    const GameState& state_;
    std::uint8_t seat_;
    std::vector<Action>& out_;
};

}  // namespace

// Appends the plays of the cards held to out and leaves its earlier entries alone. The caller
// answers for turn and phase. A kind is listed once however many copies the seat holds.
void keldar::listProgressPlays(const GameState& state, std::uint8_t seat, bool preRoll, std::vector<Action>& out) {
    const auto& held = state.players[seat].progressCards;
    PlayLister lister(state, seat, out);
    if (preRoll) {
        if (held[static_cast<std::size_t>(ProgressCard::Alchemist)] > 0) lister.list(ProgressCard::Alchemist);
        return;
    }
    // The kinds held, one bit each, read four counts at a time where SSE2 is there; the Alchemist is only
    // played before the roll.
    std::uint32_t kinds = 0;
    // Both loops share this index: the block loop stops at the last full group of four and the
    // scalar loop finishes the rest. For 25 kinds that is indices 0 to 23 and then 24; without
    // SSE2 the scalar loop does it all.
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; at + 4 <= held.size(); at += 4) {
        // The unaligned load is needed because the counts are not promised a 16-byte boundary.
        // Each count must be 32 bits wide for the four lanes to match four kinds.
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(held.data() + at));
        // The comparison fills a lane with ones where the count is above zero, and movemask
        // gathers the four sign bits. Counts {0, 2, 0, 1} at index 4 give 1010 in binary, shifted
        // to bits 5 and 7. The comparison is signed, so a negative count sets no bit, as in the
        // scalar loop.
        kinds |= static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(block, zero)))) << at;
    }
#endif
    for (; at < held.size(); ++at)
        if (held[at] > 0) kinds |= 1u << at;
    kinds &= ~(1u << static_cast<unsigned>(ProgressCard::Alchemist));
    // kinds & (kinds - 1) drops the lowest set bit, so the kinds come in ascending order: 10100 in
    // binary lists kind 2, then kind 4.
    for (; kinds != 0; kinds &= kinds - 1) lister.list(static_cast<ProgressCard>(std::countr_zero(kinds)));
}

// --- Shared steps ---

void GameState::requireProgressDiscards() {
    for (std::uint8_t seat = 0; seat < players.size(); ++seat) {
        // The current player owes nothing here, but can discard in the Main phase while holding
        // five or more. For the others six cards give a debt of 2, and three give -1, which is
        // clamped to 0. Each seat is written, so an old debt does not survive.
        std::int64_t excess = seat == currentPlayer ? 0 : progressCardsHeld(players[seat]) - 4;
        players[seat].progressDiscardOwed = static_cast<std::int32_t>(std::clamp<std::int64_t>(excess, 0, 1 << 30));
    }
}

ResourceCounts GameState::harvestCards(std::uint8_t seat, Terrain terrain) const {
    ResourceCounts harvest;
    auto resource = terrainResource(terrain);
    // A terrain without a resource yields an empty harvest.
    if (!resource) return harvest;
    std::int64_t count = 0;
    for (std::uint16_t hex = 0; hex < board->hexes.size(); ++hex)
        if (board->hexes[hex].terrain == terrain && buildingOnHex(*this, seat, hex)) count += 2;
    // The bank limits the harvest: three hexes make 6 cards, but with 5 in the bank the seat gets
    // 5. The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // does not allow.
    harvest[*resource] = static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, std::max(bank[*resource], 0)));
    return harvest;
}

// The counts are subtracted without a test, so the caller must have limited them to the bank's
// stock, as harvestCards does. An empty harvest still produces its event.
void GameState::receiveFromBank(std::uint8_t seat, ProgressCard card, const ResourceCounts& counts, EventList& events) {
    bank -= counts;
    players[seat].hand += counts;
    events.push_back(event::CardsReceived{seat, card, counts});
}

void GameState::takeFromEach(std::uint8_t seat, Resource resource, std::int32_t most, EventList& events) {
    // One entry per seat, indexed by seat number. The player's own entry stays 0.
    std::vector<std::int32_t> taken(players.size(), 0);
    for (std::uint8_t other = 0; other < players.size(); ++other) {
        if (other == seat) continue;
        // A seat gives what it has, up to the limit: with a limit of 2, one card held gives 1 and
        // five held give 2.
        std::int32_t amount = std::clamp(players[other].hand[resource], 0, most);
        players[other].hand[resource] -= amount;
        players[seat].hand[resource] += amount;
        taken[other] = amount;
    }
    events.push_back(event::MonopolyTaken{seat, resource, std::move(taken)});
}

// --- PlayProgressCard ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::PlayProgressCard& play) const {
    if (!config.keldar) return RuleError::ActionNotAvailable;
    if (seat != currentPlayer) return RuleError::NotYourTurn;
    auto value = static_cast<std::uint8_t>(play.card);
    // The range test has to come before value is used as an index into the seat's cards below.
    if (value >= kProgressCardKinds) return RuleError::NoSuchProgressCard;
    // The Alchemist fixes the dice, so it is played before the roll; the other cards wait for the
    // Main phase.
    Phase wanted = play.card == ProgressCard::Alchemist ? Phase::PreRoll : Phase::Main;
    if (phase != wanted) return RuleError::WrongPhase;
    if (players[seat].progressCards[value] <= 0) return RuleError::NoSuchProgressCard;
    return checkCardRule(*this, seat, play);
}

// Expects a play that checkAction has accepted and tests nothing again. The card leaves the hand
// and returns to its deck before its effect runs. Cards that need an answer set a phase or record
// debts here, and the matching applyAction below finishes them.
void GameState::applyAction(std::uint8_t seat, const action::PlayProgressCard& play, EventList& events) {
    auto value = static_cast<std::uint8_t>(play.card);
    players[seat].progressCards[value] -= 1;
    returnToDeck(*this, play.card);
    events.push_back(event::ProgressCardPlayed{seat, play.card});
    // Set before the effect, because some effects open another phase and the turn has to find its
    // way back to Main afterwards.
    returnPhase = Phase::Main;
    // Saboteur and Wedding compare the other seats with this one reading of the player's points.
    const std::int32_t points = totalVictoryPoints(seat);
    auto& player = players[seat];
    switch (play.card) {
        case ProgressCard::Alchemist: resolveKeldarRoll(seat, play.firstDie, play.secondDie, events); return;
        case ProgressCard::Inventor:
            // The override table is filled when first needed, with the board's own numbers, so
            // that hexes outside the swap keep theirs. A later Inventor finds the table complete
            // and swaps the numbers as they then stand.
            if (numberOverride.size() != board->hexes.size()) {
                numberOverride.resize(board->hexes.size());
                for (std::size_t hex = 0; hex < board->hexes.size(); ++hex)
                    numberOverride[hex] = static_cast<std::uint8_t>(std::clamp(board->hexes[hex].number, 0, 255));
            }
            std::swap(numberOverride[play.hex], numberOverride[play.secondHex]);
            events.push_back(event::NumbersSwapped{seat, play.hex, play.secondHex});
            return;
        case ProgressCard::Crane: improvementDiscount = 1; return;
        case ProgressCard::Engineer: buildWall(seat, play.vertex, events); return;
        case ProgressCard::Irrigation: receiveFromBank(seat, play.card, harvestCards(seat, Terrain::Fields), events); return;
        case ProgressCard::Mining: receiveFromBank(seat, play.card, harvestCards(seat, Terrain::Mountains), events); return;
        case ProgressCard::Medicine:
            // The price goes to the bank before the piece is exchanged. The vertex keeps its
            // owner: the settlement piece returns to the stock and a city piece leaves it.
            payToBank(*this, seat, kMedicineCost);
            vertexBuilding[play.vertex] = 2;
            player.settlementsLeft += 1;
            player.citiesLeft -= 1;
            events.push_back(event::CityBuilt{seat, play.vertex});
            return;
        case ProgressCard::Roads:
            // With a single road left the player gets one free road instead of two.
            freeRoads = std::min(player.roadsLeft, 2);
            phase = Phase::RoadBuilding;
            return;
        case ProgressCard::Smith:
            // Promoted in the order in which the rule judged them. kNoIndex as second vertex means
            // that one knight was named.
            promoteKnight(seat, play.vertex, events);
            if (play.secondVertex != kNoIndex) promoteKnight(seat, play.secondVertex, events);
            return;
        case ProgressCard::Bishop:
            robberHex = play.hex;
            events.push_back(event::RobberMoved{seat, play.hex});
            // Each victim on the new hex loses one card, without the player choosing among them.
            for (std::uint8_t victim : robberVictims(play.hex, seat)) stealOneCard(*this, seat, victim, events);
            return;
        case ProgressCard::Deserter:
            // The knight is not picked here. The pending card and seat tell the RemoveKnight phase
            // why it was opened and whose knight has to go.
            pendingCard = ProgressCard::Deserter;
            pendingSeat = play.target;
            phase = Phase::RemoveKnight;
            return;
        case ProgressCard::Diplomat: {
            // The owner is read before the edge is cleared, because the stock, the event and the
            // test for a free road still need it.
            std::uint8_t owner = edgeOwner[play.edge];
            edgeOwner[play.edge] = kNoSeat;
            roadsChanged(owner);
            if (isSeat(owner)) players[owner].roadsLeft += 1;
            events.push_back(event::RoadRemoved{owner, play.edge});
            updateLongestRoad(events);
            // Taking away one's own road allows placing one again, and the piece just returned to
            // the stock is there for it. Another seat's road, or a board without a place for the
            // road, leaves the phase as it is.
            if (owner == seat && canPlaceRoad(seat)) {
                freeRoads = 1;
                phase = Phase::RoadBuilding;
            }
            return;
        }
        case ProgressCard::Intrigue:
            // This can open the PlaceKnight phase for the knight's owner when the knight has a
            // retreat.
            displaceKnight(play.vertex, events);
            updateLongestRoad(events);
            return;
        case ProgressCard::Saboteur: {
            std::vector<std::int32_t> owed(players.size(), 0);
            bool announce = false;
            for (std::uint8_t other = 0; other < players.size(); ++other) {
                // Seats with as many points as the player are hit too; those below are passed
                // over. The Wedding further down spares equal seats.
                if (other == seat || totalVictoryPoints(other) < points) continue;
                std::int64_t cards = cardCount(other);
                // Half the hand, rounded down: 7 cards owe 3, and a single card owes 0. That is
                // why two cards are the threshold for announcing a discard.
                owed[other] = static_cast<std::int32_t>(std::max<std::int64_t>(cards, 0) / 2);
                players[other].discardOwed = owed[other];
                announce = announce || cards >= 2;
            }
            if (announce) events.push_back(event::DiscardRequired{std::move(owed)});
            // Called even when nobody owes anything; the debts recorded above are what it has to
            // go by.
            resolvePendingPhase(events);
            return;
        }
        case ProgressCard::Spy:
        case ProgressCard::MasterMerchant:
            // Both cards open the same phase and are told apart by pendingCard: the Spy is
            // answered with ChooseProgressCard, the Master Merchant with ChooseCards.
            pendingCard = play.card;
            pendingSeat = play.target;
            phase = Phase::Peek;
            return;
        case ProgressCard::Warlord:
            for (std::uint16_t vertex = 0; vertex < knightOwner.size() && vertex < knightFlags.size(); ++vertex) {
                // Knights that are already active are left alone. Setting the activated bit on
                // them would take away their move for this turn.
                if (knightOwner[vertex] != seat || (knightFlags[vertex] & kKnightActive)) continue;
                // The bits are added with |=, so a knight promoted this turn keeps that mark.
                knightFlags[vertex] |= kKnightActive | kKnightActivated;
                events.push_back(event::KnightActivated{seat, vertex});
            }
            return;
        case ProgressCard::Wedding: {
            std::vector<std::int32_t> owed(players.size(), 0);
            bool anyOwed = false;
            for (std::uint8_t other = 0; other < players.size(); ++other) {
                if (other == seat || totalVictoryPoints(other) <= points) continue;
                // At most two cards are owed, and a seat with one card owes one. A seat with none
                // gets a debt of 0 and is not waited for.
                owed[other] = static_cast<std::int32_t>(std::clamp<std::int64_t>(cardCount(other), 0, 2));
                players[other].giveCardsTo = seat;
                players[other].giveCardsOwed = owed[other];
                anyOwed = anyOwed || owed[other] > 0;
            }
            // Wedding gifts may be any cards. The flag has to be cleared because a Harbor exchange
            // sets it to 1.
            giveCommoditiesOnly = 0;
            if (anyOwed) events.push_back(event::GiveCardsRequired{seat, std::move(owed)});
            resolvePendingPhase(events);
            return;
        }
        case ProgressCard::Harbor:
            // One bit per seat already asked; starting from zero lets this card approach each
            // other seat once.
            harborDoneMask = 0;
            phase = Phase::Harbor;
            return;
        case ProgressCard::Merchant:
            merchantOwner = seat;
            merchantHex = play.hex;
            events.push_back(event::MerchantPlaced{seat, play.hex});
            return;
        case ProgressCard::Fleet: fleetResource = static_cast<std::uint8_t>(play.resource); return;
        // A resource monopoly takes up to two cards from each other seat, a trade monopoly up to
        // one.
        case ProgressCard::ResourceMonopoly: takeFromEach(seat, play.resource, 2, events); return;
        case ProgressCard::TradeMonopoly: takeFromEach(seat, play.resource, 1, events); return;
        case ProgressCard::Printing:
        case ProgressCard::Constitution: return;
    }
}

// --- ChooseProgressCard: discards and the Spy's pick ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::ChooseProgressCard& choose) const {
    if (!config.keldar) return RuleError::ActionNotAvailable;
    auto value = static_cast<std::uint8_t>(choose.card);
    if (value >= kProgressCardKinds) return RuleError::NoSuchProgressCard;
    const auto& player = players[seat];
    switch (phase) {
        case Phase::Main:
            if (seat != currentPlayer) return RuleError::NotYourTurn;
            // The current player may shed cards while holding more than four: with six held two
            // discards are accepted, and the next is refused at four.
            if (progressCardsHeld(player) < 5) return RuleError::ActionNotAvailable;
            if (player.progressCards[value] <= 0) return RuleError::NoSuchProgressCard;
            return std::nullopt;
        case Phase::DiscardProgress:
            // The seats in debt answer in any order, so the debt decides who may act, not the
            // turn.
            if (player.progressDiscardOwed <= 0) return RuleError::NotYourTurn;
            if (player.progressCards[value] <= 0) return RuleError::NoSuchProgressCard;
            return std::nullopt;
        case Phase::Peek:
            if (pendingCard != ProgressCard::Spy) return RuleError::WrongPhase;
            if (seat != currentPlayer) return RuleError::NotYourTurn;
            // The seat is tested first, because pendingSeat is used as an index right after it.
            if (!isSeat(pendingSeat) || players[pendingSeat].progressCards[value] <= 0)
                return RuleError::NoSuchProgressCard;
            return std::nullopt;
        default: return RuleError::WrongPhase;
    }
}

void GameState::applyAction(std::uint8_t seat, const action::ChooseProgressCard& choose, EventList& events) {
    auto value = static_cast<std::uint8_t>(choose.card);
    // The Spy's pick moves from hand to hand and does not return to a deck, unlike the discards
    // below.
    if (phase == Phase::Peek) {
        players[pendingSeat].progressCards[value] -= 1;
        players[seat].progressCards[value] += 1;
        events.push_back(event::ProgressCardStolen{seat, pendingSeat, choose.card, 1});
        // Cleared after the event has used it and before the phase is resolved, so the finished
        // decision leaves no target behind.
        pendingSeat = kNoSeat;
        resolvePendingPhase(events);
        return;
    }
    players[seat].progressCards[value] -= 1;
    returnToDeck(*this, choose.card);
    events.push_back(event::ProgressCardDiscarded{seat, choose.card});
    // A discard in the Main phase is complete in itself and leaves the phase alone.
    if (phase != Phase::DiscardProgress) return;
    players[seat].progressDiscardOwed -= 1;
    // The phase ends with the last debt. Until then the remaining seats keep answering.
    for (const auto& player : players)
        if (player.progressDiscardOwed > 0) return;
    resolvePendingPhase(events);
}

// --- ChooseCards: cards given (Wedding, Harbor, events) and taken (Master Merchant) ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::ChooseCards& choose) const {
    // Gifts also occur with event cards, so this action is available without the keldar rules as
    // well.
    if (!config.keldar && !config.eventCards) return RuleError::ActionNotAvailable;
    const auto& cards = choose.cards;
    // This must come before the totals are compared: 3 of one card and -1 of another add up to 2
    // and would pass for a gift of two.
    if (cards.anyNegative()) return RuleError::InvalidTrade;
    if (phase == Phase::GiveCards) {
        const auto& player = players[seat];
        if (player.giveCardsOwed <= 0) return RuleError::NotYourTurn;
        // An owed gift without a receiver (a state read from outside) cannot be answered.
        if (!isSeat(player.giveCardsTo)) return RuleError::NotYourTurn;
        if (cards.total() != player.giveCardsOwed) return RuleError::WrongDiscardCount;
        // In answer to a Harbor exchange the gift must be a commodity, so no basic slot may hold a
        // card.
        if (giveCommoditiesOnly)
            for (std::size_t slot = 0; slot < kBasicResources; ++slot)
                if (cards[slot] > 0) return RuleError::InvalidTrade;
        if (!player.hand.covers(cards)) return RuleError::NotEnoughResources;
        return std::nullopt;
    }
    if (phase == Phase::Peek && pendingCard == ProgressCard::MasterMerchant) {
        if (seat != currentPlayer) return RuleError::NotYourTurn;
        if (!isSeat(pendingSeat)) return RuleError::InvalidTarget;
        // Two cards are taken, or one when the victim has a single card left.
        if (cards.total() != std::min<std::int64_t>(2, cardCount(pendingSeat))) return RuleError::WrongDiscardCount;
        if (!canPay(pendingSeat, cards)) return RuleError::NotEnoughResources;
        return std::nullopt;
    }
    return RuleError::WrongPhase;
}

void GameState::applyAction(std::uint8_t seat, const action::ChooseCards& choose, EventList& events) {
    if (phase == Phase::Peek) {
        std::uint8_t giver = pendingSeat;
        moveCards(*this, giver, seat, choose.cards);
        events.push_back(event::CardsGiven{giver, seat, choose.cards, 1});
        pendingSeat = kNoSeat;
        resolvePendingPhase(events);
        return;
    }
    auto& player = players[seat];
    // Read before the debt is cleared below, as the transfer and the event both need it.
    std::uint8_t receiver = player.giveCardsTo;
    moveCards(*this, seat, receiver, choose.cards);
    events.push_back(event::CardsGiven{seat, receiver, choose.cards, 1});
    player.giveCardsTo = kNoSeat;
    player.giveCardsOwed = 0;
    // A gift is paid in one answer, but several seats may owe one after a Wedding. The phase is
    // resolved after the last of them.
    for (const auto& other : players)
        if (other.giveCardsOwed > 0) return;
    resolvePendingPhase(events);
}

// --- HarborExchange ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::HarborExchange& exchange) const {
    if (!config.keldar) return RuleError::ActionNotAvailable;
    if (phase != Phase::Harbor) return RuleError::WrongPhase;
    if (seat != currentPlayer) return RuleError::NotYourTurn;
    // No target means that the player is done. This is accepted at any point of the Harbor phase,
    // whatever the resource field says.
    if (exchange.target == kNoSeat) return std::nullopt;
    // The mask has 32 bits, so a seat of 32 or more must be turned away before the shift, which
    // would be undefined for it.
    if (!isSeat(exchange.target) || exchange.target == seat || exchange.target >= 32 ||
        (harborDoneMask & (1u << exchange.target)))
        return RuleError::InvalidTarget;
    if (static_cast<std::uint8_t>(exchange.resource) > 4) return RuleError::ActionNotAvailable;
    if (players[seat].hand[exchange.resource] <= 0) return RuleError::NotEnoughResources;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::HarborExchange& exchange, EventList& events) {
    if (exchange.target == kNoSeat) {
        giveCommoditiesOnly = 0;
        // An exchange leaves returnPhase at Harbor, so it has to be set back to Main or the phase
        // would not end.
        returnPhase = Phase::Main;
        resolvePendingPhase(events);
        return;
    }
    std::uint8_t target = exchange.target;
    // The seat is marked before its hand is looked at, so asking a seat without commodities uses
    // up its turn. Seat 2 sets bit 2, value 4, and is refused as a target from then on.
    harborDoneMask |= 1u << target;
    const auto& hand = players[target].hand;
    // Without a commodity to give back the player keeps the resource, and the Harbor phase goes on
    // with the next target.
    if (hand[Resource::Paper] <= 0 && hand[Resource::Cloth] <= 0 && hand[Resource::Coin] <= 0) return;
    ResourceCounts given;
    given[exchange.resource] = 1;
    // The resource changes hands at once, while the target still owes its commodity. The target
    // answers with ChooseCards in the GiveCards phase.
    moveCards(*this, seat, target, given);
    events.push_back(event::CardsGiven{seat, target, given, 1});
    players[target].giveCardsOwed = 1;
    players[target].giveCardsTo = seat;
    giveCommoditiesOnly = 1;
    // After the gift the game returns to the Harbor phase, so the player can go on to the seats
    // not yet asked.
    returnPhase = Phase::Harbor;
    resolvePendingPhase(events);
}

}  // namespace pelmora::engine
