/*
 * Tests the per-controller writer lock. Each controller is identified by a ControllerAddress key,
 * and its lock lives under XDG_STATE_HOME/corvane/locks, or HOME/.local/state/corvane/locks when
 * that variable is unset. A refused lock reports a holder record with its pid, command and start
 * time. Locking can wait with a timeout and a cancel callback. The tests also check that a killed
 * holder frees the controller and that an unusable lock place makes the lock fail with a message.
 */
#include "device/controllerlock.h"

#include "common/cformat.h"
#include "common/ipv4.h"
#include "common/settings.h"
#include "configdoc/corvanedoc.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

// Every lock goes to a state folder of the test's own.
class ControllerLockTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string saved;

    std::string path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }

    // Points the state folder at a subfolder of the temporary directory that is not created here,
    // keeping locks away from the real user state.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (const char* state = std::getenv("XDG_STATE_HOME"))
            saved = state;
        ::setenv("XDG_STATE_HOME", path("state").c_str(), 1);
    }
    // An empty saved value means unset, so a variable that was set but empty comes back unset.
    void TearDown() override
    {
        if (saved.empty())
            ::unsetenv("XDG_STATE_HOME");
        else
            ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    }
};

const ControllerAddress kSite = TcpControllerAddress(0x0A000007, 7734);
// The program name and command shown in the refusal message.
const ControllerWriter kWriter{"corvane-cli", "apply"};

// A serial key percent-encodes the slashes in the resolved path, so the symlink and /dev/null
// share one key. ControllerAddressOf takes the TCP port or device path from settings unless an
// override replaces it, and frameAddress replaces the document's address.
TEST_F(ControllerLockTest, AControllerIsNamedByWhereItIsReached)
{
    EXPECT_EQ(kSite.text, "10.0.0.7:7734");
    EXPECT_EQ(kSite.key, "tcp-10.0.0.7-7734");
    EXPECT_NE(TcpControllerAddress(0x0A000007, 7735).key, kSite.key);

    // Two names of one serial port are one controller; another address on it is another.
    ASSERT_EQ(::symlink("/dev/null", path("port").c_str()), 0);
    const ControllerAddress serial = SerialControllerAddress(path("port"), 5);
    EXPECT_EQ(serial.text, "/dev/null address 5");
    EXPECT_EQ(serial.key, "serial-%2Fdev%2Fnull-5");
    EXPECT_EQ(SerialControllerAddress("/dev/null", 5).key, serial.key);
    EXPECT_NE(SerialControllerAddress("/dev/null", 6).key, serial.key);

    // From a document: its address and the settings' port or device, each overridden.
    Settings settings(path("settings.ini"));
    settings.setValue(settings::ControllerTcpPort, 9000);
    settings.setDevicePath(2, "/dev/null");
    CCorvaneDoc doc;
    doc.commPort = 0;
    doc.controllerAddress = 0x7F000001;
    EXPECT_EQ(ControllerAddressOf(doc, settings).text, "127.0.0.1:9000");
    LinkOverrides overrides;
    overrides.tcpPort = 7734;
    EXPECT_EQ(ControllerAddressOf(doc, settings, overrides).text, "127.0.0.1:7734");
    doc.commPort = 2;
    doc.controllerAddress = 12;
    EXPECT_EQ(ControllerAddressOf(doc, settings).text, "/dev/null address 12");
    overrides.devicePath = path("port");
    overrides.frameAddress = 3;
    EXPECT_EQ(ControllerAddressOf(doc, settings, overrides).text, "/dev/null address 3");
}

// Two ControllerLock objects in one process still exclude each other, and the refusal names this
// pid. After unlock the holder record is gone and the lock can be taken again.
TEST_F(ControllerLockTest, OneWriterPerControllerAndTheRefusalSaysWhoWrites)
{
    ControllerLock first;
    ASSERT_TRUE(first.lock(kSite, kWriter).held());

    ControllerLock second;
    const ControllerLockResult refused = second.lock(kSite, {"corvane", "Dump All"});
    EXPECT_EQ(refused.status, ControllerLockStatus::InUse);
    ASSERT_TRUE(refused.holder);
    EXPECT_EQ(refused.holder->pid, ::getpid());
    // The pid goes into the pattern through CFormat, and the start time must be HH:MM:SS.
    static const std::regex kMessage(CFormat("Another writer holds the controller 10\\.0\\.0\\.7:7734: corvane-cli "
                                             "apply \\(pid %d\\) since \\d\\d:\\d\\d:\\d\\d; nothing was written\\.",
                                             static_cast<int>(::getpid())));
    EXPECT_TRUE(std::regex_match(refused.message, kMessage)) << refused.message;
    EXPECT_FALSE(second.held());

    // Another controller has a writer of its own.
    EXPECT_TRUE(second.lock(TcpControllerAddress(0x0A000007, 7735), kWriter).held());

    first.unlock();
    EXPECT_FALSE(ControllerLock::Holder(kSite)); // the record went with the lock
    EXPECT_TRUE(ControllerLock().lock(kSite, kWriter).held());
}

TEST_F(ControllerLockTest, AWaitingWriterGoesOnOnceTheHolderIsDoneOrStopsWhenCancelled)
{
    ControllerLock holder;
    ASSERT_TRUE(holder.lock(kSite, kWriter).held());
    std::thread done([&holder] {
        std::this_thread::sleep_for(300ms);
        holder.unlock();
    });
    ControllerLock waiting;
    EXPECT_TRUE(waiting.lock(kSite, kWriter, 10s).held());
    done.join();

    // The waiting lock is still held here, so this attempt must wait, and the cancel callback,
    // which returns true, ends it.
    const ControllerLockResult cancelled = ControllerLock().lock(kSite, kWriter, 10s, [] { return true; });
    EXPECT_EQ(cancelled.status, ControllerLockStatus::Cancelled);
    EXPECT_EQ(cancelled.message, "Cancelled while waiting for the controller 10.0.0.7:7734; nothing was written.");
}

// A holder that dies without letting go (SIGKILL) keeps no controller: the
// system drops its lock, and the record it left names nobody.
TEST_F(ControllerLockTest, AKilledHoldersLockIsGone)
{
    // A forked child takes the lock, reports through the pipe and pauses. The parent's refused
    // lock is taken while the child is alive; after SIGKILL and reaping, no holder is reported and
    // the lock is free.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ControllerLock lock;
        const char said = lock.lock(kSite, {"corvane-cli", "dump"}).held() ? 'y' : 'n';
        (void)!::write(ready[1], &said, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char said = 0;
    const bool heard = ::read(ready[0], &said, 1) == 1;
    ::close(ready[0]);
    const ControllerLockResult refused = ControllerLock().lock(kSite, kWriter);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Checked only after kill and waitpid, so the child is reaped even when it failed to lock.
    ASSERT_TRUE(heard && said == 'y');

    EXPECT_EQ(refused.status, ControllerLockStatus::InUse);
    ASSERT_TRUE(refused.holder);
    EXPECT_EQ(refused.holder->pid, child);
    EXPECT_EQ(refused.holder->command, "dump");
    EXPECT_FALSE(ControllerLock::Holder(kSite));
    EXPECT_TRUE(ControllerLock().lock(kSite, kWriter).held());
}

// A file in place of the state folder fails with the OS reason, and a FIFO in place of the lock
// file fails too. The lock file name is the key plus ".lock".
TEST_F(ControllerLockTest, NoPlaceForTheLockRefusesTheWrite)
{
    // The state folder is a file; the lock file is a FIFO.
    ASSERT_TRUE(QFile(QString::fromStdString(path("file"))).open(QIODevice::WriteOnly));
    ::setenv("XDG_STATE_HOME", path("file").c_str(), 1);
    ControllerLockResult r = ControllerLock().lock(kSite, kWriter);
    EXPECT_EQ(r.status, ControllerLockStatus::Failed);
    EXPECT_TRUE(r.message.starts_with("Cannot lock the controller 10.0.0.7:7734 against other writers (" +
                                      path("file") + "/corvane/locks: Not a directory)"))
        << r.message;

    ::setenv("XDG_STATE_HOME", path("state").c_str(), 1);
    ASSERT_EQ(::mkdir(path("state").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(path("state/corvane").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(path("state/corvane/locks").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(path("state/corvane/locks/tcp-10.0.0.7-7734.lock").c_str(), 0600), 0);
    r = ControllerLock().lock(kSite, kWriter);
    EXPECT_EQ(r.status, ControllerLockStatus::Failed);
    EXPECT_TRUE(r.message.ends_with("is not a regular file); nothing was written.")) << r.message;

    // Without XDG_STATE_HOME the folder is under HOME.
    ::unsetenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    ::setenv("HOME", path("home").c_str(), 1);
    // LocksFolder reads the environment at call time, so it follows the HOME just set.
    EXPECT_EQ(ControllerLock::LocksFolder(), path("home") + "/.local/state/corvane/locks");
    EXPECT_TRUE(ControllerLock().lock(kSite, kWriter).held());
    ::setenv("HOME", savedHome.c_str(), 1);
}

} // namespace
} // namespace corvane::testing
