// The content lines of the six controller files: a document and the image it
// builds to read alike except for what the image does not keep, a change
// shows as exactly its own line, and bytes a read drops change nothing.

#include "carddb/cardcontent.h"
#include "common/crc32.h"
#include "common/progress.h"
#include "controllerfiles/content.h"
#include "controllerfiles/registry.h"
#include "equations/equationcontent.h"
#include "reports/reportcontent.h"
#include "reports/reportfile.h"
#include "support/fakeinteraction.h"
#include "support/testfiles.h"
#include "translation/translationcontent.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Golden(const std::string& folder, const std::string& name)
{
    return std::string(CORVANE_FIXTURES) + "/controllerfiles/" + folder + "/" + name;
}

Bytes ReadFile(const std::string& path)
{
    const std::string bytes = testing::ReadBytes(QString::fromStdString(path));
    return Bytes(bytes.begin(), bytes.end());
}

// The keys whose lines differ, or that one side has alone, in order.
std::vector<std::string> DifferingKeys(const DocumentContent& a, const DocumentContent& b)
{
    std::map<std::string, std::string> left, right;
    for (const ContentLine& line : a)
        left[line.key] = line.text;
    for (const ContentLine& line : b)
        right[line.key] = line.text;
    std::vector<std::string> keys;
    for (const auto& [key, text] : left)
        if (!right.contains(key) || right[key] != text)
            keys.push_back(key);
    for (const auto& [key, text] : right)
        if (!left.contains(key))
            keys.push_back(key);
    return keys;
}

DocumentContent OfDocument(ControllerFileId kind, const std::string& path)
{
    testing::FakeInteraction ui;
    auto content = ContentOfDocument(kind, path, ui);
    EXPECT_TRUE(content.completed()) << path << ": " << content.outcome.message;
    return content.value;
}

DocumentContent OfImage(ControllerFileId kind, const Bytes& image)
{
    testing::FakeInteraction ui;
    auto content = ContentOfImage(kind, image, ui);
    EXPECT_TRUE(content.completed()) << content.outcome.message;
    return content.value;
}

Bytes Build(ControllerFileId kind, const std::string& documentPath)
{
    testing::FakeInteraction ui;
    NullProgress progress;
    auto image = ControllerFileOf(kind).buildFromDocument(documentPath, ui, progress);
    EXPECT_TRUE(image.completed()) << image.outcome.message;
    return image.value;
}

// An image read back and dumped again.
Bytes Rebuild(ControllerFileId kind, const Bytes& image)
{
    QTemporaryDir dir;
    const std::string document = dir.filePath(QStringLiteral("decoded")).toStdString();
    testing::FakeInteraction ui;
    NullProgress progress;
    EXPECT_TRUE(ControllerFileOf(kind).decodeToDocument(image, document, ui, progress).completed());
    return Build(kind, document);
}

void ReplaceCrcTrailer(Bytes& image)
{
    image.resize(image.size() - kCrcTrailerSize);
    appendCrcTrailer(image);
}

struct GoldenCase {
    const char* folder;
    ControllerFileId kind;
    const char* extension;
    // The keys of document.EXT whose lines its image cannot give back.
    std::vector<std::string> notKept;
    // Changes bytes of image.cfg that a read drops.
    void (*alterDropped)(Bytes&);
};

const GoldenCase kGolden[] = {
    // The name, the option and comments stay behind; named constants come back as numbers.
    {"EQUATION", ControllerFileId::Equation, "eqb",
     {"comment 0.1", "disable all", "line 2", "line 5", "name"},
     [](Bytes& image) {
         image[12] = 0x55;  // the zero bytes after "EQUATIONS"
         image[20] ^= 1;    // the disable-all flag, which a read does not take
         ReplaceCrcTrailer(image);
     }},
    {"TRANSRPT", ControllerFileId::TransactionReport, "rpb", {"pages", "title"},
     [](Bytes& image) {
         image[10] = 7; // the header record holds only the page size
         ReplaceCrcTrailer(image);
     }},
    // The Cyrillic text comes back in the Latin character set.
    {"PROVERPT", ControllerFileId::ProveReport, "rpb", {"character set", "item 1,50", "title"},
     [](Bytes& image) {
         image[40] = 1;
         ReplaceCrcTrailer(image);
     }},
    {"USERDISP", ControllerFileId::UserDisplay, "dpb", {"title"},
     [](Bytes& image) {
         image[0] = 9;
         ReplaceCrcTrailer(image);
     }},
    {"LANGUAGE", ControllerFileId::Language, "lgb", {},
     [](Bytes& image) {
         image[20] = 'X'; // the name field after the name's NUL
         ReplaceCrcTrailer(image);
     }},
    {"CARDDATA", ControllerFileId::CardData, "crd", {},
     [](Bytes& image) { image.back() ^= 0xFF; }}, // a read does not check the CRC
};

class ContentGolden : public ::testing::TestWithParam<GoldenCase> {
protected:
    std::string document(const char* stem) const
    {
        return Golden(GetParam().folder, std::string(stem) + "." + GetParam().extension);
    }
};

TEST_P(ContentGolden, ADocumentAndItsImageDifferOnlyInWhatTheImageDoesNotKeep)
{
    const GoldenCase& c = GetParam();
    const DocumentContent ofDocument = OfDocument(c.kind, document("document"));
    const DocumentContent ofImage = OfImage(c.kind, Build(c.kind, document("document")));
    EXPECT_EQ(DifferingKeys(ofDocument, ofImage), c.notKept);
    std::set<std::string> keys;
    for (const ContentLine& line : ofDocument)
        EXPECT_TRUE(keys.insert(line.key).second) << "twice: " << line.key;

    // A document that holds only what an image keeps reads as its image.
    const DocumentContent decoded = OfDocument(c.kind, document("controller"));
    EXPECT_EQ(ContentText(decoded), ContentText(OfImage(c.kind, Build(c.kind, document("controller")))));
}

TEST_P(ContentGolden, BytesAReadDropsChangeNothing)
{
    const GoldenCase& c = GetParam();
    Bytes image = ReadFile(Golden(c.folder, "image.cfg"));
    c.alterDropped(image);
    const Bytes rebuilt = Rebuild(c.kind, image);
    EXPECT_NE(rebuilt, image);
    EXPECT_EQ(ContentText(OfImage(c.kind, image)), ContentText(OfImage(c.kind, rebuilt)));
}

std::string FolderName(const ::testing::TestParamInfo<GoldenCase>& info) { return info.param.folder; }

INSTANTIATE_TEST_SUITE_P(Folders, ContentGolden, ::testing::ValuesIn(kGolden), FolderName);

// ---- A change shows as its own line.

TEST(ContentChange, EquationLinesKeepTheirKeysWhenAnotherLineOrACommentChanges)
{
    CEquationDoc doc;
    ASSERT_TRUE(LoadEquationFile(doc, Golden("EQUATION", "document.eqb")).ok());
    const DocumentContent before = EquationContent(doc);

    CEquationDoc disabled;
    ASSERT_TRUE(LoadEquationFile(disabled, Golden("EQUATION", "document.eqb")).ok());
    CEquation line = disabled.lines()[3];
    line.disabled = 1;
    ASSERT_TRUE(disabled.replace(3, line));
    EXPECT_EQ(DifferingKeys(before, EquationContent(disabled)), std::vector<std::string>{"line 3"});

    // A constant the list rounds to the same text.
    CEquation rounded = doc.lines()[1];
    auto slot = std::find(rounded.values.begin(), rounded.values.end(), 5.5);
    ASSERT_NE(slot, rounded.values.end());
    *slot = 5.5000005;
    CEquationDoc changed;
    ASSERT_TRUE(LoadEquationFile(changed, Golden("EQUATION", "document.eqb")).ok());
    ASSERT_TRUE(changed.replace(1, rounded));
    EXPECT_EQ(DifferingKeys(before, EquationContent(changed)), std::vector<std::string>{"line 1"});

    // The controller's line numbers do not count comments.
    ASSERT_TRUE(doc.remove(0));
    EXPECT_EQ(DifferingKeys(before, EquationContent(doc)), std::vector<std::string>{"comment 0.1"});
}

TEST(ContentChange, ReportItemsAreKeyedByTheirPlace)
{
    CReport doc;
    ASSERT_TRUE(LoadReportFile(doc, Golden("TRANSRPT", "document.rpb")).ok());
    const DocumentContent before = ReportContent(doc);
    ReportItem* item = doc.findItem(5, 30);
    ASSERT_NE(item, nullptr);
    item->format = "%10.3f";
    EXPECT_EQ(DifferingKeys(before, ReportContent(doc)), std::vector<std::string>{"item 6,31"});

    // A second item at a place gets a key of its own.
    const DocumentContent changed = ReportContent(doc);
    doc.addItem(doc.makeItem(2, 0, "Second"));
    EXPECT_EQ(DifferingKeys(changed, ReportContent(doc)), std::vector<std::string>{"item 3,1 #2"});
}

TEST(ContentChange, DisplayItemsShowTheirFontAndVideo)
{
    CDisplay doc;
    ASSERT_TRUE(LoadReportFile(doc, Golden("USERDISP", "document.dpb")).ok());
    const DocumentContent before = ReportContent(doc);
    auto* item = static_cast<DisplayItem*>(doc.findItem(1, 0));
    ASSERT_NE(item, nullptr);
    item->attribute = kReverseAttribute;
    EXPECT_EQ(DifferingKeys(before, ReportContent(doc)), std::vector<std::string>{"item 2,1"});
}

TEST(ContentChange, TranslationTextsAreKeyedByIndex)
{
    CTranslation doc;
    testing::FakeInteraction ui;
    ASSERT_TRUE(LoadTranslationFile(doc, Golden("LANGUAGE", "document.lgb"), ui).ok());
    const DocumentContent before = TranslationContent(doc);
    ASSERT_TRUE(doc.setText(10, "Billet").completed());
    ASSERT_TRUE(doc.setText(11, "Neu").completed());
    EXPECT_EQ(DifferingKeys(before, TranslationContent(doc)), (std::vector<std::string>{"text 10", "text 11"}));
}

TEST(ContentChange, CardsAreKeyedByTheirId)
{
    CDatabase db;
    ASSERT_TRUE(LoadCardFile(db, Golden("CARDDATA", "document.crd")).ok());
    const DocumentContent before = CardContent(db);
    int row = 0;
    while (row < db.Count() && !db.Record(row).starts_with("0AF3,"))
        ++row;
    ASSERT_LT(row, db.Count());
    CardEntry entry = EntryFromRecord(db.Record(row));
    entry.pin = "1";
    ASSERT_TRUE(ChangeCard(db, row, entry).ok());
    EXPECT_EQ(DifferingKeys(before, CardContent(db)), std::vector<std::string>{"card 0AF3"});

    // A second card of an ID after it (records are kept in byte order).
    const DocumentContent changed = CardContent(db);
    db.InsertRecord("0AF3,x,,,0002");
    EXPECT_EQ(DifferingKeys(changed, CardContent(db)), std::vector<std::string>{"card 0AF3 #2"});
}

// ---- Refusals

TEST(ContentRefusal, ADamagedImageOrDocumentGivesItsMessage)
{
    Bytes image = ReadFile(Golden("EQUATION", "image.cfg"));
    image[40] ^= 1;
    testing::FakeInteraction ui;
    const auto ofImage = ContentOfImage(ControllerFileId::Equation, image, ui);
    EXPECT_FALSE(ofImage.completed());
    EXPECT_EQ(ofImage.outcome.message, "CRC of returned equation set does not match expected value.");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{ofImage.outcome.message});

    const std::string notAReport = Golden("EQUATION", "document.eqb");
    const auto ofDocument = ContentOfDocument(ControllerFileId::TransactionReport, notAReport, ui);
    EXPECT_TRUE(ofDocument.outcome.failed());
    EXPECT_EQ(ofDocument.outcome.message, "Unexpected file format. " + notAReport);
}

} // namespace
} // namespace corvane
