/*
 * Names the folder and file where an upload keeps a copy of the controller's file, and builds the
 * sentences that report how a failed, cancelled or unstarted upload left that file. The path
 * functions touch the file system only to make the folder and to probe for names already taken.
 * The text functions only format, picking their wording from what the caller reports.
 */
#include "transfer/uploadbackup.h"

#include "common/cformat.h"
#include "common/statefolder.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

namespace corvane {

std::string UploadBackupFolder()
{
    // A set but empty variable counts as unset and falls through to the state folder.
    if (std::string chosen = EnvironmentValue(kBackupFolderVariable); !chosen.empty())
        return chosen;
    return StateFolder("backups");
}

std::string UploadBackupPath(const std::string& folder, const std::string& server, std::uint16_t port,
                             const std::string& name, std::string& error)
{
    // An empty folder is what UploadBackupFolder gives when it could name none, so the error names
    // HOME.
    if (folder.empty()) {
        error = "no folder for backups (HOME is not set)";
        return {};
    }
    // A nonzero result from MakeFolders is handed to strerror as an error number, so the text
    // reads like "FOLDER: Permission denied".
    if (const int rc = MakeFolders(folder)) {
        error = folder + ": " + std::strerror(rc);
        return {};
    }
    // The stamp has one-second resolution, so two copies of the same file made within one second
    // share a base name. The probe loop below tells them apart.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    // With port 21 and name "NAME", the base reads "FOLDER/SERVER_21-NAME-STAMP".
    const std::string base = CFormat("%s/%s_%u-%s-%s", folder.c_str(), server.c_str(), static_cast<unsigned>(port),
                                     name.c_str(), stamp);
    std::string path = base;
    struct stat st {};
    // lstat also counts a dangling symlink as taken. The first clash tries "BASE-2", then "-3",
    // until a name is free. The returned path is only named here, not created.
    for (int n = 2; ::lstat(path.c_str(), &st) == 0; ++n)
        path = base + "-" + std::to_string(n);
    return path;
}

std::string PutBackText(PutBack how, const std::string& name, bool cancelled, const std::string& reason,
                        const std::string& copy)
{
    // One verb serves every case, so each sentence tells a cancel from a failure the same way.
    const char* ended = cancelled ? "was cancelled" : "failed";
    switch (how) {
    case PutBack::Restored:
        return CFormat("The upload of %s %s; the controller's previous %s was put back.", name.c_str(), ended,
                       name.c_str());
    case PutBack::Deleted:
        return CFormat("The upload of %s %s; the controller had no %s before, and the incomplete one was deleted.",
                       name.c_str(), ended, name.c_str());
    case PutBack::NotRestored:
        return CFormat("The controller's %s is incomplete: the upload %s and the previous %s could not be put back "
                       "(%s); the previous %s is kept in %s, send it to the controller again to restore it.",
                       name.c_str(), ended, name.c_str(), reason.c_str(), name.c_str(), copy.c_str());
    case PutBack::NotDeleted:
        return CFormat("The controller's %s is incomplete: the upload %s and the incomplete file could not be "
                       "deleted (%s); the controller had no %s before, delete it there or send a whole one.",
                       name.c_str(), ended, reason.c_str(), name.c_str());
    }
    // Reached only for a value outside the four enumerators, which gets an empty sentence.
    return {};
}

std::string UntouchedOrCutText(const std::string& name, bool failed, bool cut)
{
    const char* ended = failed ? "failed" : "was cancelled";
    // When the remote file was never opened, it was never cut.
    if (!cut)
        return CFormat("The upload of %s %s before anything was sent; the controller's %s is as it was.", name.c_str(),
                       ended, name.c_str());
    return CFormat("The controller's %s may be incomplete: the upload %s and no copy of the previous one was kept "
                   "to put back.",
                   name.c_str(), ended);
}

std::string KeepFailedText(const std::string& name, const std::string& reason)
{
    return CFormat("The controller's %s could not be copied before overwriting it (%s); nothing was sent, try again.",
                   name.c_str(), reason.c_str());
}

} // namespace corvane
