#pragma once
// What a document's file on disk looked like when the program last loaded or
// saved it, so that a save can notice that another program wrote it since.

#include "common/interaction.h"

#include <cstdint>
#include <string>

namespace corvane {

struct FileStamp {
    std::string path; // empty: no file was loaded or saved
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0; // a rename over the file gives it a new one
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

// The file `path` names now (symbolic links followed).
[[nodiscard]] FileStamp StampFile(const std::string& path);

// Asks before a save to `path` writes over what another program put there
// since `known` was taken: "PATH has been changed by another program since it
// was opened. Save over it?" (Yes/No). True when the save may go on: `path`
// is not the file `known` describes, it is unchanged or gone, or Yes was
// chosen.
[[nodiscard]] bool MaySaveOver(const std::string& path, const FileStamp& known, Interaction& ui);

} // namespace corvane
