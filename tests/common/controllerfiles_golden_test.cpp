// The golden files of tests/fixtures/controllerfiles: each folder's document
// builds to its image byte for byte, and the image the controller served
// decodes to its document byte for byte (see the README there).

#include "carddb/carddatabase.h"
#include "carddb/cardtransfer.h"
#include "common/cformat.h"
#include "common/progress.h"
#include "equations/equationdoc.h"
#include "reports/report.h"
#include "support/fakeinteraction.h"
#include "support/testfiles.h"
#include "translation/translation.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What a step made: the bytes, or why it made none.
struct Made {
    Bytes bytes;
    std::string error;
};

Made Refused(const Outcome& outcome)
{
    return {{}, CFormat("%s: %s", OutcomeName(outcome.kind), outcome.message.c_str())};
}

Made FromImage(OutcomeWith<Bytes> image)
{
    if (!image.completed())
        return Refused(image.outcome);
    return {std::move(image.value), {}};
}

// The document's saved bytes after a decode that completed.
Made FromDecode(const Outcome& decoded, const std::function<Bytes()>& saved)
{
    if (!decoded.completed())
        return Refused(decoded);
    return {saved(), {}};
}

Made FromFile(const FileResult& loaded, const std::function<Made()>& next)
{
    if (!loaded.ok())
        return {{}, loaded.message + " " + loaded.detail};
    return next();
}

// One controller file: its folder, its document's extension, the document
// file built into the image as "GROUP build" does, and an image decoded into
// the document's saved bytes as "GROUP decode" does.
struct GoldenKind {
    const char* folder;
    const char* extension;
    std::function<Made(const std::string& documentPath)> build;
    std::function<Made(std::span<const std::uint8_t> image)> decode;
};

template <typename Report>
GoldenKind ReportKind(const char* folder, const char* extension)
{
    return {folder, extension,
            [](const std::string& path) {
                Report doc;
                doc.onNewDocument();
                return FromFile(LoadReportFile(doc, path), [&] {
                    NullProgress progress;
                    return FromImage(BuildReportImage(doc, progress));
                });
            },
            [](std::span<const std::uint8_t> image) {
                Report doc;
                doc.onNewDocument();
                testing::FakeInteraction ui;
                NullProgress progress;
                return FromDecode(ParseImage(image, doc, ui, progress), [&] { return EncodeReportFile(doc); });
            }};
}

// The six controller files.
const std::vector<GoldenKind>& GoldenKinds()
{
    static const std::vector<GoldenKind> kinds{
        {"EQUATION", "eqb",
         [](const std::string& path) {
             CEquationDoc doc;
             return FromFile(LoadEquationFile(doc, path), [&] {
                 NullProgress progress;
                 return FromImage(BuildEquationImage(doc, progress));
             });
         },
         [](std::span<const std::uint8_t> image) {
             CEquationDoc doc;
             testing::FakeInteraction ui;
             NullProgress progress;
             return FromDecode(ProcessReturnedImage(image, doc, ui, progress),
                               [&] { return EncodeEquationFile(doc); });
         }},
        ReportKind<CReport>("TRANSRPT", "rpb"),
        ReportKind<CReport>("PROVERPT", "rpb"),
        ReportKind<CDisplay>("USERDISP", "dpb"),
        {"LANGUAGE", "lgb",
         [](const std::string& path) {
             CTranslation doc;
             testing::FakeInteraction ui;
             return FromFile(LoadTranslationFile(doc, path, ui), [&] {
                 NullProgress progress;
                 return FromImage(BuildTranslationImage(doc, progress));
             });
         },
         [](std::span<const std::uint8_t> image) {
             CTranslation doc;
             testing::FakeInteraction ui;
             NullProgress progress;
             // As a read takes it: at most the longest image a dump makes.
             image = image.first(std::min(image.size(), TranslationFileWords().readLimit));
             return FromDecode(ProcessReturnedImage(image, doc, ui, progress),
                               [&] { return EncodeTranslationFile(doc); });
         }},
        {"CARDDATA", "crd",
         [](const std::string& path) {
             CDatabase db;
             return FromFile(LoadCardFile(db, path), [&]() -> Made {
                 if (auto refusal = CheckCardDump(db))
                     return {{}, *refusal};
                 return {BuildCardImage(db), {}};
             });
         },
         [](std::span<const std::uint8_t> image) {
             CDatabase db;
             testing::FakeInteraction ui;
             NullProgress progress;
             return FromDecode(ParseImageBytes(image, db, ui, progress), [&] { return EncodeCardFile(db); });
         }},
    };
    return kinds;
}

const GoldenKind* KindOf(const std::string& folder)
{
    for (const GoldenKind& kind : GoldenKinds())
        if (folder == kind.folder)
            return &kind;
    return nullptr;
}

QString GoldenRoot() { return QStringLiteral(CORVANE_FIXTURES "/controllerfiles"); }

std::vector<std::string> GoldenFolders()
{
    std::vector<std::string> folders;
    for (const QString& name : QDir(GoldenRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        folders.push_back(name.toStdString());
    return folders;
}

Bytes ReadFile(const std::string& path)
{
    const std::string bytes = testing::ReadBytes(QString::fromStdString(path));
    return Bytes(bytes.begin(), bytes.end());
}

// Byte for byte; on a difference, where the first one is.
::testing::AssertionResult SameBytes(const Bytes& made, const Bytes& expected)
{
    const auto [m, e] = std::mismatch(made.begin(), made.end(), expected.begin(), expected.end());
    if (m == made.end() && e == expected.end())
        return ::testing::AssertionSuccess();
    const auto offset = static_cast<std::size_t>(m - made.begin());
    auto at = [offset](const Bytes& bytes) {
        return offset < bytes.size() ? CFormat("0x%02X", bytes[offset]) : std::string("the end");
    };
    return ::testing::AssertionFailure()
           << CFormat("first difference at offset %zu (0x%zX): made %s, expected %s; %zu bytes made, %zu expected",
                      offset, offset, at(made).c_str(), at(expected).c_str(), made.size(), expected.size());
}

class ControllerFileGolden : public ::testing::TestWithParam<std::string> {
protected:
    std::string file(const std::string& name) const
    {
        return GoldenRoot().toStdString() + "/" + GetParam() + "/" + name;
    }
    std::string document(const char* stem) const { return std::string(stem) + "." + kind()->extension; }
    const GoldenKind* kind() const { return KindOf(GetParam()); }
};

TEST_P(ControllerFileGolden, DocumentBuildsToItsImage)
{
    ASSERT_NE(kind(), nullptr) << "no controller file is named " << GetParam();
    const Made image = kind()->build(file(document("document")));
    ASSERT_EQ(image.error, "");
    EXPECT_TRUE(SameBytes(image.bytes, ReadFile(file("image.cfg")))) << file("image.cfg");
}

TEST_P(ControllerFileGolden, ControllerImageDecodesToItsDocument)
{
    ASSERT_NE(kind(), nullptr) << "no controller file is named " << GetParam();
    if (!QFile::exists(QString::fromStdString(file("controller.cfg"))))
        GTEST_SKIP() << "no controller image in " << GetParam();
    const Made decoded = kind()->decode(ReadFile(file("controller.cfg")));
    ASSERT_EQ(decoded.error, "");
    EXPECT_TRUE(SameBytes(decoded.bytes, ReadFile(file(document("controller"))))) << file(document("controller"));
}

std::string FolderName(const ::testing::TestParamInfo<std::string>& folder) { return folder.param; }

INSTANTIATE_TEST_SUITE_P(Folders, ControllerFileGolden, ::testing::ValuesIn(GoldenFolders()), FolderName);

TEST(ControllerFileGoldenFolders, EveryControllerFileHasItsFolder)
{
    const std::vector<std::string> folders = GoldenFolders();
    for (const GoldenKind& kind : GoldenKinds())
        EXPECT_NE(std::find(folders.begin(), folders.end(), kind.folder), folders.end()) << kind.folder;
}

} // namespace
} // namespace corvane
