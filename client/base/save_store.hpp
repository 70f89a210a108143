// The save and replay files of the per-user data directory: "saves/NAME.pms" for running games,
// "replays/STAMP-WORD.pms" for finished ones (the 20 newest kept), every write atomic and owner-only,
// and the listing of the files that load completely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/session/save_file.hpp"

namespace pelmora::client {

inline constexpr std::size_t kMaxReplays = 20;

// One listed file that decoded and whose game rebuilt.
struct SaveEntry {
    std::string path;  // the folder joined with the file name
    SaveRecord record;
    std::uint32_t turn = 0;
    std::uint8_t winner = engine::kNoSeat;  // while nobody has won

    // Deletes the file at path; a missing file or any error is ignored.
    void remove() const;
};

struct SaveStore {
    std::string baseDirectory;  // the per-user data directory

    // baseDirectory + "/saves", or + "/replays".
    std::string folder(bool replays) const;
    // The record as saves/<safe name>.pms, replacing any file of that name; true when the file holds it.
    bool saveGame(std::string_view name, const SaveRecord& record) const;
    // The record as a new file in replays/, then the folder pruned to the kMaxReplays newest by stored
    // creation time (the file just written is always kept); true when the file was written.
    bool saveReplay(const SaveRecord& record) const;
    // Deletes saves/<safe name>.pms; errors are ignored.
    void removeSave(std::string_view name) const;
    // The ".pms" files of the folder that are regular, within kMaxSaveFileBytes and load completely,
    // newest first by stored creation time. Never fails: an unusable folder or file adds no entry.
    std::vector<SaveEntry> list(bool replays) const;

    // Writes target + ".tmp" (created or truncated, mode 0600), flushes it to the disk and renames it
    // over the target. False when any step fails; the target then keeps its previous content.
    static bool writeAtomically(const std::string& target, std::span<const std::uint8_t> bytes);
};

// Every byte other than an ASCII letter, digit or '-' replaced by '_'.
std::string safeFileName(std::string_view name);
// "%Y%m%d-%H%M%S" of the record's creation time in local time, '-', the word ("local" for an empty
// name, else the safe name) and ".pms".
std::string replayFileName(const SaveRecord& record);

}  // namespace pelmora::client
