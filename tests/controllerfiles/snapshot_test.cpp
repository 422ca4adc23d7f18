// Snapshots in memory and as folders: which codes are identity or state,
// the --only words, a folder written whole or not at all and read back with
// edited documents standing for their images, and comparisons of values.

#include "configdoc/corvanedoc.h"
#include "controllerfiles/apply.h"
#include "controllerfiles/compare.h"
#include "controllerfiles/snapshotfolder.h"
#include "controllerfiles/registry.h"
#include "controllerfiles/review.h"

#include "support/fakeinteraction.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace corvane::testing {
namespace {

std::vector<std::uint8_t> Fixture(const char* kind)
{
    const std::string bytes = ReadBytes(QString(CORVANE_FIXTURES "/controllerfiles/%1/controller.cfg").arg(kind));
    return {bytes.begin(), bytes.end()};
}

DBParam& Code(CCorvaneDoc& doc, int directory, int code)
{
    for (DBParam& p : doc.chain().all())
        if (p.directory() == directory && p.CommandCode() == code)
            return p;
    ADD_FAILURE() << directory << " " << code;
    return doc.chain().all().front();
}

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
    auto parts = ParseSnapshotParts("config,cards,prove", error);
    ASSERT_TRUE(parts);
    EXPECT_TRUE(parts->has(SnapshotPart::Config) && parts->has(SnapshotPart::Cards) && parts->has(SnapshotPart::Prove));
    EXPECT_FALSE(parts->has(SnapshotPart::Equations));
    EXPECT_TRUE(parts->anyFile());
    for (const char* bad : {"", "config,", "Config", "config,reports", ",cards"}) {
        EXPECT_FALSE(ParseSnapshotParts(bad, error)) << bad;
        EXPECT_NE(error.find("is not a part of a snapshot"), std::string::npos);
    }
}

class SnapshotFolder : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeInteraction ui;

    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

    // A configuration with one value, and the equation set and the prove report; no card file.
    Snapshot Taken() const
    {
        Snapshot s;
        for (SnapshotPart part : {SnapshotPart::Config, SnapshotPart::Equations, SnapshotPart::Prove, SnapshotPart::Cards})
            s.parts.add(part);
        s.config = std::make_unique<CCorvaneDoc>();
        EXPECT_TRUE(s.config->setValue(Code(*s.config, 1, 104), "2500", 2));
        s.files.push_back({ControllerFileId::Equation, true, Fixture("EQUATION"), {}, {}});
        s.files.push_back({ControllerFileId::ProveReport, true, Fixture("PROVERPT"), {}, {}});
        s.files.push_back({ControllerFileId::CardData, false, {}, {}, {}});
        s.time = "2026-12-13T11:40:05Z";
        s.firmwareCrc = "DF69BBA8";
        return s;
    }
};

TEST_F(SnapshotFolder, IsWrittenWholeAndReadBackAsTaken)
{
    Snapshot taken = Taken();
    ASSERT_TRUE(SaveSnapshotFolder(taken, path("snap"), ui).completed());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"snap"});
    EXPECT_EQ(QDir(dir.filePath("snap")).entryList(QDir::Files),
              (QStringList{"config.mlb", "equations.eqb", "manifest.json", "prove.rpb"}));

    auto loaded = LoadSnapshotSource(path("snap"), "", ui);
    ASSERT_TRUE(loaded.completed()) << loaded.outcome.message;
    const Snapshot& s = loaded.value;
    EXPECT_EQ(s.firmwareCrc, "DF69BBA8");
    ASSERT_EQ(s.files.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.files[i].present, taken.files[i].present);
        EXPECT_EQ(s.files[i].image, taken.files[i].image);
        EXPECT_FALSE(s.files[i].fromDocument());
    }
    EXPECT_TRUE(CompareSnapshots(s, taken, {}, ui).equal());
}

TEST_F(SnapshotFolder, AnEditedDocumentStandsForItsImage)
{
    Snapshot taken = Taken();
    ASSERT_TRUE(SaveSnapshotFolder(taken, path("snap"), ui).completed());
    // A saved document the same byte for byte is not an edit.
    WriteBytes(dir.filePath("snap/equations.eqb"), ReadBytes(dir.filePath("snap/equations.eqb")));
    EXPECT_FALSE(LoadSnapshotSource(path("snap"), "", ui).value.files[0].fromDocument());

    WriteBytes(dir.filePath("snap/prove.rpb"),
               ReadBytes(QString(CORVANE_FIXTURES "/controllerfiles/PROVERPT/document.rpb")));
    ASSERT_TRUE(QFile::remove(dir.filePath("snap/images/EQUATION.CFG")));
    auto loaded = LoadSnapshotSource(path("snap"), "", ui);
    ASSERT_TRUE(loaded.completed()) << loaded.outcome.message;
    EXPECT_EQ(loaded.value.files[0].documentPath, path("snap/equations.eqb")); // all there is
    EXPECT_EQ(loaded.value.files[1].documentPath, path("snap/prove.rpb"));     // edited

    ASSERT_TRUE(QFile::remove(dir.filePath("snap/equations.eqb")));
    loaded = LoadSnapshotSource(path("snap"), "", ui);
    EXPECT_TRUE(loaded.outcome.refused());
    EXPECT_NE(loaded.outcome.message.find("has lost EQUATION.CFG"), std::string::npos) << loaded.outcome.message;
}

TEST_F(SnapshotFolder, RefusesWhatIsNotANewFolderOrASnapshot)
{
    Snapshot taken = Taken();
    ASSERT_TRUE(QDir(dir.path()).mkpath("full"));
    WriteBytes(dir.filePath("full/mine.txt"), "mine");
    EXPECT_TRUE(SaveSnapshotFolder(taken, path("full"), ui).refused());
    EXPECT_EQ(ReadBytes(dir.filePath("full/mine.txt")), "mine");
    ASSERT_TRUE(QDir(dir.path()).mkpath("empty"));
    EXPECT_TRUE(SaveSnapshotFolder(taken, path("empty"), ui).completed());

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
    for (CCorvaneDoc* doc : {a.config.get(), b.config.get()})
        for (DBParam& p : doc->chain().all())
            p.setHasValue();
    ASSERT_TRUE(b.config->setValue(Code(*b.config, 1, 104), "2500"));
    Code(*b.config, 1, 102).SetSecurityLevel(b.config->images(), 2);
    ASSERT_TRUE(b.config->setValue(Code(*b.config, 5, 121), "PUMP7"));
    Code(*b.config, 5, 102).SetValueFromText(b.config->images(), "12:00:01");

    Comparison c = CompareSnapshots(a, b, {}, ui);
    std::vector<std::string> lines;
    for (const Difference& d : c.differences)
        lines.push_back(DifferenceLine(d));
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

    auto planned = PlanApply(file, controller, {.includeIdentity = true}, ui);
    ASSERT_TRUE(planned.completed());
    const auto& rows = planned.value.comparison.differences;
    ASSERT_EQ(rows.size(), 3u); // 101 value, 104 value, 104 level
    std::vector<Difference> ticked{rows[2]};
    ASSERT_EQ(ticked[0].field, "level");
    const ApplyPlan narrowed = SelectedWrites(planned.value, ticked);
    ASSERT_EQ(narrowed.codes.size(), 1u);
    EXPECT_EQ(narrowed.codes[0].code, 104);
    EXPECT_TRUE(narrowed.codes[0].level);
    EXPECT_FALSE(narrowed.codes[0].value);

    CCorvaneDoc& doc = *file.config;
    ticked = {rows[0], rows[1]};
    EXPECT_EQ(TakeConfigDifferences(doc, *controller.config, ticked), 2);
    EXPECT_EQ(doc.valueText(Code(doc, 1, 101)), controller.config->valueText(Code(*controller.config, 1, 101)));
    EXPECT_EQ(doc.valueText(Code(doc, 1, 104)), controller.config->valueText(Code(*controller.config, 1, 104)));
    EXPECT_EQ(doc.securityLevel(Code(doc, 1, 104)), 2) << "the level row was not ticked";
}

} // namespace
} // namespace corvane::testing
