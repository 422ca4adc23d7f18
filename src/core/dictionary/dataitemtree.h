#pragma once
// The data item selection tree: the offered register categories of the
// dictionary, each with its entries, in the order the browser shows them;
// and the rules of the browser's offset and arm fields.

#include "common/checked.h"
#include "common/textsearch.h"
#include "dictionary/dbentry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class Dictionary;

struct DataItemCategory {
    int category = 0;
    std::string_view name;
    std::vector<const DBEntry*> entries; // sorted by shown description
};

class DataItemTree {
public:
    // Walks the type tables 0 to 9 and in each the categories 0 to 31. A
    // category gets its node when first met: placement class 1 after the
    // class-1 nodes before it, class 0 at the end; category 4 and class 2 are
    // never offered. Text entries are left out on request.
    static DataItemTree Build(const Dictionary& dictionary, bool excludeTextRegisters = false);
    static DataItemTree Build(bool excludeTextRegisters = false);

    const std::vector<DataItemCategory>& categories() const { return categories_; }

    // The nodes depth-first: each category, then its entries.
    struct Node {
        int category;   // position in categories()
        int entry;      // position in its entries, -1 for the category node
    };
    const std::vector<Node>& nodes() const { return nodes_; }
    const DBEntry* entryAt(const Node& node) const;
    // The text a node shows: a category name or an entry's shown description.
    std::string nodeText(const Node& node) const;

    // The node of the entry a register id names (its offset byte aside); none
    // when the entry is not in the tree.
    std::optional<int> nodeOf(std::uint32_t registerId) const;

private:
    std::vector<DataItemCategory> categories_;
    std::vector<Node> nodes_;
};

// The tree's nodes as search rows; the current row is the owner's selection.
class DataItemSearchRows : public SearchRows {
public:
    explicit DataItemSearchRows(const DataItemTree& tree) : tree_(tree) {}
    int rowCount() const override { return static_cast<int>(tree_.nodes().size()); }
    std::string text(int row, int column) const override;
    std::optional<int> currentRow() const override { return current; }

    std::optional<int> current;

private:
    const DataItemTree& tree_;
};

// The offset field for the selected entry (none for a category node).
struct OffsetField {
    bool enabled = false;
    std::string label;
    // The text the field is set to; none keeps what it shows.
    std::optional<std::string> text;
};
OffsetField OffsetFieldFor(const DBEntry* entry);

// The standard range message of an integer field.
std::string IntegerRangeMessage(int minimum, int maximum);

// OK's checks: an entry with instances takes an offset of 0 to its instance
// count; the arm field (shown with more than one arm) 1 to the arm count.
Checked CheckOffset(const DBEntry* entry, std::string_view typed);
Checked CheckArm(std::string_view typed, int arms);

// The offset a register is stored with: 0 without instances, at least 1 with them.
int NormalisedOffset(const DBEntry& entry, int offset);
// The data register id of an entry and offset (offset normalised, in the low byte).
std::uint32_t DataRegisterId(const DBEntry& entry, int offset);

} // namespace corvane
