/*
 * Records a file's identity (device, inode, size, modification time) with stat. MaySaveOver takes
 * a fresh stamp of the same path and asks before saving over a file that differs from the known
 * stamp.
 */
#include "common/filestamp.h"

#include "common/cformat.h"

#include <sys/stat.h>

namespace corvane {

FileStamp StampFile(const std::string& path)
{
    FileStamp stamp;
    stamp.path = path;
    struct stat info {};
    // On failure the stamp keeps the path but has exists false and zeroed fields.
    if (::stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::int64_t>(info.st_size);
    // Example: 5 s plus 7 ns gives 5000000007.
    stamp.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

bool MaySaveOver(const std::string& path, const FileStamp& known, Interaction& ui)
{
    // With no known stamp, or a different path (such as Save As), there is nothing to compare.
    if (known.path.empty() || known.path != path)
        return true;
    const FileStamp now = StampFile(path);
    // A file removed since has nothing to lose.
    if (!now.exists || now == known)
        return true;
    return ui.ask(CFormat("%s has been changed by another program since it was opened. Save over it?", path.c_str()),
                  "Corvane", Buttons::YesNo, MessageIcon::Warning) == Answer::Yes;
}

} // namespace corvane
