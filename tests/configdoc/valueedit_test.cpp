#include "configdoc/valueedit.h"

#include "configdoc/corvanedoc.h"
#include "support/refused.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace corvane {
namespace {

using test::Refused;

class ValueEdit : public ::testing::Test {
protected:
    std::unique_ptr<CCorvaneDoc> doc = std::make_unique<CCorvaneDoc>();

    DBParam& code(int directory, int number)
    {
        DBParam* p = doc->chain().find(directory, number);
        EXPECT_NE(p, nullptr) << directory << "/" << number;
        return *p;
    }
    std::string shown(int directory, int number) { return code(directory, number).ValueText(doc->images()); }
};

TEST_F(ValueEdit, EditorChoiceFollowsCategoryOptionsAndType)
{
    struct Case {
        int directory, code;
        EditorKind kind;
    } cases[] = {
        {9, 611, EditorKind::Alarm},      // category 5
        {9, 681, EditorKind::Alarm},      // category 6
        {9, 602, EditorKind::List},       // category 3 with options
        {2, 201, EditorKind::List},
        {10, 721, EditorKind::IPAddress}, // category 3, uint32
        {10, 723, EditorKind::IPAddress},
        {7, 221, EditorKind::General},    // uint32 of category 10
        {5, 131, EditorKind::General},
        {10, 737, EditorKind::General},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseEditor(code(c.directory, c.code).entry()), c.kind) << c.code;
}

TEST_F(ValueEdit, NumbersMustLieInTheLimitsAndIntegersKeepTheWholePart)
{
    struct Case {
        int directory, code;
        const char* typed;
        const char* error; // nullptr: accepted
        const char* stored;
    } cases[] = {
        {5, 131, "12.7", nullptr, "12"}, // uint8 0..99
        {5, 131, "99", nullptr, "99"},
        {5, 131, "100", "Enter a number between 0 and 99.", nullptr},
        {5, 131, "99.5", "Enter a number between 0 and 99.", nullptr},
        {5, 131, "-0.5", "Enter a number between 0 and 99.", nullptr},
        {5, 131, "9e1", nullptr, "90"}, // checked as 90, so stored as 90
        {5, 131, "abc", "Enter a number between 0 and 99.", nullptr}, // not a number is no 0
        {5, 131, "nan", "Enter a number between 0 and 99.", nullptr},
        {4, 402, "9.99", nullptr, "09.99"}, // limits are single precision
        {4, 402, "-9.99", nullptr, "-9.99"},
        {4, 402, "9.991", "Enter a number between -9.99 and 9.99.", nullptr},
        {7, 512, "49", "Enter a number between 50 and 90.", nullptr},
        {10, 705, "30", nullptr, "030"},
        {5, 112, "ABCD", "Enter no more than 3 characters.", nullptr},
        {5, 112, "A,C", nullptr, "A,C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " for " + std::to_string(c.code));
        DBParam& p = code(c.directory, c.code);
        auto error = Refused(ApplyOfflineEdit(*doc, p, c.typed, std::nullopt));
        if (c.error) {
            EXPECT_EQ(error.value_or("accepted"), c.error);
        } else {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_EQ(shown(c.directory, c.code), c.stored);
        }
    }
}

// What the general editor, set and import make of a typed number: the whole
// text is the number, or it is refused with the range.
TEST_F(ValueEdit, TypedNumbersAreTheWholeTextWithinTheLimits)
{
    const DBEntry& count = code(5, 131).entry(); // uint8, 0 to 99
    const DBEntry& offset = code(4, 402).entry(); // float32, -9.99 to 9.99
    const std::string countRange = "Enter a number between 0 and 99.";
    const std::string offsetRange = "Enter a number between -9.99 and 9.99.";
    struct Case {
        const DBEntry& entry;
        const char* typed;
        std::string result; // the value text, or the refusal
    } cases[] = {
        {count, "12", "12"},
        {count, " 12 ", "12"},
        {count, "\t+3", "3"},
        {count, "12.7", "12"},
        {count, "9e1", "90"}, // exponents stay numbers; an integer code stores the value
        {count, "0", "0"},
        {count, "99", "99"},
        {count, "100", countRange},
        {count, "-0", countRange}, // no sign where the limits allow no negative number
        {count, "abc", countRange},
        {count, "12abc", countRange},
        {count, "12O5.5", countRange},
        {count, "1,234.5", countRange},
        {count, "1 2", countRange},
        {count, "++3", countRange},
        {count, "0x10", countRange},
        {count, "", countRange},
        {count, "  ", countRange},
        {offset, " -1.5 ", "-1.5"},
        {offset, "-0", "-0"},
        {offset, ".5", ".5"},
        {offset, "9.99", "9.99"},
        {offset, "1e-3", "1e-3"},
        {offset, "9.991", offsetRange},
        {offset, "1,5", offsetRange},
        {offset, "2.5kg", offsetRange},
        {offset, "nan", offsetRange},
        {offset, "inf", offsetRange},
        {offset, "", offsetRange},
    };
    for (const Case& c : cases) {
        const NewValue v = CheckGeneralValue(c.entry, c.typed, 0);
        EXPECT_EQ(v.ok() ? v.value : v.message, c.result) << "\"" << c.typed << "\"";
    }
    // A refused number leaves the code as it was.
    ASSERT_TRUE(ApplyOfflineEdit(*doc, code(5, 131), "7", std::nullopt).ok());
    EXPECT_EQ(Refused(ApplyOfflineEdit(*doc, code(5, 131), "12abc", std::nullopt)), countRange);
    EXPECT_EQ(shown(5, 131), "07");
}

TEST_F(ValueEdit, TimeOfDayGuardsCode737Only)
{
    const DBEntry& time = code(10, 737).entry();
    EXPECT_TRUE(UsesTimeOfDayCheck(time));
    EXPECT_FALSE(UsesTimeOfDayCheck(code(5, 112).entry()));

    struct Case {
        const char* typed;
        const char* stored; // nullptr: refused
    } cases[] = {
        {"12:30p", "12:30P"}, {"00:00A", "00:00A"}, {"23:59m", "23:59M"}, {"13:00M", "13:00M"},
        {"13:00P", nullptr},  {"24:00M", nullptr},  {"12:60A", nullptr},  {"1:30PM", nullptr},
        {"12:30 ", nullptr},  {"12:3a", nullptr},   {"-1:30A", nullptr},  {"", nullptr},
        {"1x:30A", nullptr},  {"x2:30A", nullptr},  {"12:x0P", nullptr},  {"12:3xM", nullptr},
        {" 1:30A", nullptr},  {"+1:30A", nullptr},  {"12:-1M", nullptr},
    };
    for (const Case& c : cases) {
        NewValue v = CheckGeneralValue(time, c.typed, 0);
        if (c.stored)
            EXPECT_EQ(v.value, c.stored) << c.typed;
        else
            EXPECT_EQ(Refused(v).value_or("accepted"), kTimeOfDayMessage) << c.typed;
    }
    // Any text of the right length is fine for other text codes.
    EXPECT_TRUE(CheckGeneralValue(code(5, 112).entry(), "1:x", 0).ok());
}

// Text is typed in UTF-8 and kept one byte a character in the code page of
// the character set: 852 for the default (Latin), 866 for Cyrillic.
TEST_F(ValueEdit, TextIsStoredInTheCodePageOfTheCharacterSet)
{
    const DBEntry& position = code(5, 121).entry(); // 21 characters
    const DBEntry& flowUnit = code(5, 112).entry(); // 3 characters
    struct Case {
        const DBEntry& entry;
        int charSet;
        const char* typed;
        std::string result; // the stored bytes, or the refusal
    } cases[] = {
        {position, 0, "Z\u00fcrich", "Z\x81rich"},
        {position, 1, "\u041c\u0438\u0440", "\x8C\xA8\xE0"},
        {flowUnit, 0, "Z\u00fcr", "Z\x81r"}, // the limit counts characters, not UTF-8 bytes
        {flowUnit, 0, "Z\u00fcri", "Enter no more than 3 characters."},
        {position, 0, "Espa\u00f1a",
         "The character \"\u00f1\" (U+00F1) is not in code page 852, the code page of the character set for "
         "text program codes; the text was not stored."},
        {position, 1, "Z\u00fcrich",
         "The character \"\u00fc\" (U+00FC) is not in code page 866, the code page of the character set for "
         "text program codes; the text was not stored."},
        {position, 0, "Z\xFCrich", "The text is not valid UTF-8 (byte 2); the text was not stored."},
        // A control character would break the frame that carries the value;
        // it is named before a length or time-of-day check could pass it.
        {code(5, 122).entry(), 0, "OK\n*01XC SY 111 3",
         "The value of 122 Ready Message holds the control character LF (0x0A), which the controller cannot "
         "take; the text was not stored."},
        {flowUnit, 1, "ab\x1B\x7F", "The value of 112 Flow Rate Descriptor holds the control character ESC "
                                    "(0x1B), which the controller cannot take; the text was not stored."},
        {code(10, 737).entry(), 0, "12:30P\r", "The value of 737 Summary Report Print Time holds the control "
                                               "character CR (0x0D), which the controller cannot take; the text "
                                               "was not stored."},
    };
    for (const Case& c : cases) {
        const NewValue v = CheckGeneralValue(c.entry, c.typed, c.charSet);
        EXPECT_EQ(v.ok() ? v.value : v.message, c.result) << c.typed;
    }
    // An offline edit converts with the document's character set.
    doc->textCharSet = 1;
    ASSERT_EQ(Refused(ApplyOfflineEdit(*doc, code(5, 121), "\u041c\u0438\u0440", std::nullopt)), std::nullopt);
    EXPECT_EQ(shown(5, 121).substr(0, 3), "\x8C\xA8\xE0");
}

TEST_F(ValueEdit, ListCodesOfferEveryOptionAndTakeNumberOrText)
{
    const DBEntry& input = code(2, 201).entry(); // maximum 9, width 2
    auto lines = OptionListLines(input);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.front(), "00 NA");
    EXPECT_EQ(lines[3], "03 Recipe Sel 1");
    EXPECT_EQ(lines.back(), "09 Gen Purpose In");

    struct Case {
        int directory, code;
        const char* typed;
        const char* text; // nullptr: refused
    } cases[] = {
        {2, 201, "3", "3"},
        {2, 201, " 03 ", "3"},
        {2, 201, "Remote Start", "6"},
        {2, 201, "03 Recipe Sel 1", "3"},  // the form the parameter list shows
        {2, 201, "03 Remote Start", nullptr}, // number and text disagree
        {2, 201, "remote start", nullptr},
        {2, 201, "10", nullptr},
        {2, 201, "", nullptr},
        {10, 702, "1200", "0"},  // only an option text: 1200 is no option number
        {7, 405, "9 23", "9"},
        {7, 405, "23 54", "23"},
    };
    for (const Case& c : cases) {
        NewValue v = ResolveListInput(code(c.directory, c.code).entry(), c.typed);
        if (c.text)
            EXPECT_EQ(v.value, c.text) << c.typed;
        else
            EXPECT_EQ(Refused(v).value_or("accepted"), "Enter a number between 0 and 9.") << c.typed;
    }
}

TEST_F(ValueEdit, DigitsThatAreOneOptionsNumberAndAnothersTextAreRefused)
{
    // API table: option 9 reads "23", and 23 is an option number too.
    NewValue v = ResolveListInput(code(7, 405).entry(), "23");
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.message, "\"23\" is option 23 and also the text of option 9: enter \"23 54\" or \"9 23\".");
}

TEST_F(ValueEdit, ListSelectionMustBeAnOption)
{
    const DBEntry& input = code(2, 201).entry();
    EXPECT_EQ(CheckListOption(input, 3).value, "3");
    EXPECT_EQ(Refused(CheckListOption(input, std::nullopt)), "Enter a number between 0 and 9.");
    EXPECT_EQ(Refused(CheckListOption(input, 10)), "Enter a number between 0 and 9.");
}

TEST_F(ValueEdit, AlarmBitsAndCheckBoxes)
{
    EXPECT_EQ(AlarmChecks(5), (std::array<bool, 4>{true, false, true, false}));
    EXPECT_EQ(AlarmValue({false, false, false, true}), 8u);

    const DBEntry& alarm = code(9, 611).entry(); // uint8: 0..255
    struct Case {
        const char* typed;
        const char* result; // the stored text, or the refusal
    } cases[] = {
        {"5", "5"},
        {"bits:0,2", "5"},
        {"bits: 3 ", "8"},
        {"bits:", "0"},
        {"bits:7", "128"},
        {"bits:8", "Enter a number between 0 and 255."}, // bit 8 does not fit the stored byte
        {"256", "Enter a number between 0 and 255."},
        {"5.5", "Enter a number between 0 and 255."},
        {"bits:16", "Alarm bits run from 0 to 15."},
        {"bits:1,", "Alarm bits run from 0 to 15."},
        {"bits:x", "Alarm bits run from 0 to 15."},
    };
    for (const Case& c : cases) {
        NewValue v = ResolveAlarmInput(alarm, c.typed);
        EXPECT_EQ(v.ok() ? v.value : v.message, c.result) << c.typed;
    }
    ASSERT_EQ(Refused(ApplyOfflineEdit(*doc, code(9, 611), "bits:3", std::nullopt)), std::nullopt);
    EXPECT_EQ(shown(9, 611), "008");
}

TEST_F(ValueEdit, IPAddressesTakeDottedQuadOrDecimal)
{
    ASSERT_EQ(Refused(ApplyOfflineEdit(*doc, code(10, 721), "10.0.0.1", std::nullopt)), std::nullopt);
    EXPECT_EQ(shown(10, 721), "0167772161");
    EXPECT_EQ(Refused(ApplyOfflineEdit(*doc, code(10, 722), "10.0.0.256", std::nullopt)), kIPAddressMessage);
}

TEST_F(ValueEdit, OfflineEditStoresValueLevelAndHasValue)
{
    DBParam& timeout = code(5, 131);
    ASSERT_EQ(Refused(ApplyOfflineEdit(*doc, timeout, "12", 3)), std::nullopt);
    EXPECT_TRUE(timeout.hasValue());
    EXPECT_TRUE(doc->isModified());
    EXPECT_EQ(timeout.SecurityLevel(doc->images()), 3);

    // Without a level the stored one stays.
    ASSERT_EQ(Refused(ApplyOfflineEdit(*doc, timeout, "13", std::nullopt)), std::nullopt);
    EXPECT_EQ(shown(5, 131), "13");
    EXPECT_EQ(timeout.SecurityLevel(doc->images()), 3);
}

TEST_F(ValueEdit, RefusedEditsChangeNothing)
{
    struct Case {
        int directory, code;
        const char* typed;
        std::optional<int> level;
        const char* error;
    } cases[] = {
        {5, 101, "01/01/26", std::nullopt, kReadOnlyMessage},
        {5, 131, "12", 0, kSecurityLevelRangeMessage},
        {5, 131, "12", 4, kSecurityLevelRangeMessage},
        {5, 194, "2", 1, kNoSecurityLevelMessage}, // 194 has no security level
        {5, 131, "100", 2, "Enter a number between 0 and 99."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        doc = std::make_unique<CCorvaneDoc>();
        DBParam& p = code(c.directory, c.code);
        const ValueImages before = doc->images();
        EXPECT_EQ(Refused(ApplyOfflineEdit(*doc, p, c.typed, c.level)), c.error);
        EXPECT_FALSE(p.hasValue());
        EXPECT_FALSE(doc->isModified());
        EXPECT_TRUE(doc->images().configuration == before.configuration && doc->images().runData == before.runData);
    }
}

TEST_F(ValueEdit, StoredValuesRestoreReadOnlyCodesAndTheClearedStateOnly)
{
    struct Case {
        int directory, code;
        const char* text;
        const char* error; // null when the stored value is taken
    } cases[] = {
        {5, 101, "12/11/26", nullptr},          // read-only
        {5, 103, "00:1B:7A:00:00:01", nullptr}, // read-only
        {5, 195, "0", nullptr},                 // cleared, below the range 1-3
        {7, 512, "00", nullptr},                // cleared, below the range 50-90
        {10, 737, "", nullptr},                 // cleared time of day
        {7, 512, "0", "Enter a number between 50 and 90."}, // not the text of the cleared state
        {7, 512, "49", "Enter a number between 50 and 90."},
        {5, 195, "4", "Enter a number between 1 and 3."},
        {10, 737, "0", kTimeOfDayMessage},
        {5, 112, "ABCD", "Enter no more than 3 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " \"" + c.text + "\"");
        doc = std::make_unique<CCorvaneDoc>();
        DBParam& p = code(c.directory, c.code);
        const auto error = Refused(ApplyOfflineEdit(*doc, p, c.text, std::nullopt, ChangeSource::StoredValue));
        if (c.error) {
            EXPECT_EQ(error, c.error);
            EXPECT_FALSE(p.hasValue());
        } else {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_TRUE(p.hasValue());
            EXPECT_TRUE(doc->isModified());
            if (p.entry().type == ValueType::Text) {
                EXPECT_EQ(doc->valueText(p).substr(0, std::strlen(c.text)), c.text);
            }
        }
    }
}

// What a damaged file or an odd controller left: restoring takes it back as
// stored (so an export imports exactly), a person's edit never does.
TEST_F(ValueEdit, ValuesOutOfRangeAreRestoredOnlyAsStoredValues)
{
    struct Case {
        int directory, code;
        const char* text;
        std::optional<int> level;
        bool restored;
    } cases[] = {
        {4, 402, "nan", std::nullopt, true},
        {4, 402, "-inf", std::nullopt, true},
        {4, 402, "1e39", std::nullopt, false}, // finite: the editor's limits hold
        {4, 402, "nan x", std::nullopt, false},
        {2, 201, "200 ", std::nullopt, true}, // list code past its last option, as exported
        {2, 201, "10 ", 255, true},
        {2, 201, "10", std::nullopt, false}, // typed, not the exported form
        {2, 201, "256", std::nullopt, false}, // more than its byte holds
        {2, 201, "-1", std::nullopt, false},
        {2, 201, "3", 256, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " \"" + c.text + "\"");
        for (ChangeSource source : {ChangeSource::Edit, ChangeSource::StoredValue}) {
            doc = std::make_unique<CCorvaneDoc>();
            DBParam& p = code(c.directory, c.code);
            const bool taken = ApplyOfflineEdit(*doc, p, c.text, c.level, source).ok();
            EXPECT_EQ(taken, c.restored && source == ChangeSource::StoredValue);
            EXPECT_EQ(IsValueOutOfRange(p, doc->images()), taken);
            if (taken && c.level) {
                EXPECT_EQ(doc->securityLevel(p), *c.level);
            }
        }
    }
    doc = std::make_unique<CCorvaneDoc>();
    EXPECT_FALSE(IsValueOutOfRange(code(2, 201), doc->images())); // cleared
    ASSERT_TRUE(ApplyOfflineEdit(*doc, code(2, 201), "9", std::nullopt).ok());
    EXPECT_FALSE(IsValueOutOfRange(code(2, 201), doc->images()));
}

} // namespace
} // namespace corvane
