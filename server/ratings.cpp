// Elo ratings, achievements and the recording of agreed games.
#include "server/ratings.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "server/database.hpp"
#include "server/log.hpp"
#include "server/password.hpp"

namespace pelmora::server {

namespace msg = net::srv::msg;

// Turns a decided game into stored results. recordGameResult is the entry point: it refuses a
// decision without agreement, drops a game that is already stored, collects the accounts to rate
// and runs storeGame inside a transaction. storeGame reads the old ratings, passes them through
// updateRatings, writes the game with its seats, then updates the statistics of the rated accounts
// and unlocks what computeAchievements returns. The RatedAccount list carries seats, ratings and
// new achievements between these steps and feeds the messages sent after the commit.
std::vector<double> updateRatings(const std::vector<RatingEntry>& entries) {
    const std::size_t n = entries.size();
    std::vector<double> ratings(n);
    for (std::size_t i = 0; i < n; ++i) ratings[i] = entries[i].rating;
    if (n < 2) return ratings;
    // Dividing 32 by the number of opponents keeps one game's change within 32 points however many
    // play: four players give 32 / 3 = 10.67 per pairing. The early return above keeps n - 1 from
    // being zero or wrapping around.
    const double k = 32.0 / static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i) continue;
            // At 1200 against 1000 the exponent is -0.5, so the favourite expects 1 / (1 + 0.316)
            // = 0.76, and a win in a game of two earns 32 × 0.24 = 7.69.
            const double expected = 1.0 / (1.0 + std::pow(10.0, (entries[j].rating - entries[i].rating) / 400.0));
            double actual;
            // The winner flag outranks the points, which decide between two winners or two losers;
            // equal points are a draw. Both sides of a pairing add up to 1, so the update moves
            // points between players and keeps their sum.
            if (entries[i].winner != entries[j].winner)
                actual = entries[i].winner ? 1.0 : 0.0;
            else if (entries[i].victoryPoints != entries[j].victoryPoints)
                actual = entries[i].victoryPoints > entries[j].victoryPoints ? 1.0 : 0.0;
            else
                actual = 0.5;
            sum += actual - expected;
        }
        ratings[i] = entries[i].rating + k * sum;
    }
    return ratings;
}

const std::vector<std::string>& achievementCatalogue() {
    static const std::vector<std::string> catalogue{
        "first_game", "first_win",    "games_10", "games_50",   "wins_10",     "streak_3",
        "longest_road", "largest_army", "big_win", "full_table", "giant_slayer"};
    return catalogue;
}

// The count rules ask whether this game crossed the threshold: going from 9 to 10 games earns
// games_10, going from 10 to 11 does not. The streak, award and winner rules look at the outcome
// alone and hold again in later games, so repeats have to be filtered when unlocking.
std::vector<std::string> computeAchievements(const PlayerOutcome& outcome) {
    auto u = [](std::int32_t value) { return static_cast<std::uint32_t>(value); };
    const AccountStats& before = outcome.before;
    const AccountStats& after = outcome.after;
    const std::vector<std::string>& names = achievementCatalogue();
    // Condition i belongs to name i of the catalogue, so the two lists must keep the same order
    // and length.
    const bool earned[] = {
        u(after.games) != 0 && u(before.games) == 0,
        u(after.wins) != 0 && u(before.wins) == 0,
        u(after.games) >= 10 && u(before.games) <= 9,
        u(after.games) >= 50 && u(before.games) <= 49,
        u(after.wins) >= 10 && u(before.wins) <= 9,
        u(after.streak) >= 3,
        outcome.longestRoad,
        outcome.largestArmy,
        outcome.winner && outcome.victoryPoints >= 12,
        outcome.winner && outcome.humanCount >= 4,
        outcome.winner && outcome.strongestOpponent >= outcome.rating + 100.0,
    };
    std::vector<std::string> result;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (earned[i]) result.push_back(names[i]);
    return result;
}

namespace {

struct RatedAccount {
    std::int64_t accountId = 0;
    std::size_t seat = 0;
    double before = 1000.0;
    double after = 1000.0;
    std::vector<std::string> unlocked;
};

void notifyAll(const std::vector<ResultSubmission>& submissions, std::uint8_t outcome, const NotifyAccount& notify) {
    for (const ResultSubmission& submission : submissions) notify(submission.accountId, msg::ResultRecorded{outcome, {}});
}

// Everything that goes into the database for one agreed game; false when any step failed, and
// then the caller's transaction rolls it all back.
bool storeGame(Db& db, const ResultDecision& decision, std::int64_t now, std::vector<RatedAccount>& rated) {
    // The first agreeing report stands for the whole game: names, points, winner and awards come
    // from it.
    const msg::SubmitResult& reference = decision.agreeing.front().report;

    std::vector<RatingEntry> entries;
    // The old ratings are all read before anything is written, since each new rating depends on
    // what the opponents had before the game.
    for (RatedAccount& account : rated) {
        bool ok = true;
        account.before = storage::loadRating(db, account.accountId, &ok);
        if (!ok) return false;
        const net::srv::ResultPlayer& player = reference.players[account.seat];
        entries.push_back({account.before, player.victoryPoints, player.winner});
    }
    const std::vector<double> newRatings = updateRatings(entries);
    for (std::size_t i = 0; i < rated.size(); ++i) rated[i].after = newRatings[i];

    const std::int32_t humanCount = countHumans(reference);

    std::vector<GamePlayerRow> rows;
    for (std::size_t seat = 0; seat < reference.players.size(); ++seat) {
        const net::srv::ResultPlayer& player = reference.players[seat];
        GamePlayerRow row;
        row.seat = static_cast<std::int32_t>(seat);
        row.name = cleanDisplayName(player.name);
        row.human = player.human;
        row.victoryPoints = player.victoryPoints;
        row.winner = player.winner;
        // Bots, guests and players who reported something else match no rated account, so their
        // rows keep the default account and ratings.
        for (const RatedAccount& account : rated) {
            if (account.seat != seat) continue;
            row.accountId = account.accountId;
            row.ratingBefore = account.before;
            row.ratingAfter = account.after;
        }
        rows.push_back(row);
    }
    if (storage::insertGame(db, decision.roomCode, decision.fingerprint, now, static_cast<std::int32_t>(reference.turns),
                            rows) == 0)
        return false;

    for (RatedAccount& account : rated) {
        bool ok = true;
        const AccountStats before = storage::loadStats(db, account.accountId, &ok);
        if (!ok) return false;
        const net::srv::ResultPlayer& player = reference.players[account.seat];
        AccountStats after = before;
        after.games += 1;
        if (player.winner) {
            after.wins += 1;
            after.streak += 1;
            after.bestStreak = std::max(after.bestStreak, after.streak);
        } else {
            after.streak = 0;
        }
        after.victoryPoints += player.victoryPoints;
        if (player.longestRoad) after.longestRoads += 1;
        if (player.largestArmy) after.largestArmies += 1;

        PlayerOutcome outcome;
        outcome.before = before;
        outcome.after = after;
        outcome.human = player.human;
        outcome.name = player.name;
        outcome.victoryPoints = player.victoryPoints;
        outcome.winner = player.winner;
        outcome.longestRoad = player.longestRoad;
        outcome.largestArmy = player.largestArmy;
        outcome.playerCount = static_cast<std::uint32_t>(reference.players.size());
        outcome.humanCount = humanCount;
        outcome.rating = account.before;
        // Both sides of the comparison use ratings from before the game. A winner who is the only
        // rated account keeps 0 here, as losers do.
        if (player.winner) {
            for (const RatedAccount& other : rated)
                if (&other != &account) outcome.strongestOpponent = std::max(outcome.strongestOpponent, other.before);
        }

        if (!storage::saveStats(db, account.accountId, after, account.after)) return false;
        // Only ids that unlockAchievement accepts as new reach the player's message; a streak of
        // four earns streak_3 again but is not announced twice.
        for (const std::string& id : computeAchievements(outcome))
            if (storage::unlockAchievement(db, account.accountId, id, now)) account.unlocked.push_back(id);
    }
    return true;
}

}  // namespace

RecordStatus recordGameResult(Db& db, const ResultDecision& decision, std::int64_t now, const NotifyAccount& notify) {
    if (!decision.agreed || decision.agreeing.empty()) {
        logLine(LogInfo, "résultat refusé (désaccord) pour la salle " + decision.roomCode);
        notifyAll(decision.agreeing, 2, notify);
        notifyAll(decision.others, 2, notify);
        return RecordStatus::Refused;
    }

    bool lookedUp = true;
    // `lookedUp` tells a failed lookup from a game that is not there. After a failure the
    // transaction is skipped and the call ends as StorageFailed.
    const bool stored = storage::isGameRecorded(db, decision.roomCode, decision.fingerprint, &lookedUp);
    if (lookedUp && stored) return RecordStatus::AlreadyStored;

    const msg::SubmitResult& reference = decision.agreeing.front().report;
    // With guests alone this list stays empty, and the game is still stored, without ratings or
    // statistics.
    std::vector<RatedAccount> rated;
    for (const ResultSubmission& submission : decision.agreeing) {
        // The book only files reports whose seat lies inside their player list, and matching
        // reports have lists of one length; the test keeps a hand-made decision from overrunning.
        if (submission.guest || submission.report.seat >= reference.players.size()) continue;
        rated.push_back({submission.accountId, submission.report.seat, 1000.0, 1000.0, {}});
    }

    bool committed = false;
    if (lookedUp) {
        Transaction transaction(db);
        // The transaction is tested again after storeGame, so commit is called only while it is
        // still open. Leaving the block without a commit undoes the writes, and that happens
        // before anyone is notified.
        if (transaction.active() && storeGame(db, decision, now, rated) && transaction.active())
            committed = transaction.commit();
    }
    if (!committed) {
        logLine(LogError, "résultat non enregistré (erreur de la base de données) pour la salle " + decision.roomCode);
        notifyAll(decision.agreeing, 2, notify);
        notifyAll(decision.others, 2, notify);
        return RecordStatus::StorageFailed;
    }

    logLine(LogInfo, "partie enregistrée pour la salle " + decision.roomCode + " (" + std::to_string(rated.size()) +
                         " comptes)");
    // Guests have no entry in `rated`, so they are told of the recorded game with an empty
    // achievement list.
    for (const ResultSubmission& submission : decision.agreeing) {
        std::vector<std::string> unlocked;
        for (const RatedAccount& account : rated)
            if (account.accountId == submission.accountId) unlocked = account.unlocked;
        notify(submission.accountId, msg::ResultRecorded{1, unlocked});
    }
    notifyAll(decision.others, 2, notify);
    return RecordStatus::Recorded;
}

}  // namespace pelmora::server
