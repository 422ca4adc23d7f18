/*
 * Tests the edit sequence for one program code. PrepareEditor builds an editor setup from the
 * code's stored value and level. CheckEditorInput turns the editor's input into value text or a
 * refusal message. RunEditSequence runs the whole edit. Offline, the sequence stores the value and
 * level in the document. Online, it sends a PC for the value and then an XC only when the level
 * changes; a refused PC or a dropped link leaves the document unmodified, while a failed XC keeps
 * the new value and the old level.
 */
#include "configdoc/editsequence.h"

#include "device/devicefixture.h"
#include "dictionary/dbparam.h"

#include <gtest/gtest.h>

#include <optional>

namespace corvane::testing {
namespace {

// Fixture over the simulated link: the editor callback counts its runs and keeps the last setup it
// was given, so tests can tell whether an editor was shown at all.
class EditSequence : public SimLinkTest {
protected:
    int editorRuns = 0;
    std::optional<EditorSetup> shown;

    // Looks up a code by directory and number, reporting the pair if the chain has no such code.
    DBParam& code(int directory, int number)
    {
        DBParam* p = doc.chain().find(directory, number);
        EXPECT_NE(p, nullptr) << directory << "/" << number;
        return *p;
    }

    // Runs the sequence with an editor that answers `result` (none: Cancel).
    bool edit(DBParam& p, std::optional<EditResult> result)
    {
        // The callback captures `result` by reference and hands it back unchanged, so a test
        // decides what the editor answers while the sequence decides whether to ask.
        return RunEditSequence(doc, p, ui, [&](const EditorSetup& setup) {
            ++editorRuns;
            shown = setup;
            return result;
        });
    }

    // Requests the simulator received since it started or since the last clearRequests call.
    std::vector<std::string> sent() const { return sim.requests(); }
};

TEST_F(EditSequence, EditorStartsFromTheStoredValue)
{
    ASSERT_TRUE(doc.setValue(code(9, 611), "5", 2));
    ASSERT_TRUE(doc.setValue(code(2, 201), "3"));
    ASSERT_TRUE(doc.setValue(code(10, 721), "3232235777")); // 192.168.1.1
    ASSERT_TRUE(doc.setValue(code(5, 112), "GPM", 3));

    const EditorSetup alarm = PrepareEditor(doc, code(9, 611));
    EXPECT_EQ(alarm.kind, EditorKind::Alarm);
    // The alarm value is read as bits, with bit i setting check i: 5 is 1 + 4, so checks 0 and 2
    // are on, matching the input cases below where 8 sets only the fourth check and 15 sets all
    // four.
    EXPECT_EQ(alarm.alarmChecks, (std::array<bool, 4>{true, false, true, false}));
    // Level 2 was stored, so the index is the level minus one; the text code below shows the same,
    // with level 3 giving index 2.
    EXPECT_EQ(alarm.securityIndex, 1);

    const EditorSetup list = PrepareEditor(doc, code(2, 201));
    EXPECT_EQ(list.kind, EditorKind::List);
    // One line per option 0 to 9, each starting with its two-digit number.
    ASSERT_EQ(list.optionLines.size(), 10u);
    EXPECT_EQ(list.optionLines.front().substr(0, 3), "00 ");
    EXPECT_EQ(list.optionLines.back().substr(0, 3), "09 ");
    EXPECT_EQ(list.option, 3);
    EXPECT_EQ(list.securityIndex, -1); // no level stored yet

    const EditorSetup ip = PrepareEditor(doc, code(10, 721));
    EXPECT_EQ(ip.kind, EditorKind::IPAddress);
    EXPECT_EQ(ip.address, 0xC0A80101u);

    const EditorSetup text = PrepareEditor(doc, code(5, 112));
    EXPECT_EQ(text.kind, EditorKind::General);
    EXPECT_TRUE(text.isText);
    EXPECT_EQ(text.currentValue, "GPM");
    EXPECT_EQ(text.securityIndex, 2);
    // The hint is built from the code's maximum text length, here 3.
    EXPECT_EQ(text.hint, "Enter up to 3 characters of text");
    EXPECT_EQ(text.helpId, code(5, 112).HelpContextId());
    EXPECT_FALSE(text.helpText.empty());

    // Code 5/194 carries no security level at all, so its editor offers none.
    EXPECT_FALSE(PrepareEditor(doc, code(5, 194)).hasLevel);
}

TEST_F(EditSequence, EditorInputBecomesValueText)
{
    // Each case gives either accepted text or a refusal: "12.7" keeps only its whole part, "12abc"
    // and "100" are refused with the range, a time gets an upper-case suffix, and an address
    // becomes its decimal text.
    struct Case {
        int directory, number;
        EditorInput input;
        const char* text;  // accepted value text, or
        const char* error; // the refusal
    } cases[] = {
        {9, 611, {.alarmChecks = {false, false, false, true}}, "8", nullptr},
        {9, 611, {.alarmChecks = {true, true, true, true}}, "15", nullptr},
        {2, 201, {.option = 3}, "3", nullptr},
        {2, 201, {.option = std::nullopt}, nullptr, "Enter a number between 0 and 9."},
        {5, 131, {.typed = "12.7"}, "12", nullptr},
        {5, 131, {.typed = "100"}, nullptr, "Enter a number between 0 and 99."},
        {5, 131, {.typed = "12abc"}, nullptr, "Enter a number between 0 and 99."},
        {5, 112, {.typed = "GPMX"}, nullptr, "Enter no more than 3 characters."},
        {10, 737, {.typed = "13:30P"}, nullptr, kTimeOfDayMessage},
        {10, 737, {.typed = "07:15a"}, "07:15A", nullptr},
        {10, 721, {.address = 0x7F000001}, "2130706433", nullptr},
    };
    for (const Case& c : cases) {
        const DBParam& p = code(c.directory, c.number);
        const NewValue v = CheckEditorInput(p.entry(), ChooseEditor(p.entry()), c.input, 0);
        SCOPED_TRACE(p.description());
        if (c.error) {
            ASSERT_FALSE(v.ok());
            EXPECT_EQ(v.message, c.error);
        } else {
            ASSERT_TRUE(v.ok()) << v.message;
            EXPECT_EQ(v.value, c.text);
        }
    }
}

TEST_F(EditSequence, ReadOnlyCodeGetsItsMessageAndNoEditor)
{
    DBParam& date = code(5, 101);
    ASSERT_TRUE(date.isReadOnly());
    // A read-only code returns false before any editor runs, shows its own message and stores
    // nothing.
    EXPECT_FALSE(edit(date, EditResult{"01/01/24", 0}));
    EXPECT_EQ(editorRuns, 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "You can only read this program code.\nUse the SD command in Terminal Emulator to set time/date.");
    EXPECT_FALSE(date.hasValue());
    EXPECT_FALSE(doc.isModified());
}

TEST_F(EditSequence, OfflineStoresValueAndLevel)
{
    DBParam& timeout = code(10, 705);
    // Cancel returns false even though the editor ran once, and nothing is stored.
    EXPECT_FALSE(edit(timeout, std::nullopt)); // Cancel
    EXPECT_EQ(editorRuns, 1);
    EXPECT_FALSE(timeout.hasValue());
    EXPECT_FALSE(doc.isModified());

    EXPECT_TRUE(edit(timeout, EditResult{"30", 2}));
    // The stored text is the document's formatted form, padded to three digits.
    EXPECT_EQ(doc.valueText(timeout), "030");
    EXPECT_EQ(doc.securityLevel(timeout), 2);
    EXPECT_TRUE(timeout.hasValue());
    EXPECT_TRUE(doc.isModified());
    EXPECT_TRUE(ui.messages.empty());

    // Directory 8 holds the second meter's copy; the first stays as it was.
    EXPECT_TRUE(edit(code(8, 301), EditResult{"2.5", 0}));
    // A fractional value is stored in its fixed-width form with three decimals.
    EXPECT_EQ(doc.valueText(code(8, 301)), "0002.500");
    EXPECT_FALSE(code(7, 301).hasValue());
}

TEST_F(EditSequence, OnlineSendsPcThenXcOnlyForANewLevel)
{
    startTcp();
    connect();
    DBParam& timeout = code(10, 705);
    ASSERT_TRUE(doc.setValue(timeout, "10", 1));

    EXPECT_TRUE(edit(timeout, EditResult{"30", 1})); // same level: no XC
    // Online, the value goes out as a PC with the directory mnemonic and the code number; the
    // level is unchanged, so no XC follows.
    EXPECT_EQ(sent(), (std::vector<std::string>{"PC SY 705 30"}));
    EXPECT_EQ(doc.valueText(timeout), "030");

    sim.clearRequests();
    EXPECT_TRUE(edit(timeout, EditResult{"45", 3}));
    // A different level adds an XC after the PC, and the document takes the new level.
    EXPECT_EQ(sent(), (std::vector<std::string>{"PC SY 705 45", "XC SY 705 3"}));
    EXPECT_EQ(doc.securityLevel(timeout), 3);
    EXPECT_TRUE(doc.isModified());
    EXPECT_TRUE(ui.messages.empty());

    // A code without a level never gets an XC; the second meter goes to P2.
    sim.clearRequests();
    EXPECT_TRUE(edit(code(5, 194), EditResult{"2", 0}));
    EXPECT_TRUE(edit(code(8, 301), EditResult{"2.5", 2}));
    // Directory 8 is addressed as P2 and directory 5 as SY in both the PC and the XC.
    EXPECT_EQ(sent(), (std::vector<std::string>{"PC SY 194 2", "PC P2 301 2.5", "XC P2 301 2"}));
}

TEST_F(EditSequence, RejectedPcChangesNothing)
{
    startTcp({"--refuse-program"});
    // The simulator refuses every program command, so the PC fails while the connection stays up.
    connect(ConnectionState::ReadAccess); // still online: reads work, every change is refused
    DBParam& timeout = code(10, 705);

    EXPECT_FALSE(edit(timeout, EditResult{"30", 2}));
    EXPECT_EQ(sent(), (std::vector<std::string>{"PC SY 705 30"}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Command Rejected -  - Security Access Not Available");
    EXPECT_FALSE(timeout.hasValue());
    // With no value stored, the value text is the code's zero form and the level reads 0.
    EXPECT_EQ(doc.valueText(timeout), "000");
    EXPECT_EQ(doc.securityLevel(timeout), 0);
    EXPECT_FALSE(doc.isModified());
}

TEST_F(EditSequence, FailedXcKeepsTheValueAndTheOldLevel)
{
    // Every XC is rejected, but PCs still succeed.
    startTcp({"--reject", "XC:*"});
    connect();
    struct Case {
        int directory, number;
        const char* value;
        const char* message;
    } cases[] = {
        {8, 301, "2.5", "Unable to set security level 2 for Wild Stream Meter 301 K Factor\n"},
        {16, 4, "50", "Unable to set security level 2 for Recipe 5 004 Blend Percent\n"},
    };
    for (const Case& c : cases) {
        ui.messages.clear();
        DBParam& p = code(c.directory, c.number);
        // The edit counts as done because the value was accepted; only the level change failed.
        EXPECT_TRUE(edit(p, EditResult{c.value, 2}));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, c.message);
        EXPECT_TRUE(p.hasValue());
        // The level stays at its old value, 0, while the new value is kept.
        EXPECT_EQ(doc.securityLevel(p), 0);
    }
    // "50" is stored in the recipe code's fixed form with two decimals.
    EXPECT_EQ(doc.valueText(code(16, 4)), "050.00");
}

TEST_F(EditSequence, LinkFailureReportsAndStoresNothing)
{
    startTcp();
    connect();
    // Stopping the simulator after connecting makes the PC fail on the link itself.
    sim.stop();
    DBParam& timeout = code(10, 705);
    EXPECT_FALSE(edit(timeout, EditResult{"30", 0}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_FALSE(timeout.hasValue());
    EXPECT_FALSE(doc.isModified());
}

} // namespace
} // namespace corvane::testing
