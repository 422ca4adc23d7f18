// The .RPB and .DPB files: header, geometry and options, title, item list.

#include "reports/reportfile.h"

#include "common/atomicfile.h"
#include "configdoc/archive.h"
#include "configdoc/fileheader.h"
#include "reports/report.h"

#include <array>
#include <cstring>

namespace corvane {
namespace {

// An item as an archive object of class "ReportItem" or "DisplayItem".
class ItemObject : public ArchiveObject {
public:
    // Owning form, made when loading; item_ points at the owned item so save and archiveClass work
    // the same in both forms.
    explicit ItemObject(std::unique_ptr<ReportItem> owned) : owned_(std::move(owned)), item_(owned_.get()) {}
    // Borrowing form, used when saving; owned_ stays null, so take yields null.
    explicit ItemObject(const ReportItem* item) : item_(item) {}

    static const ArchiveClass& ReportClass()
    {
        // The factory gives the reader an owning object with a fresh item to load into.
        static const ArchiveClass cls{"ReportItem", 0,
                                      [] { return std::make_unique<ItemObject>(std::make_unique<ReportItem>()); }};
        return cls;
    }
    static const ArchiveClass& DisplayClass()
    {
        static const ArchiveClass cls{"DisplayItem", 0,
                                      [] { return std::make_unique<ItemObject>(std::make_unique<DisplayItem>()); }};
        return cls;
    }

    const ArchiveClass& archiveClass() const override
    {
        // The class name written follows the item's own kind.
        return item_->isDisplayItem() ? DisplayClass() : ReportClass();
    }
    void save(ArchiveWriter& out) const override { item_->save(out); }
    void load(ArchiveReader& in) override
    {
        owned_->load(in);
        // Lines and columns a page can never hold are no item of ours.
        if (owned_->line < 0 || owned_->line >= kMaxPageLines * kMaxReportPages || owned_->column < 0 ||
            owned_->column >= kMaxPageColumns)
            in.fail();
    }

    // Leaves owned_ null, so a second take on the same object returns null; decoding uses that to
    // spot an object listed twice.
    std::unique_ptr<ReportItem> take() { return std::move(owned_); }

private:
    std::unique_ptr<ReportItem> owned_;
    const ReportItem* item_ = nullptr;
};

// Each file kind registers only its own class, so a report file holding "DisplayItem" objects, or
// the reverse, fails to read.
const ArchiveClassRegistry& Registry(bool display)
{
    static const ArchiveClassRegistry reports = [] {
        ArchiveClassRegistry r;
        r.add(ItemObject::ReportClass());
        return r;
    }();
    static const ArchiveClassRegistry displays = [] {
        ArchiveClassRegistry r;
        r.add(ItemObject::DisplayClass());
        return r;
    }();
    return display ? displays : reports;
}

FileResult BadFormat() { return {FileStatus::BadFormat, kUnexpectedFileFormat, {}}; }

// Everything a decode could change goes back to new-document values first, so any refusal leaves
// the document as new.
void ResetToNew(CReport& doc)
{
    doc.clearItems();
    if (doc.isDisplay())
        doc.setPageSize(21, 8);
    else
        doc.setPageSize(80, 60);
    doc.setPages(1);
    // After the geometry, onNewDocument restores title, character set and form feed for this kind.
    doc.onNewDocument();
    doc.setModified(false);
}

} // namespace

std::vector<std::uint8_t> EncodeReportFile(const CReport& doc)
{
    ArchiveWriter out;
    CFileHeader header;
    header.fileTypeId = doc.isDisplay() ? kDisplayFileTypeId : kReportFileTypeId;
    header.product = kReportFileProduct;
    header.notice = doc.isDisplay() ? kDisplayFileNotice : kReportFileNotice;
    header.write(out);
    out.writeInt32(doc.columns());
    out.writeInt32(doc.linesPerPage());
    out.writeInt32(doc.pages());
    out.writeInt32(doc.charSet);
    out.writeInt32(doc.endWithFormFeed);
    std::array<char, kReportTitleField> title{};
    const std::string& text = doc.title;
    // The copy stops at a NUL, the text's end or 42 characters, so the zeroed 43-byte field always
    // ends in NUL.
    std::memcpy(title.data(), text.data(), std::min({text.size(), text.find('\0'), kReportTitleMax}));
    out.writeBlock(title.data(), title.size());

    std::vector<ItemObject> objects;
    // The reserve is needed: list keeps addresses of the elements, and a reallocation in
    // emplace_back would leave them dangling.
    objects.reserve(doc.items().size());
    std::vector<const ArchiveObject*> list;
    for (const auto& item : doc.items()) {
        // Every item of a display file is a display item, and the reverse.
        if (item->isDisplayItem() == doc.isDisplay()) {
            objects.emplace_back(item.get());
        } else {
            // An item of the other kind is saved through an owned converted copy, so the file
            // holds one class only.
            objects.emplace_back(doc.adoptItem(*item));
        }
        list.push_back(&objects.back());
    }
    out.writeObjectList(list);
    return out.take();
}

FileResult DecodeReportFile(std::span<const std::uint8_t> bytes, CReport& doc)
{
    // Reset before reading anything, so an early refusal already leaves the document new.
    ResetToNew(doc);
    const std::int32_t wanted = doc.isDisplay() ? kDisplayFileTypeId : kReportFileTypeId;
    ArchiveReader in(bytes);
    CFileHeader header;
    if (!header.read(in) || header.fileTypeId != wanted)
        return BadFormat();
    const std::int32_t columns = in.readInt32();
    const std::int32_t lines = in.readInt32();
    const std::int32_t pages = in.readInt32();
    const std::int32_t charSet = in.readInt32();
    const std::int32_t formFeed = in.readInt32();
    std::array<char, kReportTitleField> title{};
    // This read is judged by in.ok() below, together with the fields.
    in.readBlock(title.data(), title.size());
    // A title without NUL in the file is cut to 42 characters.
    title.back() = '\0';
    // Values the setters would ignore are refused here, so the setters below take every value as
    // read; the character set only has to be non-negative.
    if (!in.ok() || columns < 1 || columns > kMaxPageColumns || lines < 1 || lines > kMaxPageLines || pages < 1 ||
        pages > kMaxReportPages || charSet < 0)
        return BadFormat();
    auto objects = in.readObjectList(Registry(doc.isDisplay()));
    if (!in.ok())
        return BadFormat();
    std::vector<std::unique_ptr<ReportItem>> items;
    items.reserve(objects.size());
    for (const auto& object : objects) {
        auto* item = dynamic_cast<ItemObject*>(object.get());
        if (!item)
            return BadFormat(); // a none reference
        auto taken = item->take();
        if (!taken)
            return BadFormat(); // the same object listed twice
        items.push_back(std::move(taken));
    }

    // The document changes only after every item was read, so a failure part way leaves it as
    // reset.
    doc.setPageSize(columns, lines);
    doc.setPages(pages);
    doc.charSet = charSet;
    // Any non-zero form feed is stored as 1.
    doc.endWithFormFeed = formFeed != 0 ? 1 : 0;
    doc.title = title.data();
    // addItem sorts the items whatever their order in the file.
    for (auto& item : items)
        doc.addItem(std::move(item));
    doc.setModified(false);
    return FileResult::success();
}

FileResult SaveReportFile(CReport& doc, const std::string& path)
{
    FileResult result = WriteFileAtomic(path, EncodeReportFile(doc));
    // A failed write keeps the modified mark.
    if (result.ok())
        doc.setModified(false);
    return result;
}

FileResult LoadReportFile(CReport& doc, const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    FileResult result = ReadWholeFile(path, bytes, kLargestReportFile);
    // On a failed read the document stays as it was, since decoding and its reset never start.
    if (!result.ok())
        return result;
    return DecodeReportFile(bytes, doc);
}

} // namespace corvane
