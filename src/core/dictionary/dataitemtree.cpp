/*
 * Builds the data item browser's tree from the dictionary: categories in placement order, each
 * with pointers to its entries sorted alphabetically, and a flat depth-first node list that the
 * search rows index into. Nodes refer to categories and entries by position, so the tree must not
 * change after Build. The entry pointers point into the dictionary's records. The remaining
 * functions check and normalise the browser's offset and arm fields and turn an entry and offset
 * into a register id.
 */
#include "dictionary/dataitemtree.h"

#include "common/cformat.h"
#include "common/numbertext.h"
#include "dictionary/categories.h"
#include "dictionary/dictionary.h"

#include <algorithm>

namespace corvane {
namespace {

// Only ASCII capitals are lowered; every other byte is left as it is.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Alphabetical, case ignored; texts equal but for case by their bytes.
bool Alphabetical(std::string_view a, std::string_view b)
{
    const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) == Lower(y); });
    // Compared as unsigned bytes, so bytes above 127 sort after ASCII.
    if (mismatch.first != a.end() && mismatch.second != b.end())
        return static_cast<unsigned char>(Lower(*mismatch.first)) < static_cast<unsigned char>(Lower(*mismatch.second));
    // One text is a case-insensitive prefix of the other, and the shorter sorts first: "Flow"
    // comes before "Flowrate".
    if (a.size() != b.size())
        return a.size() < b.size();
    // Same length and equal but for case: byte order decides, so "ABC" comes before "abc" and the
    // order stays total.
    return a < b;
}

} // namespace

DataItemTree DataItemTree::Build(bool excludeTextRegisters)
{
    return Build(Dictionary::instance(), excludeTextRegisters);
}

DataItemTree DataItemTree::Build(const Dictionary& dictionary, bool excludeTextRegisters)
{
    DataItemTree tree;
    auto& top = tree.categories_;
    // Maps a category number to its index in top; it is -1 until the category gets a node.
    int positionOf[kCategoryCount];
    std::fill(std::begin(positionOf), std::end(positionOf), -1);
    std::size_t classOneCount = 0;
    for (int type = 0; type < kValueTypeCount; ++type) {
        if (!dictionary.hasTypeTable(type))
            continue;
        for (int category = 0; category < kCategoryCount; ++category) {
            const auto record = dictionary.record(type, category);
            // Empty records, and categories that IsOfferedCategory rejects, get no node.
            if (record.empty() || !IsOfferedCategory(category))
                continue;
            if (positionOf[category] < 0) {
                DataItemCategory node{category, CategoryName(category), {}};
                // Class-1 nodes go after the class-1 nodes already placed, so they keep their
                // first-met order ahead of all others. Meeting class-0 A, then class-1 B, then
                // class-1 C gives B, C, A.
                if (PlacementClass(category) == 1) {
                    top.insert(top.begin() + static_cast<std::ptrdiff_t>(classOneCount), std::move(node));
                    ++classOneCount;
                } else {
                    top.push_back(std::move(node));
                }
                // An insertion shifts the later nodes, so every position is rebuilt after each new
                // node.
                for (std::size_t i = 0; i < top.size(); ++i)
                    positionOf[top[i].category] = static_cast<int>(i);
            }
            auto& entries = top[static_cast<std::size_t>(positionOf[category])].entries;
            // Entries of one category from different type tables join the same node.
            for (const DBEntry& entry : record)
                if (!(excludeTextRegisters && entry.type == ValueType::Text))
                    entries.push_back(&entry);
        }
    }
    for (DataItemCategory& c : top)
        std::stable_sort(c.entries.begin(), c.entries.end(), [](const DBEntry* a, const DBEntry* b) {
            return Alphabetical(a->shownDescription(), b->shownDescription());
        });
    for (std::size_t c = 0; c < top.size(); ++c) {
        // The category node first, with entry -1, then one node per entry: this gives the
        // depth-first row order.
        tree.nodes_.push_back({static_cast<int>(c), -1});
        for (std::size_t e = 0; e < top[c].entries.size(); ++e)
            tree.nodes_.push_back({static_cast<int>(c), static_cast<int>(e)});
    }
    return tree;
}

const DBEntry* DataItemTree::entryAt(const Node& node) const
{
    if (node.entry < 0)
        return nullptr;
    return categories_[static_cast<std::size_t>(node.category)].entries[static_cast<std::size_t>(node.entry)];
}

std::string DataItemTree::nodeText(const Node& node) const
{
    if (const DBEntry* entry = entryAt(node))
        return std::string(entry->shownDescription());
    return std::string(categories_[static_cast<std::size_t>(node.category)].name);
}

std::optional<int> DataItemTree::nodeOf(std::uint32_t registerId) const
{
    // FindEntry ignores the offset byte, so every instance of an entry finds the same node.
    const DBEntry* wanted = FindEntry(registerId);
    if (!wanted)
        return std::nullopt;
    // A linear search by entry pointer. It finds none when the entry was left out, for example a
    // text entry when text registers were excluded.
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (entryAt(nodes_[i]) == wanted)
            return static_cast<int>(i);
    return std::nullopt;
}

std::string DataItemSearchRows::text(int row, int) const
{
    // The column is ignored: every column shows the node text.
    return tree_.nodeText(tree_.nodes()[static_cast<std::size_t>(row)]);
}

OffsetField OffsetFieldFor(const DBEntry* entry)
{
    // No entry or no instances gives a disabled field at 0, and one instance a disabled field at
    // 1. More instances give an enabled field whose label shows the range, so 8 instances give
    // "Offset: (1 - 8)", and the typed text is kept.
    if (!entry || entry->instanceCount == 0)
        return {false, "No Offset Used", "0"};
    if (entry->instanceCount == 1)
        return {false, "Offset:", "1"};
    return {true, CFormat("%s: (%d - %d)", "Offset", 1, static_cast<int>(entry->instanceCount)), std::nullopt};
}

std::string IntegerRangeMessage(int minimum, int maximum)
{
    return CFormat("Enter an integer between %d and %d.", minimum, maximum);
}

Checked CheckOffset(const DBEntry* entry, std::string_view typed)
{
    if (!entry || entry->instanceCount == 0)
        return Checked::pass();
    const int count = entry->instanceCount;
    // Accepts 0 up to the instance count; NormalisedOffset later raises 0 to 1.
    if (!IntegerIn(typed, 0, count))
        return Checked::refuse(IntegerRangeMessage(0, count));
    return Checked::pass();
}

Checked CheckArm(std::string_view typed, int arms)
{
    // With one arm or none the field is not shown, so any text passes.
    if (arms <= 1)
        return Checked::pass();
    if (!IntegerIn(typed, 1, arms))
        return Checked::refuse(IntegerRangeMessage(1, arms));
    return Checked::pass();
}

int NormalisedOffset(const DBEntry& entry, int offset)
{
    if (entry.instanceCount == 0)
        return 0;
    // With instances, 0 or a negative offset becomes 1; the upper end is not limited here.
    return std::max(offset, 1);
}

std::uint32_t DataRegisterId(const DBEntry& entry, int offset)
{
    // The offset goes in the low byte: type 3, category 5, index 2 at offset 4 gives 0x03050204.
    return MakeRegisterId(entry, NormalisedOffset(entry, offset));
}

} // namespace corvane
