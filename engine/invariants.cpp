// GameState::checkInvariants: every consistency rule a full state breaks, as fixed French messages in the
// order of the checks, one step per part of the state. Every index taken from the state is bounded before a table is read, so any state,
// however broken, only yields messages.
#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <vector>

#include "engine/state.hpp"

namespace pelmora::engine {

namespace {

// Computed at compile time by adding up the copies of each entry in kProgressCardInfo, so the
// expected total follows the table when a kind or its number of copies changes.
constexpr std::int32_t kProgressCardTotal = [] {
    std::int32_t total = 0;
    for (const ProgressCardInfo& info : kProgressCardInfo) total += info.copies;
    return total;
}();

bool inPhase(Phase phase, std::initializer_list<Phase> phases) {
    return std::find(phases.begin(), phases.end(), phase) != phases.end();
}

// One run of the checks over a state whose board tables have the board's sizes: one step per section, in
// the order of the messages. The counts of pieces on the board are taken once and read by later steps.
class InvariantCheck {
public:
    // The caller must have checked that the board exists and that vertexOwner, vertexBuilding and
    // edgeOwner have its sizes: the initialisers read the board at once, and the steps index those
    // three tables without testing their length again. The state, the messages and the remembered
    // lengths are held by reference and must outlive the run.
    InvariantCheck(const GameState& state, std::vector<std::string>& messages,
                   const std::array<std::int32_t, kMaxPlayers>& rememberedRoads, std::uint8_t remembered)
        : s_(state),
          messages_(messages),
          rememberedRoads_(rememberedRoads),
          remembered_(remembered),
          vertices_(state.board->vertexCount()),
          edges_(state.board->edgeCount()),
          hexes_(state.board->hexCount()),
          n_(state.players.size()),
          large_(n_ >= 5),
          keldarRules_(state.config.keldar != 0),
          eventRules_(state.config.eventCards != 0),
          settlements_(n_, 0),
          cities_(n_, 0),
          roads_(n_, 0),
          ships_(n_, 0) {}

    // The order is part of the result, because the tests compare whole message lists. buildings()
    // and roadsAndShips() must also come before seatStocks(), which adds their counts to each
    // seat's remaining stock; run earlier, it would see no pieces on the board.
    void run() {
        cards();
        developmentCards();
        buildings();
        roadsAndShips();
        seatStocks();
        longestRoad();
        largestArmy();
        piecesAndPhase();
        specialBuild();
        tradeOffers();
        if (keldarRules_) {
            // A wrong table size ends the whole run, so eventDeck() and lastChecks() are left out
            // too, not just the keldar steps.
            if (!keldarTableSizes()) return;
            progressCards();
            knightsAndWalls();
            metropolises();
            keldarTracks();
        } else {
            noKeldarPieces();
        }
        eventDeck();
        lastChecks();
    }

private:
    void report(std::string text) { messages_.push_back(std::move(text)); }

    void cards();
    void developmentCards();
    void buildings();
    void roadsAndShips();
    void seatStocks();
    void longestRoad();
    void largestArmy();
    void piecesAndPhase();
    void specialBuild();
    void tradeOffers();
    bool keldarTableSizes();
    void progressCards();
    void knightsAndWalls();
    void metropolises();
    void keldarTracks();
    void noKeldarPieces();
    void eventDeck();
    void lastChecks();

    // Members are initialised in the order declared here, so n_ must stay ahead of large_ and the
    // four per-seat vectors, which are built from it.
    const GameState& s_;
    std::vector<std::string>& messages_;
    const std::array<std::int32_t, kMaxPlayers>& rememberedRoads_;
    // One bit per seat: bit i says whether entry i of rememberedRoads_ is to be compared with the
    // measured trail.
    const std::uint8_t remembered_;
    const std::size_t vertices_;
    const std::size_t edges_;
    const std::size_t hexes_;
    const std::size_t n_;
    const bool large_;
    const bool keldarRules_;
    const bool eventRules_;
    std::vector<std::int32_t> settlements_, cities_, roads_, ships_;  // per seat, on the board
};


// For each resource the bank plus all hands must equal the fixed number of copies. Signs are
// tested separately because a total can hide them: a bank of -1 and a hand of 20 still add up to
// 19.
void InvariantCheck::cards() {
    for (std::size_t r = 0; r < static_cast<std::size_t>(kResourceSlots); ++r) {
        if (s_.bank[r] < 0) report("banque négative");
        std::int64_t total = s_.bank[r];
        for (const PlayerState& p : s_.players) {
            if (p.hand[r] < 0) report("main négative");
            total += p.hand[r];
        }
        // Zero stays the expectation for the slots after the basic resources when the keldar rules
        // are off, so a single commodity anywhere is then reported.
        std::int64_t expected = 0;
        if (r < static_cast<std::size_t>(kBasicResources)) expected = resourceCardCopies(large_);
        else if (keldarRules_) expected = commodityCardCopies(large_);
        if (total != expected) report("ressource " + std::to_string(r) + " : total " + std::to_string(total));
    }
}

// A deck code outside the five kinds breaks the composition too.
void InvariantCheck::developmentCards() {
    // A card counts wherever it lies, in the deck or in one of the three piles of a player.
    // However many kinds are off, the step gives one message.
    std::array<std::int64_t, kDevCardKinds> count{};
    bool unknown = false;
    for (std::uint8_t card : s_.devDeck) {
        if (card < kDevCardKinds) ++count[card];
        else unknown = true;
    }
    for (const PlayerState& p : s_.players)
        for (std::size_t kind = 0; kind < static_cast<std::size_t>(kDevCardKinds); ++kind)
            count[kind] += static_cast<std::int64_t>(p.devCards[kind]) + p.newDevCards[kind] + p.playedDevCards[kind];
    bool wrong = unknown;
    for (std::size_t kind = 0; kind < static_cast<std::size_t>(kDevCardKinds); ++kind) {
        // The keldar rules expect no development card at all, so one left in the deck or with a
        // player is an error there.
        std::int64_t expected = keldarRules_ ? 0 : (large_ ? kDevCardCopiesLarge[kind] : kDevCardCopies[kind]);
        if (count[kind] != expected) wrong = true;
    }
    if (wrong) report("paquet de cartes développement incohérent");
}

// Buildings and the distance rule.
void InvariantCheck::buildings() {
    for (std::size_t v = 0; v < vertices_; ++v) {
        if (s_.vertexBuilding[v] == 0) continue;
        const std::uint8_t owner = s_.vertexOwner[v];
        // A building whose owner is no seat is counted for nobody, which keeps the index in range,
        // but it still takes part in the distance rule below. The value 2 is a city; every other
        // non-zero value counts as a settlement.
        if (owner < n_) (s_.vertexBuilding[v] == 2 ? cities_ : settlements_)[owner] += 1;
        const Board::Vertex& vertex = s_.board->vertices[v];
        // Each pair is seen from both ends, so two neighbouring buildings give the message twice.
        for (std::uint8_t slot = 0; slot < vertex.degree && slot < vertex.neighbours.size(); ++slot) {
            std::uint16_t next = vertex.neighbours[slot];
            if (next < vertices_ && s_.vertexBuilding[next] != 0) report("règle de distance violée");
        }
    }
}

void InvariantCheck::roadsAndShips() {
    if (s_.edgeOwner.size() != s_.edgeIsShip.size()) report("bateaux : taille incohérente");
    // checkInvariants() does not compare edgeIsShip with the board, so its length may differ here.
    // Only the part covered by both tables is walked; a piece beyond it is not counted and then
    // upsets its owner's stock in seatStocks() as well.
    const std::size_t covered = std::min(s_.edgeOwner.size(), s_.edgeIsShip.size());
    for (std::size_t e = 0; e < covered; ++e) {
        const std::uint8_t owner = s_.edgeOwner[e];
        const bool ship = s_.edgeIsShip[e] != 0;
        // An owner that is neither kNoSeat nor a seat passes this test: its piece is checked
        // against the terrain below but counted for nobody.
        if (owner == kNoSeat) {
            if (ship) report("bateau sans propriétaire");
            continue;
        }
        if (ship) {
            if (owner < n_) ++ships_[owner];
            if (!s_.board->edgeTouchesSea(static_cast<std::uint16_t>(e))) report("bateau hors de la mer");
        } else {
            if (owner < n_) ++roads_[owner];
            if (!s_.board->edges[e].touchesLand) report("route en mer");
        }
    }
}

// Each seat's stock and pending decisions.
void InvariantCheck::seatStocks() {
    const Phase phase = s_.phase;
    const bool decisionPhase = inPhase(phase, {Phase::Main, Phase::PreRoll});
    for (std::size_t seat = 0; seat < n_; ++seat) {
        const PlayerState& p = s_.players[seat];
        // Stock plus pieces on the board must give the full set of a seat: 5 settlements, 4
        // cities, 15 roads and 15 ships. Building a piece therefore has to lower the stock by one
        // in the same move.
        if (p.settlementsLeft + settlements_[seat] != 5) report("colonies incohérentes");
        if (p.citiesLeft + cities_[seat] != 4) report("villes incohérentes");
        if (p.roadsLeft + roads_[seat] != 15) report("routes incohérentes");
        // With the keldar and event rules both off, a discard may wait only in the Discard phase.
        // With either of them on it may wait in other phases too, and only Main and PreRoll rule
        // it out.
        bool discardOutside = (!keldarRules_ && !eventRules_) ? p.discardOwed > 0 && phase != Phase::Discard
                                                              : p.discardOwed > 0 && decisionPhase;
        if (discardOutside) report("défausse en attente hors phase");
        if (p.shipsLeft + ships_[seat] != 15) report("bateaux incohérents");
        // The same split holds for the other debts. Gold has a phase of its own, ChooseGold, where
        // it is allowed; the four debts after it have no such exception.
        if ((!keldarRules_ && !eventRules_) || decisionPhase) {
            if (p.goldOwed > 0 && phase != Phase::ChooseGold) report("or en attente hors phase");
            if (p.progressDiscardOwed != 0 || p.giveCardsOwed != 0 || p.citiesToLose != 0 || p.defenderRewardOwed)
                report("décision K&D en attente hors phase");
        }
        // Each bit set in bonusIslands is worth 2 points: 0b101 has two bits set, so islandPoints
        // must be 4.
        if (p.islandPoints != 2 * std::popcount(static_cast<std::uint32_t>(p.bonusIslands)))
            report("points des îles incohérents");
        if (ships_[seat] > 0 && !s_.seaRules()) report("bateau hors Ondrel");
    }
}

void InvariantCheck::longestRoad() {
    std::vector<std::int32_t> length(n_, 0);
    std::int32_t best = 0;
    for (std::size_t seat = 0; seat < n_; ++seat) {
        length[seat] = s_.longestRoad(static_cast<std::uint8_t>(seat));
        best = std::max(best, length[seat]);
        // What the rules remember of a trail is what the network measures now.
        if (seat < kMaxPlayers && (remembered_ >> seat & 1u) && rememberedRoads_[seat] != length[seat])
            report("longueur de route mémorisée incohérente");
    }
    // The number of seats that reach the best length. With no holder, only a single leader with 5
    // or more is an error; a tie leaves the award open.
    const auto sharing = std::count(length.begin(), length.end(), best);
    const std::uint8_t holder = s_.longestRoadHolder;
    if (holder == kNoSeat) {
        if (sharing == 1 && best >= 5) report("route la plus longue non attribuée");
    } else if (holder >= n_ || length[holder] != best || best < 5) {
        // A holder may share the best length and keep the award. The test for a seat out of range
        // comes first in the condition, so that length is not read beyond its end.
        report("détenteur de la route incohérent");
    }
}

// The knights played. A holder beyond the seats counts as an army of 0.
void InvariantCheck::largestArmy() {
    // The bound in here lets largestArmyHolder be passed in unchecked.
    auto army = [this](std::size_t seat) { return seat < s_.players.size() ? s_.players[seat].playedDevCards[0] : 0; };
    if (s_.largestArmyHolder == kNoSeat) {
        // One message for each seat with 3 or more, so a tie without a holder is reported, unlike
        // a tie for the longest road.
        for (std::size_t seat = 0; seat < n_; ++seat)
            if (army(seat) >= 3) report("armée la plus puissante non attribuée");
    } else {
        const std::int32_t held = army(s_.largestArmyHolder);
        if (held < 3) report("armée insuffisante");
        // The comparison is strict: a seat that only equals the holder does not make the award
        // wrong.
        for (std::size_t seat = 0; seat < n_; ++seat)
            if (army(seat) > held) report("armée la plus puissante mal attribuée");
    }
}

// The robber and the pirate on their terrains, the gold phase, the winner and a win not taken.
void InvariantCheck::piecesAndPhase() {
    const Board& board = *s_.board;
    // kNoIndex is accepted as a pirate that is not placed. Other values are bounded before the
    // terrain is read.
    if (s_.pirateHex != kNoIndex && (s_.pirateHex >= hexes_ || board.hexes[s_.pirateHex].terrain != Terrain::Sea))
        report("pirate hors de la mer");
    // An index beyond the hexes is passed over here and left to lastChecks().
    if (s_.robberHex < hexes_ && board.hexes[s_.robberHex].terrain == Terrain::Sea) report("voleur en mer");
    if (s_.phase == Phase::ChooseGold &&
        std::none_of(s_.players.begin(), s_.players.end(), [](const PlayerState& p) { return p.goldOwed > 0; }))
        report("choix de l'or sans or en attente");
    // Comparing the two conditions catches both directions: a winner while play goes on, and a
    // finished game without one.
    if ((s_.phase == Phase::GameOver) != (s_.winner != kNoSeat)) report("vainqueur incohérent");
    // Outside the phases listed here, an active player at or above the target is an error, because
    // the game should already be over.
    if (!inPhase(s_.phase, {Phase::SetupSettlement, Phase::SetupRoad, Phase::GameOver, Phase::SpecialBuild}) &&
        s_.totalVictoryPoints(s_.currentPlayer) >= s_.config.victoryPoints)
        report("le joueur actif aurait dû gagner");
}

void InvariantCheck::specialBuild() {
    // This test and the next share one text, so a SpecialBuild phase without a seat at a table of
    // four gives it twice.
    if ((s_.phase == Phase::SpecialBuild) != (s_.specialBuildSeat != kNoSeat))
        report("construction spéciale incohérente");
    // A special build needs an empty offer list, a builder other than the current player and at
    // least five seats.
    if (s_.phase == Phase::SpecialBuild && (!s_.offers.empty() || s_.currentPlayer == s_.specialBuildSeat || n_ <= 4))
        report("construction spéciale incohérente");
}

void InvariantCheck::tradeOffers() {
    if (!s_.offers.empty() && inPhase(s_.phase, {Phase::SetupSettlement, Phase::SetupRoad, Phase::PreRoll}))
        report("offres d'échange hors phase");
    for (const TradeOffer& offer : s_.offers) {
        // The author is bounded before the hand is read, and an author who is no seat gets the
        // same message as one who cannot pay.
        if (offer.author >= n_ || !s_.players[offer.author].hand.covers(offer.give))
            report("offre non couverte par son auteur");
        // Bit i of accepted belongs to seat i, and the limit of 32 keeps the shift valid. Who
        // accepts pays what the offer asks for, so that hand is measured against get, not give.
        for (std::size_t seat = 0; seat < n_ && seat < 32; ++seat)
            if ((offer.accepted >> seat) & 1u)
                if (!s_.players[seat].hand.covers(offer.get)) report("acceptation non couverte");
    }
}

// The keldar tables must have the board's sizes before the keldar steps read them; otherwise the checks
// stop here.
bool InvariantCheck::keldarTableSizes() {
    if (s_.knightOwner.size() != vertices_ || s_.knightLevel.size() != vertices_ ||
        s_.knightFlags.size() != vertices_ || s_.cityWall.size() != vertices_) {
        report("K&D : tailles incohérentes");
        return false;
    }
    return true;
}

// Progress cards: decks plus hands, against the composition.
void InvariantCheck::progressCards() {
    std::array<std::int64_t, kProgressCardKinds> count{};
    std::int64_t wrongDeck = 0;
    for (std::size_t track = 0; track < s_.progressDecks.size(); ++track) {
        for (std::uint8_t card : s_.progressDecks[track]) {
            // A code beyond the 25 kinds belongs to no deck.
            if (card >= kProgressCardKinds) {
                // The code is set aside before kProgressCardInfo is read with it, and it is not
                // counted as any kind.
                ++wrongDeck;
                continue;
            }
            ++count[card];
            if (static_cast<std::size_t>(kProgressCardInfo[card].deck) != track) ++wrongDeck;
        }
    }
    std::int64_t total = 0;
    for (const PlayerState& p : s_.players) {
        bool negative = false;
        for (std::size_t kind = 0; kind < static_cast<std::size_t>(kProgressCardKinds); ++kind) {
            if (p.progressCards[kind] < 0) negative = true;
            count[kind] += p.progressCards[kind];
        }
        if (negative) report("main de cartes progrès négative");
        // Cards played as points have left the hands, so the total needs progressPoints to come
        // out right.
        total += p.progressPoints;
    }
    for (std::size_t kind = 0; kind < static_cast<std::size_t>(kProgressCardKinds); ++kind) {
        total += count[kind];
        // Printing and Constitution are kept face up as points once played.
        if (kind == static_cast<std::size_t>(ProgressCard::Printing) ||
            kind == static_cast<std::size_t>(ProgressCard::Constitution))
            continue;
        if (count[kind] != kProgressCardInfo[kind].copies) report("cartes progrès incohérentes");
    }
    // A lost Printing or Constitution card shows up only here, since the loop passes those two
    // kinds over. A lost card of another kind gives both messages.
    if (total != kProgressCardTotal) report("nombre de cartes progrès incohérent");
    // One message per misplaced card, held back until the composition has been reported. A card
    // moved to another deck leaves all the counts right, so this is its only trace.
    for (std::int64_t i = 0; i < wrongDeck; ++i) report("carte progrès dans le mauvais paquet");
}

// Knights and walls on the vertices, against each seat's stock; the improvement levels.
void InvariantCheck::knightsAndWalls() {
    // Counted per seat and level, with level 1 at index 0.
    std::vector<std::array<std::int32_t, 3>> knights(n_, std::array<std::int32_t, 3>{});
    std::vector<std::int32_t> walls(n_, 0);
    for (std::size_t v = 0; v < vertices_; ++v) {
        const std::uint8_t owner = s_.knightOwner[v];
        if (owner != kNoSeat) {
            const std::uint8_t level = s_.knightLevel[v];
            // A bad level is reported but not counted, because level - 1 would fall outside the
            // three entries.
            if (level < 1 || level > 3) report("niveau de chevalier invalide");
            else if (owner < n_) ++knights[owner][level - 1];
            if (s_.vertexBuilding[v] != 0) report("chevalier sur un bâtiment");
        } else if (s_.knightLevel[v] != 0 || s_.knightFlags[v] != 0) {
            // Without an owner both level and flags must be zero, so a vertex that a knight leaves
            // has to be cleared in all three tables.
            report("chevalier fantôme");
        }
        if (s_.cityWall[v]) {
            if (s_.vertexBuilding[v] != 2) report("rempart sans ville");
            else if (s_.vertexOwner[v] < n_) ++walls[s_.vertexOwner[v]];
        }
    }
    // A game can be won by the move that pushed a knight off its vertex: the knight then waits for
    // good, and still counts for its owner.
    if ((s_.phase == Phase::PlaceKnight || s_.phase == Phase::GameOver) && s_.displacedKnightVertex != kNoIndex &&
        s_.displacedKnightOwner != kNoSeat &&
        s_.displacedKnightLevel != 0 && s_.displacedKnightOwner < n_ && s_.displacedKnightLevel <= 3)
        ++knights[s_.displacedKnightOwner][s_.displacedKnightLevel - 1];
    // Each seat has two knights of every level and three walls, on the board or in stock. A
    // waiting knight of level 2 was added at index 1 above, so with no other of that level on the
    // board knightsLeft[1] must be 1.
    for (std::size_t seat = 0; seat < n_; ++seat) {
        const PlayerState& p = s_.players[seat];
        for (std::size_t level = 0; level < 3; ++level)
            if (knights[seat][level] + p.knightsLeft[level] != 2) report("chevaliers incohérents");
        if (walls[seat] + p.wallsLeft != 3) report("remparts incohérents");
        for (std::int32_t improvement : p.improvements)
            if (improvement < 0 || improvement > 5) report("amélioration hors bornes");
    }
}

void InvariantCheck::metropolises() {
    for (std::size_t track = 0; track < s_.metropolis.size(); ++track) {
        const std::uint16_t vertex = s_.metropolis[track];
        if (vertex == kNoIndex) continue;
        if (vertex >= vertices_ || s_.vertexBuilding[vertex] != 2) {
            report("métropole sans ville");
        } else {
            const std::uint8_t owner = s_.vertexOwner[vertex];
            // The track number indexes both metropolis and improvements, so level 4 must be
            // reached on the very track the metropolis belongs to.
            if (owner >= n_ || s_.players[owner].improvements[track] < 4) report("métropole sans niveau 4");
        }
        // Only later tracks are compared, so each pair is reported once. The test also runs for a
        // vertex that has no city.
        for (std::size_t later = track + 1; later < s_.metropolis.size(); ++later)
            if (s_.metropolis[later] == vertex) report("deux métropoles sur une ville");
    }
}

// The barbarians' track, the merchant and the knight waiting to be placed.
void InvariantCheck::keldarTracks() {
    if (s_.barbarianPosition < 0 || s_.barbarianPosition > 6) report("barbares hors piste");
    // This goes one way only: an owner recorded while no merchant is on the board is not reported.
    if (s_.merchantHex != kNoIndex && s_.merchantOwner == kNoSeat) report("marchand sans propriétaire");
    if (s_.phase == Phase::PlaceKnight && s_.displacedKnightOwner == kNoSeat) report("chevalier à replacer absent");
}

void InvariantCheck::noKeldarPieces() {
    bool progressHeld = false;
    for (const PlayerState& p : s_.players) {
        // The hidden count is added to the cards known by kind, so held cards are found whichever
        // way the state records them.
        std::int64_t held = p.hiddenProgressCards;
        for (std::int32_t cards : p.progressCards) held += cards;
        if (held > 0) progressHeld = true;
    }
    // A knight table that is merely present is already an error, even if it names no owner.
    if (!s_.knightOwner.empty() || progressHeld) report("pièces K&D hors de l'extension");
}

// The event-card or balanced-dice deck: each of the 36 cards once, the new-year card at most once.
void InvariantCheck::eventDeck() {
    if (!eventRules_ && !s_.config.balancedDice) return;
    // One entry more than kEventCards, for the new-year card, whose code is the last index.
    std::array<std::int64_t, kEventCards + 1> seen{};
    std::int64_t unknown = 0;
    // Deck and drawn pile are counted together, so a card may lie in either but not in both.
    for (const auto* list : {&s_.eventDeck, &s_.eventDrawn})
        for (std::uint8_t card : *list) {
            if (card <= kNewYearCard) ++seen[card];
            else ++unknown;
        }
    // A card replaced by a copy of another gives two messages, one for the missing card and one
    // for the double.
    for (std::size_t card = 0; card < kEventCards; ++card)
        if (seen[card] != 1) report("cartes événements incohérentes");
    if (seen[kNewYearCard] > 1) report("plusieurs cartes Nouvel an");
    for (std::int64_t i = 0; i < unknown; ++i) report("cartes événements incohérentes");
}

// The damaged roads, the harbour master outside its variant and the robber off the board.
void InvariantCheck::lastChecks() {
    for (std::size_t seat = 0; seat < n_; ++seat) {
        const std::uint16_t road = s_.players[seat].damagedRoad;
        // The road is bounded before edgeOwner is read. A seat must still own the road it records
        // as damaged, so a change of owner has to clear or move the record.
        if (road != kNoIndex && (road >= edges_ || s_.edgeOwner[road] != seat)) report("route abîmée incohérente");
    }
    if (s_.harborMasterHolder != kNoSeat && !s_.config.harborMaster) report("maître du port hors variante");
    if (s_.robberHex >= hexes_) report("voleur hors plateau");
}

}  // namespace

std::vector<std::string> GameState::checkInvariants() const {
    std::vector<std::string> messages;
    // Later steps read the board straight away, so this message stands alone.
    if (!board) {
        messages.push_back("plateau absent");
        return messages;
    }
    // The run goes on after this, so a view may collect further messages behind it.
    if (isView) messages.push_back("checkInvariants exige l'état complet");
    const std::size_t vertices = board->vertexCount();
    // These three tables are indexed by vertex or edge number in the steps, so a wrong size has to
    // stop everything. The ship and keldar tables are left out because roadsAndShips() and
    // keldarTableSizes() test them with messages of their own.
    if (vertexOwner.size() != vertices || vertexBuilding.size() != vertices || edgeOwner.size() != board->edgeCount()) {
        messages.push_back("tailles de plateau incohérentes");
        return messages;
    }
    InvariantCheck(*this, messages, roadLength_, roadLengthKnown_).run();
    return messages;
}

}  // namespace pelmora::engine
