// Result reports of finished games: the book of pending reports per room and fingerprint, the
// agreement rule that decides them, and the filing of one report as the server receives it.
// Recording a decided result is in ratings.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/server_protocol.hpp"

namespace pelmora::server {

class Db;
class RoomTable;

struct ResultSubmission {
    std::int64_t accountId = 0;
    bool guest = false;
    net::srv::msg::SubmitResult report;  // roomCode already normalised
};

struct PendingResult {
    double firstArrival = 0;
    std::vector<ResultSubmission> submissions;  // arrival order; one per account and per seat
};

struct ResultDecision {
    std::string roomCode;
    std::uint64_t fingerprint = 0;
    bool agreed = false;
    std::vector<ResultSubmission> agreeing;  // empty unless agreed
    std::vector<ResultSubmission> others;
};

// Equal fingerprint, turns, player count and per seat human, points, winner and both awards.
bool reportsMatch(const net::srv::msg::SubmitResult& a, const net::srv::msg::SubmitResult& b);
std::int32_t countHumans(const net::srv::msg::SubmitResult& report);

// Decides an entry, moving its submissions into the decision, or leaves it untouched and gives
// nothing. The quorum is the human count of the best-supported report, raised to reporters when
// more accounts than that reported on the same room: a report cannot lower the number of
// agreeing players it needs by marking the others' seats as bots.
std::optional<ResultDecision> agreeOnResult(PendingResult& entry, bool timedOut, std::int32_t reporters = 0);

// "CODE/fingerprint", the fingerprint in decimal.
std::string resultKey(const std::string& roomCode, std::uint64_t fingerprint);

class ResultBook {
public:
    // How many entries one account may have reports in at a time.
    static constexpr std::size_t kMaxEntriesPerAccount = 4;

    // maxEntries bounds the whole book; a report that needs a new entry when it is full is
    // refused, unless it names a single human seat: such a game is decided on the next tick.
    ResultBook(double timeout, std::size_t maxEntries);

    // True when filed (added, or replacing the same account's report under the same key).
    bool submit(ResultSubmission submission, double now);
    // The entries decided at this server clock, in key order; they leave the book.
    std::vector<ResultDecision> collect(double now);

    double timeout() const { return timeout_; }
    const std::map<std::string, PendingResult>& pending() const { return pending_; }

private:
    double timeout_;
    std::size_t maxEntries_;
    std::map<std::string, PendingResult> pending_;
};

// The handler of a report less its sending: normalises the room code, answers 1 for a stored
// game, refuses (2) a report from an account the room does not know, then files it (0) or
// refuses it (2). The value is the ResultRecorded outcome.
std::uint8_t fileResult(Db& db, ResultBook& book, const RoomTable& rooms, std::int64_t accountId, bool guest,
                        net::srv::msg::SubmitResult report, double now);

}  // namespace pelmora::server
