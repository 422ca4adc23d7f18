#pragma once
// One item of a report or user display layout: a register value, a register
// description, a fixed text or a register's option text placed at a line and
// column. Its designer sample and its saved fields; its print format is
// checked in printformat.h, its 50-byte image record is in reportrecord.h.

#include "common/checked.h"
#include "common/outcome.h"
#include "reports/printformat.h"
#include "reports/reportrecord.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace corvane {

class ArchiveReader;
class ArchiveWriter;
struct DBEntry;

enum class ItemType : std::int32_t {
    DataValue = 0,
    DataDescription = 1,
    UserText = 2,
    DataValueText = 3,
};
// "Run/Program Data Value", ...; DataValueText has its own text, the item
// dialog never offers it.
std::string_view ItemTypeText(ItemType type);
inline constexpr int kChosenItemTypes = 3;

enum class PrintCondition : std::int32_t {
    Always = 0,
    ValueNonzero = 1,
    ReferenceNonzero = 2,
    BatchDelivered = 3,
    ReferenceBatchDelivered = 4,
    RecipeDelivered = 5,
    ReferenceRecipeDelivered = 6,
};
inline constexpr int kPrintConditionCount = 7;
// The "Restrictions:" list texts, by value.
std::string_view PrintConditionText(int condition);

inline constexpr std::size_t kItemTextField = 24;
inline constexpr std::size_t kItemTextMax = kItemTextField - 1;

// The entry a register id names; null for 0 and for an id the dictionary does
// not know.
const DBEntry* ResolveRegister(std::uint32_t id);
// An entry's description as items show it.
std::string EntryDescription(const DBEntry& entry);

// The check messages of the item dialogs.
inline constexpr const char* kOccupiedCellMessage =
    "Already an item at that line/column -  choose another line or column";
inline constexpr const char* kNoReferenceForOffsetMessage =
    "Must select a valid reference parameter (or clear Use refererence Register's value... checkbox)";
inline constexpr const char* kReferenceNotIntegralMessage =
    "reference Parameter must be an integral type to use the value as an offset";
inline constexpr const char* kNoOffsetForItemMessage = "Cannot use an offset for this report item";
inline constexpr const char* kConditionNeedsDataMessage = "Function selected only valid for database data type items";
inline constexpr const char* kConditionNeedsReferenceMessage = "Function selected requires a valid reference register ";
inline constexpr const char* kNewItemText = "New Item";
inline constexpr const char* kNoRegisterText = "<none>";

class ReportItem {
public:
    ReportItem() = default;
    // A user text at a line and column with format "%s".
    ReportItem(int line, int column, std::string text);
    virtual ~ReportItem() = default;
    ReportItem(const ReportItem&) = default;
    ReportItem& operator=(const ReportItem&) = default;

    virtual std::unique_ptr<ReportItem> clone() const { return std::make_unique<ReportItem>(*this); }
    virtual bool isDisplayItem() const { return false; }

    std::int32_t line = 0;
    std::int32_t column = 0;
    ItemType itemType = ItemType::UserText;
    std::uint32_t registerId = 0;
    std::string format = "%s"; // at most 13 characters are kept in files and images
    std::string text = kNewItemText;
    std::uint32_t referenceId = 0;
    std::int32_t printCondition = 0;
    std::int32_t offsetFromReference = 0;

    // The resolved entries; null when there is none or the id names nothing.
    const DBEntry* entry() const;
    const DBEntry* referenceEntry() const;
    // Whether the item names a register that resolves (never for UserText).
    bool hasRegister() const;

    // The register name the dialogs show: the description, with "(%d)" and
    // the offset for an entry with instances (not for DataDescription);
    // "<none>" when there is none. UserText items show an empty name.
    std::string registerName() const;

    // The designer's sample and, with `resetFormat` or when the format does
    // not fit the register, the register's default format.
    void refreshSample(bool resetFormat);

    // The format check against this item's register and type.
    FormatCheck checkFormat() const;
    int formatTypeCode() const;

    // Reference register, offset flag and print condition; the first check
    // that fails refuses.
    Checked validateAdvanced() const;
    // Whether "Use reference register's value as the offset" may be chosen.
    bool offsetChoiceAllowed() const;

    // The archive fields (report file order); a display item appends its two.
    virtual void save(ArchiveWriter& out) const;
    virtual void load(ArchiveReader& in);

    // The 50-byte image record. `textOrdinal` goes in bytes 34-37 for the
    // text codes. Refused, with a message naming the item's 1-based line and
    // column, when the item's register does not resolve.
    Outcome encodeImageRecord(ImageRecord& record, std::uint32_t textOrdinal) const;
    // Fills the item from a record. An unknown code or an unresolved register
    // makes a UserText item "???" so nothing read is lost from view.
    void decodeImageRecord(const ImageRecord& record);

protected:
    virtual void encodePosition(ImageRecord& record) const;
    virtual void decodePosition(const ImageRecord& record);
};

inline constexpr std::int32_t kNormalAttribute = 3;
inline constexpr std::int32_t kReverseAttribute = 48;
inline constexpr int kDisplayFontCount = 3;
// "Big Digits (18 pt)", "System Font (6x8) ", "Medium Font (8x10)".
std::string_view DisplayFontName(int font);

class DisplayItem : public ReportItem {
public:
    DisplayItem() = default;
    DisplayItem(int atLine, int atColumn, std::string caption) : ReportItem(atLine, atColumn, std::move(caption)) {}
    // A report item brought onto a display: font 1, normal attribute.
    explicit DisplayItem(const ReportItem& item) : ReportItem(item) {}

    std::unique_ptr<ReportItem> clone() const override { return std::make_unique<DisplayItem>(*this); }
    bool isDisplayItem() const override { return true; }

    std::int32_t font = 1;
    std::int32_t attribute = kNormalAttribute;
    bool reverseVideo() const { return attribute > kNormalAttribute; }

    void save(ArchiveWriter& out) const override;
    void load(ArchiveReader& in) override;

protected:
    void encodePosition(ImageRecord& record) const override;
    void decodePosition(const ImageRecord& record) override;
};

} // namespace corvane
