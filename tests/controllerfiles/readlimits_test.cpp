// Each document reader refuses a file past its format's largest size before
// reading it, naming the limit. The files are sparse: no disk is spent.

#include "carddb/carddatabase.h"
#include "common/interaction.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "equations/equationdoc.h"
#include "reports/report.h"
#include "reports/reportfile.h"
#include "terminal/macro.h"
#include "translation/translation.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>

namespace corvane::testing {
namespace {

// Creates an empty file and then extends it with ftruncate. The extended range reads as zero
// bytes, and on file systems that support sparse files no blocks are allocated for it.
std::string SparseFile(const QTemporaryDir& dir, const std::string& name, std::size_t size)
{
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(::ftruncate(fileno(f), static_cast<off_t>(size)), 0);
    std::fclose(f);
    return path;
}

// Every loader is given a file one byte past its limit. Each must answer CannotOpen with a detail
// naming that limit, since the test needs a refusal before any reading.
TEST(ReadLimits, EveryDocumentReaderRefusesAFileLargerThanItsFormatHolds)
{
    QTemporaryDir dir;
    SilentInteraction ui;
    struct Case {
        const char* name;
        std::size_t limit;
        std::function<FileResult(const std::string&)> load;
    };
    // Loaders that take an interaction capture the shared SilentInteraction by reference; the
    // others capture nothing.
    const Case cases[] = {
        {"site.mlb", kLargestDataFile,
         [&](const std::string& p) {
             CCorvaneDoc doc;
             return LoadDataFile(doc, p, ui);
         }},
        {"set.eqb", kLargestEquationFile,
         [](const std::string& p) {
             CEquationDoc doc;
             return LoadEquationFile(doc, p);
         }},
        {"layout.rpb", kLargestReportFile,
         [](const std::string& p) {
             CReport doc;
             return LoadReportFile(doc, p);
         }},
        {"words.lgb", kLargestTranslationFile,
         [&](const std::string& p) {
             CTranslation doc;
             return LoadTranslationFile(doc, p, ui);
         }},
        {"cards.txt", kLargestCardFile,
         [](const std::string& p) {
             CDatabase db;
             return LoadCardFile(db, p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Passing c.limit + 1 is the smallest size that must be refused.
        const FileResult result = c.load(SparseFile(dir, c.name, c.limit + 1));
        EXPECT_EQ(result.status, FileStatus::CannotOpen);
        EXPECT_EQ(result.detail, "larger than " + std::to_string(c.limit) + " bytes, the most such a file holds");
    }
    // The largest data file is well above what a full dictionary writes.
    CCorvaneDoc full;
    // A new document's encoded data file, multiplied by four, must stay under the limit. This
    // keeps the limit with room above any real file.
    full.OnNewDocument();
    EXPECT_LT(EncodeDataFile(full).size() * 4, kLargestDataFile);
}

TEST(ReadLimits, AMacroFileLargerThanAnyMacroIsNotLoaded)
{
    QTemporaryDir dir;
    CMacro macro;
    // CMacro reports the refusal through Load returning false, with the same detail text in
    // readError.
    EXPECT_FALSE(macro.Load(SparseFile(dir, "BIG.MAC", kLargestMacroFile + 1)));
    EXPECT_EQ(macro.readError(), "larger than " + std::to_string(kLargestMacroFile) + " bytes, the most such a file holds");
}

} // namespace
} // namespace corvane::testing
