// The save records the application builds: the periodic save of a local or a hosted game and the
// replay record of a finished one. The record itself, its file form and the seat conversions are in
// save_file.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/netplay/game_host.hpp"
#include "client/session/local_session.hpp"
#include "client/session/save_file.hpp"
#include "engine/game_log.hpp"

namespace pelmora::client {

// Wall-clock seconds since 1970-01-01 00:00 UTC.
std::int64_t secondsSinceEpoch();

// Kind Hosted: the host's resume data (room code, room settings, seed, seats with their tokens) and its
// actions, with the host's own seat.
SaveRecord makeHostSaveRecord(const GameHost& host, std::int64_t createdAt = secondsSinceEpoch());
// Kind Local: configuration, seed and actions from the session's log, the seats through toLobbySeat, no
// tokens, no name, the lobby options at their defaults.
SaveRecord makeLocalSaveRecord(const LocalSession& session, std::int64_t createdAt = secondsSinceEpoch());
// Kind Replay of a finished game: configuration, seed and actions from the log; every seat connected
// and not bot-controlled; no tokens. The name is the room code of a network game, empty for a local one.
SaveRecord makeReplayRecord(const engine::GameLog& log, const std::vector<LobbySeat>& seats,
                            const std::string& name, std::int64_t createdAt = secondsSinceEpoch());

}  // namespace pelmora::client
