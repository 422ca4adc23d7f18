/*
 * Checks the data-item tree built from the dictionary singleton: the order of categories, which
 * entries appear and how they sort, the depth-first node list, leaving text registers out, looking
 * up a node by register id, the offset and arm fields and their checks, the register id made from
 * an entry and an offset, and text search over the nodes. Each tree comes from
 * `DataItemTree::Build`, so the exact names and counts expected here follow the dictionary's
 * contents and must change with it.
 */
#include "dictionary/categories.h"
#include "dictionary/dataitemtree.h"
#include "dictionary/dictionary.h"
#include "support/refused.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace corvane {
namespace {

using test::Refused;

std::string Lowered(std::string_view text)
{
    // Each byte goes through `unsigned char` before `tolower`, since a negative `char` is outside
    // the range `tolower` accepts.
    std::string s(text);
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(DataItemTree, RunDataCategoriesFirstThenTheOthersInFirstMetOrder)
{
    const DataItemTree tree = DataItemTree::Build();
    std::vector<std::string> names;
    for (const DataItemCategory& c : tree.categories())
        names.emplace_back(c.name);
    // The exact category order is fixed here, so regrouping categories or renaming one means
    // updating this list.
    const std::vector<std::string> expected = {
        "System Run Data",        "Transaction Data",        "Batch Data",
        "Product Run Data",       "Product Run Data for Batch", "Analog I/O Values",
        "Recipe Run Data",        "Meter Run Data",          "Digital I/O Status",
        "System Alarms",          "Meter Alarms",            "System Configuration",
        "Load Arm Configuration", "Product Configuration",   "Recipe Configuration",
        "Analog I/O Configuration", "Meter Configuration",   "User Data",
        "Digital I/O Configuration", "Alarm Configuration",  "User Alarm Configuration",
        "Communications Configuration",
    };
    EXPECT_EQ(names, expected);
}

TEST(DataItemTree, EveryOfferedEntryOnceUnderItsCategorySortedAlphabetically)
{
    const DataItemTree tree = DataItemTree::Build();
    std::set<const DBEntry*> seen;
    bool caseMattered = false;
    for (const DataItemCategory& c : tree.categories()) {
        ASSERT_TRUE(IsOfferedCategory(c.category)) << c.name;
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(c.entries[i]->category, c.category);
            // `insert` returns false in `second` for a pointer already seen, so an entry listed
            // twice, or under two categories, fails here.
            EXPECT_TRUE(seen.insert(c.entries[i]).second) << c.entries[i]->description;
            if (i == 0)
                continue;
            const auto before = c.entries[i - 1]->shownDescription();
            const auto here = c.entries[i]->shownDescription();
            // Neighbours must sort by their lowercased shown description.
            EXPECT_LE(Lowered(before), Lowered(here)) << c.name;
            // This records a pair that plain byte order would rank the other way, which shows the
            // sort really ignores case and does not just agree with byte order by chance.
            caseMattered = caseMattered || std::string(before) > std::string(here);
        }
    }
    // Every entry but those of category 4 and of the command categories.
    std::size_t offered = 0;
    for (const DBEntry* e : Dictionary::instance().allEntries())
        offered += IsOfferedCategory(e->category) ? 1 : 0;
    EXPECT_EQ(seen.size(), offered);
    // 529 - 5 - 18 - 1 - 19 gives 486 offered entries.
    EXPECT_EQ(offered, 529u - 5u - 18u - 1u - 19u);
    EXPECT_TRUE(caseMattered) << "some neighbours differ only by letter case order";

    // Nodes run depth-first and show the description without its marker.
    const auto& nodes = tree.nodes();
    // Each category adds one header node and then one node per entry, so the node count is the
    // entry count plus the category count.
    ASSERT_EQ(nodes.size(), offered + tree.categories().size());
    EXPECT_EQ(tree.nodeText(nodes[0]), "System Run Data");
    // A category header node has no entry behind it.
    EXPECT_EQ(tree.entryAt(nodes[0]), nullptr);
    EXPECT_EQ(tree.nodeText(nodes[1]), "Checking Entries");
    for (const auto& node : nodes)
        EXPECT_EQ(tree.nodeText(node).find('{'), std::string::npos);
}

TEST(DataItemTree, TextRegistersCanBeLeftOut)
{
    const DataItemTree all = DataItemTree::Build();
    const DataItemTree numeric = DataItemTree::Build(true);
    // Every category stays when text registers are left out, so only entry nodes disappear and the
    // two node counts differ by exactly the 66 text entries.
    ASSERT_EQ(numeric.categories().size(), all.categories().size());
    std::size_t texts = 0;
    for (const auto& c : all.categories())
        texts += static_cast<std::size_t>(
            std::count_if(c.entries.begin(), c.entries.end(), [](const DBEntry* e) { return e->type == ValueType::Text; }));
    EXPECT_EQ(texts, 66u);
    EXPECT_EQ(numeric.nodes().size() + texts, all.nodes().size());
    for (const auto& c : numeric.categories())
        for (const DBEntry* e : c.entries)
            EXPECT_NE(e->type, ValueType::Text) << e->description;

    // A text register cannot be preselected where text registers are left out.
    const std::uint32_t powerFailTime = 0x000C0000u; // "Time of Last Power Fail"
    ASSERT_TRUE(all.nodeOf(powerFailTime));
    // `nodeOf` gives no node when the register's entry is not in the tree.
    EXPECT_FALSE(numeric.nodeOf(powerFailTime));
}

TEST(DataItemTree, NodeOfARegisterIgnoresItsOffsetByte)
{
    const DataItemTree tree = DataItemTree::Build();
    const std::uint32_t recipeGross = 0x05130100u;
    const auto node = tree.nodeOf(recipeGross);
    ASSERT_TRUE(node);
    EXPECT_EQ(tree.nodeText(tree.nodes()[static_cast<std::size_t>(*node)]), "Recipe Gross Non-resettable Volume");
    // 0x05130100 | 7 is 0x05130107. Only the low byte differs, and it is the offset, so the lookup
    // lands on the same node.
    EXPECT_EQ(tree.nodeOf(recipeGross | 7u), node);
    EXPECT_FALSE(tree.nodeOf(0x07040300u));              // security configuration
    EXPECT_FALSE(tree.nodeOf(0x07190000u));              // a system command
    EXPECT_FALSE(tree.nodeOf(0x06000000u));              // no entry at all
}

TEST(DataItemTree, OffsetFieldFollowsTheInstanceCount)
{
    DBEntry single;
    DBEntry one;
    one.instanceCount = 1;
    DBEntry recipes;
    recipes.instanceCount = 12;
    struct Case {
        const DBEntry* entry;
        bool enabled;
        const char* label;
        std::optional<std::string> text;
    };
    // Null and a default entry both give a disabled field showing "0". An entry with one instance
    // also stays disabled but shows "1". Twelve instances give an enabled field with the range in
    // its label and no preset text.
    const Case cases[] = {
        {nullptr, false, "No Offset Used", "0"},
        {&single, false, "No Offset Used", "0"},
        {&one, false, "Offset:", "1"},
        {&recipes, true, "Offset: (1 - 12)", std::nullopt},
    };
    for (const Case& c : cases) {
        const OffsetField field = OffsetFieldFor(c.entry);
        EXPECT_EQ(field.enabled, c.enabled) << c.label;
        EXPECT_EQ(field.label, c.label);
        EXPECT_EQ(field.text, c.text) << c.label;
    }
}

TEST(DataItemTree, OkChecksTheOffsetAndArmRanges)
{
    DBEntry single;
    DBEntry batches;
    batches.instanceCount = 10;
    const std::string offsetRange = "Enter an integer between 0 and 10.";
    struct Case {
        const DBEntry* entry;
        const char* typed;
        std::optional<std::string> refusal;
    };
    // With ten instances, 0 through 10 pass and surrounding spaces are accepted. Empty text, a
    // value out of range, or text with trailing letters gets the range message. A single-instance
    // entry or a null entry accepts any text.
    const Case offsets[] = {
        {&batches, "0", std::nullopt},   {&batches, "10", std::nullopt}, {&batches, " 3 ", std::nullopt},
        {&batches, "11", offsetRange},   {&batches, "-1", offsetRange},  {&batches, "", offsetRange},
        {&batches, "2x", offsetRange},   {&single, "99", std::nullopt},  {nullptr, "junk", std::nullopt},
    };
    for (const Case& c : offsets)
        EXPECT_EQ(Refused(CheckOffset(c.entry, c.typed)), c.refusal) << "\"" << c.typed << "\"";

    // With one arm any text passes. With more arms, only 1 up to the arm count is accepted.
    EXPECT_EQ(Refused(CheckArm("7", 1)), std::nullopt); // no arm field with one arm
    EXPECT_EQ(Refused(CheckArm("4", 4)), std::nullopt);
    EXPECT_EQ(Refused(CheckArm("1", 4)), std::nullopt);
    EXPECT_EQ(Refused(CheckArm("0", 4)), "Enter an integer between 1 and 4.");
    EXPECT_EQ(Refused(CheckArm("5", 4)), "Enter an integer between 1 and 4.");
}

TEST(DataItemTree, RegisterIdCarriesTheNormalisedOffset)
{
    const DBEntry* batchValue = FindEntry(0x040E0000u);
    const DBEntry* checking = FindEntry(0x090C0100u);
    ASSERT_TRUE(batchValue && checking);
    ASSERT_EQ(batchValue->instanceCount, 10);
    ASSERT_EQ(checking->instanceCount, 0);
    struct Case {
        const DBEntry* entry;
        int offset;
        std::uint32_t id;
    };
    // An offset goes into the low byte, and 0 is raised to 1, so offsets 0 and 1 both give
    // 0x040E0001 and 10 gives 0x040E000A. An entry with no instance count keeps its id whatever
    // the offset.
    const Case cases[] = {
        {batchValue, 0, 0x040E0001u}, {batchValue, 1, 0x040E0001u}, {batchValue, 10, 0x040E000Au},
        {checking, 0, 0x090C0100u},   {checking, 5, 0x090C0100u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataRegisterId(*c.entry, c.offset), c.id) << c.entry->description << " " << c.offset;
}

TEST(DataItemTree, SearchWalksTheNodesDepthFirst)
{
    const DataItemTree tree = DataItemTree::Build();
    DataItemSearchRows rows(tree);
    RowSearch search(RowSearch::Anchor::CurrentRow);
    const SearchRequest request("Meter Factor", false, false, SearchDirection::Forward);
    auto text = [&](std::optional<int> row) {
        return row ? tree.nodeText(tree.nodes()[static_cast<std::size_t>(*row)]) : std::string("(none)");
    };
    // Find starts from the current row, which is still unset, and takes the first node whose text
    // matches.
    const auto first = search.run(rows, request, SearchMode::Find);
    EXPECT_EQ(text(first), "Average Meter Factor");
    rows.current = first;
    // FindNext moves past the current row, so it skips "Average Meter Factor" and finds the next
    // match in depth-first order.
    const auto second = search.run(rows, request, SearchMode::FindNext);
    EXPECT_EQ(text(second), "Prove Meter Factor #");

    // Category names are nodes too.
    EXPECT_EQ(text(search.run(rows, SearchRequest("Meter Alarms", false, false, SearchDirection::Forward),
                              SearchMode::Find)),
              "Meter Alarms");
    // From the last node, a forward FindNext finds nothing, so the search does not wrap to the
    // top.
    rows.current = static_cast<int>(tree.nodes().size()) - 1;
    EXPECT_EQ(search.run(rows, request, SearchMode::FindNext), std::nullopt);
}

} // namespace
} // namespace corvane
