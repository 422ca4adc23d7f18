#pragma once
// The one way a command changes a document in place: lock the file, load it,
// change it, save it, the lock held from before the load to after the save.

#include "changelock.h"
#include "command.h"

#include "common/checked.h"
#include "common/filelock.h"

#include <optional>
#include <string>

namespace corvane::cli {

// What a change asks for once it has run: the save, to leave the file as it
// is, or to stop with an exit code (nothing saved).
struct ChangeDone {
    std::optional<int> exit;
    bool save = true;
};
inline constexpr ChangeDone kSaveChange{};
inline constexpr ChangeDone kLeaveUnsaved{std::nullopt, false};
inline ChangeDone StopWith(int exit) { return {exit, false}; }

// Locks `path` (waiting as --wait says), loads it into `doc` with
// load(doc, path), runs change(doc) and saves with save(doc, path) when the
// change asks for it. A refused lock, load or save fails the command (its
// message on stderr). Returns the exit code to stop with, or nothing when the
// document was saved or left as it was.
template <class Doc, class Load, class Change, class Save>
std::optional<int> ChangeInPlace(const ParsedArgs& a, const std::string& path, Doc& doc, Load load, Change change,
                                 Save save)
{
    FileLock lock;
    if (const Checked locked = LockForChange(a, path, lock); !locked.ok())
        return Fail(locked.message);
    if (const Checked loaded = load(doc, path); !loaded.ok())
        return Fail(loaded.message);
    const ChangeDone done = change(doc);
    if (done.exit)
        return done.exit;
    if (!done.save)
        return std::nullopt;
    if (const Checked saved = save(doc, path); !saved.ok())
        return Fail(saved.message);
    return std::nullopt;
}

} // namespace corvane::cli
