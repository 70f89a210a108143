// The three record builders of the application's saves and replays.
#include "client/base/save_records.hpp"

#include <chrono>

namespace pelmora::client {

std::int64_t secondsSinceEpoch() {
    // duration_cast drops the fraction, so two records made within one second carry the same time,
    // and with the same name the same replay file name.
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

SaveRecord makeHostSaveRecord(const GameHost& host, std::int64_t createdAt) {
    // The point is a local object, so moving its resume data and actions into the record below
    // empties only this local and leaves the const host as it was.
    GameHost::ResumePoint point = host.makeResumeData();
    SaveRecord record;
    record.kind = SaveKind::Hosted;
    record.time = createdAt;
    record.seat = point.seat;
    record.resume = std::move(point.resume);
    record.actions = std::move(point.actions);
    return record;
}

SaveRecord makeLocalSaveRecord(const LocalSession& session, std::int64_t createdAt) {
    const engine::GameLog& log = session.log();
    SaveRecord record;
    record.kind = SaveKind::Local;
    record.time = createdAt;
    record.seat = 0;
    // Only the configuration is set; the other settings keep the values a new record starts with.
    record.resume.settings.config = log.config;
    record.resume.seed = log.seed;
    record.resume.seats.reserve(session.seats().size());
    for (const SeatInfo& seat : session.seats()) record.resume.seats.push_back(toLobbySeat(seat));
    record.actions = log.actions;
    return record;
}

SaveRecord makeReplayRecord(const engine::GameLog& log, const std::vector<LobbySeat>& seats,
                            const std::string& name, std::int64_t createdAt) {
    SaveRecord record;
    record.kind = SaveKind::Replay;
    record.time = createdAt;
    record.seat = 0;
    // The name travels in the roomCode field, where replayFileName reads it and writes "local"
    // when it is empty.
    record.resume.roomCode = name;
    record.resume.settings.config = log.config;
    record.resume.seed = log.seed;
    record.resume.seats.reserve(seats.size());
    for (const LobbySeat& seat : seats) {
        // Kind, name and bot level are kept and both flags overwritten: {kHuman, "Ana", false,
        // true, 2} becomes {kHuman, "Ana", true, false, 2}.
        record.resume.seats.push_back(LobbySeat{seat.kind, seat.name, true, false, seat.botLevel});
    }
    record.actions = log.actions;
    return record;
}

}  // namespace pelmora::client
