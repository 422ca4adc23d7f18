// The golden files of tests/fixtures/controllerfiles: each folder's document
// builds to its image byte for byte, and the image the controller served
// decodes to its document byte for byte (see the README there).

#include "common/cformat.h"
#include "common/progress.h"
#include "controllerfiles/registry.h"
#include "support/fakeinteraction.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What a step made: the bytes, or why it made none.
struct Made {
    // Empty when the step was refused.
    Bytes bytes;
    // Empty when the step completed.
    std::string error;
};

// Formats the refusal as the outcome kind's name, a colon and its message, with no bytes.
Made Refused(const Outcome& outcome)
{
    return {{}, CFormat("%s: %s", OutcomeName(outcome.kind), outcome.message.c_str())};
}

Bytes ReadFile(const std::string& path)
{
    // ReadBytes gives the file as a std::string, which is copied byte for byte into the vector.
    const std::string bytes = testing::ReadBytes(QString::fromStdString(path));
    return Bytes(bytes.begin(), bytes.end());
}

// A controller file's folder is its name without ".CFG".
std::string FolderOf(const ControllerFileKind& kind)
{
    const std::string name = kind.remoteName;
    // Keeps everything before the first dot, e.g. "ABC.CFG" gives "ABC"; a name with no dot is
    // kept whole.
    return name.substr(0, name.find('.'));
}

const ControllerFileEntry* EntryOf(const std::string& folder)
{
    // The first registered entry whose folder matches wins; nullptr if none does.
    for (const ControllerFileEntry& entry : ControllerFiles())
        if (FolderOf(entry.kind) == folder)
            return &entry;
    return nullptr;
}

// The document file built into its image, as "GROUP build" does.
Made Build(const ControllerFileEntry& entry, const std::string& documentPath)
{
    // A fake interaction and a null progress let the build run with no user present.
    testing::FakeInteraction ui;
    NullProgress progress;
    auto image = entry.buildFromDocument(documentPath, ui, progress);
    // Anything short of completion becomes a refusal that carries the outcome's kind and message.
    if (!image.completed())
        return Refused(image.outcome);
    return {std::move(image.value), {}};
}

// An image decoded into a document and saved, as "GROUP decode" does: the saved bytes.
Made Decode(const ControllerFileEntry& entry, std::span<const std::uint8_t> image)
{
    // The temporary folder is deleted when dir leaves scope, so the saved file must be read before
    // returning.
    QTemporaryDir dir;
    const std::string saved = dir.filePath(QStringLiteral("decoded")).toStdString();
    testing::FakeInteraction ui;
    NullProgress progress;
    if (const Outcome decoded = entry.decodeToDocument(image, saved, ui, progress); !decoded.completed())
        return Refused(decoded);
    // The file is read here, while dir still exists.
    return {ReadFile(saved), {}};
}

QString GoldenRoot() { return QStringLiteral(CORVANE_FIXTURES "/controllerfiles"); }

std::vector<std::string> GoldenFolders()
{
    std::vector<std::string> folders;
    // Only subfolders are listed, sorted by name, so the test instances come in a stable order.
    for (const QString& name : QDir(GoldenRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        folders.push_back(name.toStdString());
    return folders;
}

// Byte for byte; on a difference, where the first one is.
::testing::AssertionResult SameBytes(const Bytes& made, const Bytes& expected)
{
    // The four-iterator mismatch stops at the end of the shorter range, so inputs of different
    // lengths compare without reading past either one.
    const auto [m, e] = std::mismatch(made.begin(), made.end(), expected.begin(), expected.end());
    if (m == made.end() && e == expected.end())
        return ::testing::AssertionSuccess();
    // Both iterators advance together, so this offset holds for both vectors.
    const auto offset = static_cast<std::size_t>(m - made.begin());
    auto at = [offset](const Bytes& bytes) {
        // Past the end of a vector the byte is shown as "the end". For example, with 10 bytes made
        // and 12 expected and the same first ten, the offset is 10 and made shows "the end".
        return offset < bytes.size() ? CFormat("0x%02X", bytes[offset]) : std::string("the end");
    };
    return ::testing::AssertionFailure()
           << CFormat("first difference at offset %zu (0x%zX): made %s, expected %s; %zu bytes made, %zu expected",
                      offset, offset, at(made).c_str(), at(expected).c_str(), made.size(), expected.size());
}

// The parameter is a golden folder's name, and file() builds paths inside that folder.
class ControllerFileGolden : public ::testing::TestWithParam<std::string> {
protected:
    std::string file(const std::string& name) const
    {
        return GoldenRoot().toStdString() + "/" + GetParam() + "/" + name;
    }
    // Dereferences kind(), so each test asserts first that the folder names a registered
    // controller file.
    std::string document(const char* stem) const { return std::string(stem) + "." + kind()->kind.documentExtension; }
    const ControllerFileEntry* kind() const { return EntryOf(GetParam()); }
};

TEST_P(ControllerFileGolden, DocumentBuildsToItsImage)
{
    ASSERT_NE(kind(), nullptr) << "no controller file is named " << GetParam();
    // Builds document.<ext> and compares the result with image.cfg.
    const Made image = Build(*kind(), file(document("document")));
    ASSERT_EQ(image.error, "");
    EXPECT_TRUE(SameBytes(image.bytes, ReadFile(file("image.cfg")))) << file("image.cfg");
}

TEST_P(ControllerFileGolden, ControllerImageDecodesToItsDocument)
{
    ASSERT_NE(kind(), nullptr) << "no controller file is named " << GetParam();
    // The controller image is optional; a folder without one skips this test.
    if (!QFile::exists(QString::fromStdString(file("controller.cfg"))))
        GTEST_SKIP() << "no controller image in " << GetParam();
    const Made decoded = Decode(*kind(), ReadFile(file("controller.cfg")));
    ASSERT_EQ(decoded.error, "");
    // Decodes controller.cfg and compares the saved document with controller.<ext>.
    EXPECT_TRUE(SameBytes(decoded.bytes, ReadFile(file(document("controller"))))) << file(document("controller"));
}

// Uses the folder name as the instance name, so failures name their folder.
std::string FolderName(const ::testing::TestParamInfo<std::string>& folder) { return folder.param; }

// One instance per folder present when the test program starts.
INSTANTIATE_TEST_SUITE_P(Folders, ControllerFileGolden, ::testing::ValuesIn(GoldenFolders()), FolderName);

// The reverse check: a registered file with no folder fails here, while a folder with no
// registered file fails in the parameterised tests through the kind() assertion.
TEST(ControllerFileGoldenFolders, EveryControllerFileHasItsFolder)
{
    const std::vector<std::string> folders = GoldenFolders();
    for (const ControllerFileEntry& entry : ControllerFiles())
        EXPECT_NE(std::find(folders.begin(), folders.end(), FolderOf(entry.kind)), folders.end())
            << FolderOf(entry.kind);
}

} // namespace
} // namespace corvane
