// GameState::checkInvariants: every consistency rule a full state breaks, as fixed French messages in the
// order of the checks. Every index taken from the state is bounded before a table is read, so any state,
// however broken, only yields messages.
#include <algorithm>
#include <bit>
#include <string>

#include "engine/state.hpp"

namespace pelmora::engine {

namespace {

constexpr std::int32_t kProgressCardTotal = [] {
    std::int32_t total = 0;
    for (const ProgressCardInfo& info : kProgressCardInfo) total += info.copies;
    return total;
}();

bool inPhase(Phase phase, std::initializer_list<Phase> phases) {
    return std::find(phases.begin(), phases.end(), phase) != phases.end();
}

}  // namespace

std::vector<std::string> GameState::checkInvariants() const {
    std::vector<std::string> messages;
    auto report = [&messages](std::string text) { messages.push_back(std::move(text)); };

    if (!board) {
        report("plateau absent");
        return messages;
    }
    if (isView) report("checkInvariants exige l'état complet");
    const std::size_t vertices = board->vertexCount();
    const std::size_t edges = board->edgeCount();
    const std::size_t hexes = board->hexCount();
    if (vertexOwner.size() != vertices || vertexBuilding.size() != vertices || edgeOwner.size() != edges) {
        report("tailles de plateau incohérentes");
        return messages;
    }
    const std::size_t n = players.size();
    const bool large = n >= 5;
    const bool keldarRules = config.keldar != 0;
    const bool eventRules = config.eventCards != 0;

    // Cards.
    for (std::size_t r = 0; r < static_cast<std::size_t>(kResourceSlots); ++r) {
        if (bank[r] < 0) report("banque négative");
        std::int64_t total = bank[r];
        for (const PlayerState& p : players) {
            if (p.hand[r] < 0) report("main négative");
            total += p.hand[r];
        }
        std::int64_t expected = 0;
        if (r < static_cast<std::size_t>(kBasicResources)) expected = resourceCardCopies(large);
        else if (keldarRules) expected = commodityCardCopies(large);
        if (total != expected) report("ressource " + std::to_string(r) + " : total " + std::to_string(total));
    }

    // Development cards. A deck code outside the five kinds breaks the composition too.
    {
        std::array<std::int64_t, kDevCardKinds> count{};
        bool unknown = false;
        for (std::uint8_t card : devDeck) {
            if (card < kDevCardKinds) ++count[card];
            else unknown = true;
        }
        for (const PlayerState& p : players)
            for (std::size_t kind = 0; kind < static_cast<std::size_t>(kDevCardKinds); ++kind)
                count[kind] += static_cast<std::int64_t>(p.devCards[kind]) + p.newDevCards[kind] + p.playedDevCards[kind];
        bool wrong = unknown;
        for (std::size_t kind = 0; kind < static_cast<std::size_t>(kDevCardKinds); ++kind) {
            std::int64_t expected = keldarRules ? 0 : (large ? kDevCardCopiesLarge[kind] : kDevCardCopies[kind]);
            if (count[kind] != expected) wrong = true;
        }
        if (wrong) report("paquet de cartes développement incohérent");
    }

    // Buildings and the distance rule.
    std::vector<std::int32_t> settlements(n, 0), cities(n, 0), roads(n, 0), ships(n, 0);
    for (std::size_t v = 0; v < vertices; ++v) {
        if (vertexBuilding[v] == 0) continue;
        const std::uint8_t owner = vertexOwner[v];
        if (owner < n) (vertexBuilding[v] == 2 ? cities : settlements)[owner] += 1;
        const Board::Vertex& vertex = board->vertices[v];
        for (std::uint8_t slot = 0; slot < vertex.degree && slot < vertex.neighbours.size(); ++slot) {
            std::uint16_t next = vertex.neighbours[slot];
            if (next < vertices && vertexBuilding[next] != 0) report("règle de distance violée");
        }
    }

    // Roads and ships.
    if (edgeOwner.size() != edgeIsShip.size()) report("bateaux : taille incohérente");
    const std::size_t covered = std::min(edgeOwner.size(), edgeIsShip.size());
    for (std::size_t e = 0; e < covered; ++e) {
        const std::uint8_t owner = edgeOwner[e];
        const bool ship = edgeIsShip[e] != 0;
        if (owner == kNoSeat) {
            if (ship) report("bateau sans propriétaire");
            continue;
        }
        if (ship) {
            if (owner < n) ++ships[owner];
            if (!board->edgeTouchesSea(static_cast<std::uint16_t>(e))) report("bateau hors de la mer");
        } else {
            if (owner < n) ++roads[owner];
            if (!board->edges[e].touchesLand) report("route en mer");
        }
    }

    // Each seat's stock and pending decisions.
    const bool decisionPhase = inPhase(phase, {Phase::Main, Phase::PreRoll});
    for (std::size_t seat = 0; seat < n; ++seat) {
        const PlayerState& p = players[seat];
        if (p.settlementsLeft + settlements[seat] != 5) report("colonies incohérentes");
        if (p.citiesLeft + cities[seat] != 4) report("villes incohérentes");
        if (p.roadsLeft + roads[seat] != 15) report("routes incohérentes");
        bool discardOutside = (!keldarRules && !eventRules) ? p.discardOwed > 0 && phase != Phase::Discard
                                                            : p.discardOwed > 0 && decisionPhase;
        if (discardOutside) report("défausse en attente hors phase");
        if (p.shipsLeft + ships[seat] != 15) report("bateaux incohérents");
        if ((!keldarRules && !eventRules) || decisionPhase) {
            if (p.goldOwed > 0 && phase != Phase::ChooseGold) report("or en attente hors phase");
            if (p.progressDiscardOwed != 0 || p.giveCardsOwed != 0 || p.citiesToLose != 0 || p.defenderRewardOwed)
                report("décision K&D en attente hors phase");
        }
        if (p.islandPoints != 2 * std::popcount(static_cast<std::uint32_t>(p.bonusIslands)))
            report("points des îles incohérents");
        if (ships[seat] > 0 && !seaRules()) report("bateau hors Ondrel");
    }

    // Longest road.
    {
        std::vector<std::int32_t> length(n, 0);
        std::int32_t best = 0;
        for (std::size_t seat = 0; seat < n; ++seat) {
            length[seat] = longestRoad(static_cast<std::uint8_t>(seat));
            best = std::max(best, length[seat]);
            // What the rules remember of a trail is what the network measures now.
            if (seat < kMaxPlayers && (roadLengthKnown_ >> seat & 1u) && roadLength_[seat] != length[seat])
                report("longueur de route mémorisée incohérente");
        }
        const auto sharing = std::count(length.begin(), length.end(), best);
        if (longestRoadHolder == kNoSeat) {
            if (sharing == 1 && best >= 5) report("route la plus longue non attribuée");
        } else if (longestRoadHolder >= n || length[longestRoadHolder] != best || best < 5) {
            report("détenteur de la route incohérent");
        }
    }

    // Largest army: the knights played. A holder beyond the seats counts as an army of 0.
    {
        auto army = [this](std::size_t seat) { return seat < players.size() ? players[seat].playedDevCards[0] : 0; };
        if (largestArmyHolder == kNoSeat) {
            for (std::size_t seat = 0; seat < n; ++seat)
                if (army(seat) >= 3) report("armée la plus puissante non attribuée");
        } else {
            const std::int32_t held = army(largestArmyHolder);
            if (held < 3) report("armée insuffisante");
            for (std::size_t seat = 0; seat < n; ++seat)
                if (army(seat) > held) report("armée la plus puissante mal attribuée");
        }
    }

    if (pirateHex != kNoIndex && (pirateHex >= hexes || board->hexes[pirateHex].terrain != Terrain::Sea))
        report("pirate hors de la mer");
    if (robberHex < hexes && board->hexes[robberHex].terrain == Terrain::Sea) report("voleur en mer");
    if (phase == Phase::ChooseGold &&
        std::none_of(players.begin(), players.end(), [](const PlayerState& p) { return p.goldOwed > 0; }))
        report("choix de l'or sans or en attente");
    if ((phase == Phase::GameOver) != (winner != kNoSeat)) report("vainqueur incohérent");
    if (!inPhase(phase, {Phase::SetupSettlement, Phase::SetupRoad, Phase::GameOver, Phase::SpecialBuild}) &&
        totalVictoryPoints(currentPlayer) >= config.victoryPoints)
        report("le joueur actif aurait dû gagner");

    // Special build.
    if ((phase == Phase::SpecialBuild) != (specialBuildSeat != kNoSeat)) report("construction spéciale incohérente");
    if (phase == Phase::SpecialBuild && (!offers.empty() || currentPlayer == specialBuildSeat || n <= 4))
        report("construction spéciale incohérente");

    // Trade offers.
    if (!offers.empty() && inPhase(phase, {Phase::SetupSettlement, Phase::SetupRoad, Phase::PreRoll}))
        report("offres d'échange hors phase");
    for (const TradeOffer& offer : offers) {
        if (offer.author >= n || !players[offer.author].hand.covers(offer.give))
            report("offre non couverte par son auteur");
        for (std::size_t seat = 0; seat < n && seat < 32; ++seat)
            if ((offer.accepted >> seat) & 1u)
                if (!players[seat].hand.covers(offer.get)) report("acceptation non couverte");
    }

    if (keldarRules) {
        if (knightOwner.size() != vertices || knightLevel.size() != vertices || knightFlags.size() != vertices ||
            cityWall.size() != vertices) {
            report("K&D : tailles incohérentes");
            return messages;
        }

        // Progress cards: decks plus hands, against the composition.
        std::array<std::int64_t, kProgressCardKinds> count{};
        std::int64_t wrongDeck = 0;
        for (std::size_t track = 0; track < progressDecks.size(); ++track) {
            for (std::uint8_t card : progressDecks[track]) {
                // A code beyond the 25 kinds belongs to no deck.
                if (card >= kProgressCardKinds) {
                    ++wrongDeck;
                    continue;
                }
                ++count[card];
                if (static_cast<std::size_t>(kProgressCardInfo[card].deck) != track) ++wrongDeck;
            }
        }
        std::int64_t total = 0;
        for (const PlayerState& p : players) {
            bool negative = false;
            for (std::size_t kind = 0; kind < static_cast<std::size_t>(kProgressCardKinds); ++kind) {
                if (p.progressCards[kind] < 0) negative = true;
                count[kind] += p.progressCards[kind];
            }
            if (negative) report("main de cartes progrès négative");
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
        if (total != kProgressCardTotal) report("nombre de cartes progrès incohérent");
        for (std::int64_t i = 0; i < wrongDeck; ++i) report("carte progrès dans le mauvais paquet");

        // Knights and walls on the vertices.
        std::vector<std::array<std::int32_t, 3>> knights(n, std::array<std::int32_t, 3>{});
        std::vector<std::int32_t> walls(n, 0);
        for (std::size_t v = 0; v < vertices; ++v) {
            const std::uint8_t owner = knightOwner[v];
            if (owner != kNoSeat) {
                const std::uint8_t level = knightLevel[v];
                if (level < 1 || level > 3) report("niveau de chevalier invalide");
                else if (owner < n) ++knights[owner][level - 1];
                if (vertexBuilding[v] != 0) report("chevalier sur un bâtiment");
            } else if (knightLevel[v] != 0 || knightFlags[v] != 0) {
                report("chevalier fantôme");
            }
            if (cityWall[v]) {
                if (vertexBuilding[v] != 2) report("rempart sans ville");
                else if (vertexOwner[v] < n) ++walls[vertexOwner[v]];
            }
        }
        // A game can be won by the move that pushed a knight off its vertex: the knight then waits for
        // good, and still counts for its owner.
        if ((phase == Phase::PlaceKnight || phase == Phase::GameOver) && displacedKnightVertex != kNoIndex &&
            displacedKnightOwner != kNoSeat &&
            displacedKnightLevel != 0 && displacedKnightOwner < n && displacedKnightLevel <= 3)
            ++knights[displacedKnightOwner][displacedKnightLevel - 1];
        for (std::size_t seat = 0; seat < n; ++seat) {
            const PlayerState& p = players[seat];
            for (std::size_t level = 0; level < 3; ++level)
                if (knights[seat][level] + p.knightsLeft[level] != 2) report("chevaliers incohérents");
            if (walls[seat] + p.wallsLeft != 3) report("remparts incohérents");
            for (std::int32_t improvement : p.improvements)
                if (improvement < 0 || improvement > 5) report("amélioration hors bornes");
        }

        // Metropolises.
        for (std::size_t track = 0; track < metropolis.size(); ++track) {
            const std::uint16_t vertex = metropolis[track];
            if (vertex == kNoIndex) continue;
            if (vertex >= vertices || vertexBuilding[vertex] != 2) {
                report("métropole sans ville");
            } else {
                const std::uint8_t owner = vertexOwner[vertex];
                if (owner >= n || players[owner].improvements[track] < 4) report("métropole sans niveau 4");
            }
            for (std::size_t later = track + 1; later < metropolis.size(); ++later)
                if (metropolis[later] == vertex) report("deux métropoles sur une ville");
        }

        if (barbarianPosition < 0 || barbarianPosition > 6) report("barbares hors piste");
        if (merchantHex != kNoIndex && merchantOwner == kNoSeat) report("marchand sans propriétaire");
        if (phase == Phase::PlaceKnight && displacedKnightOwner == kNoSeat) report("chevalier à replacer absent");
    } else {
        bool progressHeld = false;
        for (const PlayerState& p : players) {
            std::int64_t held = p.hiddenProgressCards;
            for (std::int32_t cards : p.progressCards) held += cards;
            if (held > 0) progressHeld = true;
        }
        if (!knightOwner.empty() || progressHeld) report("pièces K&D hors de l'extension");
    }

    // The event-card or balanced-dice deck: each of the 36 cards once, the new-year card at most once.
    if (eventRules || config.balancedDice) {
        std::array<std::int64_t, kEventCards + 1> seen{};
        std::int64_t unknown = 0;
        for (const auto* list : {&eventDeck, &eventDrawn})
            for (std::uint8_t card : *list) {
                if (card <= kNewYearCard) ++seen[card];
                else ++unknown;
            }
        for (std::size_t card = 0; card < kEventCards; ++card)
            if (seen[card] != 1) report("cartes événements incohérentes");
        if (seen[kNewYearCard] > 1) report("plusieurs cartes Nouvel an");
        for (std::int64_t i = 0; i < unknown; ++i) report("cartes événements incohérentes");
    }

    for (std::size_t seat = 0; seat < n; ++seat) {
        const std::uint16_t road = players[seat].damagedRoad;
        if (road != kNoIndex && (road >= edges || edgeOwner[road] != seat)) report("route abîmée incohérente");
    }
    if (harborMasterHolder != kNoSeat && !config.harborMaster) report("maître du port hors variante");
    if (robberHex >= hexes) report("voleur hors plateau");
    return messages;
}

}  // namespace pelmora::engine
