/*
 * Checks FileLock, which locks a document through a separate lock file named "." plus the file
 * name plus ".lock" in the document's folder. lock() takes a path, a wait time and an optional
 * cancel check, and returns a FileLockResult whose status says held, in use, cancelled, failed,
 * unavailable or not a file, with a detail text. The lock ends on unlock() or with its last owner,
 * and the lock file stays behind afterwards. Other processes' rights are tested by forking a child
 * that gives up root.
 */
#include "common/filelock.h"

#include "common/atomicfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class FileLockTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Each test starts with site.mlb holding "one".
        ASSERT_TRUE(WriteFileAtomic(path("site.mlb"), std::string_view("one")).ok());
    }
};

TEST_F(FileLockTest, OneHolderAtATimeWhileTheFileIsReplacedUnderIt)
{
    FileLock first;
    // A wait of 0ms makes a single attempt.
    ASSERT_TRUE(first.lock(path("site.mlb"), 0ms).held());
    FileLock second;
    EXPECT_EQ(second.lock(path("site.mlb"), 0ms).status, FileLockStatus::InUse);
    // The atomic writer's rename gives the document a new inode; the lock is not on it.
    ASSERT_TRUE(WriteFileAtomic(path("site.mlb"), std::string_view("two")).ok());
    // The lock is on the lock file, so replacing the document does not release it.
    EXPECT_EQ(second.lock(path("site.mlb"), 0ms).status, FileLockStatus::InUse);

    // A moved lock stays held; it ends with its last owner.
    FileLock moved(std::move(first));
    EXPECT_FALSE(first.held());
    EXPECT_EQ(second.lock(path("site.mlb"), 0ms).status, FileLockStatus::InUse);
    moved.unlock();
    EXPECT_TRUE(second.lock(path("site.mlb"), 0ms).held());
    // While second holds the lock, any new FileLock gets InUse.
    EXPECT_EQ(FileLock().lock(path("site.mlb"), 0ms).status, FileLockStatus::InUse);
    // Another document of the folder has a lock of its own.
    EXPECT_TRUE(FileLock().lock(path("other.mlb"), 0ms).held());
}

TEST_F(FileLockTest, AWaitEndsWhenTheHolderLetsGoOrTheTimeIsUpOrItIsCancelled)
{
    FileLock holder;
    ASSERT_TRUE(holder.lock(path("site.mlb"), 0ms).held());

    Clock::time_point start = Clock::now();
    EXPECT_EQ(FileLock().lock(path("site.mlb"), 200ms).status, FileLockStatus::InUse);
    // Without release, the call waits out the full time before reporting InUse.
    EXPECT_GE(Clock::now() - start, 200ms);

    start = Clock::now();
    // A cancel check that returns true ends a ten-second wait at once.
    EXPECT_EQ(FileLock().lock(path("site.mlb"), 10s, [] { return true; }).status, FileLockStatus::Cancelled);
    EXPECT_LT(Clock::now() - start, 2s);

    // The holder lets go from another thread after 150ms. The 100ms lower bound and 5s upper bound
    // leave room for timing jitter.
    std::thread release([&] {
        std::this_thread::sleep_for(150ms);
        holder.unlock();
    });
    start = Clock::now();
    FileLock waiter;
    EXPECT_TRUE(waiter.lock(path("site.mlb"), 10s).held());
    release.join();
    EXPECT_GE(Clock::now() - start, 100ms);
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST_F(FileLockTest, TheLockFileLiesBesideTheFileALinkNamesAndStays)
{
    ASSERT_EQ(::symlink(path("site.mlb").c_str(), path("link.mlb").c_str()), 0);
    const std::string lockFile = path(".site.mlb.lock");
    // The lock path follows the link to its target's folder and name.
    EXPECT_EQ(FileLock::LockPathFor(path("link.mlb")), lockFile);
    // A document that does not exist yet still gets a lock path.
    EXPECT_EQ(FileLock::LockPathFor(path("new.mlb")), path(".new.mlb.lock"));

    FileLock throughLink;
    ASSERT_TRUE(throughLink.lock(path("link.mlb"), 0ms).held());
    EXPECT_EQ(FileLock().lock(path("site.mlb"), 0ms).status, FileLockStatus::InUse);
    throughLink.unlock();
    // Unlocking leaves the lock file in place.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(lockFile)));
    EXPECT_TRUE(FileLock().lock(path("site.mlb"), 0ms).held());
}

TEST_F(FileLockTest, ALockPathThatIsNoRegularFileIsRefusedAndAFolderWithoutRoomIsUnavailable)
{
    // The lock paths are taken by a folder, a FIFO and a dangling link; each makes the lock fail
    // with a detail text.
    ASSERT_EQ(::mkdir(path(".folder.mlb.lock").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(path(".fifo.mlb.lock").c_str(), 0644), 0);
    ASSERT_EQ(::symlink(path("elsewhere").c_str(), path(".link.mlb.lock").c_str()), 0);
    for (const char* name : {"folder.mlb", "fifo.mlb", "link.mlb"}) {
        const FileLockResult r = FileLock().lock(path(name), 0ms);
        EXPECT_EQ(r.status, FileLockStatus::Failed) << name;
        EXPECT_FALSE(r.detail.empty()) << name;
    }
    // The dangling link's target was not created, so the lock did not write through it.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("elsewhere"))));

    // A folder that does not exist gives Unavailable.
    EXPECT_EQ(FileLock().lock(path("missing/site.mlb"), 0ms).status, FileLockStatus::Unavailable);
}

// A device, FIFO or folder holds no document: no lock file is made beside it.
TEST_F(FileLockTest, APathThatIsNoRegularFileIsRefusedBeforeALockFileIsMade)
{
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("/dev/null", path("null").c_str()), 0);
    const struct {
        const char* name;
        const char* kind;
    } cases[] = {{"fifo", "a FIFO"}, {"folder", "a folder"}, {"null", "a device"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileLockResult r = FileLock().lock(path(c.name), 0ms);
        EXPECT_EQ(r.status, FileLockStatus::NotAFile);
        EXPECT_EQ(r.detail, c.kind);
        // No lock file is made beside a path that is not a regular file.
        EXPECT_FALSE(QFile::exists(dir.path() + "/." + c.name + ".lock"));
    }
    // /dev/null is reached through a link, and no lock file is made beside the target either.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/dev/.null.lock")));
}

// The status of a lock taken by a user without rights of its own (as root:
// in a child process that becomes nobody).
FileLockStatus LockedWithoutRights(const std::string& documentPath)
{
    // A user other than root runs the lock directly; root forks so that the permission checks
    // apply.
    if (::geteuid() != 0)
        return FileLock().lock(documentPath, 0ms).status;
    const pid_t child = ::fork();
    if (child == 0) {
        // The child exits with code 100 if it cannot switch user.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        ::_exit(static_cast<int>(FileLock().lock(documentPath, 0ms).status));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<FileLockStatus>(WEXITSTATUS(status));
}

TEST_F(FileLockTest, AReadOnlyFolderGoesOnUnlockedButAnUnreadableLockFileInAWritableOneIsRefused)
{
    // The test folder must be traversable by the unprivileged user.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
    // No lock file can be made in a read-only folder, which gives Unavailable.
    ASSERT_EQ(::mkdir(path("closed").c_str(), 0555), 0);
    ASSERT_EQ(::mkdir(path("open").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(path("open").c_str(), 0777), 0); // past the umask
    // A write-only lock file made by the test's user cannot be opened by the unprivileged user,
    // which gives Failed.
    const int fd = ::open(path("open/.site.mlb.lock").c_str(), O_CREAT | O_WRONLY, 0200);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::chmod(path("open/.site.mlb.lock").c_str(), 0200), 0);

    EXPECT_EQ(LockedWithoutRights(path("closed/site.mlb")), FileLockStatus::Unavailable);
    EXPECT_EQ(LockedWithoutRights(path("open/site.mlb")), FileLockStatus::Failed);
}

} // namespace
} // namespace corvane::testing
