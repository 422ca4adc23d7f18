// The export/import records of configuration values: their CSV reading and
// their level texts.

#include "configdoc/valuerecords.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvane {
namespace {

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
    EXPECT_EQ(r.value[1].value, "quoted after blanks");
    EXPECT_EQ(r.value[1].level, "");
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
    EXPECT_EQ(ExactLevelText(3), "3");
    EXPECT_EQ(ExactLevelText(200), "stored 200");
}

} // namespace
} // namespace corvane
