// The export/import records of configuration values: their CSV reading, their
// level and value texts, and the link settings they carry.

#include "configdoc/valuerecords.h"

#include "common/bytes.h"
#include "configdoc/valueedit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Header names are matched whatever their case or surrounding blanks, and blank or whitespace-only
// lines make no record but are still counted, so each record's line is the line on which it
// starts.
TEST(ValueRecords, CsvFieldsAndTheirLines)
{
    const ParsedRecords r = ParseRecords("Directory , code,value,level\r\n"
                                         "\r\n"
                                         "1, 101 ,\"a, \"\"b\"\"\r\nc\",2\r\n"
                                         "  \t\n"
                                         "Tanks,7,  \"quoted after blanks\"\n"
                                         "2,3, kept blanks ,stored 9\n");
    ASSERT_TRUE(r.ok()) << r.message;
    ASSERT_EQ(r.value.size(), 3u);
    EXPECT_EQ(r.value[0].line, 3);
    EXPECT_EQ(r.value[0].code, "101");
    EXPECT_EQ(r.value[0].value, "a, \"b\"\r\nc");
    EXPECT_EQ(r.value[0].level, "2");
    EXPECT_EQ(r.value[1].line, 6);
    EXPECT_EQ(r.value[1].directory, "Tanks");
    // Blanks before an opening quote are dropped with the quotes, and a record that stops before
    // the level field reads its level as empty text.
    EXPECT_EQ(r.value[1].value, "quoted after blanks");
    EXPECT_EQ(r.value[1].level, "");
    // An unquoted field keeps its blanks, and the level stays raw text ("stored 9") for
    // ParseRecordLevel to read later.
    EXPECT_EQ(r.value[2].value, " kept blanks ");
    EXPECT_EQ(r.value[2].level, "stored 9");

    const ParsedRecords open = ParseRecords("directory,code,value\n1,2,\"x\n\n");
    EXPECT_EQ(open.message, "a quoted field is not closed");
    EXPECT_EQ(open.line, 2);
}

TEST(ValueRecords, ANulInAValueIsRefusedWithItsLine)
{
    using namespace std::string_literals;
    for (const std::string& text : {"directory,code,value\n5,121,ok\n5,122,a\0b\n"s,
                                    std::string("[{\"directory\": 5, \"code\": 121, \"value\": \"ok\"},\n"
                                                " {\"directory\": 5, \"code\": 122, \"value\": \"a\\u0000b\"}]\n")}) {
        SCOPED_TRACE(text.substr(0, 10));
        const ParsedRecords r = ParseRecords(text);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.message, "a value holds a NUL byte");
        EXPECT_EQ(r.line, text.starts_with("[") ? 2 : 3);
    }
}

// A plain level is taken only from 0 to 3, with blanks and a plus sign allowed; the lowercase
// "stored " prefix widens the range to 0..255, and anything else, "Stored" included, gives no
// level.
TEST(ValueRecords, LevelTexts)
{
    struct Case {
        const char* text;
        std::optional<int> level;
    };
    const Case cases[] = {{"0", 0},           {"3", 3},          {" +2 ", 2},       {"4", std::nullopt},
                          {"-1", std::nullopt}, {"1x", std::nullopt}, {"", std::nullopt}, {"stored 255", 255},
                          {"stored 4", 4},    {"stored 256", std::nullopt}, {"stored x", std::nullopt},
                          {"Stored 4", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseRecordLevel(c.text), c.level) << '"' << c.text << '"';
    // 3 is written plainly and 200 with the prefix, so each text reads back through
    // ParseRecordLevel as the same number.
    EXPECT_EQ(ExactLevelText(3), "3");
    EXPECT_EQ(ExactLevelText(200), "stored 200");
}

// A value the editor refuses or would change is written as "stored ..." and
// comes back byte for byte; a person's record of the same text without the
// prefix still gets the editor's checks.
TEST(ValueRecords, StoredValuesTheEditorRefusesTravelMarkedAndComeBackExactly)
{
    CCorvaneDoc doc;
    // memcpy carries the exact bit pattern 0x7FC00001, a NaN with a payload bit set, into the
    // float; the export below must keep that payload.
    std::uint32_t payloadNan = 0x7FC00001;
    float payloadFloat = 0;
    std::memcpy(&payloadFloat, &payloadNan, sizeof payloadFloat);
    struct Case {
        DBParam* param;
        std::string stored;   // as set, with no checks (bytes for floats)
        std::string exported; // what export writes
        const char* typed;    // the exported text without its prefix, as a person's record: its refusal
    };
    auto code = [&](int directory, int number) { return doc.chain().find(directory, number); };
    // The same four bytes as a string, copied straight into the value's storage so no editor check
    // sees them.
    std::string nanBytes(4, '\0');
    std::memcpy(nanBytes.data(), &payloadFloat, 4);
    // 25:00M and 200 break the editor's rules, 12:30p would be upper-cased, and a text value of
    // "stored" would be read as a prefix, so export marks each with "stored "; the NaN is written
    // as its bit pattern in hex.
    const Case cases[] = {
        {code(10, 737), "11:15A", "11:15A", nullptr},
        {code(10, 737), "", "", nullptr}, // the cleared state, as before
        {code(10, 737), "25:00M", "stored 25:00M", kTimeOfDayMessage},
        {code(10, 737), "12:30p", "stored 12:30p", nullptr}, // the editor would store 12:30P
        {code(10, 737), "stored", "stored stored", kTimeOfDayMessage},
        {code(5, 131), "12", "12", nullptr},
        {code(5, 131), "200", "stored 200", "Enter a number between 0 and 99."},
        {code(4, 402), std::string(nanBytes), "stored 0x7FC00001", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exported);
        ASSERT_NE(c.param, nullptr);
        auto bytes = c.param->ValueAddress(doc.images());
        // Float values are set as raw bytes; other values go through setValue, which stores the
        // text as given.
        if (IsFloatType(c.param->entry().type))
            std::memcpy(bytes.data(), c.stored.data(), bytes.size());
        else
            ASSERT_TRUE(doc.setValue(*c.param, c.stored));
        c.param->setHasValue();
        EXPECT_EQ(ExportValueText(*c.param, doc), c.exported);

        // A fresh document restores the exported text, and its stored bytes must equal the
        // source's, so a NaN payload or a lowercase letter has to survive unchanged.
        CCorvaneDoc back;
        DBParam& target = *back.chain().find(c.param->directory(), c.param->codeNumber());
        const CheckedWith<bool> restored = RestoreRecordValue(back, target, c.exported, std::nullopt);
        ASSERT_TRUE(restored.ok()) << restored.message;
        EXPECT_TRUE(restored.value);
        const auto want = c.param->ValueAddress(doc.images());
        const auto got = target.ValueAddress(back.images());
        EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin(), got.end()));
        // A second restore of the same record is still accepted but reports false in value, since
        // the bytes already match.
        const CheckedWith<bool> again = RestoreRecordValue(back, target, c.exported, std::nullopt);
        EXPECT_TRUE(again.ok() && !again.value) << "a record that matches changes nothing";

        // Without the prefix the same text counts as a person's entry: it meets the editor's
        // checks, and a refusal leaves the code without a value.
        if (c.typed) {
            CCorvaneDoc person;
            DBParam& typed = *person.chain().find(c.param->directory(), c.param->codeNumber());
            const std::string text = c.exported.substr(std::strlen(kStoredValuePrefix));
            EXPECT_EQ(RestoreRecordValue(person, typed, text, std::nullopt).message, c.typed);
            EXPECT_FALSE(typed.hasValue());
        }
    }
    // A number after "stored " that the editor takes is an ordinary value; text
    // codes keep the prefix as part of their text.
    CCorvaneDoc edited;
    DBParam& timeout = *edited.chain().find(5, 131);
    // On the 0..99 code "stored 50" is taken as the ordinary value 50 and exports without the
    // prefix; on text code 121 the prefix is part of the text and exports as it came in.
    EXPECT_TRUE(RestoreRecordValue(edited, timeout, "stored 50", std::nullopt).ok());
    EXPECT_EQ(ExportValueText(timeout, edited), "50");
    DBParam& name = *edited.chain().find(5, 121);
    EXPECT_TRUE(RestoreRecordValue(edited, name, "stored 50", std::nullopt).ok());
    EXPECT_EQ(ExportValueText(name, edited), "stored 50");
    // Level 256 lies past even the stored range 0..255, so the record is refused with the level
    // message.
    EXPECT_EQ(RestoreRecordValue(edited, timeout, "stored 200", 256).message, kSecurityLevelRangeMessage);
    EXPECT_EQ(ExportValueText(timeout, edited), "50"); // a refused record changes nothing
}

TEST(ValueRecords, LinkSettingsInBothFormsAndOlderExportsWithout)
{
    CCorvaneDoc doc;
    doc.commPort = 0;
    doc.controllerAddress = 0x0A010203;
    doc.reservedWord = -7;
    ASSERT_TRUE(doc.setValue(*doc.chain().find(5, 131), "12"));
    // ApplyLinkRecord returns true only when it changes the document: the first apply to a fresh
    // document does, and the same record applied again does not.
    for (const RecordFormat format : {RecordFormat::Json, RecordFormat::Csv}) {
        const std::string text = ExportRecords(doc, format);
        EXPECT_NE(text.find("10.1.2.3"), std::string::npos) << text;
        const ParsedRecords parsed = ParseRecords(text);
        ASSERT_TRUE(parsed.ok()) << parsed.message;
        EXPECT_EQ(parsed.link.commPort, 0);
        EXPECT_EQ(parsed.link.address, 0x0A010203u);
        EXPECT_EQ(parsed.link.reservedWord, -7);
        ASSERT_EQ(parsed.value.size(), 1u);
        EXPECT_EQ(parsed.value[0].line, format == RecordFormat::Json ? 3 : 5);
        CCorvaneDoc back;
        EXPECT_TRUE(ApplyLinkRecord(back, parsed.link));
        EXPECT_TRUE(LinkDifferences(doc, back).empty());
        EXPECT_FALSE(ApplyLinkRecord(back, parsed.link));
    }
    EXPECT_EQ(ExportRecords(doc, RecordFormat::Csv).substr(0, 51), "#link,port,TCP/IP\n#link,address,10.1.2.3\n#link,rese");

    // Older exports, and texts that name some settings only: the rest stays.
    for (const char* text : {"[\n{\"directory\": 5, \"code\": 131, \"value\": \"12\"}\n]\n",
                             "directory,code,value\n5,131,12\n"}) {
        const ParsedRecords parsed = ParseRecords(text);
        ASSERT_TRUE(parsed.ok()) << parsed.message;
        EXPECT_EQ(parsed.value.size(), 1u);
        CCorvaneDoc kept;
        EXPECT_FALSE(ApplyLinkRecord(kept, parsed.link));
    }
    // "#LINK" and " Address " match whatever their case and blanks, "com3" reads as port 3, and
    // the reserved word, which is not named, stays unset.
    const ParsedRecords some = ParseRecords("#link, Address ,7\n#LINK,port,com3\n3,,131,x,12\n");
    ASSERT_TRUE(some.ok()) << some.message;
    EXPECT_EQ(some.link.address, 7u);
    EXPECT_EQ(some.link.commPort, 3);
    EXPECT_FALSE(some.link.reservedWord);

    struct Bad {
        const char* text;
        const char* message;
        int line;
    };
    const Bad bad[] = {
        {"#link,speed,9600\n", "there is no link setting \"speed\"; the settings are port, address and reserved", 1},
        {"\n#link,port,USB\n", "the link setting port takes TCP/IP or COM and a number, not \"USB\"", 2},
        {"#link,address\n", "a link line holds #link, the setting's name and its value", 1},
        {"{\"link\": {\"address\": \"1.2.3\"},\n\"values\": []}",
         "the link setting address takes a.b.c.d or a number from 0 to 4294967295, not \"1.2.3\"", 1},
        {"{\n\"link\": {\"reserved\": [1]}, \"values\": []}",
         "the link setting reserved: expected a text in quotes, a number or null", 2},
        {"{\"link\": {}}", "expected \"values\" with the list of records", 1},
        {"{\"values\": [], \"extra\": 1}", "there is no field \"extra\" around the records; the fields are link and values",
         1},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        const ParsedRecords parsed = ParseRecords(b.text);
        EXPECT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.message, b.message);
        EXPECT_EQ(parsed.line, b.line);
    }
}

// Every record of the wrapped JSON form is named by its own line, also when a
// record spans lines and the link settings come after the values.
TEST(ValueRecords, JsonRecordLinesInTheWrappedForm)
{
    const ParsedRecords r = ParseRecords("{\"values\": [\n{\"directory\": 5, \"code\": 131, \"value\": \"1\"},\n\n"
                                         "{\"directory\": 5,\n \"code\": 131, \"value\": \"[,]\"}],\n"
                                         "\"link\": {\"port\": \"COM2\"}}\n");
    ASSERT_TRUE(r.ok()) << r.message;
    ASSERT_EQ(r.value.size(), 2u);
    EXPECT_EQ(r.value[0].line, 2);
    EXPECT_EQ(r.value[1].line, 4);
    EXPECT_EQ(r.link.commPort, 2);
}

} // namespace
} // namespace corvane
