// Snapshots in memory and as folders: which codes are identity or state,
// the --only words, a folder written whole or not at all and read back with
// edited documents standing for their images, and comparisons of values.

#include "common/progress.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "controllerfiles/apply.h"
#include "controllerfiles/compare.h"
#include "controllerfiles/snapshotfolder.h"
#include "controllerfiles/registry.h"
#include "controllerfiles/review.h"
#include "reports/report.h"
#include "reports/reportfile.h"
#include "reports/reportimage.h"

#include "support/fakeinteraction.h"
#include "support/testfiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/stat.h>

namespace corvane::testing {
namespace {

// A snapshot part by its --only name.
SnapshotPart Part(const char* name) { return *PartNamed(name); }

// Reads the controller.cfg fixture from the folder named by kind and returns its bytes, which
// serve as a snapshot file's image.
std::vector<std::uint8_t> Fixture(const char* kind)
{
    const std::string bytes = ReadBytes(QString(CORVANE_FIXTURES "/controllerfiles/%1/controller.cfg").arg(kind));
    return {bytes.begin(), bytes.end()};
}

// A linear search over every parameter. On a miss it records a test failure and still returns a
// reference, to the first parameter, so the caller can go on.
DBParam& Code(CCorvaneDoc& doc, int directory, int code)
{
    for (DBParam& p : doc.chain().all())
        if (p.directory() == directory && p.CommandCode() == code)
            return p;
    ADD_FAILURE() << directory << " " << code;
    return doc.chain().all().front();
}

// IsIdentityCode must pick exactly these four codes. State must include the date, time and MAC
// address, and the Position ID is identity, not state.
TEST(SnapshotCodes, IdentityAndStateCodesAreTheOnesNamed)
{
    CCorvaneDoc doc;
    std::set<std::string> identity, state;
    for (const DBParam& p : doc.chain().all()) {
        if (IsIdentityCode(p))
            identity.insert(std::string(p.description()));
        if (IsStateCode(p))
            state.insert(std::string(p.description().substr(0, p.description().find_last_not_of(' ') + 1)));
    }
    EXPECT_EQ(identity, (std::set<std::string>{"121 Position ID", "721 IP Address", "722 Netmask", "723 Gateway"}));
    for (const char* code : {"101 Date", "102 Time", "103 Unit MAC Address"})
        EXPECT_TRUE(state.count(code)) << code;
    EXPECT_FALSE(state.count("121 Position ID"));
}

TEST(SnapshotCodes, OnlyTakesThePartsNamed)
{
    std::string error;
    // The argument is a comma-separated list of part words. A parsed set tests members with has.
    auto parts = ParseSnapshotParts("config,cards,prove", error);
    ASSERT_TRUE(parts);
    EXPECT_TRUE(parts->has(SnapshotPart::Config) && parts->has(Part("cards")) && parts->has(Part("prove")));
    EXPECT_FALSE(parts->has(Part("equations")));
    EXPECT_TRUE(parts->anyFile());
    // These are refused: an empty list, a leading or trailing comma, a word in the wrong case, and
    // a word that names no part. Each leaves an error with the same phrase.
    for (const char* bad : {"", "config,", "Config", "config,reports", ",cards"}) {
        EXPECT_FALSE(ParseSnapshotParts(bad, error)) << bad;
        EXPECT_NE(error.find("is not a part of a snapshot"), std::string::npos);
    }
}

// A folder's identity and permissions.
struct Stat {
    ino_t inode = 0;
    unsigned mode = 0;
    bool operator==(const Stat&) const = default;
};

Stat StatOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Masking with 07777 keeps the permission and setuid, setgid and sticky bits and drops the
    // file-type bits.
    return {st.st_ino, static_cast<unsigned>(st.st_mode & 07777)};
}

class SnapshotFolder : public ::testing::Test {
protected:
    // Each test gets a fresh temporary directory, removed when the fixture ends.
    QTemporaryDir dir;
    FakeInteraction ui;

    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

    // A configuration with one value, and the equation set and the prove report; no card file.
    Snapshot Taken() const
    {
        Snapshot s;
        // Cards is in the parts while its file is marked not present, so a saved folder gets no
        // card document.
        for (SnapshotPart part : {SnapshotPart::Config, Part("equations"), Part("prove"), Part("cards")})
            s.parts.add(part);
        s.config = std::make_unique<CCorvaneDoc>();
        // Directory 1, code 104 is set to "2500" at level 2, a value the later tests change or
        // compare.
        EXPECT_TRUE(s.config->setValue(Code(*s.config, 1, 104), "2500", 2));
        s.files.push_back({ControllerFileId::Equation, true, Fixture("EQUATION"), {}, {}, {}});
        s.files.push_back({ControllerFileId::ProveReport, true, Fixture("PROVERPT"), {}, {}, {}});
        s.files.push_back({ControllerFileId::CardData, false, {}, {}, {}, {}});
        s.time = "2026-12-13T11:40:05Z";
        s.firmwareCrc = "DF69BBA8";
        return s;
    }
};

TEST_F(SnapshotFolder, IsWrittenWholeAndReadBackAsTaken)
{
    Snapshot taken = Taken();
    // After the save, the temporary directory must hold only "snap", with nothing else left beside
    // it.
    ASSERT_TRUE(SaveSnapshotFolder(taken, path("snap"), ui).completed());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"snap"});
    // QDir::Files lists only files, so the images subfolder is not among them.
    EXPECT_EQ(QDir(dir.filePath("snap")).entryList(QDir::Files),
              (QStringList{"config.mlb", "equations.eqb", "manifest.json", "prove.rpb"}));

    auto loaded = LoadSnapshotSource(path("snap"), "", ui);
    ASSERT_TRUE(loaded.completed()) << loaded.outcome.message;
    const Snapshot& s = loaded.value;
    EXPECT_EQ(s.firmwareCrc, "DF69BBA8");
    // All three entries come back, the absent card file among them. The images are byte-equal, and
    // none is taken from a document, since no document was edited.
    ASSERT_EQ(s.files.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.files[i].present, taken.files[i].present);
        EXPECT_EQ(s.files[i].image, taken.files[i].image);
        EXPECT_FALSE(s.files[i].fromDocument());
    }
    // A folder read back must compare equal to the snapshot that was saved.
    EXPECT_TRUE(CompareSnapshots(s, taken, {}, ui).equal());
}

TEST_F(SnapshotFolder, AnEditedDocumentStandsForItsImage)
{
    Snapshot taken = Taken();
    ASSERT_TRUE(SaveSnapshotFolder(taken, path("snap"), ui).completed());
    // A saved document the same byte for byte is not an edit.
    WriteBytes(dir.filePath("snap/equations.eqb"), ReadBytes(dir.filePath("snap/equations.eqb")));
    EXPECT_FALSE(LoadSnapshotSource(path("snap"), "", ui).value.files[0].fromDocument());

    // A different prove document does count as an edit, and the entry then records its path.
    WriteBytes(dir.filePath("snap/prove.rpb"),
               ReadBytes(QString(CORVANE_FIXTURES "/controllerfiles/PROVERPT/document.rpb")));
    // With equations.eqb removed, the equation entry falls back to its image.
    ASSERT_TRUE(QFile::remove(dir.filePath("snap/equations.eqb")));
    auto loaded = LoadSnapshotSource(path("snap"), "", ui);
    ASSERT_TRUE(loaded.completed()) << loaded.outcome.message;
    EXPECT_FALSE(loaded.value.files[0].fromDocument());                    // the image, its document gone
    EXPECT_EQ(loaded.value.files[1].documentPath, path("snap/prove.rpb")); // edited

    // A lost image is a damaged folder, not a cue to build its document instead.
    ASSERT_TRUE(QFile::remove(dir.filePath("snap/images/EQUATION.CFG")));
    // The whole load is refused, and the message names the missing image.
    loaded = LoadSnapshotSource(path("snap"), "", ui);
    EXPECT_TRUE(loaded.outcome.refused());
    EXPECT_NE(loaded.outcome.message.find("has lost images/EQUATION.CFG"), std::string::npos)
        << loaded.outcome.message;
}

TEST_F(SnapshotFolder, AnEditedConfigurationMustBeADataFileAsSaved)
{
    Snapshot taken = Taken();
    ASSERT_TRUE(SaveSnapshotFolder(taken, path("snap"), ui).completed());
    const QString config = dir.filePath("snap/config.mlb");
    const std::string original = ReadBytes(config);

    // An edit saved by the tool stands.
    ASSERT_TRUE(taken.config->setValue(Code(*taken.config, 1, 104), "3000", 2));
    ASSERT_TRUE(SaveDataFile(*taken.config, config.toStdString()).ok());
    auto loaded = LoadSnapshotSource(path("snap"), "", ui);
    ASSERT_TRUE(loaded.completed()) << loaded.outcome.message;
    EXPECT_EQ(loaded.value.config->valueText(Code(*loaded.value.config, 1, 104)), "3000");

    // One bit off in the header's padding: no save writes that.
    std::string flipped = original;
    // The original bytes with one bit flipped at offset 40 make a file SaveDataFile would not
    // write. The load refuses it and names the path.
    flipped[40] = static_cast<char>(flipped[40] ^ 0x10);
    WriteBytes(config, flipped);
    loaded = LoadSnapshotSource(path("snap"), "", ui);
    EXPECT_TRUE(loaded.outcome.refused());
    EXPECT_NE(loaded.outcome.message.find(path("snap/config.mlb") + " is not the file the snapshot took"),
              std::string::npos)
        << loaded.outcome.message;
}

TEST_F(SnapshotFolder, AnOlderManifestWithoutCrcIsTakenWithAWarning)
{
    Snapshot taken = Taken();
    ASSERT_TRUE(SaveSnapshotFolder(taken, path("snap"), ui).completed());
    // The manifest goes through QJsonDocument. The "image" key of files[1], the equation entry, is
    // removed, and the result is written back.
    QJsonObject manifest = QJsonDocument::fromJson(QByteArray::fromStdString(ReadBytes(dir.filePath("snap/manifest.json")))).object();
    QJsonArray files = manifest["files"].toArray();
    QJsonObject equations = files[1].toObject();
    equations.remove("image");
    files[1] = equations;
    manifest["files"] = files;
    WriteBytes(dir.filePath("snap/manifest.json"), QJsonDocument(manifest).toJson().toStdString());

    FakeInteraction warned;
    // A manifest missing the key still loads, with exactly one warning on this fresh interaction.
    auto loaded = LoadSnapshotSource(path("snap"), "", warned);
    ASSERT_TRUE(loaded.completed()) << loaded.outcome.message;
    ASSERT_EQ(warned.texts().size(), 1u);
    EXPECT_NE(warned.texts()[0].find("gives no size and CRC-32 for images/EQUATION.CFG; it is taken as it is."),
              std::string::npos)
        << warned.texts()[0];
    // Its own CRC still guards it.
    std::string image = ReadBytes(dir.filePath("snap/images/EQUATION.CFG"));
    // Flips the low bit of the image's middle byte. Reading the image then fails, so the load is
    // refused even without the manifest's size and CRC.
    image[image.size() / 2] = static_cast<char>(image[image.size() / 2] ^ 0x01);
    WriteBytes(dir.filePath("snap/images/EQUATION.CFG"), image);
    loaded = LoadSnapshotSource(path("snap"), "", ui);
    EXPECT_TRUE(loaded.outcome.refused());
    EXPECT_NE(loaded.outcome.message.find("EQUATION.CFG cannot be read"), std::string::npos) << loaded.outcome.message;
}

TEST_F(SnapshotFolder, ADocumentThatDoesNotBuildBackIsMarkedAndItsEditSaysWhatItLoses)
{
    // A prove report text longer than a layout's item holds.
    CReport prove;
    prove.onNewDocument();
    // The item text is 28 characters. The document keeps only its first 23, "Prove Meter Factor
    // Flow", so the document cannot build this image back.
    prove.addItem(prove.makeItem(0, 0, "Prove Meter Factor Flow Rate"));
    NullProgress quiet;
    auto image = BuildReportImage(prove, quiet);
    ASSERT_TRUE(image.completed()) << image.outcome.message;
    Snapshot taken = Taken();
    // The built image replaces the fixture prove image in the snapshot to be saved.
    taken.files[1].image = image.value;

    const SavedSnapshot saved = SaveSnapshotFolder(taken, path("snap"), ui);
    // The save still completes. Its buildLosses name the file, the document and the item whose
    // text differs.
    ASSERT_TRUE(saved.completed()) << saved.message;
    const std::string difference =
        "item 1,1: the image has text \"Prove Meter Factor Flow Rate\", the document text \"Prove Meter Factor Flow\"";
    EXPECT_EQ(saved.buildLosses,
              std::vector<std::string>{"PROVERPT.CFG: prove.rpb does not build back to the image; " + difference});
    // In the manifest's file list, files[1] is the equation entry and files[2] the prove entry, as
    // the checks below rely on.
    const QJsonArray files =
        QJsonDocument::fromJson(QByteArray::fromStdString(ReadBytes(dir.filePath("snap/manifest.json"))))
            .object()["files"]
            .toArray();
    EXPECT_EQ(files[2].toObject()["buildsBack"], QJsonValue(false));
    EXPECT_EQ(files[2].toObject()["buildDifference"].toString().toStdString(), difference);
    EXPECT_EQ(files[2].toObject()["buildLosesContent"], QJsonValue(true));
    // The equation set's header counts a comment line the image does not carry: bytes, not content.
    EXPECT_EQ(files[1].toObject()["buildsBack"], QJsonValue(false));
    // The equation document differs from its image only in a header count at byte 25. It is marked
    // as not building back, but as losing no content.
    EXPECT_EQ(files[1].toObject()["buildDifference"].toString(),
              "byte offset 25: the image has 0x05, the document builds 0x04");
    EXPECT_EQ(files[1].toObject()["buildLosesContent"], QJsonValue(false));

    // Unedited, it goes as its image; edited, the plan says what the edit loses.
    Snapshot current = Taken();
    auto loaded = LoadSnapshotSource(path("snap"), "", ui);
    ASSERT_TRUE(loaded.completed()) << loaded.outcome.message;
    // With the document unedited, the loaded entry has no build loss.
    EXPECT_EQ(loaded.value.files[1].buildLoss, "");
    auto planned = PlanApply(loaded.value, current, {}, ui);
    ASSERT_TRUE(planned.completed()) << planned.outcome.message;
    ASSERT_EQ(planned.value.files.size(), 1u);
    // The planned file carries the saved image as it was, not a rebuild of the document.
    EXPECT_EQ(planned.value.files[0].image, image.value);

    CReport edited;
    ASSERT_TRUE(LoadReportFile(edited, path("snap/prove.rpb")).ok());
    // A saved edit makes the loaded entry come from the document. The long item text still cannot
    // be held, so the loss is the same difference.
    edited.addItem(edited.makeItem(2, 0, "Edited"));
    ASSERT_TRUE(SaveReportFile(edited, path("snap/prove.rpb")).ok());
    loaded = LoadSnapshotSource(path("snap"), "", ui);
    ASSERT_TRUE(loaded.completed()) << loaded.outcome.message;
    EXPECT_EQ(loaded.value.files[1].buildLoss, difference);
    planned = PlanApply(loaded.value, current, {}, ui);
    ASSERT_TRUE(planned.completed()) << planned.outcome.message;
    // PlanLines gives one line, starting with the part and file names and ending with the loss.
    const std::vector<std::string> lines = PlanLines(planned.value);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("prove | PROVERPT.CFG | ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("built from the edited document; it loses what the document cannot hold: " +
                                   difference))
        << lines[0];
}

TEST_F(SnapshotFolder, RefusesWhatIsNotANewFolderOrASnapshot)
{
    Snapshot taken = Taken();
    ASSERT_TRUE(QDir(dir.path()).mkpath("full"));
    WriteBytes(dir.filePath("full/mine.txt"), "mine");
    // A folder that already has entries is refused, and its own file stays untouched.
    EXPECT_TRUE(SaveSnapshotFolder(taken, path("full"), ui).refused());
    EXPECT_EQ(ReadBytes(dir.filePath("full/mine.txt")), "mine");
    // An empty folder is kept, the same folder with its permissions, and gets the entries.
    ASSERT_TRUE(QDir(dir.path()).mkpath("empty"));
    // Mode 0750 is set before the save, so the check after it shows the permissions were kept.
    ASSERT_EQ(::chmod(path("empty").c_str(), 0750), 0);
    const Stat before = StatOf(path("empty"));
    EXPECT_TRUE(SaveSnapshotFolder(taken, path("empty"), ui).completed());
    EXPECT_EQ(StatOf(path("empty")), before);
    EXPECT_EQ(QDir(dir.filePath("empty")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"config.mlb", "equations.eqb", "images", "manifest.json", "prove.rpb"}));
    EXPECT_TRUE(LoadSnapshotSource(path("empty"), "", ui).completed());
    // A read-only one is refused and left as it was, even for root.
    ASSERT_TRUE(QDir(dir.path()).mkpath("locked"));
    // Mode 0555 makes the folder read-only. The save is refused, and the folder's mode and empty
    // content are unchanged.
    ASSERT_EQ(::chmod(path("locked").c_str(), 0555), 0);
    const SavedSnapshot locked = SaveSnapshotFolder(taken, path("locked"), ui);
    EXPECT_TRUE(locked.refused());
    EXPECT_EQ(locked.message, path("locked") + " is a read-only folder; give a new folder for the snapshot, or an "
                                               "empty one that can be written to.");
    EXPECT_EQ(StatOf(path("locked")).mode, 0555u);
    EXPECT_TRUE(QDir(dir.filePath("locked")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // No failed or completed save leaves anything else in the parent directory.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"empty", "full", "locked"}));

    // These loads are all refused: a folder with no manifest, a manifest of another format, a
    // plain file, and a path that does not exist.
    EXPECT_TRUE(LoadSnapshotSource(path("full"), "", ui).outcome.refused());
    WriteBytes(dir.filePath("full/manifest.json"), "{\"format\": \"something else\"}");
    EXPECT_TRUE(LoadSnapshotSource(path("full"), "", ui).outcome.refused());
    WriteBytes(dir.filePath("layout.rpb"), "x");
    EXPECT_TRUE(LoadSnapshotSource(path("layout.rpb"), "", ui).outcome.refused());
    EXPECT_TRUE(LoadSnapshotSource(path("nowhere"), "", ui).outcome.refused());
}

TEST(SnapshotCompare, ConfigurationDifferencesByValueAndLevel)
{
    FakeInteraction ui;
    Snapshot a, b;
    a.parts = b.parts = SnapshotParts::All();
    a.config = std::make_unique<CCorvaneDoc>();
    b.config = std::make_unique<CCorvaneDoc>();
    // Every code on both sides is marked as held, so codes keep their default values and compare
    // by them.
    for (CCorvaneDoc* doc : {a.config.get(), b.config.get()})
        for (DBParam& p : doc->chain().all())
            p.setHasValue();
    ASSERT_TRUE(b.config->setValue(Code(*b.config, 1, 104), "2500"));
    Code(*b.config, 1, 102).SetSecurityLevel(b.config->images(), 2);
    ASSERT_TRUE(b.config->setValue(Code(*b.config, 5, 121), "PUMP7"));
    // Directory 5, code 102 gets a new time through SetValueFromText. It differs from A, but as a
    // state code it stays out of a default comparison.
    Code(*b.config, 5, 102).SetValueFromText(b.config->images(), "12:00:01");

    Comparison c = CompareSnapshots(a, b, {}, ui);
    std::vector<std::string> lines;
    for (const Difference& d : c.differences)
        lines.push_back(DifferenceLine(d));
    // Each line reads part, directory, code with its description, field, A's text, B's text, and
    // the not-written reason where there is one. The Position ID row shows A's empty value as "A:
    // ".
    EXPECT_EQ(lines, (std::vector<std::string>{
                         // A's level 0 is one no write can set.
                         "config | 1 Pulse Outputs | 102 Pulse Out 1 Pulses/Amount | level | A: 0 | B: 2 | not "
                         "written: the controller sets levels 1-3 only",
                         "config | 1 Pulse Outputs | 104 Pulse Out 1 Max Frequency | value | A: 0000 | B: 2500",
                         "config | 5 General Purpose | 121 Position ID (identity) | value | A:  | B: PUMP7",
                     }));
    EXPECT_FALSE(c.equal());
    // The clock is the controller's state: compared only when asked.
    c = CompareSnapshots(a, b, {.includeReadOnly = true}, ui);
    // includeReadOnly adds the time row. Rows run by directory and code, so it lands third,
    // between 104 and 121.
    EXPECT_EQ(c.differences.size(), 4u);
    EXPECT_EQ(c.differences[2].description, "102 Time");
}

TEST(SnapshotReview, TheTickedRowsAloneAreWrittenOrTaken)
{
    FakeInteraction ui;
    Snapshot file, controller;
    file.parts = controller.parts = SnapshotParts::All();
    file.config = std::make_unique<CCorvaneDoc>();
    controller.config = std::make_unique<CCorvaneDoc>();
    ASSERT_TRUE(file.config->setValue(Code(*file.config, 1, 104), "2500", 2));
    ASSERT_TRUE(controller.config->setValue(Code(*controller.config, 1, 104), "3000", 3));
    ASSERT_TRUE(file.config->setValue(Code(*file.config, 1, 101), "1"));
    ASSERT_TRUE(controller.config->setValue(Code(*controller.config, 1, 101), "0"));

    // includeIdentity is set, and the plan's comparison has three rows. The 101 level has no row,
    // since neither side set one.
    auto planned = PlanApply(file, controller, {.includeIdentity = true}, ui);
    ASSERT_TRUE(planned.completed());
    const auto& rows = planned.value.comparison.differences;
    ASSERT_EQ(rows.size(), 3u); // 101 value, 104 value, 104 level
    // Only the 104 level row is ticked, so the narrowed plan writes code 104's level and not its
    // value.
    std::vector<Difference> ticked{rows[2]};
    ASSERT_EQ(ticked[0].field, "level");
    const ApplyPlan narrowed = SelectedWrites(planned.value, ticked);
    ASSERT_EQ(narrowed.codes.size(), 1u);
    EXPECT_EQ(narrowed.codes[0].code, 104);
    EXPECT_TRUE(narrowed.codes[0].level);
    EXPECT_FALSE(narrowed.codes[0].value);

    CCorvaneDoc& doc = *file.config;
    ticked = {rows[0], rows[1]};
    // TakeConfigDifferences copies the ticked rows' controller values into doc and returns how
    // many it took, here two. The unticked 104 level keeps doc's 2.
    EXPECT_EQ(TakeConfigDifferences(doc, *controller.config, ticked), 2);
    EXPECT_EQ(doc.valueText(Code(doc, 1, 101)), controller.config->valueText(Code(*controller.config, 1, 101)));
    EXPECT_EQ(doc.valueText(Code(doc, 1, 104)), controller.config->valueText(Code(*controller.config, 1, 104)));
    EXPECT_EQ(doc.securityLevel(Code(doc, 1, 104)), 2) << "the level row was not ticked";
}

} // namespace
} // namespace corvane::testing
