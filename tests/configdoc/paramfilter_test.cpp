#include "configdoc/paramfilter.h"

#include "configdoc/corvanedoc.h"
#include "dictionary/dbparam.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using Codes = std::vector<std::pair<int, int>>; // (directory, code number)

class ParamFilterRows : public ::testing::Test {
protected:
    std::unique_ptr<CCorvaneDoc> doc = std::make_unique<CCorvaneDoc>();

    void set(int directory, int number, const char* text, int level = 0)
    {
        DBParam* p = doc->chain().find(directory, number);
        ASSERT_NE(p, nullptr) << directory << "/" << number;
        ASSERT_TRUE(doc->setValue(*p, text, level));
    }
    Codes found(ParamFilter filter, int charSet = 0)
    {
        Codes codes;
        for (const ParamRow& row : FilteredParamRows(*doc, filter, charSet))
            codes.emplace_back(row.param->directory(), row.param->codeNumber());
        return codes;
    }
};

TEST(ParamFilterState, ActiveWithTextOrChangedOnly)
{
    EXPECT_FALSE((ParamFilter{"", false}.active()));
    EXPECT_FALSE((ParamFilter{"  ", false}.active()));
    EXPECT_TRUE((ParamFilter{"7", false}.active()));
    EXPECT_TRUE((ParamFilter{"", true}.active()));
}

TEST_F(ParamFilterRows, TextFindsByNumberDescriptionOrValueInEveryDirectory)
{
    set(7, 301, "12.5");
    set(16, 2, "Bay 3"); // Recipe 5's name
    set(10, 721, "3232235777");
    const struct {
        const char* text;
        Codes codes;
    } cases[] = {
        {"705", {{10, 705}}},
        {" 0705 ", {{10, 705}}},                 // a number is a number, blanks aside
        {"comm 1 TIMEOUT", {{10, 705}}},         // description, any case
        {"k factor", {{7, 301}, {8, 301}}},      // both meters
        {"flow tolerance %", {{7, 201}}},         // the wild stream meter hides it
        {"bAY 3", {{16, 2}}},                    // a text value, any case
        {"012.5", {{7, 301}}},                   // a number's value as shown
        {"32235777", {{10, 721}}},
        {"Recipe Name", {{12, 2}, {13, 2}, {14, 2}, {15, 2}, {16, 2}, {17, 2},
                         {18, 2}, {19, 2}, {20, 2}, {21, 2}, {22, 2}, {23, 2}}},
        {"no such code", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(found({c.text, false}), c.codes) << c.text;
}

// Changed means another value or level than a new data file holds; a value
// stored but equal to the new file's is no change.
TEST_F(ParamFilterRows, ChangedOnlyListsCodesThatDifferFromANewFile)
{
    EXPECT_EQ(found({"", true}), Codes{});
    set(10, 705, "30");
    set(16, 2, "Bay 3");
    set(5, 131, "0", 2); // the level only
    set(6, 221, "0");    // the value a new file holds
    set(8, 304, "1");
    EXPECT_EQ(found({"", true}), (Codes{{5, 131}, {8, 304}, {10, 705}, {16, 2}}));
    EXPECT_EQ(found({"bay", true}), (Codes{{16, 2}}));
    EXPECT_EQ(found({"blend alarm timeout", true}), Codes{});
    EXPECT_EQ(found({"blend alarm timeout", false}), (Codes{{6, 221}}));
}

// Text codes are matched as the list shows them in the chosen character set.
TEST_F(ParamFilterRows, TextValuesMatchInTheirCharacterSet)
{
    set(5, 112, "\x80\xa0"); // "Аа" in DOS 866
    EXPECT_EQ(found({"Аа", false}, 1), (Codes{{5, 112}}));
    EXPECT_EQ(found({"Аа", false}, 0), Codes{});
}

} // namespace
} // namespace corvane

