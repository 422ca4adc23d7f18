#pragma once
// The one way a command changes a document file: lock the file, load it,
// change it, save it, the lock held from before the load to after the save.
// A document made anew (imported, decoded, read) is saved over its file under
// the same lock, without the load.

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

// Locks `path` (waiting as --wait says) and runs work() under the lock; a
// refused lock fails the command (its message on stderr). Returns the exit
// code to stop with, or what work() returns.
template <class Work>
std::optional<int> WithChangeLock(const ParsedArgs& a, const std::string& path, Work work)
{
    FileLock lock;
    if (const Checked locked = LockForChange(a, path, lock); !locked.ok())
        return Fail(locked.message);
    return work();
}

// A document made before the lock is taken, so that a bad input fails
// without waiting for it: locks `path` and saves with save(path). A refused
// lock or save fails the command. Returns the exit code to stop with, or
// nothing when it was saved.
template <class Save>
std::optional<int> SaveAnew(const ParsedArgs& a, const std::string& path, Save save)
{
    return WithChangeLock(a, path, [&]() -> std::optional<int> {
        if (const Checked saved = save(path); !saved.ok())
            return Fail(saved.message);
        return std::nullopt;
    });
}

// Locks `path` (waiting as --wait says), loads it into `doc` with
// load(doc, path), runs change(doc) and saves with save(doc, path) when the
// change asks for it. A refused lock, load or save fails the command (its
// message on stderr). Returns the exit code to stop with, or nothing when the
// document was saved or left as it was.
template <class Doc, class Load, class Change, class Save>
std::optional<int> ChangeInPlace(const ParsedArgs& a, const std::string& path, Doc& doc, Load load, Change change,
                                 Save save)
{
    return WithChangeLock(a, path, [&]() -> std::optional<int> {
        if (const Checked loaded = load(doc, path); !loaded.ok())
            return Fail(loaded.message);
        const ChangeDone done = change(doc);
        if (done.exit || !done.save)
            return done.exit;
        if (const Checked saved = save(doc, path); !saved.ok())
            return Fail(saved.message);
        return std::nullopt;
    });
}

} // namespace corvane::cli
