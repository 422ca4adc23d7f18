#include "common/atomicfile.h"

#include "support/filesizelimit.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace corvane::testing {
namespace {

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
        FileSizeLimit full(100);
        AtomicFileWriter writer(path);
        EXPECT_TRUE(writer.write(std::string(60, 'a')));
        EXPECT_FALSE(writer.write(std::string(60, 'b')));
        EXPECT_EQ(writer.errorCode(), EFBIG);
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
    AtomicFileWriter writer(path);
    EXPECT_FALSE(writer.ok());
    EXPECT_EQ(writer.errorCode(), ENOENT);
    EXPECT_FALSE(writer.write("x"));
    EXPECT_FALSE(writer.commit().ok());

    // The whole-file helpers say which way it failed, with the system's reason.
    const FileResult written = WriteFileAtomic(path, "x");
    EXPECT_EQ(written.status, FileStatus::CannotSave);
    EXPECT_EQ(written.message, kFailedToSaveDocument);
    EXPECT_EQ(written.detail, std::strerror(ENOENT));
    std::vector<std::uint8_t> bytes;
    const FileResult read = ReadWholeFile(path, bytes);
    EXPECT_EQ(read.status, FileStatus::CannotOpen);
    EXPECT_EQ(read.message, kFailedToOpenDocument);
    EXPECT_EQ(read.detail, std::strerror(ENOENT));
}

} // namespace
} // namespace corvane::testing
