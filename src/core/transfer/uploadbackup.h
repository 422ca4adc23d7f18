#pragma once
// Where an upload keeps the controller's current file before overwriting it,
// and the sentences that say how a failed or cancelled upload left the
// controller's file. The copy stays after a restore that did not succeed, so
// that the person can send it again.

#include <cstdint>
#include <string>

namespace corvane {

// The environment variable that names the backup folder instead of the default.
inline constexpr const char* kBackupFolderVariable = "CORVANE_BACKUP_DIR";

// $CORVANE_BACKUP_DIR, else $XDG_STATE_HOME/corvane/backups, else
// ~/.local/state/corvane/backups; empty when none of them can be named.
std::string UploadBackupFolder();

// A new file name in `folder` (made, private to the user, when missing) for
// the copy of controller file `name` at `server`:`port`: "SERVER_PORT-NAME-
// YYYYMMDDTHHMMSSZ" in UTC, with "-2", "-3"... when taken. Empty with `error`
// when the folder cannot be made.
std::string UploadBackupPath(const std::string& folder, const std::string& server, std::uint16_t port,
                             const std::string& name, std::string& error);

// How the controller's file was left after an upload that did not complete.
enum class PutBack {
    Restored,     // the kept copy went back whole
    Deleted,      // the controller had none; the cut file was deleted
    NotRestored,  // the kept copy could not be sent back
    NotDeleted,   // the controller had none, and the cut file could not be deleted
};

// The sentence for the person. `cancelled` tells a cancel from a failure;
// `reason` says why a restore did not succeed; `copy` is the kept copy's path.
std::string PutBackText(PutBack how, const std::string& name, bool cancelled, const std::string& reason,
                        const std::string& copy);

// How an upload that kept no copy left the controller's file: `failed` tells
// a failure from a cancel, `cut` says whether the upload had opened the file.
std::string UntouchedOrCutText(const std::string& name, bool failed, bool cut);

// The upload did not start: the controller's file could not be copied first.
std::string KeepFailedText(const std::string& name, const std::string& reason);

} // namespace corvane
