// The pending result book, the agreement rule and the filing of received reports.
#include "server/results.hpp"

#include <set>
#include <utility>

#include "net/room_code.hpp"
#include "server/rooms.hpp"
#include "server/storage_stats.hpp"

namespace pelmora::server {

namespace msg = net::srv::msg;

// Room code, sender seat and player names take no part, so reports sent from different seats of
// one game can match. Matching is a plain equality of fields, so the groups that agreeOnResult
// counts never overlap.
bool reportsMatch(const msg::SubmitResult& a, const msg::SubmitResult& b) {
    // The player counts are compared before the loop because it indexes b.players with a's bounds.
    if (a.fingerprint != b.fingerprint || a.turns != b.turns || a.players.size() != b.players.size()) return false;
    for (std::size_t i = 0; i < a.players.size(); ++i) {
        const net::srv::ResultPlayer& x = a.players[i];
        const net::srv::ResultPlayer& y = b.players[i];
        if (x.human != y.human || x.victoryPoints != y.victoryPoints || x.winner != y.winner ||
            x.longestRoad != y.longestRoad || x.largestArmy != y.largestArmy)
            return false;
    }
    return true;
}

std::int32_t countHumans(const msg::SubmitResult& report) {
    std::int32_t humans = 0;
    for (const net::srv::ResultPlayer& player : report.players)
        if (player.human) ++humans;
    return humans;
}

std::optional<ResultDecision> agreeOnResult(PendingResult& entry, bool timedOut, std::int32_t reporters) {
    // An empty entry must leave here, as the code below indexes submissions[best] with best
    // starting at 0.
    if (entry.submissions.empty()) return std::nullopt;
    std::size_t best = 0;
    std::int32_t bestCount = 0;
    // Each submission also matches itself, so bestCount is at least 1 after this loop.
    for (std::size_t i = 0; i < entry.submissions.size(); ++i) {
        std::int32_t count = 0;
        for (const ResultSubmission& other : entry.submissions)
            if (reportsMatch(entry.submissions[i].report, other.report)) ++count;
        if (count > bestCount) {  // strictly more: the earliest wins a tie
            best = i;
            bestCount = count;
        }
    }
    const std::int32_t copies = bestCount;
    // Matching reports have equal human flags, so every report in the best group would give the
    // same count here.
    std::int32_t quorum = countHumans(entry.submissions[best].report);
    if (reporters > quorum) quorum = reporters;
    if (copies < quorum && !timedOut) return std::nullopt;

    ResultDecision decision;
    decision.roomCode = entry.submissions[best].report.roomCode;
    decision.fingerprint = entry.submissions[best].report.fingerprint;
    // Below the quorum, which only a time-out lets through, a strict majority is enough: 2 copies
    // of a quorum of 3 agree (4 > 3), 2 of 4 do not (4 > 4 fails).
    decision.agreed = copies >= quorum || 2 * copies > quorum;
    // A copy, not a reference: the loop below moves the submissions out, the best one included,
    // while later ones are still compared with it.
    const msg::SubmitResult reference = entry.submissions[best].report;
    for (ResultSubmission& submission : entry.submissions) {
        if (decision.agreed && reportsMatch(submission.report, reference))
            decision.agreeing.push_back(std::move(submission));
        else
            decision.others.push_back(std::move(submission));
    }
    entry.submissions.clear();
    return decision;
}

// Keys sort as text, so within one room "ABCDEF/10" comes before "ABCDEF/9".
std::string resultKey(const std::string& roomCode, std::uint64_t fingerprint) {
    return roomCode + "/" + std::to_string(fingerprint);
}

ResultBook::ResultBook(double timeout, std::size_t maxEntries) : timeout_(timeout), maxEntries_(maxEntries) {}

bool ResultBook::submit(ResultSubmission submission, double now) {
    // This refers into submission, so it must not be read once submission has been moved into the
    // book.
    const msg::SubmitResult& report = submission.report;
    if (report.players.size() < 2 || report.players.size() > 8) return false;
    // The range check has to come first, as the next line indexes players with the seat.
    if (report.seat >= report.players.size()) return false;
    if (!report.players[report.seat].human) return false;
    std::size_t winners = 0;
    for (const net::srv::ResultPlayer& player : report.players)
        if (player.winner) ++winners;
    if (winners != 1) return false;

    const std::string key = resultKey(report.roomCode, report.fingerprint);
    auto found = pending_.find(key);
    if (found != pending_.end()) {
        for (ResultSubmission& filed : found->second.submissions) {
            if (filed.accountId == submission.accountId) {
                // The replacement keeps its place in arrival order and leaves firstArrival alone,
                // so sending again does not postpone the time-out.
                filed = std::move(submission);
                return true;
            }
            if (filed.report.seat == report.seat) return false;
        }
    } else if (pending_.size() >= maxEntries_ && countHumans(report) > 1) {
        // The sender's seat was checked to be human, so a report that escapes this refusal names
        // exactly one human.
        return false;
    }

    // Counts the other entries that hold a report of this account; the entry being joined is
    // skipped.
    std::size_t entriesOfAccount = 0;
    for (const auto& [otherKey, entry] : pending_) {
        if (otherKey == key) continue;
        for (const ResultSubmission& filed : entry.submissions)
            if (filed.accountId == submission.accountId) {
                ++entriesOfAccount;
                break;
            }
    }
    if (entriesOfAccount >= kMaxEntriesPerAccount) return false;

    // The entry is created only after every refusal, so a refused report leaves no empty entry
    // behind.
    if (found == pending_.end()) {
        found = pending_.emplace(key, PendingResult{}).first;
        found->second.firstArrival = now;
    }
    found->second.submissions.push_back(std::move(submission));
    return true;
}

std::vector<ResultDecision> ResultBook::collect(double now) {
    // Distinct reporting accounts per room over all its fingerprints. Keys of one room are
    // neighbours in key order, as every code has the same length.
    std::map<std::string, std::set<std::int64_t>> reportersByRoom;
    // Tallied before the loop below erases anything; otherwise a decided entry would lower the
    // reporter count of the room's later entries.
    for (const auto& [key, entry] : pending_)
        for (const ResultSubmission& submission : entry.submissions)
            reportersByRoom[submission.report.roomCode].insert(submission.accountId);

    std::vector<ResultDecision> decisions;
    for (auto entry = pending_.begin(); entry != pending_.end();) {
        // With a time-out of 120, an entry that began at 10 is due at exactly 130.
        const bool timedOut = now - entry->second.firstArrival >= timeout_;
        std::int32_t reporters = 0;
        if (!entry->second.submissions.empty())
            reporters = static_cast<std::int32_t>(
                reportersByRoom[entry->second.submissions.front().report.roomCode].size());
        std::optional<ResultDecision> decision = agreeOnResult(entry->second, timedOut, reporters);
        if (decision) {
            decisions.push_back(std::move(*decision));
            // The decision already owns the submissions, and erase gives the next entry to visit.
            entry = pending_.erase(entry);
        } else {
            ++entry;
        }
    }
    return decisions;
}

std::uint8_t fileResult(Db& db, ResultBook& book, const RoomTable& rooms, std::int64_t accountId, bool guest,
                        msg::SubmitResult report, double now) {
    // Normalising first lets different spellings of one code share a key, a stored game and a
    // room. The stored-game answer then comes before the membership test and the checks in submit,
    // so it does not depend on who asks or on the rest of the report.
    std::optional<std::string> code = net::normalizeRoomCode(report.roomCode);
    if (!code) return 2;
    report.roomCode = *code;
    // A failed look-up files the report all the same: the recording asks again before it writes.
    if (storage::isGameRecorded(db, report.roomCode, report.fingerprint)) return 1;
    // Reports from strangers to a room the server knows are refused. A room it does not know (rooms
    // live in memory: a restart, or one aged or pushed out of the memory of closed rooms) proves
    // nothing either way, and the report is filed; agreement still needs the other players' reports.
    if (rooms.membership(report.roomCode, accountId, now) == RoomTable::Membership::Stranger) return 2;
    return book.submit(ResultSubmission{accountId, guest, std::move(report)}, now) ? 0 : 2;
}

}  // namespace pelmora::server
