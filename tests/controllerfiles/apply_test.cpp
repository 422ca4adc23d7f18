// Writing an apply's codes to pellion-sim: what the controller took is read
// back before "LO", and a stop in program mode tells it to leave.

#include "controllerfiles/apply.h"

#include "common/cformat.h"
#include "device/devicefixture.h"
#include "device/relayprotocol.h"
#include "device/writeback.h"

#include <gmock/gmock.h>

namespace corvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Directory of the pulse-output codes 101 and 104 that every test writes.
constexpr int kPulseOutputs = 1;

// source holds the values to apply and current the controller's state as the plan sees it; each is
// a configuration-only snapshot.
class ApplyWrites : public SimLinkTest {
protected:
    Snapshot source, current;

    void SetUp() override
    {
        SimLinkTest::SetUp();
        for (Snapshot* s : {&source, &current}) {
            s->parts.add(SnapshotPart::Config);
            s->config = std::make_unique<CCorvaneDoc>();
        }
        // The controller is taken to hold nothing: both codes are written with their levels.
        for (int number : {101, 104})
            ASSERT_TRUE(source.config->setValue(code(number), "1", 2));
    }

    DBParam& code(int number) { return *source.config->chain().find(kPulseOutputs, number); }
    // The write request the simulator should log for a code: its PC command and the value text
    // from source.
    std::string pc(int number)
    {
        return CodeCommand("PC", code(number)) + " " + source.config->valueText(code(number));
    }

    // Plans source against current, expects both codes in the plan, then writes it over the link
    // with the fake progress and ui.
    AppliedWrites write(const ApplyOptions& options = {})
    {
        auto planned = PlanApply(source, current, options, ui);
        EXPECT_TRUE(planned.completed()) << planned.outcome.message;
        EXPECT_EQ(planned.value.codes.size(), 2u);
        return WritePlan(source, planned.value, doc, link, {}, ui, progress, options);
    }

    std::vector<std::string> requests() const { return sim.requests(); }
};

// With verify on, each code is read back (PV, XV) before LO, and the value the relay changed is
// reported as an exception; with verify off nothing is read back and the change goes unnoticed.
TEST_F(ApplyWrites, WhatComesBackOtherThanWrittenIsAnException)
{
    struct Case {
        bool verify;
        std::vector<std::string> sent;
        std::vector<std::string> exceptions;
    };
    const std::string changed = "PC CF 104 2500";
    const Case cases[] = {
        {true,
         {pc(101), "XC CF 101 2", changed, "XC CF 104 2", "PV CF 101", "XV CF 101", "PV CF 104", "XV CF 104", "LO"},
         {"Read back 104 Pulse Out 1 Max Frequency: 2500, written 0001"}},
        {false, {pc(101), "XC CF 101 2", changed, "XC CF 104 2", "LO"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verify);
        startTcp();
        // A relay on the way changes the value of 104.
        link.UseProtocol(std::make_unique<RelayProtocol>(sim.tcpPort(), Changing(pc(104), changed)));
        connect();
        progress = FakeProgress();
        const AppliedWrites written = write({.verify = c.verify});
        EXPECT_TRUE(written.completed()) << written.message;
        EXPECT_EQ(requests(), c.sent);
        EXPECT_EQ(written.exceptions, c.exceptions);
        EXPECT_EQ(written.codesWritten, 2);
        EXPECT_THAT(ui.messages, IsEmpty());
    }
}

// Both cases stop after one of the two codes, with LO as the last logged request and no read back;
// the message tells whether the controller left program mode.
TEST_F(ApplyWrites, AStopInProgramModeSendsLOWhenTheLineAnswers)
{
    struct Case {
        const char* silentAfter; // requests answered: the contact's three, then the writes
        std::optional<int> cancelAfter;
        OutcomeKind kind;
        std::string message;
    };
    const Case cases[] = {
        {"100", 1, OutcomeKind::Cancelled,
         std::string("The apply was cancelled.\nWritten: 1 of 2 code(s). Not written: 1 code(s).\n") +
             kLeftProgramMode},
        {"5", std::nullopt, OutcomeKind::Failed,
         std::string("Timeout waiting for response while writing 104 Pulse Out 1 Max Frequency\n"
                     "Written: 1 of 2 code(s). Not written: 1 code(s).\n") +
             kStaysInProgramMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.silentAfter);
        // With "5", the three contact requests and the PC and XC of 101 are answered, so the PC of
        // 104 times out.
        startTcp({"--silent-after", c.silentAfter});
        connect();
        progress = FakeProgress();
        progress.cancelAfter = c.cancelAfter;
        const AppliedWrites written = write();
        EXPECT_EQ(written.kind, c.kind);
        EXPECT_EQ(written.message, c.message);
        EXPECT_EQ(written.codesWritten, 1);
        ASSERT_EQ(written.done.size(), 1u);
        EXPECT_EQ(written.done[0].index, 0u);
        EXPECT_TRUE(written.changed);
        EXPECT_TRUE(progress.closed);
        const auto sent = requests();
        EXPECT_EQ(sent.back(), "LO");
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "PV CF 101"), 0) << "no read back after a stop";
    }
}

TEST_F(ApplyWrites, NoProgramModeAccessRefusesAtTheFirstWrite)
{
    startTcp({"--refuse-program"});
    // Only read access is granted, so the first PC is refused and it is the only request sent.
    connect(ConnectionState::ReadAccess);
    progress = FakeProgress();
    const AppliedWrites written = write();
    EXPECT_EQ(written.kind, OutcomeKind::Refused);
    EXPECT_TRUE(written.message.starts_with("Pellion.net answers but grants no program-mode access (")) << written.message;
    EXPECT_TRUE(written.message.ends_with("); nothing was written.")) << written.message;
    EXPECT_THAT(written.done, IsEmpty());
    EXPECT_FALSE(written.changed);
    EXPECT_THAT(written.exceptions, IsEmpty());
    // The refused first write is all: no second code, no read back, no "LO".
    EXPECT_EQ(requests(), std::vector<std::string>{pc(101)});
}

TEST_F(ApplyWrites, AWriteWithoutItsReplyAsksAbortRetryIgnore)
{
    // Request 4 is the first write (the contact takes three), 8 a level,
    // 12 a read back; 16, the log-off's contact, is past the writes.
    startTcp({"--silent-every", "4"});
    connect();
    progress = FakeProgress();
    // The ui answers Retry to each prompt from a queue of six, so each silent request is sent
    // again and both codes get written with no exceptions.
    ui.answers.assign(6, Answer::Retry);
    const AppliedWrites written = write();
    EXPECT_THAT(written.exceptions, IsEmpty());
    EXPECT_EQ(written.codesWritten, 2);
    ASSERT_FALSE(ui.messages.empty());
    // The prompt's text is the plain timeout message.
    EXPECT_EQ(ui.messages[0].text, "Timeout waiting for response");
}

} // namespace
} // namespace corvane::testing
