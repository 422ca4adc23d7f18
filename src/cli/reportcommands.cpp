/*
 * Implements the "report" and "display" command groups, which share one set of subcommands, each a
 * Run function templated on whether it works on a display. Each Run function parses its arguments
 * with BeginCommand and makes an empty document with MakeDocument. It then either loads the file
 * and prints, previews or exports it, or changes it through ChangeInPlace with a load callback, a
 * change callback and Save. Item changes pass through three steps in order: ParseItemOptions for
 * usage, CheckItemRegisters against the dictionary before any file is read, and TakeItemOptions
 * inside the change callback. The Command tables at the end bind each name, usage line and option
 * list to its Run function, and Sub looks a command up in those tables by group and name.
 */
#include "reportcommands.h"

#include "args.h"
#include "changelock.h"
#include "changerun.h"
#include "clidoc.h"
#include "commandgroup.h"
#include "controllerfilecommands.h"
#include "jsonoutput.h"
#include "linkoptions.h"

#include "common/atomicfile.h"
#include "common/cformat.h"
#include "common/numbertext.h"
#include "common/progress.h"
#include "common/textpdf.h"
#include "dictionary/dictionary.h"
#include "reports/report.h"
#include "reports/reportclipboard.h"
#include "reports/reportfile.h"
#include "reports/reportimage.h"
#include "reports/reportitem.h"
#include "reports/reportsheet.h"
#include "reports/reporttext.h"
#include "reports/reporttransfer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace corvane::cli {
namespace {

// The two groups share their commands; a display differs in its file, its
// image and a few options.
const Command& Sub(bool display, std::string_view name);
// The word Sub puts in front of a subcommand's name to find its table entry. RunNew also passes it
// to CreateDocumentFile.
std::string_view GroupName(bool display) { return display ? "display" : "report"; }

// The layout settings of new and options.
constexpr Option kTitleOption{"title", "T", OptionType::Text};
// The three size options take integers that TakeLayoutOptions bounds by kMaxPageColumns,
// kMaxPageLines and kMaxReportPages.
constexpr Option kColumnsOption{"columns", "C", OptionType::Integer};
constexpr Option kLinesOption{"lines", "L", OptionType::Integer};
constexpr Option kPagesOption{"pages", "N", OptionType::Integer};
// A choice whose only accepted words are "on" and "off"; TakeLayoutOptions refuses any other text
// before changing the document.
constexpr Option kFormFeedOption{"form-feed", "on|off", OptionType::Choice};
constexpr Option kCharsetOption{"charset", "N", OptionType::Integer};
// A report's options command takes all six layout settings. A display's, in the next table, takes
// no --pages and no --form-feed.
constexpr Option kReportLayoutOptions[] = {kTitleOption, kColumnsOption,  kLinesOption,
                                           kPagesOption, kFormFeedOption, kCharsetOption};
constexpr Option kDisplayLayoutOptions[] = {kTitleOption, kColumnsOption, kLinesOption, kCharsetOption};

// The item fields of add and edit.
constexpr Option kTextOption{"text", "TEXT", OptionType::Text};
// REG marks the options whose text ParseRegisterId reads, as kRegisterHelp explains to the user.
constexpr Option kValueOption{"value", "REG", OptionType::Text};
constexpr Option kDescriptionOption{"description", "REG", OptionType::Text};
constexpr Option kFormatOption{"format", "F", OptionType::Text};
constexpr Option kReferenceOption{"reference", "REG", OptionType::Text};
constexpr Option kConditionOption{"condition", "N", OptionType::Integer};
// Flags without a value. ParseItemOptions refuses each pair given together: offset with no-offset,
// and reverse with normal.
constexpr Option kOffsetOption{"offset-from-reference"};
constexpr Option kNoOffsetOption{"no-offset-from-reference"};
constexpr Option kFontOption{"font", "N", OptionType::Integer};
constexpr Option kReverseOption{"reverse"};
constexpr Option kNormalOption{"normal"};
// Only edit takes these two options, to move the item. Add takes its line and column as the
// positionals LINE and COLUMN.
constexpr Option kItemLineOption{"line", "L", OptionType::Integer};
constexpr Option kItemColumnOption{"column", "C", OptionType::Integer};

// A register id: decimal, or hexadecimal after "0x", 32 bits.
std::optional<std::uint32_t> ParseRegisterId(const std::string& text)
{
    // Without a 0x or 0X prefix the text is decimal, bounded to 0..0xFFFFFFFF by ParseInteger, so
    // "-1" and "4294967296" give nullopt.
    if (!text.starts_with("0x") && !text.starts_with("0X")) {
        const auto value = ParseInteger(text, 0, 0xFFFFFFFFll).number();
        return value ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*value)) : std::nullopt;
    }
    // At most eight hex digits keep the value within 32 bits, and the digit check means stoull
    // sees only digits and cannot throw. For example "0x1FF" gives 511, while "0x", "0x 12" and
    // "0x123456789" are refused.
    const std::string digits = text.substr(2);
    if (digits.empty() || digits.size() > 8u || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return static_cast<std::uint32_t>(std::stoull(digits, nullptr, 16));
}

// A register the item dialog could have chosen: one that resolves, with the
// offset the browser allows for it; any other is refused.
Checked CheckRegister(std::uint32_t id)
{
    // A register id that names no entry is refused before its offset is looked at. The message
    // shows the id in decimal and in eight hex digits.
    const DBEntry* entry = FindEntry(id);
    if (!entry)
        return Checked::refuse(CFormat("Register %u (0x%08X) names no data dictionary entry.", id, id));
    // RegisterOffset gives the part of the id the messages call the low byte.
    const int offset = RegisterOffset(id);
    // Copied into a std::string so both messages can pass it to %s through c_str().
    const std::string name(entry->shownDescription());
    // instanceCount 0 marks a single-instance register, which must have offset 0. With
    // instanceCount 3, offsets 1, 2 and 3 pass, while 0 and 4 are refused by the next test.
    if (entry->instanceCount == 0 && offset != 0)
        return Checked::refuse(CFormat(
            "Register 0x%08X: %s has a single instance; its offset (the low byte) must be 0.", id, name.c_str()));
    if (entry->instanceCount > 0 && (offset < 1 || offset > entry->instanceCount))
        return Checked::refuse(
            CFormat("Register 0x%08X: %s has %d instances; its offset (the low byte) must be 1 to %d.", id,
                    name.c_str(), entry->instanceCount, entry->instanceCount));
    return Checked::pass();
}

// Returns a CDisplay or a CReport through the base pointer. Every command's document is made here,
// so both types start from onNewDocument's state.
std::unique_ptr<CReport> MakeDocument(bool display)
{
    std::unique_ptr<CReport> doc;
    if (display)
        doc = std::make_unique<CDisplay>();
    else
        doc = std::make_unique<CReport>();
    // Called before the document is returned, so a caller that then loads a file and one that only
    // sets options both start from a new document.
    doc->onNewDocument();
    return doc;
}

// CheckedFile turns the file result into a Checked that carries the path. Load and Save are the
// callbacks given to ChangeInPlace, CreateDocumentFile, build, decode, read and dump.
Checked Load(CReport& doc, const std::string& path) { return CheckedFile(LoadReportFile(doc, path), path); }

Checked Save(CReport& doc, const std::string& path) { return CheckedFile(SaveReportFile(doc, path), path); }

// The item's fields; its text in UTF-8.
std::string ListLine(const CReport& doc, const ReportItem& item)
{
    std::string line = CFormat("%d\t%d\t%d\t%u\t", item.line + 1, item.column + 1, static_cast<int>(item.itemType),
                               item.registerId) +
                       Listed(item.format) + "\t" + Listed(ItemTextUtf8(doc, item.text));
    // Only display items carry a font and an attribute, so a display's lines have two more
    // tab-separated fields than a report's. The static_cast rests on the isDisplayItem test.
    if (item.isDisplayItem()) {
        const auto& shown = static_cast<const DisplayItem&>(item);
        line += CFormat("\t%d\t%d", shown.font, shown.attribute);
    }
    return line + "\n";
}

// The item as list --json gives it; its text in UTF-8.
QJsonObject ItemJson(const CReport& doc, const ReportItem& item)
{
    // Has the same fields as ListLine, with line and column from 1. registerId goes through qint64
    // so an id above INT_MAX keeps its value as a JSON number.
    QJsonObject object{{QStringLiteral("line"), item.line + 1},
                       {QStringLiteral("column"), item.column + 1},
                       {QStringLiteral("itemType"), static_cast<int>(item.itemType)},
                       {QStringLiteral("registerId"), static_cast<qint64>(item.registerId)},
                       {QStringLiteral("format"), JsonText(item.format)},
                       {QStringLiteral("text"), JsonText(ItemTextUtf8(doc, item.text))}};
    if (item.isDisplayItem()) {
        const auto& shown = static_cast<const DisplayItem&>(item);
        object.insert(QStringLiteral("font"), shown.font);
        object.insert(QStringLiteral("attribute"), shown.attribute);
    }
    return object;
}

// ---- new

// The layout settings new and options take, given to `doc` through its
// setters; the usage problem, or empty when they are good.
std::string TakeLayoutOptions(const ParsedArgs& a, CReport& doc)
{
    // Each setting is checked and then set in turn, so a bad later option returns after earlier
    // ones already reached doc. The options command therefore runs this first on a document it
    // throws away.
    if (auto title = a.value(kTitleOption)) {
        if (title->size() > kReportTitleMax)
            return CFormat("--title takes at most %zu characters", kReportTitleMax);
        doc.setTitle(*title);
    }
    // Sizes through the setters, which keep what they are given only when it
    // is above 0 and within the page limits.
    auto size = [&](const Option& option, int most) -> std::optional<int> {
        const auto text = a.value(option);
        if (!text)
            return 0;
        return IntegerIn(*text, 1, most);
    };
    const auto columns = size(kColumnsOption, kMaxPageColumns);
    if (!columns)
        return CFormat("--columns takes a number of columns from 1 to %d", kMaxPageColumns);
    const auto lines = size(kLinesOption, kMaxPageLines);
    if (!lines)
        return CFormat("--lines takes a number of lines from 1 to %d", kMaxPageLines);
    const auto pages = size(kPagesOption, kMaxReportPages);
    if (!pages)
        return CFormat("--pages takes a number of pages from 1 to %d", kMaxReportPages);
    // Columns and lines go to the setter together. With only --columns 132 it gets (132, 0), and
    // the 0 leaves the lines as they were.
    doc.setPageSize(*columns, *lines);
    // Without --pages this is setPages(0), which keeps the page count as the setter's rule above
    // says.
    doc.setPages(*pages);
    if (auto text = a.value(kFormFeedOption)) {
        if (*text != "on" && *text != "off")
            return "--form-feed takes on or off";
        // Stored as 1 or 0 in the field itself. Without --form-feed the document's value stays.
        doc.endWithFormFeed = *text == "on" ? 1 : 0;
    }
    if (auto text = a.value(kCharsetOption)) {
        // The number is bounded to 0..kOfferedCharSets - 1. The refusal names sets 0 and 1 by
        // CharSetName.
        const auto n = IntegerIn(*text, 0, kOfferedCharSets - 1);
        if (!n)
            return "--charset takes 0 (" + std::string(CharSetName(0)) + ") or 1 (" + std::string(CharSetName(1)) +
                   ")";
        doc.setCharSet(*n);
    }
    // An empty string tells the caller that every option given passed and has been applied to doc.
    return {};
}

template <bool kDisplay>
int RunNew(std::span<const std::string> args)
{
    const Command& command = Sub(kDisplay, "new");
    ParsedArgs a;
    // Asks for exactly one positional, FILE, as add's 3, 3 ask for FILE LINE COLUMN. A returned
    // exit code ends the command at once.
    if (auto exit = BeginCommand(command, args, 1, 1, a))
        return *exit;
    // The options are applied to a new document before any file is created, so a bad option leaves
    // no file behind.
    auto doc = MakeDocument(kDisplay);
    if (const std::string problem = TakeLayoutOptions(a, *doc); !problem.empty())
        return UsageError(command, problem);
    // CreateDocumentFile gets the parsed arguments, which hold --force, and the group name. It
    // calls back with the path when doc is to be written.
    return CreateDocumentFile(a, a.positional[0], GroupName(kDisplay),
                              [&](const std::string& path) { return Save(*doc, path); });
}

// ---- options

template <bool kDisplay>
int RunOptions(std::span<const std::string> args)
{
    const Command& command = Sub(kDisplay, "options");
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, 1, 1, a))
        return *exit;
    // Any option from the command's own table counts as a change. With none given the file is
    // never loaded.
    if (std::none_of(command.options.begin(), command.options.end(), [&](const Option& o) { return a.has(o); }))
        return UsageError(command, "give an option to change");
    // Checked before the file is touched.
    if (const std::string problem = TakeLayoutOptions(a, *MakeDocument(kDisplay)); !problem.empty())
        return UsageError(command, problem);
    // The change runs TakeLayoutOptions again on the loaded document. Its checks read only the
    // option texts, never doc, so they pass here as they did above and the result can be ignored.
    // kSaveChange asks ChangeInPlace to save.
    const auto change = [&](CReport& doc) {
        (void)TakeLayoutOptions(a, doc);
        return kSaveChange;
    };
    // The document ChangeInPlace loads into with Load, changes with the callback and writes with
    // Save. A returned exit code is its failure.
    auto doc = MakeDocument(kDisplay);
    if (auto exit = ChangeInPlace(a, a.positional[0], *doc, Load, change, Save))
        return *exit;
    return kExitOk;
}

// ---- add / edit / remove

// The item fields add and edit take; what was not given is unset.
struct ItemOptions {
    // Line and column from 1, as typed. add always sets both; edit sets them only when --line or
    // --column is given.
    std::optional<int> line;
    std::optional<int> column;
    std::optional<ItemType> type; // UserText, DataValue or DataDescription
    // Meaningful only for DataValue and DataDescription; a text item's register is written as 0.
    std::uint32_t registerId = 0;
    std::string text; // UTF-8 as typed, for UserText
    std::optional<std::string> format;
    std::optional<std::uint32_t> referenceId; // 0 for none
    std::optional<int> condition;
    // 1 for --offset-from-reference, 0 for --no-offset-from-reference, and unset when neither is
    // given.
    std::optional<int> offsetFromReference;
    std::optional<int> font;
    // kReverseAttribute or kNormalAttribute. It is written only to a display item.
    std::optional<int> attribute;
};

// The usage problem of the item options of add (`edit` false: one kind is
// required) or edit; empty when they are good.
std::string ParseItemOptions(const ParsedArgs& a, bool edit, ItemOptions& o)
{
    // Each has() is a bool summed as 0 or 1, so kinds counts how many of the three were given. add
    // needs exactly one, edit zero or one.
    const int kinds = a.has(kTextOption) + a.has(kValueOption) + a.has(kDescriptionOption);
    if (kinds > 1 || (!edit && kinds != 1))
        return edit ? "give at most one of --text, --value or --description"
                    : "give one of --text, --value or --description";
    if (auto typed = a.value(kTextOption)) {
        // Characters, not bytes: UTF-8 continuation bytes do not count.
        const auto characters = std::count_if(typed->begin(), typed->end(), [](char c) {
            // A byte of the form 10xxxxxx continues a UTF-8 sequence. "é", two bytes C3 A9, counts
            // as one character.
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
        if (static_cast<std::size_t>(characters) > kItemTextMax)
            return CFormat("--text takes at most %zu characters", kItemTextMax);
        o.type = ItemType::UserText;
        o.text = *typed;
    } else if (kinds == 1) {
        o.type = a.has(kValueOption) ? ItemType::DataValue : ItemType::DataDescription;
        const Option& option = a.has(kValueOption) ? kValueOption : kDescriptionOption;
        const auto id = ParseRegisterId(*a.value(option));
        // A non-number, or a hex id of more than eight digits, is refused here. Whether the id
        // names a register is left to CheckItemRegisters.
        if (!id)
            return "--" + std::string(option.name) + " takes a register id, decimal or 0x-hexadecimal";
        o.registerId = *id;
    }
    o.format = a.value(kFormatOption);
    if (auto typed = a.value(kReferenceOption)) {
        // Only edit takes "none", stored as 0. CheckItemRegisters skips 0, and TakeItemOptions
        // writes it as no reference. For add, "none" goes to ParseRegisterId and is refused.
        o.referenceId = edit && *typed == "none" ? std::optional<std::uint32_t>(0) : ParseRegisterId(*typed);
        if (!o.referenceId)
            return edit ? "--reference takes a register id, decimal or 0x-hexadecimal, or none"
                        : "--reference takes a register id, decimal or 0x-hexadecimal";
    }
    if (auto typed = a.value(kConditionOption)) {
        // The condition is bounded to 0..kPrintConditionCount - 1. Add's help lists what each
        // number means.
        o.condition = IntegerIn(*typed, 0, kPrintConditionCount - 1);
        if (!o.condition)
            return CFormat("--condition takes 0 to %d", kPrintConditionCount - 1);
    }
    if (auto typed = a.value(kFontOption)) {
        // The font is bounded to 0..kDisplayFontCount - 1. Only a display item keeps it.
        o.font = IntegerIn(*typed, 0, kDisplayFontCount - 1);
        if (!o.font)
            return "--font takes 0 (Big Digits), 1 (System Font) or 2 (Medium Font)";
    }
    // With neither flag given offsetFromReference stays unset, so edit keeps the item's flag.
    if (a.has(kOffsetOption) && a.has(kNoOffsetOption))
        return "give --offset-from-reference or --no-offset-from-reference, not both";
    if (a.has(kOffsetOption))
        o.offsetFromReference = 1;
    else if (a.has(kNoOffsetOption))
        o.offsetFromReference = 0;
    if (a.has(kReverseOption) && a.has(kNormalOption))
        return "give --reverse or --normal, not both";
    // With neither flag given the attribute stays unset. RunAdd then fills in the normal
    // attribute, while edit keeps the item's own.
    if (a.has(kReverseOption))
        o.attribute = kReverseAttribute;
    else if (a.has(kNormalOption))
        o.attribute = kNormalAttribute;
    return {};
}

// The registers named are ones the item dialog could have chosen.
Checked CheckItemRegisters(const ItemOptions& o)
{
    // Only a value or a description names a register. A text item, or an edit given no kind, skips
    // this check. Add and edit call this before the file is loaded, so a refusal leaves the file
    // as it was.
    if (o.type && *o.type != ItemType::UserText)
        if (const Checked checked = CheckRegister(o.registerId); !checked.ok())
            return checked;
    // Reference 0 means none and is not looked up. The prefix turns "Register 5 (0x00000005) names
    // no data dictionary entry." into "Reference Register 5 (0x00000005) ...".
    if (o.referenceId && *o.referenceId != 0)
        if (const Checked checked = CheckRegister(*o.referenceId); !checked.ok())
            return Checked::refuse("Reference " + checked.message);
    return Checked::pass();
}

// As the item dialog's OK takes its fields into `item` (new, or an item of
// `doc`): a new type or register resets the format to the register's, then
// the typed format and the advanced choices, the checks at the item's cell,
// and the sample for what was confirmed. Refused with the dialog's message;
// `item` is to be thrown away then.
Checked TakeItemOptions(const CReport& doc, ReportItem& item, const ItemOptions& o, bool fresh)
{
    if (o.type) {
        // DataValueText is compared as DataValue. So --value on the same register for an item
        // stored as an option text counts as no change and keeps its format.
        const ItemType was = item.itemType == ItemType::DataValueText ? ItemType::DataValue : item.itemType;
        // For a value or description, a changed register is a change even when the kind stays.
        // --text on an item that is already text never counts as a change.
        const bool changed = *o.type != was || (*o.type != ItemType::UserText && o.registerId != item.registerId);
        if (*o.type == ItemType::UserText) {
            // The typed text in the code page of the document's character set.
            CheckedWith<std::string> bytes = ItemTextBytes(doc, o.text);
            // A text the document's character set cannot take is refused before any field of item
            // is written.
            if (!bytes.ok())
                return Checked::refuse(bytes.message);
            item.text = std::move(bytes.value);
        }
        item.itemType = *o.type;
        // A text item is kept with register 0, whatever registerId held.
        item.registerId = *o.type == ItemType::UserText ? 0 : o.registerId;
        // Runs before the typed --format is taken below, so a given format wins over the one the
        // refresh sets.
        if (fresh || changed)
            item.refreshSample(true);
    }
    if (o.format)
        item.format = *o.format;
    if (o.referenceId)
        item.referenceId = *o.referenceId;
    if (o.condition)
        item.printCondition = *o.condition;
    if (o.offsetFromReference)
        item.offsetFromReference = *o.offsetFromReference;
    // Font and attribute reach only a display item. On a report item they are ignored even when
    // given.
    if (item.isDisplayItem()) {
        auto& shown = static_cast<DisplayItem&>(item);
        if (o.font)
            shown.font = *o.font;
        if (o.attribute)
            shown.attribute = *o.attribute;
    }
    const int line = o.line.value_or(item.line + 1);
    const int column = o.column.value_or(item.column + 1);
    // The candidate position is passed apart from the item, so the check runs before item.line and
    // item.column change.
    if (const Checked placed = CheckItemPlacement(doc, item, line, column); !placed.ok())
        return placed;
    item.refreshSample(false);
    // StoredItemType gives the type written to the file, which can differ from the type asked for.
    // DataValueText is such a type, and the comparison above maps it back to DataValue.
    item.itemType = StoredItemType(item);
    // Stored from 0. For example, a LINE of 1 becomes 0.
    item.line = line - 1;
    item.column = column - 1;
    return Checked::pass();
}

template <bool kDisplay>
int RunAdd(std::span<const std::string> args)
{
    const Command& command = Sub(kDisplay, "add");
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, 3, 3, a))
        return *exit;
    ItemOptions o;
    // Any int passes here, negative included. IntegerIn refuses only text that is not a whole
    // number or does not fit an int, and CheckItemPlacement judges the position.
    o.line = IntegerIn(a.positional[1], INT_MIN, INT_MAX);
    if (!o.line)
        return UsageError(command, "LINE takes a whole number, not \"" + a.positional[1] + "\"");
    o.column = IntegerIn(a.positional[2], INT_MIN, INT_MAX);
    if (!o.column)
        return UsageError(command, "COLUMN takes a whole number, not \"" + a.positional[2] + "\"");
    if (const std::string problem = ParseItemOptions(a, false, o); !problem.empty())
        return UsageError(command, problem);
    // A new item's defaults are font 1, which --font's help calls the System Font, and the normal
    // attribute. TakeItemOptions writes them only to a display item.
    if (!o.font)
        o.font = 1;
    if (!o.attribute)
        o.attribute = kNormalAttribute;
    if (const Checked checked = CheckItemRegisters(o); !checked.ok())
        return Fail(checked.message);

    // Set from addItem's return inside the change, and read only after ChangeInPlace returned no
    // exit code, when doc holds the added item.
    const ReportItem* added = nullptr;
    const auto add = [&](CReport& doc) {
        // A new item at 0, 0 with kNewItemText. fresh set true makes TakeItemOptions refresh its
        // sample. A refused item is never passed to addItem, so it never reaches doc.
        auto item = doc.makeItem(0, 0, kNewItemText);
        if (const Checked taken = TakeItemOptions(doc, *item, o, true); !taken.ok())
            return StopWith(Fail(taken.message));
        added = doc.addItem(std::move(item));
        return kSaveChange;
    };
    auto doc = MakeDocument(kDisplay);
    if (auto exit = ChangeInPlace(a, a.positional[0], *doc, Load, add, Save))
        return *exit;
    PrintOut(ListLine(*doc, *added));
    return kExitOk;
}

// Loads FILE (the first argument) for its change and finds ITEM (the second,
// from 1 as list shows them) in it; the line to show when it does not load or
// there is no such item.
Checked LoadWithItem(const ParsedArgs& a, CReport& doc, ReportItem*& item)
{
    if (Checked loaded = Load(doc, a.positional[0]); !loaded.ok())
        return loaded;
    const std::string& text = a.positional[1];
    // ITEM is bounded to 1..itemCount. For a document of 3 items, "4" gives "ITEM 4: the layout
    // has 3 item(s); give 1 to 3.", and for an empty document no number can fall in range.
    const auto number = IntegerIn(text, 1, doc.itemCount());
    if (!number)
        return Checked::refuse(CFormat("ITEM %s: the %s has %d item(s); give 1 to %d.", text.c_str(),
                                       doc.isDisplay() ? "display" : "layout", doc.itemCount(), doc.itemCount()));
    // Points into the document's own item list and stays valid while doc holds the item. Edit and
    // remove use this pointer after the load.
    item = doc.items()[static_cast<std::size_t>(*number - 1)].get();
    return Checked::pass();
}

template <bool kDisplay>
int RunEdit(std::span<const std::string> args)
{
    const Command& command = Sub(kDisplay, "edit");
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, 2, 2, a))
        return *exit;
    ItemOptions o;
    // --line and --column each go through a.integer over the whole int range. The first bad one
    // ends the command with its usage problem, before any file is read.
    for (auto [option, field] : {std::pair{&kItemLineOption, &o.line}, std::pair{&kItemColumnOption, &o.column}}) {
        const TypedValue<int> typed = a.integer(*option, INT_MIN, INT_MAX, "a whole number");
        if (!typed.ok())
            return UsageError(command, typed.problem);
        *field = typed.value;
    }
    if (const std::string problem = ParseItemOptions(a, true, o); !problem.empty())
        return UsageError(command, problem);
    if (const Checked checked = CheckItemRegisters(o); !checked.ok())
        return Fail(checked.message);

    ReportItem* item = nullptr;
    // Replaces Load so that item is found before the edit runs. The path argument is unused
    // because LoadWithItem reads FILE from a.
    const auto load = [&](CReport& doc, const std::string&) { return LoadWithItem(a, doc, item); };
    const auto edit = [&](CReport& doc) {
        if (const Checked taken = TakeItemOptions(doc, *item, o, false); !taken.ok())
            return StopWith(Fail(taken.message));
        // Placement can change the item's line and column, so the items are sorted again. The
        // pointer stays the same while its index may move.
        doc.reorder(item);
        return kSaveChange;
    };
    auto doc = MakeDocument(kDisplay);
    if (auto exit = ChangeInPlace(a, a.positional[0], *doc, load, edit, Save))
        return *exit;
    // indexOf gives the item's place after sorting, shown from 1 before ListLine's fields. For
    // example "2\t" comes first when the move made it second.
    PrintOut(CFormat("%d\t", doc->indexOf(item) + 1) + ListLine(*doc, *item));
    return kExitOk;
}

template <bool kDisplay>
int RunRemove(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(Sub(kDisplay, "remove"), args, 2, 2, a))
        return *exit;
    ReportItem* item = nullptr;
    const auto load = [&](CReport& doc, const std::string&) { return LoadWithItem(a, doc, item); };
    const auto remove = [&](CReport& doc) {
        (void)doc.removeItem(item);
        return kSaveChange;
    };
    auto doc = MakeDocument(kDisplay);
    if (auto exit = ChangeInPlace(a, a.positional[0], *doc, load, remove, Save))
        return *exit;
    return kExitOk;
}

// ---- list

template <bool kDisplay>
int RunList(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(Sub(kDisplay, "list"), args, 1, 1, a))
        return *exit;
    auto doc = MakeDocument(kDisplay);
    if (const Checked loaded = Load(*doc, a.positional[0]); !loaded.ok())
        return Fail(loaded.message);
    // With --json one object {"items": [...]} is printed, built by ItemJson. Otherwise one
    // ListLine per item in the document's order.
    if (a.has(kJsonOption)) {
        QJsonArray items;
        for (const auto& item : doc->items())
            items.append(ItemJson(*doc, *item));
        PrintJson({{QStringLiteral("items"), items}});
        return kExitOk;
    }
    std::string out;
    for (const auto& item : doc->items())
        out += ListLine(*doc, *item);
    PrintOut(out);
    return kExitOk;
}

// ---- build / decode

template <bool kDisplay>
int RunBuild(std::span<const std::string> args)
{
    // A report's build uses the transaction layout's ReportFile, and a display its own. The
    // callback loads FILE into doc for the image.
    const ReportDestination destination = kDisplay ? ReportDestination::Display : ReportDestination::Transaction;
    auto doc = MakeDocument(kDisplay);
    return RunBuildSubcommand(Sub(kDisplay, "build"), args, ReportFile(destination), *doc,
                              [&](const std::string& path) { return Load(*doc, path); });
}

template <bool kDisplay>
int RunDecode(std::span<const std::string> args)
{
    // Uses the same file choice as build. The callback saves the decoded doc to the output path.
    const ReportDestination destination = kDisplay ? ReportDestination::Display : ReportDestination::Transaction;
    auto doc = MakeDocument(kDisplay);
    return RunDecodeSubcommand(Sub(kDisplay, "decode"), args, ReportFile(destination), *doc,
                               [&](const std::string& output) { return Save(*doc, output); });
}

// ---- preview

template <bool kDisplay>
int RunPreview(std::span<const std::string> args)
{
    const Command& command = Sub(kDisplay, "preview");
    ParsedArgs a;
    // Filled by RequiredOutput from -o. A missing -o ends the command before FILE is read.
    std::string output;
    if (auto exit = BeginCommand(command, args, 1, 1, a))
        return *exit;
    if (auto exit = RequiredOutput(command, a, output))
        return *exit;
    const std::string& path = a.positional[0];
    auto doc = MakeDocument(kDisplay);
    if (const Checked loaded = Load(*doc, path); !loaded.ok())
        return Fail(loaded.message);
    // Only the file name, without its directories, goes into the heading LayOutReport makes.
    const std::string title = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    // The current time goes into the heading, which the help shows as "NAME Sample - Printed
    // DATE".
    const ReportSheet sheet = LayOutReport(*doc, title, QDateTime::currentDateTime());
    std::vector<PdfPage> pages;
    // Each laid-out page becomes one PDF page with the sheet's shared heading, size and frame.
    for (const SheetPage& page : sheet.pages) {
        PdfPage& out = pages.emplace_back();
        out.heading = sheet.heading;
        out.columns = sheet.columns;
        out.lines = sheet.linesPerPage;
        out.framed = true;
        for (const SheetText& text : page.texts)
            out.texts.push_back(
                {text.line, text.column, text.text, text.reverse, sheet.display && text.font == 0});
    }
    // The whole PDF is built in memory first and then written through WriteFileAtomic. A failure
    // returns its detail with the output path.
    if (const FileResult written = WriteFileAtomic(output, WriteTextPdf(pages)); !written.ok())
        return Fail(CFormat("Unable to write %s: %s", output.c_str(), written.detail.c_str()));
    return kExitOk;
}

// ---- export / import

template <bool kDisplay>
int RunExport(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(Sub(kDisplay, "export"), args, 1, 1, a))
        return *exit;
    auto doc = MakeDocument(kDisplay);
    if (const Checked loaded = Load(*doc, a.positional[0]); !loaded.ok())
        return Fail(loaded.message);
    // ReportText gives the whole text form, which import's ParseReportText reads back.
    const std::string text = ReportText(*doc);
    // Prints the text to standard output, or writes it to -o when that option is given.
    return PrintOrWriteOutput(a, text);
}

template <bool kDisplay>
int RunImport(std::span<const std::string> args)
{
    const Command& command = Sub(kDisplay, "import");
    ParsedArgs a;
    std::string output;
    if (auto exit = BeginCommand(command, args, 1, 1, a))
        return *exit;
    if (auto exit = RequiredOutput(command, a, output))
        return *exit;
    const std::string& input = a.positional[0];
    std::vector<std::uint8_t> bytes;
    // The read is bounded by kLargestReportFile. A failure's message carries the input path.
    if (const Checked read = CheckedFile(ReadWholeFile(input, bytes, kLargestReportFile), input); !read.ok())
        return Fail(read.message);
    auto doc = MakeDocument(kDisplay);
    // The bytes are viewed as characters without a copy, and the vector outlives the parse.
    const Checked parsed =
        ParseReportText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), *doc);
    if (!parsed.ok())
        return Fail(CFormat("%s line %d: ", input.c_str(), parsed.line) + parsed.message);
    // SaveAnew gives an exit code only on failure, and value_or turns no code into kExitOk.
    return SaveAnew(a, output, [&](const std::string& path) { return Save(*doc, path); }).value_or(kExitOk);
}

// ---- read / dump

// --type of a report layout's read and dump, which the command's text explains.
constexpr Option kReportTypeOption{"type", "transaction|prove", OptionType::Choice};
// read takes -o and --type, while dump takes only --type because its file is a positional.
constexpr Option kReportReadOptions[] = {kOutputOption, kReportTypeOption};
constexpr Option kReportDumpOptions[] = {kReportTypeOption};

// The report's --type, or the display's own file; the usage problem when a
// report has none or a wrong one.
std::optional<ReportDestination> Destination(bool display, const ParsedArgs& a, std::string& problem)
{
    // A display has one file, so --type is never read for it.
    if (display)
        return ReportDestination::Display;
    const auto text = a.value(kReportTypeOption);
    if (!text) {
        problem = "--type transaction|prove is required";
        return std::nullopt;
    }
    // Only the words ReportLayoutNamed accepts pass. A wrong word fills problem and returns
    // nullopt through destination.
    auto destination = ReportLayoutNamed(*text);
    if (!destination)
        problem = "--type takes transaction or prove, not \"" + *text + "\"";
    return destination;
}

// Parses a remote command's arguments and loads the data file, as Open
// does; a missing -o or --type is a usage error whatever the file. After a
// successful open `destination` holds the report's --type or the display's
// own file.
std::optional<int> OpenRemote(const Command& command, std::span<const std::string> args,
                              std::size_t positionals, bool display, ParsedArgs& a, std::unique_ptr<Session>& s,
                              std::optional<ReportDestination>& destination)
{
    // A first parse so a missing -o or --type is reported as a usage error before Open runs,
    // whatever FILE holds.
    const ParsedArgs pre = ParseArgs(args, CommandOptions(command));
    // Open stops at --help and at a bad argument, the cases left to it here.
    if (!pre.help && pre.error.empty()) {
        // An -o is required only when the command's own options include it, which is true of read
        // and not of dump.
        const auto options = CommandOptions(command);
        const bool needsOutput = std::any_of(options.begin(), options.end(), [](const Option& o) {
            return o.name == kOutputOption.name;
        });
        // An -o given with an empty value counts as missing.
        if (needsOutput && pre.value(kOutputOption).value_or("").empty())
            return UsageError(command, kOutputRequired);
        std::string problem;
        destination = Destination(display, pre, problem);
        if (!destination)
            return UsageError(command, problem);
    }
    // Open parses args again into a and opens the session. On --help or a bad argument the checks
    // above were skipped and Open gives the exit.
    return Open(command, args, positionals, 0, a, s);
}

template <bool kDisplay>
int RunRead(std::span<const std::string> args)
{
    const Command& command = Sub(kDisplay, "read");
    ParsedArgs a;
    std::unique_ptr<Session> s;
    std::optional<ReportDestination> destination;
    if (auto exit = OpenRemote(command, args, 1, kDisplay, a, s, destination))
        return *exit;
    auto doc = MakeDocument(kDisplay);
    // The file choice follows destination: transaction or prove for a report, the display's own
    // file for a display.
    FileChoice<CReport> choice = ReportFileChoice(*doc, destination);
    return ReadFromController(
        command, a, *s, a.value(kOutputOption).value_or(""), ReadInto(choice, *doc),
        [&](const std::string& output) { return Save(*doc, output); },
        [&](const std::string& output) {
            // The closing message counts the items decoded, for example "12 item(s) written to
            // FILE.RPB".
            return CFormat("%d item(s) written to %s", doc->itemCount(), output.c_str());
        });
}

template <bool kDisplay>
int RunDump(std::span<const std::string> args)
{
    const Command& command = Sub(kDisplay, "dump");
    ParsedArgs a;
    std::unique_ptr<Session> s;
    std::optional<ReportDestination> destination;
    // Takes two positionals, SITE and FILE. The callback loads FILE into doc for the image sent.
    if (auto exit = OpenRemote(command, args, 2, kDisplay, a, s, destination))
        return *exit;
    auto doc = MakeDocument(kDisplay);
    return DumpToController(command, a, *s, ReportFileChoice(*doc, destination), *doc,
                            [&](const std::string& path) { return Load(*doc, path); });
}

// ---- the tables

constexpr std::string_view kRegisterHelp =
    "REG is a register id, decimal or 0x-hexadecimal: value type (bits 24-31),\n"
    "category (16-23), index (8-15) and offset (0-7). The offset is 1 to the\n"
    "instance count for a register with instances (product 1, meter 2, ...), 0\n"
    "otherwise; \"corvane-cli registers\" lists the registers.\n";

// The text form export writes and import reads.
const std::string kTextFormHelp = std::string("\n") + kReportTextHelp;

// Commands that change a file also take the wait options of kWaitSet.
constexpr const OptionSet* kChangeSets[] = {&kWaitSet};

// A report's new takes all layout settings and --force; the help text states the limits shown to
// the user.
constexpr Option kReportNewOptions[] = {
    WithHelp(kTitleOption, "the report title, at most 42 characters"),
    WithHelp(kColumnsOption, "columns of the page (80 default, 132 wide)"),
    WithHelp(kLinesOption, "lines per page"),
    WithHelp(kPagesOption, "pages in the report"),
    WithHelp(kFormFeedOption, "whether the printer gets a form feed after the report"),
    WithHelp(kCharsetOption, "designer character set: 0 Default (Latin), 1 PC-866 (Cyrillic)"),
    kForceOption};
// A display's new has no --pages and no --form-feed, matching kDisplayLayoutOptions.
constexpr Option kDisplayNewOptions[] = {
    WithHelp(kTitleOption, "the display title, at most 42 characters"),
    WithHelp(kColumnsOption, "columns of the screen"),
    WithHelp(kLinesOption, "lines of the screen"),
    WithHelp(kCharsetOption, "character set: 0 Default (Latin), 1 PC-866 (Cyrillic)"),
    kForceOption};

// The help lines add gives the item fields.
constexpr Option kTextHelped = WithHelp(kTextOption, "a fixed text, at most 23 characters");
// The same helped options open both add tables, so report and display describe the item kinds
// alike.
constexpr Option kValueHelped = WithHelp(kValueOption, "the register's value");
constexpr Option kDescriptionHelped = WithHelp(kDescriptionOption, "the register's description");
constexpr Option kFormatHelped =
    WithHelp(kFormatOption, "print format (\"%8.2f\", \"%-10s\", \"%5ld\"), at most 13 characters");
// Only a report's add takes the reference, the condition and the offset flag.
constexpr Option kReportAddOptions[] = {
    kTextHelped,
    kValueHelped,
    kDescriptionHelped,
    kFormatHelped,
    WithHelp(kReferenceOption, "reference register"),
    WithHelp(kConditionOption, "0 Always print this entry, 1 Print if value is nonzero,\n"
                               "2 Print if reference value is nonzero, 3 Print if indicated\n"
                               "batch was delivered, 4 Print if reference register's batch was\n"
                               "delivered, 5 Print if this recipe was delivered, 6 Print if\n"
                               "reference register's recipe was delivered"),
    WithHelp(kOffsetOption, "the reference register's value selects the offset")};
// Only a display's add takes the font and reverse video.
constexpr Option kDisplayAddOptions[] = {
    kTextHelped,
    kValueHelped,
    kDescriptionHelped,
    kFormatHelped,
    WithHelp(kFontOption, "0 Big Digits (18 pt), 1 System Font (6x8) (default),\n2 Medium Font (8x10)"),
    WithHelp(kReverseOption, "display in reverse video")};

// edit takes add's item fields, which its help leaves to add's.
constexpr std::string_view kMoveHelp = "move the item (from 1)";
// edit lists only what differs from add: moving the item, "none" as a reference, and the flag that
// turns the offset off.
constexpr Option kReportEditOptions[] = {
    WithHelp(kItemLineOption, kMoveHelp), WithHelp(kItemColumnOption, kMoveHelp),
    WithHelp(WithValueName(kReferenceOption, "none"), "no reference register"),
    WithHelp(kNoOffsetOption, "the reference register's value no longer selects\nthe offset")};
// A display's edit adds --normal to undo --reverse.
constexpr Option kDisplayEditOptions[] = {WithHelp(kItemLineOption, kMoveHelp),
                                          WithHelp(kItemColumnOption, kMoveHelp),
                                          WithHelp(kNormalOption, "display in normal video")};
// The help line closing the set of add's fields that edit's help only names.
constexpr std::string_view kAddsFields = "The other options are add's.\n";
// The item fields edit takes beyond its own table, grouped under kAddsFields.
constexpr Option kReportItemFields[] = {kTextOption,   kValueOption,     kDescriptionOption,
                                        kFormatOption, kConditionOption, kOffsetOption};
constexpr Option kDisplayItemFields[] = {kTextOption,   kValueOption, kDescriptionOption,
                                         kFormatOption, kFontOption,  kReverseOption};
// Each set pairs the fields with the line that sends the reader to add's help.
constexpr OptionSet kReportItemSet{kReportItemFields, kAddsFields};
constexpr OptionSet kDisplayItemSet{kDisplayItemFields, kAddsFields};
// edit's option sets are its item fields and the wait options.
constexpr const OptionSet* kReportEditSets[] = {&kReportItemSet, &kWaitSet};
constexpr const OptionSet* kDisplayEditSets[] = {&kDisplayItemSet, &kWaitSet};

constexpr Option kReportListOptions[] = {
    WithHelp(kJsonOption, "print {\"items\": [{\"line\", \"column\", \"itemType\", \"registerId\",\n"
                          "\"format\", \"text\"}]}, texts as they are")};
constexpr Option kDisplayListOptions[] = {
    WithHelp(kJsonOption, "print {\"items\": [{\"line\", \"column\", \"itemType\", \"registerId\",\n"
                          "\"format\", \"text\", \"font\", \"attribute\"}]}, texts as they are")};

// Sub finds each Run function's entry by its full name, such as "report add". A name changed here
// must still match the name the Run function asks Sub for.
const Command kReportSubcommands[] = {
    {"report new",
     "report new FILE.RPB [--title T] [--columns C] [--lines L] [--pages N] [--form-feed on|off] [--charset N] "
     "[--force]",
     "create an empty report layout",
     "Creates a report layout without items: \"New Report\", 80 columns by 60 lines,\n"
     "one page, ending with a form feed, unless the options say otherwise. An existing\n"
     "file is left alone unless --force is given.\n",
     RunNew<false>, kReportNewOptions, kChangeSets, 21},
    {"report options",
     "report options FILE.RPB [--title T] [--columns C] [--lines L] [--pages N] [--form-feed on|off] [--charset N]",
     "change the options of a report layout",
     "Changes what the \"Report Options\" dialog does, with the options of new; what\n"
     "is not given stays. The items stay where they are.\n",
     RunOptions<false>, kReportLayoutOptions, kChangeSets},
    {"report add",
     "report add FILE.RPB LINE COLUMN (--text TEXT | --value REG | --description REG) [--format F] "
     "[--reference REG] [--condition N] [--offset-from-reference]",
     "add an item to a report layout",
     "Adds an item as the \"Edit Report Item\" dialog's OK does, with its checks and\n"
     "messages: LINE and COLUMN (from 1) on the page and free, the print format, the\n"
     "reference register, the offset flag and the print condition. Without --format a\n"
     "value or description takes the format the dialog gives it. A value on a register\n"
     "with option texts prints its option text. Prints the item as list does.\n",
     RunAdd<false>, kReportAddOptions, kChangeSets, 21, kRegisterHelp},
    {"report list", "report list FILE.RPB [--json]", "list the items of a report layout",
     "Prints one line per item in layout order, its fields separated by tabs: line and\n"
     "column (from 1), item type (0 value, 1 description, 2 text, 3 option text),\n"
     "register id (decimal), print format and text (the user's text or the sample).\n"
     "Control characters in a text show as \\xNN.\n",
     RunList<false>, kReportListOptions},
    {"report edit",
     "report edit FILE.RPB ITEM [--line L] [--column C] [--text TEXT | --value REG | --description REG] "
     "[--format F] [--reference REG|none] [--condition N] [--offset-from-reference | --no-offset-from-reference]",
     "change an item of a report layout",
     "Changes item ITEM (from 1, as list numbers the lines) as the \"Edit Report Item\"\n"
     "dialog's OK does, with add's checks and messages; what is not given stays. A new\n"
     "type or register takes the format the dialog gives it unless --format is given.\n"
     "The item is sorted again and may move: prints its new number and the item as\n"
     "list does. An ITEM the layout does not have is refused with the file untouched.\n",
     RunEdit<false>, kReportEditOptions, kReportEditSets, 25, kRegisterHelp},
    {"report remove", "report remove FILE.RPB ITEM", "remove an item from a report layout",
     "Removes item ITEM (from 1, as list numbers the lines), as Cut does. An ITEM the\n"
     "layout does not have is refused with the file untouched.\n",
     RunRemove<false>, {}, kChangeSets},
    {"report build", "report build FILE.RPB [-o IMAGE]", "write a layout's controller image",
     "Writes the image a dump sends (with the form-feed item when the layout ends\n"
     "with a form feed) to -o (default TRANSRPT.CFG). Nothing is written for a layout\n"
     "without items.\n",
     RunBuild<false>, kImageOptions},
    {"report decode", "report decode IMAGE -o FILE.RPB", "turn a controller image back into a layout",
     "Reads TRANSRPT.CFG or PROVERPT.CFG as a read from the controller does: the CRC\n"
     "is checked, the page size, items and texts decoded and a closing form-feed item\n"
     "taken as the form-feed option. Nothing is written when the CRC does not match.\n",
     RunDecode<false>, kImageOptions, kDecodeSets},
    {"report export", "report export FILE.RPB [-o TEXT]", "write a report layout as text",
     "Writes the report layout in its text form to standard output, or to -o TEXT; import\n"
     "turns the text back into the same .RPB file, byte for byte.\n",
     RunExport<false>, kOutputOptions, kChangeSets, 0, kTextFormHelp},
    {"report import", "report import TEXT -o FILE.RPB", "make a report layout from its text form",
     "Reads the text form that export writes. A malformed text is refused with its\n"
     "line number and the reason; FILE.RPB is written only when the whole text is\n"
     "good. Items are taken as they stand, without the item dialog's checks.\n",
     RunImport<false>, kOutputOptions, kChangeSets, 0, kTextFormHelp},
    {"report read", "report read SITE.mlb --type transaction|prove -o FILE.RPB",
     "read a report layout from the controller",
     "Fetches CONFIG/TRANSRPT.CFG (--type transaction) or CONFIG/PROVERPT.CFG (--type\n"
     "prove) from the controller that SITE.mlb names (TCP/IP, or --tcp) by FTP and\n"
     "decodes it into FILE.RPB as decode does. Ctrl+C cancels.\n",
     RunRead<false>, kReportReadOptions, kRemoteSets},
    {"report dump", "report dump SITE.mlb FILE.RPB --type transaction|prove",
     "send a report layout to the controller",
     "Builds FILE.RPB's image as build does and sends it to CONFIG/TRANSRPT.CFG\n"
     "(--type transaction) or CONFIG/PROVERPT.CFG (--type prove) of the controller that\n"
     "SITE.mlb names (TCP/IP, or --tcp) by FTP. Ctrl+C cancels.\n",
     RunDump<false>, kReportDumpOptions, kRemoteSets},
    {"report preview", "report preview FILE.RPB -o FILE.pdf", "draw a report layout as PDF",
     "Writes the laid-out pages with every item's sample text in place, under the\n"
     "line \"NAME Sample - Printed DATE\", as a PDF file.\n",
     RunPreview<false>, kOutputOptions},
};

// Follows the report table entry for entry. The display's read takes kRemoteReadOptions and its
// dump takes no options, since it has no --type.
const Command kDisplaySubcommands[] = {
    {"display new", "display new FILE.DPB [--title T] [--columns C] [--lines L] [--charset N] [--force]",
     "create an empty user display",
     "Creates a user display without items: \"New Display\", 21 columns by 8 lines,\n"
     "unless the options say otherwise. An existing file is left alone unless --force\n"
     "is given.\n",
     RunNew<true>, kDisplayNewOptions, kChangeSets},
    {"display options", "display options FILE.DPB [--title T] [--columns C] [--lines L] [--charset N]",
     "change the options of a user display",
     "Changes what the display options dialog does, with the options of new; what is\n"
     "not given stays. The items stay where they are.\n",
     RunOptions<true>, kDisplayLayoutOptions, kChangeSets},
    {"display add",
     "display add FILE.DPB LINE COLUMN (--text TEXT | --value REG | --description REG) [--format F] "
     "[--font 0|1|2] [--reverse]",
     "add an item to a user display",
     "Adds an item as the \"Edit Display Item\" dialog's OK does, with its checks and\n"
     "messages: LINE and COLUMN (from 1) on the screen and free, and the print format.\n"
     "Without --format a value or description takes the format the dialog gives it. A\n"
     "value on a register with option texts shows its option text. Prints the item as\n"
     "list does.\n",
     RunAdd<true>, kDisplayAddOptions, kChangeSets, 21, kRegisterHelp},
    {"display list", "display list FILE.DPB [--json]", "list the items of a user display",
     "Prints one line per item in screen order, its fields separated by tabs: line and\n"
     "column (from 1), item type (0 value, 1 description, 2 text, 3 option text),\n"
     "register id (decimal), print format, text (the user's text or the sample), font\n"
     "and display attribute (3 normal, 48 reverse video). Control characters in a text\n"
     "show as \\xNN.\n",
     RunList<true>, kDisplayListOptions},
    {"display edit",
     "display edit FILE.DPB ITEM [--line L] [--column C] [--text TEXT | --value REG | --description REG] "
     "[--format F] [--font 0|1|2] [--reverse | --normal]",
     "change an item of a user display",
     "Changes item ITEM (from 1, as list numbers the lines) as the \"Edit Display Item\"\n"
     "dialog's OK does, with add's checks and messages; what is not given stays. A new\n"
     "type or register takes the format the dialog gives it unless --format is given.\n"
     "The item is sorted again and may move: prints its new number and the item as\n"
     "list does. An ITEM the display does not have is refused with the file untouched.\n",
     RunEdit<true>, kDisplayEditOptions, kDisplayEditSets, 25, kRegisterHelp},
    {"display remove", "display remove FILE.DPB ITEM", "remove an item from a user display",
     "Removes item ITEM (from 1, as list numbers the lines), as Cut does. An ITEM the\n"
     "display does not have is refused with the file untouched.\n",
     RunRemove<true>, {}, kChangeSets},
    {"display build", "display build FILE.DPB [-o IMAGE]", "write a display's controller image",
     "Writes the image a dump sends to -o (default USERDISP.CFG). Nothing is written\n"
     "for a display without items.\n",
     RunBuild<true>, kImageOptions},
    {"display decode", "display decode IMAGE -o FILE.DPB", "turn a controller image back into a display",
     "Reads USERDISP.CFG as a read from the controller does: the CRC is checked, the\n"
     "screen size, items, fonts, attributes and texts decoded. Nothing is written when\n"
     "the CRC does not match.\n",
     RunDecode<true>, kImageOptions, kDecodeSets},
    {"display export", "display export FILE.DPB [-o TEXT]", "write a user display as text",
     "Writes the user display in its text form to standard output, or to -o TEXT; import\n"
     "turns the text back into the same .DPB file, byte for byte.\n",
     RunExport<true>, kOutputOptions, kChangeSets, 0, kTextFormHelp},
    {"display import", "display import TEXT -o FILE.DPB", "make a user display from its text form",
     "Reads the text form that export writes. A malformed text is refused with its\n"
     "line number and the reason; FILE.DPB is written only when the whole text is\n"
     "good. Items are taken as they stand, without the item dialog's checks.\n",
     RunImport<true>, kOutputOptions, kChangeSets, 0, kTextFormHelp},
    {"display read", "display read SITE.mlb -o FILE.DPB", "read the user display from the controller",
     "Fetches CONFIG/USERDISP.CFG from the controller that SITE.mlb names (TCP/IP, or\n"
     "--tcp) by FTP and decodes it into FILE.DPB as decode does. Ctrl+C cancels.\n",
     RunRead<true>, kRemoteReadOptions, kRemoteSets},
    {"display dump", "display dump SITE.mlb FILE.DPB", "send a user display to the controller",
     "Builds FILE.DPB's image as build does and sends it to CONFIG/USERDISP.CFG of the\n"
     "controller that SITE.mlb names (TCP/IP, or --tcp) by FTP. Ctrl+C cancels.\n",
     RunDump<true>, {}, kRemoteSets},
    {"display preview", "display preview FILE.DPB -o FILE.pdf", "draw a user display as PDF",
     "Writes the screen with every item's sample text in place (reverse video as light\n"
     "on dark, big digits twice as high), under the line \"NAME Sample - Printed DATE\",\n"
     "as a PDF file.\n",
     RunPreview<true>, kOutputOptions},
};

// Chooses the table Sub searches and RunGroup hands to RunCommandGroup.
std::span<const Command> Subcommands(bool display)
{
    if (display)
        return kDisplaySubcommands;
    return kReportSubcommands;
}

// Joins group and name, for example "display edit", and looks the result up with CommandIn in that
// group's table.
const Command& Sub(bool display, std::string_view name)
{
    return CommandIn(Subcommands(display), std::string(GroupName(display)) + " " + std::string(name));
}

// Declared here because kGroups names RunGroup, while RunGroup reads kGroups.
template <bool kDisplay>
int RunGroup(std::span<const std::string> args);

// The report group comes first and the display second. RunGroup indexes by that order.
constexpr Command kGroups[] = {
    {"report", "report SUBCOMMAND ...", "edit, build, read, dump and preview report layouts (.RPB)",
     "Report layouts: the transaction report and the prove report the controller prints,\n"
     "items placed by line and column on pages of characters. Subcommands:\n",
     RunGroup<false>, {}, {}, 0, {}, kReportSubcommands},
    {"display", "display SUBCOMMAND ...", "edit, build, read, dump and preview the user display (.DPB)",
     "The user display: items placed by line and column on the controller's screen of\n"
     "21 by 8 characters, in three fonts and in reverse video. Subcommands:\n",
     RunGroup<true>, {}, {}, 0, {}, kDisplaySubcommands},
};

template <bool kDisplay>
int RunGroup(std::span<const std::string> args)
{
    // Index 1 is the display group and index 0 the report group, each paired with its own
    // subcommands.
    return RunCommandGroup({kGroups[kDisplay ? 1 : 0], Subcommands(kDisplay)}, args);
}

} // namespace

// The two groups, through which the tool reaches every subcommand above.
std::span<const Command> ReportCommands() { return kGroups; }

// Only Transaction and Prove are tried, so no word names the display's file. The word must equal
// that layout's partName exactly.
std::optional<ReportDestination> ReportLayoutNamed(std::string_view word)
{
    // Takes the first layout whose partName equals word; nullopt when neither does.
    for (const ReportDestination layout : {ReportDestination::Transaction, ReportDestination::Prove})
        if (word == ReportFile(layout).partName)
            return layout;
    return std::nullopt;
}

} // namespace corvane::cli
