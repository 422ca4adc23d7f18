/*
 * Checks the atomic file writer and the whole-file helpers of common/atomicfile.h against real
 * files in temporary folders. The target keeps its old contents and permissions until a commit
 * succeeds, and no temporary file is left beside it after a commit, an abandoned writer or a
 * failure. Writes through a symbolic link change the file it points to and keep the link. Folders,
 * FIFOs and devices are refused, and a read stops at its size limit. A file-size limit is reported
 * as EFBIG instead of ending the process. Contents, Entries and Mode read back what each test left
 * on disk.
 */
#include "common/atomicfile.h"

#include "support/filesizelimit.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::testing {
namespace {

// Reads through ReadWholeFile itself. A failed read gives "<missing>", which cannot equal any of
// the contents these tests write.
std::string Contents(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes).ok())
        return "<missing>";
    return {bytes.begin(), bytes.end()};
}

// Only the named files are in the folder: no temporary file stays behind.
QStringList Entries(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
}

mode_t Mode(const std::string& path)
{
    struct stat st {};
    // Permission bits, including setuid, setgid and sticky. Returns 0 when stat fails.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(AtomicFileWriter, TargetChangesOnlyOnCommit)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("out.dat").toStdString();
    ASSERT_TRUE(WriteFileAtomic(path, "old").ok());
    {
        AtomicFileWriter writer(path);
        ASSERT_TRUE(writer.ok()) << writer.error();
        EXPECT_TRUE(writer.write("new "));
        EXPECT_TRUE(writer.write(std::string_view("pieces")));
        EXPECT_EQ(Contents(path), "old"); // nothing reaches the target before the commit
        const FileResult result = writer.commit();
        EXPECT_TRUE(result.ok()) << result.detail;
    }
    EXPECT_EQ(Contents(path), "new pieces");
    EXPECT_EQ(Entries(dir), QStringList{"out.dat"});

    {
        // Destroyed without a commit: the target keeps "new pieces" and the writer's temporary
        // file is gone.
        AtomicFileWriter abandoned(path);
        EXPECT_TRUE(abandoned.write("never committed"));
    }
    EXPECT_EQ(Contents(path), "new pieces");
    EXPECT_EQ(Entries(dir), QStringList{"out.dat"});
}

TEST(AtomicFileWriter, FailurePartWayKeepsTheTargetAndItsPermissions)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("out.dat").toStdString();
    ASSERT_TRUE(WriteFileAtomic(path, "earlier contents").ok());
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    {
        // The first 60 bytes fit under the limit of 100; the next 60 go over it and fail with
        // EFBIG.
        FileSizeLimit full(100);
        AtomicFileWriter writer(path);
        EXPECT_TRUE(writer.write(std::string(60, 'a')));
        EXPECT_FALSE(writer.write(std::string(60, 'b')));
        EXPECT_EQ(writer.errorCode(), EFBIG);
        // After a failed write the writer refuses further writes, and commit reports that same
        // error.
        EXPECT_FALSE(writer.write("c")); // nothing more after a failure
        const FileResult result = writer.commit();
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.detail, writer.error());
        EXPECT_FALSE(result.detail.empty());
    }
    EXPECT_EQ(Contents(path), "earlier contents");
    EXPECT_EQ(Entries(dir), QStringList{"out.dat"});

    // A replacement keeps the permissions of the file it replaces.
    ASSERT_TRUE(WriteFileAtomic(path, "replaced").ok());
    EXPECT_EQ(Contents(path), "replaced");
    EXPECT_EQ(Mode(path), 0640u);
}

TEST(AtomicFileWriter, NoFolderNoFile)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("missing/out.dat").toStdString();
    // The folder is missing, so the writer fails at construction with ENOENT, and write and commit
    // fail as well.
    AtomicFileWriter writer(path);
    EXPECT_FALSE(writer.ok());
    EXPECT_EQ(writer.errorCode(), ENOENT);
    EXPECT_FALSE(writer.write("x"));
    EXPECT_FALSE(writer.commit().ok());

    // The whole-file helpers say which way it failed, with the system's reason.
    const FileResult written = WriteFileAtomic(path, "x");
    // Saving and opening give different statuses and messages, but both carry strerror(ENOENT) as
    // detail.
    EXPECT_EQ(written.status, FileStatus::CannotSave);
    EXPECT_EQ(written.message, kFailedToSaveDocument);
    EXPECT_EQ(written.detail, std::strerror(ENOENT));
    std::vector<std::uint8_t> bytes;
    const FileResult read = ReadWholeFile(path, bytes);
    EXPECT_EQ(read.status, FileStatus::CannotOpen);
    EXPECT_EQ(read.message, kFailedToOpenDocument);
    EXPECT_EQ(read.detail, std::strerror(ENOENT));
}


TEST(AtomicFileWriter, WritesThroughASymbolicLinkAndKeepsTheLink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    const std::string target = dir.filePath("real/site.mlb").toStdString();
    const std::string link = dir.filePath("site.mlb").toStdString();
    ASSERT_TRUE(WriteFileAtomic(target, "old").ok());
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("real/site.mlb", link.c_str()), 0);

    // Written through the link: the link stays a link, the target gets the new contents and keeps
    // 0600, and no temporary file remains in the target's folder.
    ASSERT_TRUE(WriteFileAtomic(link, "new").ok());
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Contents(target), "new");
    EXPECT_EQ(Mode(target), 0600u);
    EXPECT_EQ(QDir(dir.filePath("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"site.mlb"});

    // A link that names nothing yet: the file is made where it points.
    const std::string dangling = dir.filePath("next.mlb").toStdString();
    ASSERT_EQ(::symlink("real/next.mlb", dangling.c_str()), 0);
    ASSERT_TRUE(WriteFileAtomic(dangling, "first").ok());
    EXPECT_EQ(Contents(dir.filePath("real/next.mlb").toStdString()), "first");
}

TEST(AtomicFileWriter, RefusesWhatIsNotARegularFileAndTouchesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const std::string fifo = dir.filePath("pipe").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string reason;
    };
    // A folder fails with the system's EISDIR text. A FIFO and a device fail with the fixed text
    // "not a regular file", both for writing and for reading.
    const Case cases[] = {
        {dir.filePath("folder").toStdString(), std::strerror(EISDIR)},
        {fifo, "not a regular file"},
        {"/dev/null", "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const FileResult written = WriteFileAtomic(c.path, "x");
        EXPECT_EQ(written.status, FileStatus::CannotSave);
        EXPECT_EQ(written.detail, c.reason);
        std::vector<std::uint8_t> bytes;
        const FileResult read = ReadWholeFile(c.path, bytes); // a FIFO without a writer does not block
        EXPECT_EQ(read.status, FileStatus::CannotOpen);
        EXPECT_EQ(read.detail, c.reason);
    }
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // No temporary file beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"folder", "pipe"}));
    EXPECT_TRUE(QDir(dir.filePath("folder")).isEmpty());

    // An endless device is refused before anything is read.
    std::vector<std::uint8_t> bytes;
    // /dev/zero never ends, so it must be refused without reading; the vector stays empty.
    EXPECT_EQ(ReadWholeFile("/dev/zero", bytes).detail, "not a regular file");
    EXPECT_TRUE(bytes.empty());
}

TEST(AtomicFileWriter, ReadsNoMoreThanTheLimit)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("big.csv").toStdString();
    ASSERT_TRUE(WriteFileAtomic(path, std::string(1001, 'x')).ok());
    std::vector<std::uint8_t> bytes;
    // The limit is inclusive: 1001 bytes pass a limit of 1001 and fail one of 1000.
    EXPECT_TRUE(ReadWholeFile(path, bytes, 1001).ok());
    const FileResult read = ReadWholeFile(path, bytes, 1000);
    EXPECT_EQ(read.status, FileStatus::CannotOpen);
    EXPECT_EQ(read.detail, "larger than 1000 bytes, the most such a file holds");
}

TEST(AtomicFileWriter, AFileSizeLimitIsAFailureNotTheEndOfTheProcess)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("out.dat").toStdString();
    ASSERT_TRUE(WriteFileAtomic(path, "earlier").ok());
    // In a child whose SIGXFSZ is the default (it ends the process), as in a shell with "ulimit -f".
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        // Soft and hard limit of 1000 bytes, so writing 5000 bytes goes over it.
        rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const FileResult written = WriteFileAtomic(path, std::string(5000, 'x'));
        ::_exit(!written.ok() && written.detail == std::strerror(EFBIG) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // If the child was ended by a signal, SIGXFSZ was not turned into a failed write.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The child's failed write must leave the target and the folder as they were.
    EXPECT_EQ(Contents(path), "earlier");
    EXPECT_EQ(Entries(dir), QStringList{"out.dat"});
}

} // namespace
} // namespace corvane::testing
