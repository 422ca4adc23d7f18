/*
 * Tests reading codes from a simulated controller into the document and dumping them back, through
 * ReadSelectedFolder, ReadAll, DumpSelectedFolder and DumpAll. Each test starts a simulator
 * through the fixture, often with flags that reject or ignore particular requests, then checks the
 * exact request sequence, the progress window, the boxes shown and the buttons offered, the
 * Outcome and the document's values and security levels. The wrappers give the dumps the same
 * signature as the reads so case tables can hold any of them. Boxes are answered from ui.answers,
 * which tests set before each run.
 */
#include "device/readdump.h"

#include "common/cformat.h"
#include "configdoc/datafile.h"
#include "device/devicefixture.h"
#include "device/relayprotocol.h"
#include "device/writeback.h"
#include "support/docvalues.h"
#include "dictionary/directories.h"

#include <gmock/gmock.h>

#include <functional>

namespace corvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Pulse Outputs: five codes, each with a security level.
constexpr int kPulseOutputs = 1;

// The dumps as the tables call them: with the read back, or without.
ValueTransfer DumpFolder(CCorvaneDoc& d, ControllerLink& l, Progress& p) { return DumpSelectedFolder(d, l, p); }
// Default options, which read back what was written, as the read-back tests show.
ValueTransfer DumpEverything(CCorvaneDoc& d, ControllerLink& l, Progress& p) { return DumpAll(d, l, p); }
// verify = false turns the read back off; WhatComesBackOtherThanWrittenIsAnException shows that no
// PV or XV of the codes follows the writes then.
ValueTransfer DumpFolderUnread(CCorvaneDoc& d, ControllerLink& l, Progress& p)
{
    return DumpSelectedFolder(d, l, p, {.verify = false});
}
ValueTransfer DumpEverythingUnread(CCorvaneDoc& d, ControllerLink& l, Progress& p)
{
    return DumpAll(d, l, p, {.verify = false});
}

// Keeps the upper end of every range the window was given.
class RangeLog : public FakeProgress {
public:
    // One entry per setRange call, so a dump that sets one range for writing and another for
    // reading back leaves two.
    std::vector<int> uppers;
    void setRange(int lo, int hi) override
    {
        FakeProgress::setRange(lo, hi);
        uppers.push_back(hi);
    }
};

// Counts requests by prefix; a longer prefix such as "PV CF " narrows the count to one directory's
// value reads.
int Count(const std::vector<std::string>& requests, std::string_view prefix)
{
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [&](const std::string& r) { return r.starts_with(prefix); }));
}

bool Contains(const std::vector<std::string>& requests, const std::string& request)
{
    return std::find(requests.begin(), requests.end(), request) != requests.end();
}

// A code is skipped when it belongs only to the other meter: a wild-only code in the blend meter
// directory, or a blend-only code in the wild one; reads and dumps leave such codes out, so
// comparisons exclude them.
bool SkippedByMeterRule(const DBParam& p)
{
    return (p.directory() == kBlendMeterDirectory && p.isWildOnly()) ||
           (p.directory() == kWildMeterDirectory && p.isBlendOnly());
}

// Gives every code a value other than the constructed one and every entry a
// level, varied by instance so that meters and recipes differ.
void Fill(CCorvaneDoc& d)
{
    for (DBParam& p : d.chain().all()) {
        const DBEntry& e = p.entry();
        std::string text;
        // Text values name directory and code, cut to the entry's maximum, which for text entries
        // is used as the width.
        if (e.type == ValueType::Text) {
            text = CFormat("T%d.%d", p.directory(), p.CommandCode()).substr(0, static_cast<std::size_t>(e.maximum));
        } else {
            // Numbers count down from the maximum by instance: instance 2 of an entry ranging 0 to
            // 10 gets 8; where that would fall below the minimum, the maximum itself is used.
            const float v = e.maximum - static_cast<float>(p.instance()) >= e.minimum
                                ? e.maximum - static_cast<float>(p.instance())
                                : e.maximum;
            text = CFormat("%.10g", static_cast<double>(v));
        }
        // Levels cycle 1 to 3 by code number, e.g. code 101 gets 101 % 3 + 1 = 3, so Fill never
        // leaves level zero.
        ASSERT_TRUE(d.setValue(p, text, p.CommandCode() % 3 + 1)) << e.description << " = " << text;
    }
}

// Date and time follow the simulator's clock.
bool IsClock(const DBParam& p) { return p.directory() == 5 && (p.CommandCode() == 101 || p.CommandCode() == 102); }

class ReadDumpTest : public SimLinkTest {
protected:
    // Fails the current test when the chain holds no such code.
    DBParam& code(int directory, int number)
    {
        DBParam* p = doc.chain().find(directory, number);
        EXPECT_NE(p, nullptr);
        return *p;
    }
    // The value write of a Pulse Outputs code as the document holds it.
    std::string pc(int number) { return CFormat("PC CF %03d ", number) + doc.valueText(code(kPulseOutputs, number)); }

    // Values and levels in the Pulse Outputs codes only.
    void fillPulseOutputs(int level = 2)
    {
        // Every Pulse Outputs code gets the value 1 and the same level, so a dump has a value and,
        // for a level above zero, a level write for each.
        for (DBParam& p : doc.chain().directory(kPulseOutputs))
            ASSERT_TRUE(doc.setValue(p, "1", level));
    }

    // A simulator that stays silent on every n-th request, a document that
    // contacts it afresh on Pulse Outputs, and `answer` ready for the error box.
    void startSilentEvery(const char* n, Answer answer)
    {
        // Restarting the simulator, releasing the protocol and forgetting the contact make the
        // command under test contact afresh, so its own contact requests count toward n.
        startTcp({"--silent-every", n});
        link.releaseProtocol();
        link.ForgetContact();
        doc.setCurrentDirectory(kPulseOutputs);
        ui.messages.clear();
        ui.buttons.clear();
        // One answer for the single error box the silent request raises.
        ui.answers = {answer};
        progress = FakeProgress();
        refreshedAt.clear();
    }

    // How the last read or dump ended.
    Outcome outcome;

    // A stopped run closes the window without a finish text and ends with the given kind.
    void expectStoppedWithoutFinish(OutcomeKind kind = OutcomeKind::Failed)
    {
        EXPECT_TRUE(progress.closed);
        EXPECT_FALSE(progress.finished);
        EXPECT_EQ(outcome.kind, kind) << outcome.message;
    }
    // A completed run shows and returns the same finish text.
    void expectCompleted()
    {
        EXPECT_EQ(progress.finished, "Transfer Complete!");
        EXPECT_TRUE(outcome.completed()) << OutcomeName(outcome.kind) << ": " << outcome.message;
        EXPECT_EQ(outcome.message, "Transfer Complete!");
    }
    // Checks the finish text and completion together, for cases where the answer decides between
    // them.
    void expectFinished(bool finished)
    {
        EXPECT_EQ(progress.finished.has_value(), finished);
        EXPECT_EQ(outcome.completed(), finished) << outcome.message;
    }
};

// --- reading -------------------------------------------------------------

using ReadDumpRead = ReadDumpTest;

TEST_F(ReadDumpRead, FolderReadsValuesAndLevelsOfTheSelectedDirectory)
{
    // CF:104 rejects requests for code 104; its value read is reported in a box that asks nothing
    // and does not stop the read.
    startTcp({"--reject", "CF:104"});
    doc.setPathName(path("site.mlb"));
    doc.setCurrentDirectory(kPulseOutputs);
    connect();
    outcome = ReadSelectedFolder(doc, link, progress);

    // The read opens with PV SY 111, then takes each code's value (PV) and level (XV) in turn;
    // 104's level is still read after its value was rejected.
    EXPECT_THAT(sim.requests(),
                ElementsAre("PV SY 111", "PV CF 101", "XV CF 101", "PV CF 102", "XV CF 102", "PV CF 103", "XV CF 103",
                            "PV CF 104", "XV CF 104", "PV CF 105", "XV CF 105"));
    EXPECT_EQ(progress.title, "Reading Pellion.net...");
    EXPECT_THAT(progress.texts, ElementsAre("Reading data to site.mlb", "Transfer Complete!"));
    // Range and steps both equal the directory's five codes.
    EXPECT_EQ(progress.upper, 5);
    EXPECT_EQ(progress.steps, 5);
    expectCompleted();
    EXPECT_TRUE(doc.isModified());
    // The views are refreshed when the position reaches 5, after the last code.
    EXPECT_THAT(refreshedAt, ::testing::Contains(5));
    // The controller answers 0 and level 0 for what it was never given.
    for (DBParam& p : doc.chain().directory(kPulseOutputs)) {
        EXPECT_TRUE(p.hasValue());
        EXPECT_EQ(doc.securityLevel(p), 0);
    }
    EXPECT_THAT(ui.texts(), ElementsAre("Unable to read 104 Pulse Out 1 Max Frequency"));
    EXPECT_THAT(ui.buttons, IsEmpty());
}

// One row per selected directory, with two sample requests that must and must not appear.
struct FolderCase {
    int selected;
    int total;  // progress range
    int values; // value reads
    int levels; // security-level reads
    const char* mustRead;
    const char* mustNotRead;
};

TEST_F(ReadDumpRead, FolderRangesMeterSkipsAndLevelInstances)
{
    // In the meter rows the range exceeds the value reads by the codes the meter rule skips, and
    // steps still reach the range; the wild meter folder reads no levels, and the recipe folder
    // reads levels for only 4 of its 48 codes.
    const FolderCase cases[] = {
        {-1, 5, 5, 5, "PV CF 105", "PV CF 201"},   // nothing selected: the first directory
        {0, 19, 19, 19, "PV CF 401", "PV SY 101"}, // Configuration: directories 1 to 4
        {kPulseOutputs, 5, 5, 5, "PV CF 101", "PV CF 201"},
        {kBlendMeterDirectory, 67, 66, 66, "PV P1 201", "PV P1 304"},
        {kWildMeterDirectory, 67, 50, 0, "PV P2 304", "PV P2 201"},
        {10, 29, 29, 29, "PV SY 701", "PV 01 001"}, // Communications ends before the recipes
        {kRecipeDirectory, 48, 48, 4, "PV 12 004", "XV 02 001"},
    };
    startTcp();
    connect();
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.selected);
        doc.setCurrentDirectory(c.selected);
        sim.clearRequests();
        progress = FakeProgress();
        outcome = ReadSelectedFolder(doc, link, progress);
        const auto requests = sim.requests();
        EXPECT_EQ(progress.upper, c.total);
        EXPECT_EQ(progress.steps, c.total); // skipped codes advance too
        // Minus one for the PV SY 111 each read sends before its codes.
        EXPECT_EQ(Count(requests, "PV ") - 1, c.values);
        EXPECT_EQ(Count(requests, "XV "), c.levels);
        EXPECT_TRUE(Contains(requests, c.mustRead));
        EXPECT_FALSE(Contains(requests, c.mustNotRead));
        expectCompleted();
    }
    EXPECT_THAT(ui.messages, IsEmpty());
}

TEST_F(ReadDumpRead, ReadAllGivesTheControllersValuesBothMeterLevelsAndSkipsByMeterRule)
{
    // The controller's own data: filled, saved and served by the simulator, so ReadAll must
    // reproduce its values.
    CCorvaneDoc source;
    Fill(source);
    source.commPort = 0;
    ASSERT_TRUE(SaveDataFile(source, path("controller.mlb")).ok());
    startTcp({"--file", path("controller.mlb")});

    // No connect() first, so ReadAll makes the contact itself.
    outcome = ReadAll(doc, link, progress);
    const auto requests = sim.requests();
    EXPECT_EQ(progress.upper, 319);
    EXPECT_EQ(progress.steps, 319);
    EXPECT_EQ(Count(requests, "PV ") - 1, 319 - 1 - 17);
    EXPECT_TRUE(Contains(requests, "XV P2 101"));
    EXPECT_TRUE(Contains(requests, "XV 02 001"));
    EXPECT_FALSE(Contains(requests, "XV 03 001"));
    EXPECT_THAT(ui.messages, IsEmpty());
    EXPECT_TRUE(doc.isModified());
    expectCompleted();

    // Clock codes are left out of the comparison, and skipped codes stay without a value, which
    // the loop below checks.
    ExpectSameValues(source, doc, [](const DBParam& p) { return !SkippedByMeterRule(p) && !IsClock(p); });
    for (const DBParam& p : doc.chain().all())
        EXPECT_EQ(p.hasValue(), !SkippedByMeterRule(p)) << p.entry().description;
}

// A fresh simulator holds a site worth showing, and nothing a dump could not
// write back: every code that is not read-only is within its range.
TEST_F(ReadDumpRead, AFreshSimulatorHoldsTheSampleSite)
{
    startTcp();
    outcome = ReadAll(doc, link, progress);
    expectCompleted();
    struct Sample {
        int directory, code;
        const char* value;
    };
    const Sample samples[] = {
        {5, 121, "NORTH RACK BAY 3"}, {5, 122, "PULL FORWARD TO LOAD"},
        {kBlendMeterDirectory, 311, "1.00120"}, {kWildMeterDirectory, 311, "0.99870"},
        {kBlendMeterDirectory, 301, "1000.000"}, {12, 2, "E10"}, {13, 2, "E15"}, {14, 2, "E85"}, {15, 2, "B20"},
        {14, 4, "085.00"}, {5, 195, "1"},
    };
    for (const Sample& s : samples) {
        std::string shown = doc.valueText(code(s.directory, s.code));
        shown.erase(shown.find_last_not_of(' ') + 1); // texts are padded to their width
        EXPECT_EQ(shown, s.value) << s.directory << " " << s.code;
    }
    for (DBParam& p : doc.chain().all()) {
        // Read-only codes, codes without a value and text codes are not range-checked; every other
        // value must parse to a number within its entry's minimum and maximum.
        if (p.isReadOnly() || !p.hasValue() || p.entry().type == ValueType::Text)
            continue;
        const double v = ParseLeadingDouble(doc.valueText(p));
        EXPECT_TRUE(v >= p.entry().minimum && v <= p.entry().maximum) << p.entry().description << " " << v;
    }
}

TEST_F(ReadDumpRead, RejectedValueStoresTheEmptyForm)
{
    struct Case {
        ValueTransfer (*run)(CCorvaneDoc&, ControllerLink&, Progress&);
        const char* text;
        bool asked;
    };
    // A folder read shows the rejection without a question, while ReadAll adds "Program Code Not
    // Used" and asks Ok or Cancel; answered Ok, both store 0, read the code's level, go on to 104
    // and complete.
    const Case cases[] = {
        {ReadSelectedFolder, "Unable to read 103 Pulse Output Units", false},
        {ReadAll, "Unable to read 103 Pulse Output Units - Program Code Not Used", true},
    };
    startTcp({"--reject", "CF:103"});
    connect();
    doc.setCurrentDirectory(kPulseOutputs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DBParam& rejected = code(kPulseOutputs, 103);
        // A value and level stored beforehand, so the test sees the rejection replace the value
        // with 0.
        ASSERT_TRUE(doc.setValue(rejected, "3", 2));
        ui.messages.clear();
        ui.buttons.clear();
        ui.answers = {Answer::Ok};
        sim.clearRequests();
        progress = FakeProgress();
        outcome = c.run(doc, link, progress);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, c.text);
        EXPECT_EQ(ui.buttons, c.asked ? std::vector<Buttons>{Buttons::OkCancel} : std::vector<Buttons>{});
        EXPECT_TRUE(rejected.hasValue());
        EXPECT_EQ(doc.valueText(rejected), "0");
        EXPECT_TRUE(Contains(sim.requests(), "XV CF 103"));
        EXPECT_TRUE(Contains(sim.requests(), "PV CF 104"));
        expectCompleted();
    }
}

// tail lists every request after PV CF 104, and finished says whether the read completes.
struct PortFailureCase {
    Answer answer;
    std::vector<std::string> tail; // requests after "PV CF 104"
    bool finished;
};

TEST_F(ReadDumpRead, TimeoutOnAValueAsksAbortRetryIgnore)
{
    // Abort ends the read right after the unanswered PV CF 105; Retry sends PV CF 105 again and
    // then its level; Ignore goes straight to the level and leaves 105's value 0.
    const PortFailureCase cases[] = {
        {Answer::Abort, {"XV CF 104", "PV CF 105"}, false},
        {Answer::Retry, {"XV CF 104", "PV CF 105", "PV CF 105", "XV CF 105"}, true},
        {Answer::Ignore, {"XV CF 104", "PV CF 105", "XV CF 105"}, true},
    };
    for (const PortFailureCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // Request 11 is "PV CF 105": contact (2), then two per code.
        startSilentEvery("11", c.answer);
        doc.setModified(false);
        // Value 2 beforehand, so the Ignore case shows the failed read still replaced it.
        ASSERT_TRUE(doc.setValue(code(kPulseOutputs, 105), "2", 0));

        outcome = ReadSelectedFolder(doc, link, progress);
        auto requests = sim.requests();
        ASSERT_GE(requests.size(), 9u);
        EXPECT_EQ(requests[8], "PV CF 104");
        EXPECT_EQ(std::vector<std::string>(requests.begin() + 9, requests.end()), c.tail);
        EXPECT_THAT(ui.texts(), ElementsAre("Timeout waiting for response"));
        EXPECT_THAT(ui.buttons, ElementsAre(Buttons::AbortRetryIgnore));
        // The document is marked modified and the views were refreshed during the work for every
        // answer, Abort included.
        EXPECT_TRUE(doc.isModified());
        EXPECT_TRUE(refreshedDuringWork());
        expectFinished(c.finished);
        if (c.answer == Answer::Ignore) {
            EXPECT_EQ(doc.valueText(code(kPulseOutputs, 105)), "0");
        }
    }
}

TEST_F(ReadDumpRead, SecurityLevelFailures)
{
    // Request 12 is "XV CF 105".
    const PortFailureCase cases[] = {
        {Answer::Abort, {"XV CF 104", "PV CF 105", "XV CF 105"}, false},
        {Answer::Retry, {"XV CF 104", "PV CF 105", "XV CF 105", "PV CF 105", "XV CF 105"}, true},
        {Answer::Ignore, {"XV CF 104", "PV CF 105", "XV CF 105"}, true},
    };
    for (const PortFailureCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        startSilentEvery("12", c.answer);
        doc.setModified(false);
        // Level 3 is the stored level that Abort and Ignore must keep.
        ASSERT_TRUE(doc.setValue(code(kPulseOutputs, 105), "2", 3));

        outcome = ReadSelectedFolder(doc, link, progress);
        auto requests = sim.requests();
        ASSERT_GE(requests.size(), 9u);
        EXPECT_EQ(std::vector<std::string>(requests.begin() + 9, requests.end()), c.tail);
        // A level timeout names the serial device and port, unlike a value timeout; Retry repeats
        // the code's value read as well as its level.
        EXPECT_THAT(ui.texts(),
                    ElementsAre(CFormat("Error on serial device at port %d: - Timeout waiting for response",
                                        static_cast<int>(sim.tcpPort()))));
        EXPECT_THAT(ui.buttons, ElementsAre(Buttons::AbortRetryIgnore));
        expectFinished(c.finished);
        // Abort stops without a refresh; the level read never arrived.
        if (c.answer == Answer::Abort) {
            EXPECT_FALSE(refreshedDuringWork());
        }
        if (c.answer != Answer::Retry) {
            EXPECT_EQ(doc.securityLevel(code(kPulseOutputs, 105)), 3);
        }
    }
}

TEST_F(ReadDumpRead, RejectedLevelKeepsTheStoredLevelSilently)
{
    // XV:* rejects every level read; rejected levels are neither reported nor stored, so the
    // filled level 3 survives.
    startTcp({"--reject", "XV:*"});
    connect();
    doc.setCurrentDirectory(kPulseOutputs);
    fillPulseOutputs(3);
    outcome = ReadSelectedFolder(doc, link, progress);
    EXPECT_THAT(ui.messages, IsEmpty());
    for (DBParam& p : doc.chain().directory(kPulseOutputs))
        EXPECT_EQ(doc.securityLevel(p), 3);
    expectCompleted();
}

TEST_F(ReadDumpRead, ALevelReplyOutsideZeroToThreeKeepsTheStoredLevel)
{
    // The simulator serves a file whose Pulse Outputs levels are 9.
    {
        CCorvaneDoc served;
        for (DBParam& p : served.chain().directory(kPulseOutputs))
            ASSERT_TRUE(served.setValue(p, "1", 9));
        ASSERT_TRUE(SaveDataFile(served, path("served.mlb")).ok());
    }
    startTcp({"--file", path("served.mlb")});
    connect();
    doc.setCurrentDirectory(kPulseOutputs);
    fillPulseOutputs(3);
    // Replies outside 0 to 3 are dropped silently, as a refusal is.
    outcome = ReadSelectedFolder(doc, link, progress);
    EXPECT_THAT(ui.messages, IsEmpty());
    for (DBParam& p : doc.chain().directory(kPulseOutputs))
        EXPECT_EQ(doc.securityLevel(p), 3);
    expectCompleted();
}

TEST_F(ReadDumpRead, FailedSendsStop)
{
    startTcp();
    doc.setCurrentDirectory(kPulseOutputs);

    // A value read that cannot be sent is reported and ends the read untouched.
    link.UseProtocol(
        std::make_unique<RelayProtocol>(sim.tcpPort(), FailingOn([](std::string_view c) { return c == "PV CF 103"; })));
    // connect() clears the requests, so the last recorded request is the one before the failing
    // send.
    connect();
    ui.answers = {Answer::Ok};
    outcome = ReadSelectedFolder(doc, link, progress);
    // PV CF 103 never reaches the simulator, so XV CF 102 is last; the box offers Ok or Cancel,
    // and the document is neither modified nor refreshed.
    EXPECT_EQ(sim.requests().back(), "XV CF 102");
    EXPECT_THAT(ui.texts(), ElementsAre(CFormat("Error on serial device at port %d: - Communications status OK",
                                                static_cast<int>(sim.tcpPort()))));
    EXPECT_THAT(ui.buttons, ElementsAre(Buttons::OkCancel));
    EXPECT_FALSE(doc.isModified());
    EXPECT_FALSE(refreshedDuringWork());
    expectStoppedWithoutFinish();

    // A level read that cannot be sent ends it silently.
    link.UseProtocol(
        std::make_unique<RelayProtocol>(sim.tcpPort(), FailingOn([](std::string_view c) { return c == "XV CF 103"; })));
    // A fresh relay failing on 103's level instead: PV CF 103 goes through, but the failed level
    // send shows no box.
    connect();
    progress = FakeProgress();
    outcome = ReadSelectedFolder(doc, link, progress);
    EXPECT_EQ(sim.requests().back(), "PV CF 103");
    EXPECT_THAT(ui.messages, IsEmpty());
    expectStoppedWithoutFinish();
}

TEST_F(ReadDumpRead, CancelInARejectionQuestionEndsTheCommand)
{
    struct Case {
        ValueTransfer (*run)(CCorvaneDoc&, ControllerLink&, Progress&);
        const char* next;  // the request Cancel keeps from being sent
        bool leavesProgram; // a dump tells the controller to leave program mode
    };
    // ReadAll stops before the next value read; a folder dump stops before writing 104 and then
    // sends LO, so it shows a second box and its outcome message joins both texts.
    const Case cases[] = {{ReadAll, "PV CF 104", false}, {DumpFolder, "PC CF 104", true}};
    startTcp({"--reject", "CF:103"});
    connect();
    doc.setCurrentDirectory(kPulseOutputs);
    // Values and levels, so the dump has a write for each code.
    fillPulseOutputs();
    // An Ok answer stores 0 for a rejected read, but after Cancel neither command may change what
    // 103 held.
    const std::string held = doc.valueText(code(kPulseOutputs, 103));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        ui.messages.clear();
        ui.answers = {Answer::Cancel};
        sim.clearRequests();
        progress = FakeProgress();
        outcome = c.run(doc, link, progress);
        expectStoppedWithoutFinish(OutcomeKind::Cancelled);
        ASSERT_EQ(ui.messages.size(), c.leavesProgram ? 2u : 1u);
        EXPECT_FALSE(Contains(sim.requests(), c.next));
        if (c.leavesProgram) {
            EXPECT_EQ(ui.messages[1].text, kLeftProgramMode);
            EXPECT_EQ(outcome.message, ui.messages[0].text + "\n" + kLeftProgramMode);
            EXPECT_EQ(sim.requests().back(), "LO");
        } else {
            EXPECT_EQ(outcome.message, ui.messages[0].text);
            EXPECT_EQ(Count(sim.requests(), "LO"), 0);
        }
        // The rejected code keeps what it held.
        EXPECT_EQ(doc.valueText(code(kPulseOutputs, 103)), held);
    }
}

TEST_F(ReadDumpRead, CancelStopsAndMarksModified)
{
    startTcp();
    connect();
    doc.setCurrentDirectory(kPulseOutputs);
    // Cancelled once two steps are taken: 101 and 102 are read with their levels, 103 is never
    // asked for and keeps no value, yet the document counts as modified.
    progress.cancelAfter = 2;
    outcome = ReadSelectedFolder(doc, link, progress);
    EXPECT_EQ(sim.requests().back(), "XV CF 102");
    EXPECT_TRUE(doc.isModified());
    EXPECT_FALSE(code(kPulseOutputs, 103).hasValue());
    expectStoppedWithoutFinish(OutcomeKind::Cancelled);
}

// --- start ---------------------------------------------------------------

TEST_F(ReadDumpTest, ReadDumpEveryCommandNeedsAnAnsweringController)
{
    // DeadPort gives a port where nothing listens, so each command's contact fails with the same
    // box before any code is touched, and the document stays unmodified.
    useTcp(DeadPort());
    fillPulseOutputs();
    doc.setCurrentDirectory(kPulseOutputs);
    for (auto run : {ReadSelectedFolder, ReadAll, DumpFolder, DumpEverything}) {
        ui.messages.clear();
        progress = FakeProgress();
        doc.setModified(false);
        outcome = run(doc, link, progress);
        EXPECT_THAT(ui.texts(), ElementsAre("Pellion.net not responding"));
        EXPECT_FALSE(doc.isModified());
        expectStoppedWithoutFinish();
        EXPECT_EQ(outcome.message, "Pellion.net not responding");
    }
}

// --- dumping -------------------------------------------------------------

using ReadDumpDump = ReadDumpTest;

TEST_F(ReadDumpDump, DumpAllWritesEveryValueAndLogsOffOnce)
{
    // Fill gives every code a value and level; the path names the source in the first progress
    // text.
    Fill(doc);
    doc.setPathName(path("site.mlb"));
    doc.setModified(false);
    startTcp({"--file", path("controller.mlb")});

    RangeLog window;
    const ValueTransfer dumped = DumpAll(doc, link, window);
    const auto requests = sim.requests();
    EXPECT_EQ(window.title, "Writing to Pellion.net...");
    EXPECT_THAT(window.texts,
                ElementsAre("Writing data from site.mlb", "Reading back what was written", "Transfer Complete!"));
    // Every code, then every code whose write the controller took is read back
    // and found as written: the contacts read "SY 111", the log-off's writes it.
    const int readBacks = Count(requests, "PV ") - 2;
    // The three writes taken off are the refused Date, Time and MAC address codes listed in
    // exceptions, which are not read back.
    EXPECT_EQ(readBacks, Count(requests, "PC ") - 1 - 3);
    EXPECT_EQ(Count(requests, "XV "), Count(requests, "XC "));
    // One range of 319 for the writes, then one of the read-back count, where the window ends.
    EXPECT_THAT(window.uppers, ElementsAre(319, readBacks));
    EXPECT_EQ(window.steps, readBacks);
    EXPECT_EQ(Count(requests, "LO"), 1);
    EXPECT_EQ(requests.back(), "LO");
    // A finished full dump leaves the document unmodified.
    EXPECT_FALSE(doc.isModified());
    // Read-only codes are sent too; the controller refuses them.
    EXPECT_TRUE(Contains(requests, "PC SY 101 " + doc.valueText(code(5, 101))));
    EXPECT_FALSE(Contains(requests, "PV SY 101"));
    // Their refusals are expected: no box each, all named at the end.
    EXPECT_THAT(ui.texts(), IsEmpty());
    EXPECT_TRUE(dumped.completed());
    EXPECT_THAT(dumped.exceptions, ElementsAre("Unable to write 101 Date ", "Unable to write 102 Time ",
                                               "Unable to write 103 Unit MAC Address "));
    // A refused value write sends no level write, as SY 101 shows; both meter directories and
    // recipe instance 2 get level writes, recipe instance 3 does not.
    EXPECT_FALSE(Contains(requests, CFormat("XC SY 101 %d", doc.securityLevel(code(5, 101)))));
    EXPECT_TRUE(Contains(requests, CFormat("XC P2 101 %d", doc.securityLevel(code(8, 101)))));
    EXPECT_TRUE(Contains(requests, CFormat("XC 02 001 %d", doc.securityLevel(code(13, 1)))));
    EXPECT_FALSE(Contains(requests, CFormat("XC 03 001 %d", doc.securityLevel(code(14, 1)))));
    // The meter rule skips this code in dumps as it does in reads.
    EXPECT_FALSE(Contains(requests, "PC P2 201 " + doc.valueText(code(8, 201))));

    // The simulator saved what it was given at the log-off.
    ASSERT_EQ(sim.stop(), 0);
    CCorvaneDoc controller;
    SilentInteraction silent;
    ASSERT_TRUE(LoadDataFile(controller, path("controller.mlb"), silent).ok());
    // Read-only codes are left out because the controller refused them, and skipped codes because
    // they were never sent.
    ExpectSameValues(doc, controller, [](const DBParam& p) { return !SkippedByMeterRule(p) && !p.isReadOnly(); });
}

TEST_F(ReadDumpDump, ReadThenDumpRoundTripOverMinicomputerFraming)
{
    CCorvaneDoc source;
    Fill(source);
    ASSERT_TRUE(SaveDataFile(source, path("first.mlb")).ok());
    // The first simulator serves the filled file; ReadAll over the pseudo terminal must reproduce
    // it.
    startPty({"--file", path("first.mlb")});
    outcome = ReadAll(doc, link, progress);
    // The link uses protocol index 1, which startPty set in the settings for COM1.
    EXPECT_EQ(link.protocol()->protocolIndex(), 1);
    EXPECT_THAT(ui.messages, IsEmpty());
    ExpectSameValues(source, doc, [](const DBParam& p) { return !SkippedByMeterRule(p) && !IsClock(p); });

    SimProcess second;
    // A second simulator on its own terminal receives the dump; the same COM1 slot is pointed at
    // it and the protocol released so the next command opens the new device.
    ASSERT_TRUE(second.start({"--pty", "--framing", "mini", "--file", path("second.mlb")})) << second.error();
    settings.setDevicePath(1, second.devicePath());
    link.releaseProtocol();
    // Only the blend meter folder is dumped: 66 of its codes are written and each is read back.
    doc.setCurrentDirectory(kBlendMeterDirectory);
    progress = FakeProgress();
    const ValueTransfer dumped = DumpSelectedFolder(doc, link, progress);
    outcome = dumped;
    EXPECT_THAT(ui.messages, IsEmpty());
    expectCompleted();
    EXPECT_EQ(Count(second.requests(), "PC P1 "), 66);
    // Read back over this framing, every value as written.
    EXPECT_EQ(Count(second.requests(), "PV P1 "), 66);
    EXPECT_THAT(dumped.exceptions, IsEmpty());
    ASSERT_EQ(second.stop(), 0);

    CCorvaneDoc controller;
    SilentInteraction silent;
    ASSERT_TRUE(LoadDataFile(controller, path("second.mlb"), silent).ok());
    // Every blend meter code not skipped must arrive in the second simulator's saved file with the
    // original source's value and level.
    for (const DBParam& p : doc.chain().directory(kBlendMeterDirectory)) {
        if (SkippedByMeterRule(p))
            continue;
        const DBParam* q = controller.chain().find(kBlendMeterDirectory, p.CommandCode());
        EXPECT_EQ(controller.valueText(*q), source.valueText(p)) << p.entry().description;
        EXPECT_EQ(controller.securityLevel(*q), source.securityLevel(p)) << p.entry().description;
    }
}

TEST_F(ReadDumpDump, FolderDumpSkipsReadOnlyCodesCodesWithoutValueAndLevelZero)
{
    startTcp();
    connect();
    doc.setCurrentDirectory(5);
    // A read-only code with a value, which the folder dump does not send.
    ASSERT_TRUE(doc.setValue(code(5, 101), "01/02/03", 1));
    ASSERT_TRUE(doc.setValue(code(5, 111), "1", 2));
    // Level 0: the value is written without a level write.
    ASSERT_TRUE(doc.setValue(code(5, 113), "2", 0));
    ASSERT_TRUE(doc.setValue(code(5, 194), "2", 0)); // no security attribute
    outcome = DumpSelectedFolder(doc, link, progress);
    // Writes go to SY 111 with its level, then SY 113 and SY 194 without one; the read back asks
    // for each written value and the one level written; a PV SY 111, the write PC SY 111 1 and LO
    // close the dump.
    EXPECT_THAT(sim.requests(),
                ElementsAre("PV SY 111", "PC SY 111 1", "XC SY 111 2", "PC SY 113 2",
                            "PC SY 194 " + doc.valueText(code(5, 194)), "PV SY 111", "XV SY 111", "PV SY 113",
                            "PV SY 194", "PV SY 111", "PC SY 111 1", "LO"));
    EXPECT_THAT(ui.messages, IsEmpty());
    expectCompleted();
}

TEST_F(ReadDumpDump, RejectedWrite)
{
    struct Case {
        ValueTransfer (*run)(CCorvaneDoc&, ControllerLink&, Progress&);
        const char* text;
        bool asked;
        bool levelWritten;
    };
    // A folder dump names the rejected write with "Program Code Not Used", asks Ok or Cancel and,
    // answered Ok, still writes 103's level; a full dump only reports it and skips the level. Both
    // go on to 104 and end with LO.
    const Case cases[] = {
        {DumpFolder, "Unable to write 103 Pulse Output Units - Program Code Not Used", true, true},
        {DumpEverything, "Unable to write 103 Pulse Output Units", false, false},
    };
    startTcp({"--reject", "CF:103"});
    connect();
    doc.setCurrentDirectory(kPulseOutputs);
    fillPulseOutputs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ui.messages.clear();
        ui.buttons.clear();
        ui.answers = {Answer::Ok};
        sim.clearRequests();
        progress = FakeProgress();
        outcome = c.run(doc, link, progress);
        const auto requests = sim.requests();
        EXPECT_THAT(ui.texts(), ElementsAre(c.text));
        EXPECT_EQ(ui.buttons.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(Contains(requests, "XC CF 103 2"), c.levelWritten);
        EXPECT_TRUE(Contains(requests, pc(104)));
        EXPECT_EQ(requests.back(), "LO");
    }
}

TEST_F(ReadDumpDump, RefusedLevelNamesTheCodesOwnDirectory)
{
    startTcp({"--reject", "XC:*"});
    connect();
    doc.setCurrentDirectory(kWildMeterDirectory);
    ASSERT_TRUE(doc.setValue(code(kWildMeterDirectory, 101), "P", 2));
    ASSERT_TRUE(doc.setValue(code(kWildMeterDirectory, 102), "Q", 0));
    outcome = DumpSelectedFolder(doc, link, progress);
    // The refused level write of 101 is reported in a box that asks nothing; 102, at level 0, is
    // still written and the dump completes.
    EXPECT_THAT(ui.texts(), ElementsAre("Unable to set security level 2 for Wild Stream Meter 101 Product ID\n"));
    EXPECT_TRUE(Contains(sim.requests(), "PC P2 102 " + doc.valueText(code(kWildMeterDirectory, 102))));
    expectCompleted();
}

TEST_F(ReadDumpDump, TimeoutOnAWriteAsksAbortRetryIgnore)
{
    struct Case {
        ValueTransfer (*run)(CCorvaneDoc&, ControllerLink&, Progress&);
        Answer answer;
        std::vector<std::string> tail; // requests after the write of CF 104
    };
    fillPulseOutputs();
    const std::string pc104 = pc(104), pc105 = pc(105);
    // How a finished dump ends here: PV SY 111, a write of SY 111 and LO.
    const std::vector<std::string> logOff{"PV SY 111", "PC SY 111 0", "LO"};
    auto with = [&](std::vector<std::string> v) {
        v.insert(v.end(), logOff.begin(), logOff.end());
        return v;
    };
    // Without the read back; Abort leaves program mode too, writing nothing more
    // (its contact skips the access test).
    const Case cases[] = {
        {DumpFolderUnread, Answer::Abort, {"XC CF 104 2", pc105, "PV SY 111", "LO"}},
        {DumpFolderUnread, Answer::Retry, with({"XC CF 104 2", pc105, pc105, "XC CF 105 2"})},
        {DumpFolderUnread, Answer::Ignore, with({"XC CF 104 2", pc105, "XC CF 105 2"})},
        {DumpEverythingUnread, Answer::Ignore, with({"XC CF 104 2", pc105})},
    };
    // Retry writes CF 105 again before its level; after Ignore the folder dump still writes 105's
    // level but the full dump does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // Request 11 is the write of CF 105: contact (2), then two per code.
        startSilentEvery("11", c.answer);

        outcome = c.run(doc, link, progress);
        auto requests = sim.requests();
        ASSERT_GE(requests.size(), 9u);
        EXPECT_EQ(requests[8], pc104);
        EXPECT_EQ(std::vector<std::string>(requests.begin() + 9, requests.end()), c.tail);
        if (c.answer == Answer::Abort) {
            // Abort adds the left-program-mode box, and the outcome message joins both texts.
            EXPECT_THAT(ui.texts(), ElementsAre("Timeout waiting for response", kLeftProgramMode));
            EXPECT_EQ(outcome.message, std::string("Timeout waiting for response\n") + kLeftProgramMode);
        } else {
            EXPECT_THAT(ui.texts(), ElementsAre("Timeout waiting for response"));
        }
        EXPECT_THAT(ui.buttons, ElementsAre(Buttons::AbortRetryIgnore));
        EXPECT_TRUE(refreshedDuringWork());
        expectFinished(c.answer != Answer::Abort);
    }
}

TEST_F(ReadDumpDump, FailedSendAndCancelLeaveProgramMode)
{
    startTcp();
    doc.setCurrentDirectory(kPulseOutputs);
    fillPulseOutputs();

    // Fails every write of CF 103, whatever value follows the code.
    link.UseProtocol(std::make_unique<RelayProtocol>(
        sim.tcpPort(), FailingOn([](std::string_view c) { return c.starts_with("PC CF 103"); })));
    connect();
    outcome = DumpSelectedFolder(doc, link, progress);
    // The send failure shows two boxes that ask nothing, the second informational; the dump then
    // sends PV SY 111 and LO without the SY 111 write a finished dump makes.
    EXPECT_THAT(ui.texts(), ElementsAre("Error in transmission of 103 Pulse Output Units", kLeftProgramMode));
    EXPECT_EQ(ui.messages[1].icon, MessageIcon::Information);
    EXPECT_THAT(ui.buttons, IsEmpty());
    auto requests = sim.requests();
    EXPECT_THAT(std::vector<std::string>(requests.end() - 3, requests.end()),
                ElementsAre("XC CF 102 2", "PV SY 111", "LO"));
    EXPECT_EQ(outcome.message, std::string("Error in transmission of 103 Pulse Output Units\n") + kLeftProgramMode);
    expectStoppedWithoutFinish();

    // The window's Cancel (Ctrl+C in corvane-cli) mid-dump.
    connect();
    progress = FakeProgress();
    // Cancelled after two steps: nothing is read back and the dump leaves program mode with PV SY
    // 111 and LO, the only box being the left-program-mode one.
    progress.cancelAfter = 2;
    outcome = DumpAll(doc, link, progress);
    requests = sim.requests();
    EXPECT_THAT(std::vector<std::string>(requests.end() - 2, requests.end()), ElementsAre("PV SY 111", "LO"));
    EXPECT_FALSE(Contains(requests, "PV CF 101"));
    EXPECT_THAT(ui.texts(), ElementsAre(kLeftProgramMode));
    EXPECT_EQ(outcome.message, kLeftProgramMode);
    expectStoppedWithoutFinish(OutcomeKind::Cancelled);
}

TEST_F(ReadDumpDump, AStopOnADeadLineSaysTheControllerStaysInProgramMode)
{
    // Contact (2), then CF 101 and 102 with their levels; the write of CF 103 gets no reply.
    startTcp({"--silent-after", "6"});
    doc.setCurrentDirectory(kPulseOutputs);
    fillPulseOutputs();
    // Abort on a silent line: LO is still sent, but the second box is the stays-in-program-mode
    // warning rather than the information box.
    ui.answers = {Answer::Abort};
    outcome = DumpSelectedFolder(doc, link, progress);
    EXPECT_THAT(ui.texts(), ElementsAre("Timeout waiting for response", kStaysInProgramMode));
    EXPECT_EQ(ui.messages[1].icon, MessageIcon::Warning);
    EXPECT_EQ(outcome.message, std::string("Timeout waiting for response\n") + kStaysInProgramMode);
    EXPECT_EQ(sim.requests().back(), "LO");
    expectStoppedWithoutFinish();
}

// --- reading back what was written ---------------------------------------

TEST_F(ReadDumpDump, WhatComesBackOtherThanWrittenIsAnException)
{
    fillPulseOutputs();
    const std::string written104 = pc(104);
    struct Case {
        ValueTransfer (*run)(CCorvaneDoc&, ControllerLink&, Progress&);
        std::vector<std::string> exceptions;
        int readBacks;
    };
    // With the read back, ten reads, a value and a level for each of five codes, find 102's level
    // and 104's value other than written and record each as an exception; without it nothing is
    // read and nothing is found.
    const Case cases[] = {
        {DumpFolder,
         {"Read back 102 Pulse Out 1 Pulses/Amount: security level 3, written 2",
          "Read back 104 Pulse Out 1 Max Frequency: 2500, written " + doc.valueText(code(kPulseOutputs, 104))},
         10},
        {DumpFolderUnread, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readBacks);
        // A relay on the way changes one value and one level.
        startTcp();
        // The relay changes the value write of 104 and the level write of 102 on their way, so the
        // controller holds values other than the document's.
        link.UseProtocol(std::make_unique<RelayProtocol>(sim.tcpPort(), [&](std::string_view command) {
            if (command == written104)
                return std::string("PC CF 104 2500");
            return std::string(command == "XC CF 102 2" ? "XC CF 102 3" : command);
        }));
        connect();
        doc.setCurrentDirectory(kPulseOutputs);
        progress = FakeProgress();
        const ValueTransfer dumped = c.run(doc, link, progress);
        outcome = dumped;
        const auto requests = sim.requests();
        EXPECT_EQ(Count(requests, "PV CF ") + Count(requests, "XV CF "), c.readBacks);
        EXPECT_EQ(dumped.exceptions, c.exceptions);
        // Completed with exceptions, not failed; the mismatches are no message boxes.
        expectCompleted();
        EXPECT_THAT(ui.messages, IsEmpty());
        // Mismatches do not stop the log-off.
        EXPECT_EQ(requests.back(), "LO");
    }
}

TEST_F(ReadDumpDump, TheClockWrittenIsNotReadBack)
{
    // The simulator refuses the clock; a relay makes the writes ones it takes.
    ASSERT_TRUE(doc.setValue(code(5, 101), "01/02/03", 2));
    ASSERT_TRUE(doc.setValue(code(5, 102), "10:11:12", 0));
    startTcp();
    // Every write starting with PC SY 10, the clock's among them, reaches the simulator as one it
    // takes; the date and time are still not read back and give no exception.
    link.UseProtocol(std::make_unique<RelayProtocol>(sim.tcpPort(), [](std::string_view command) {
        return std::string(command.starts_with("PC SY 10") ? "PC SY 111 1" : command);
    }));
    connect();
    const ValueTransfer dumped = DumpAll(doc, link, progress);
    const auto requests = sim.requests();
    EXPECT_TRUE(dumped.completed()) << dumped.message;
    EXPECT_THAT(dumped.exceptions, IsEmpty());
    EXPECT_FALSE(Contains(requests, "PV SY 101"));
    EXPECT_FALSE(Contains(requests, "PV SY 102"));
    EXPECT_TRUE(Contains(requests, "XV SY 101")); // its level does not move by itself
}

TEST_F(ReadDumpDump, AReadBackThatFailsAsksWhatAReadAsks)
{
    struct Case {
        std::vector<std::string> sim;
        Answer answer;
        std::vector<std::string> exceptions;
        OutcomeKind kind;
        int valueReadBacks;
    };
    // Contact (2), five codes with levels (10), then the read back; request 15 is "PV CF 102".
    const Case cases[] = {
        {{"--silent-every", "15"}, Answer::Retry, {}, OutcomeKind::Completed, 6},
        {{"--silent-every", "15"}, Answer::Ignore, {"Could not read back 102 Pulse Out 1 Pulses/Amount"},
         OutcomeKind::Completed, 5},
        {{"--silent-every", "15"}, Answer::Abort, {}, OutcomeKind::Failed, 2},
        // A refused read asks nothing.
        {{"--reject", "XV:*"}, Answer::Ok,
         {"Could not read back the security level of 101 Pulse Output Function",
          "Could not read back the security level of 102 Pulse Out 1 Pulses/Amount",
          "Could not read back the security level of 103 Pulse Output Units",
          "Could not read back the security level of 104 Pulse Out 1 Max Frequency",
          "Could not read back the security level of 105 Pulse Out Prd"},
         OutcomeKind::Completed, 5},
    };
    fillPulseOutputs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sim[0] + " " + std::to_string(static_cast<int>(c.answer)));
        startTcp(c.sim);
        doc.setCurrentDirectory(kPulseOutputs);
        ui.messages.clear();
        ui.buttons.clear();
        ui.answers = {c.answer};
        progress = FakeProgress();
        // Retry sends PV CF 102 again (six value reads), Ignore records an exception and goes on
        // (five), and Abort ends after two value reads and fails with the left-program-mode text
        // joined on; a refused level read asks nothing and gives one exception per code.
        const ValueTransfer dumped = DumpSelectedFolder(doc, link, progress);
        const auto requests = sim.requests();
        EXPECT_EQ(dumped.kind, c.kind) << dumped.message;
        EXPECT_EQ(dumped.exceptions, c.exceptions);
        EXPECT_EQ(Count(requests, "PV CF "), c.valueReadBacks);
        EXPECT_EQ(requests.back(), "LO");
        // The refused case shows no box, so the box checks below apply to the timeout cases only.
        if (c.sim[0] == "--reject") {
            EXPECT_THAT(ui.messages, IsEmpty());
            continue;
        }
        EXPECT_EQ(ui.buttons, std::vector<Buttons>{Buttons::AbortRetryIgnore});
        EXPECT_EQ(ui.messages[0].text, "Timeout waiting for response");
        if (c.kind == OutcomeKind::Failed) {
            EXPECT_EQ(dumped.message, std::string("Timeout waiting for response\n") + kLeftProgramMode);
        }
    }
}

} // namespace
} // namespace corvane::testing
