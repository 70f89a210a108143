// Save and replay files (PMSG): the record they hold, its byte form with every check of the reader, and
// the game log a record stands for. Memory only; files reach the disk through writeFileAtomic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/session/game_protocol.hpp"
#include "client/session/game_session.hpp"
#include "engine/action_codec.hpp"
#include "engine/config_codec.hpp"
#include "engine/game_log.hpp"
#include "engine/state.hpp"

namespace pelmora::client {

inline constexpr std::uint16_t kSaveFileVersion = 2;

// No file that readSaveFile accepts is larger: the header, a resume message within one game frame, and
// a log of kMaxRecordedActions actions of the longest layout with the largest configuration.
inline constexpr std::uint64_t kMaxSaveFileBytes = 24 + std::uint64_t{protocol::kMaxFrameBytes} + 4 + 4 +
                                                   engine::kMaxConfigBytes + 8 + 4 +
                                                   kMaxRecordedActions * engine::kMaxActionBytes;

enum class SaveKind : std::uint8_t { Local = 0, Hosted = 1, Replay = 2 };

struct SaveRecord {
    SaveKind kind = SaveKind::Local;
    std::int64_t time = 0;  // seconds since 1970-01-01 00:00 UTC
    std::uint8_t seat = 0;  // the host's own seat for Hosted, else 0
    protocol::msg::ResumeData resume;
    std::vector<engine::Action> actions;

    friend bool operator==(const SaveRecord&, const SaveRecord&) = default;
};

enum class SaveFileError : std::uint8_t {
    Malformed = 0,
    NotASaveFile = 1,
    UnsupportedVersion = 2,
    Inconsistent = 3,
    ReplayFailed = 4,
};

// Always format version 2: 24 + n + d bytes (header, the ResumeData message of n bytes, the log of d).
std::vector<std::uint8_t> writeSaveFile(const SaveRecord& record);

// Versions 1 and 2, with every check; a log of more than kMaxRecordedActions actions is Malformed before
// anything is replayed. finalState, when given, receives the state after the whole log, and only on success.
engine::Expected<SaveRecord, SaveFileError> readSaveFile(const std::uint8_t* bytes, std::size_t size,
                                                         engine::GameState* finalState = nullptr);
inline engine::Expected<SaveRecord, SaveFileError> readSaveFile(const std::vector<std::uint8_t>& bytes,
                                                                engine::GameState* finalState = nullptr) {
    return readSaveFile(bytes.data(), bytes.size(), finalState);
}

// Version 4, the room settings' configuration, the resume data's seed and the record's actions.
engine::GameLog makeGameLog(const SaveRecord& record);

// The two seat codings: a SeatInfo bot (1) is stored as a lobby bot (2), any other seat as a lobby human
// (1); back, a lobby bot is a bot and any other kind (an open seat too) a human. Names and bot levels carry
// over; every seat comes back connected and not bot-controlled.
LobbySeat toLobbySeat(const SeatInfo& seat);
std::vector<SeatInfo> seatsToSavePlayers(const SaveRecord& record);

// The file holds every seat's token, so it is written owner-only, through a temporary file and a rename.
// The error, naming the path, or none.
std::optional<std::string> storeSaveFile(const std::filesystem::path& path, const SaveRecord& record);

}  // namespace pelmora::client
