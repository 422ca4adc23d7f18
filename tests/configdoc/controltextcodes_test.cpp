#include "configdoc/controltextcodes.h"

#include "configdoc/corvanedoc.h"
#include "dictionary/dbparam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Stores bytes as a file made elsewhere or a controller's reply may hold them,
// past every check.
void StoreBytes(CCorvaneDoc& doc, int directory, int code, const std::string& bytes, bool hasValue = true)
{
    DBParam* p = doc.chain().find(directory, code);
    ASSERT_NE(p, nullptr);
    const auto storage = p->ValueAddress(doc.images());
    ASSERT_LE(bytes.size(), storage.size());
    std::fill(storage.begin(), storage.end(), std::uint8_t{0});
    std::copy(bytes.begin(), bytes.end(), storage.begin());
    p->setHasValue(hasValue);
}

TEST(ControlTextCodes, NamesEveryCodeWhoseSentValueHoldsOne)
{
    CCorvaneDoc doc;
    StoreBytes(doc, 5, 121, "Plant 7");                     // plain text
    StoreBytes(doc, 5, 122, "OK\n*01XC");                   // found
    StoreBytes(doc, 5, 112, std::string("ab\0\x1B", 4));    // after the terminating zero: never sent
    StoreBytes(doc, 10, 737, "12:30P\r", false);            // no value: never sent
    StoreBytes(doc, 13, 2, "\x1B" "B");                     // a recipe's name
    ASSERT_TRUE(doc.setValue(*doc.chain().find(5, 131), "12")); // numbers never hold one

    const std::vector<ControlTextCode> found = FindControlTextCodes(doc);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].param, doc.chain().find(5, 122));
    EXPECT_EQ(found[0].description, "122 Ready Message");
    EXPECT_EQ(found[0].position, 2u);
    EXPECT_EQ(found[0].character, '\n');
    EXPECT_EQ(found[0].message,
              "General Purpose 122 Ready Message holds the control character LF (0x0A), which the controller "
              "cannot take.");
    EXPECT_EQ(found[1].param, doc.chain().find(13, 2));
    EXPECT_EQ(found[1].message,
              "Recipe 2 002 Recipe Name holds the control character ESC (0x1B), which the controller cannot take.");

    CCorvaneDoc clean;
    StoreBytes(clean, 5, 122, "Ready");
    EXPECT_TRUE(FindControlTextCodes(clean).empty());
}

} // namespace
} // namespace corvane
