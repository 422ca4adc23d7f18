/*
 * Holds the equation set document and moves it between three forms: the editable line list, the
 * .EQB archive file, and the controller image. In the .EQB file each line is wrapped in an archive
 * object whose registry lets the reader rebuild it. The image is built in two passes.
 * CheckEquationImageSize dry-compiles every line to size the records and constant pools, then
 * BuildEquationImage compiles again into the header, the records, a zero terminator, the pools, a
 * zero byte and a CRC. DecodeEquationImage reverses this: it decodes records up to the terminator,
 * reads the pools, then resolves pool indices and temporary references across the whole set.
 */
#include "equations/equationdoc.h"

#include "common/atomicfile.h"
#include "common/bytes.h"
#include "common/cformat.h"
#include "common/crc32.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "configdoc/archive.h"
#include "configdoc/fileheader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace corvane {

using namespace equations;

namespace {

// ---- .EQB lines as archive objects.

class EquationObject : public ArchiveObject {
public:
    CEquation line;

    static const ArchiveClass& Class()
    {
        // Registered under the name "CEquation" at version 0; the registry uses the factory to
        // create an object for each stored entry when a file is loaded.
        static const ArchiveClass cls{"CEquation", 0, [] { return std::make_unique<EquationObject>(); }};
        return cls;
    }
    const ArchiveClass& archiveClass() const override { return Class(); }

    void save(ArchiveWriter& out) const override
    {
        // The target comes first because it decides the layout: a comment line stores only its
        // text. Any other line stores its index, then value, kind and operator for each of the
        // five slots, then the flag. load must read in exactly this order.
        out.writeInt32(line.target);
        if (line.isComment()) {
            out.writeString(line.text);
            return;
        }
        out.writeInt16(line.index);
        for (std::size_t i = 0; i < kOperandSlots; ++i) {
            out.writeFloat64(line.values[i]);
            out.writeInt32(line.kinds[i]);
            out.writeInt32(line.operators[i]);
        }
        out.writeInt32(line.disabled);
    }

    void load(ArchiveReader& in) override
    {
        line.target = in.readInt32();
        // The target decides the layout: a value outside the table is no line of ours.
        if (!IsValidTarget(line.target)) {
            // Failing the reader makes DecodeEquationFile's in.ok() check reject the whole file.
            in.fail();
            return;
        }
        if (line.isComment()) {
            line.text = in.readString();
            return;
        }
        line.index = in.readInt16();
        for (std::size_t i = 0; i < kOperandSlots; ++i) {
            line.values[i] = in.readFloat64();
            line.kinds[i] = in.readInt32();
            line.operators[i] = in.readInt32();
        }
        line.disabled = in.readInt32();
    }
};

const ArchiveClassRegistry& Registry()
{
    // Built once, on the first call.
    static const ArchiveClassRegistry registry = [] {
        ArchiveClassRegistry r;
        r.add(EquationObject::Class());
        return r;
    }();
    return registry;
}

FileResult BadFormat() { return {FileStatus::BadFormat, kUnexpectedFileFormat, {}}; }

// ---- Image helpers (big-endian).

std::uint16_t GetU16(std::span<const std::uint8_t> in, std::size_t at)
{
    return LoadBE<std::uint16_t>(in.subspan(at));
}

// Values beyond the float range become infinity of the same sign, so 1e39 is written as +inf.
float ToFloat32(double v)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    if (v > kMax)
        return std::numeric_limits<float>::infinity();
    if (v < -kMax)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

std::uint8_t ToByte(double v)
{
    // Written this way so that NaN also fails the test and gives 0. Values of 255 or more give
    // 255; other values are truncated, so 3.7 gives 3.
    if (!(v >= 0))
        return 0;
    return v >= 255 ? 255 : static_cast<std::uint8_t>(v);
}

void MakeInvalid(CEquation& line, std::size_t slot)
{
    line.kinds[slot] = kDataRegister;
    line.values[slot] = 0;
}

} // namespace

// ---- Document.

void CEquationDoc::setName(std::string name)
{
    // Cuts the name to 42 characters, so that it always fits the 43-byte file field with its
    // terminating zero.
    if (name.size() > kEquationNameMax)
        name.resize(kEquationNameMax);
    if (name != name_)
        modified_ = true;
    name_ = std::move(name);
}

void CEquationDoc::setDisableAll(bool disable)
{
    if (disable != disableAll())
        modified_ = true;
    disableAll_ = disable ? 1 : 0;
}

bool CEquationDoc::insertAfter(int position, CEquation line)
{
    // Position -1 inserts before the first line; any other position must name an existing line.
    if (position < -1 || position >= lineCount() || lineCount() >= kMaxEquationLines)
        return false;
    lines_.insert(lines_.begin() + (position + 1), std::move(line));
    modified_ = true;
    return true;
}

bool CEquationDoc::remove(int position)
{
    if (position < 0 || position >= lineCount())
        return false;
    lines_.erase(lines_.begin() + position);
    modified_ = true;
    return true;
}

bool CEquationDoc::moveUp(int position)
{
    if (position < 1 || position >= lineCount())
        return false;
    std::swap(lines_[static_cast<std::size_t>(position)], lines_[static_cast<std::size_t>(position - 1)]);
    modified_ = true;
    return true;
}

// Swaps the line with the one after it. The last line is refused because position+1 is outside the
// list.
bool CEquationDoc::moveDown(int position) { return moveUp(position + 1); }

bool CEquationDoc::replace(int position, CEquation line)
{
    if (position < 0 || position >= lineCount())
        return false;
    lines_[static_cast<std::size_t>(position)] = std::move(line);
    modified_ = true;
    return true;
}

bool CEquationDoc::append(CEquation line)
{
    // Unlike the editing operations, this never sets the modified mark.
    if (lineCount() >= kMaxEquationLines)
        return false;
    lines_.push_back(std::move(line));
    return true;
}

void CEquationDoc::clear() { lines_.clear(); }

void CEquationDoc::refreshTexts()
{
    for (CEquation& line : lines_)
        line.text = DisplayText(line, lines_);
}

// ---- .EQB file.

std::vector<std::uint8_t> EncodeEquationFile(const CEquationDoc& doc)
{
    ArchiveWriter out;
    CFileHeader header;
    header.fileTypeId = kEquationFileTypeId;
    header.product = kEquationFileProduct;
    header.notice = kEquationFileNotice;
    // The name goes into a fixed 43-byte zero-filled field, followed by the disable-all flag as a
    // 32-bit integer and then the object list.
    header.write(out);
    std::array<char, kEquationNameField> name{};
    std::memcpy(name.data(), doc.name().data(), std::min(doc.name().size(), kEquationNameMax));
    out.writeBlock(name.data(), name.size());
    out.writeInt32(doc.disableAll() ? 1 : 0);
    // The objects are sized up front so that the pointers taken into `list` stay valid; the vector
    // never reallocates.
    std::vector<EquationObject> objects(doc.lines().size());
    std::vector<const ArchiveObject*> list;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        objects[i].line = doc.lines()[i];
        list.push_back(&objects[i]);
    }
    out.writeObjectList(list);
    return out.take();
}

FileResult DecodeEquationFile(std::span<const std::uint8_t> bytes, CEquationDoc& doc)
{
    // The document is emptied first so that every early return leaves it empty.
    doc = CEquationDoc{};
    ArchiveReader in(bytes);
    CFileHeader header;
    if (!header.read(in) || header.fileTypeId != kEquationFileTypeId)
        return BadFormat();
    std::array<char, kEquationNameField> name{};
    in.readBlock(name.data(), name.size());
    // Forces a terminator even when the stored field is full.
    name.back() = '\0';
    const std::int32_t disableAll = in.readInt32();
    const auto objects = in.readObjectList(Registry());
    if (!in.ok() || objects.size() > static_cast<std::size_t>(kMaxEquationLines))
        return BadFormat();
    CEquationDoc loaded;
    for (const auto& object : objects) {
        const auto* line = dynamic_cast<const EquationObject*>(object.get());
        if (!line)
            return BadFormat(); // a none reference
        // This cannot fail, because the count was checked above.
        loaded.append(line->line);
    }
    // setName and setDisableAll may set the modified mark, so it is cleared only after them.
    loaded.setName(name.data());
    loaded.setDisableAll(disableAll != 0);
    loaded.refreshTexts();
    loaded.setModified(false);
    doc = std::move(loaded);
    return FileResult::success();
}

FileResult SaveEquationFile(CEquationDoc& doc, const std::string& path)
{
    FileResult result = WriteFileAtomic(path, EncodeEquationFile(doc));
    // The modified mark survives a failed write.
    if (result.ok())
        doc.setModified(false);
    return result;
}

FileResult LoadEquationFile(CEquationDoc& doc, const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    // Reads of files larger than kLargestEquationFile fail.
    FileResult result = ReadWholeFile(path, bytes, kLargestEquationFile);
    if (!result.ok())
        return result;
    return DecodeEquationFile(bytes, doc);
}

// ---- Image.

OutcomeWith<EquationImageSize> CheckEquationImageSize(const CEquationDoc& doc)
{
    if (doc.lines().empty())
        return {Outcome::Refused(kNoEntriesMessage)};
    EquationImageSize size;
    std::size_t constants = 0;
    ConstantPools pools;
    for (const CEquation& line : doc.lines()) {
        if (line.isComment())
            continue;
        ++size.records;
        constants += static_cast<std::size_t>(ConstantBytes(line));
        (void)Compile(line, doc.lines(), pools, 0); // which sections there are
    }
    // The extra record is the all-zero terminator.
    const std::size_t records = kEquationImageHeaderSize + kRecordSize * static_cast<std::size_t>(size.records + 1);
    if (size.records == 0)
        return {Outcome::Refused(kAllCommentsMessage)};
    constants += constants % 2;
    // The constant bytes are rounded up to even, then each non-empty pool adds a 4-byte section
    // header and the end marker adds 4. Seven constant bytes with both pools give 8+4+4+4 = 20.
    size.constantBlock = constants + (pools.floats.empty() ? 0 : 4) + (pools.bytes.empty() ? 0 : 4) + 4;
    if (size.constantBlock > kMaxConstantBlock)
        return {Outcome::Refused(kConstantsTooLargeMessage)};
    // The +1 is the single zero byte after the constant block; the CRC trailer is not counted.
    size.length = records + size.constantBlock + 1;
    if (size.length > kMaxEquationImage)
        return {Outcome::Refused(kImageTooLargeMessage)};
    return {Outcome::Completed(), size};
}

OutcomeWith<std::vector<std::uint8_t>> BuildEquationImage(const CEquationDoc& doc, Progress& progress)
{
    const auto size = CheckEquationImageSize(doc);
    if (!size.completed())
        return {size.outcome};
    const std::size_t length = size.value.length;
    ConstantPools pools;
    progress.setTitle(kEquationDumpTitle);
    progress.setText(kEquationDumpText);
    progress.setRange(0, static_cast<int>(length));
    progress.setPosition(0);

    std::vector<std::uint8_t> image;
    image.reserve(length + kCrcTrailerSize);
    std::vector<std::uint8_t> header;
    // The header is 30 bytes: the 10-byte NUL-terminated magic padded to 20, the run flag (0 when
    // disable all is set), the byte 5, the length, the line count, the word 500 and a zero word.
    static constexpr char kMagic[10] = "EQUATIONS";
    header.insert(header.end(), kMagic, kMagic + sizeof kMagic);
    header.resize(20, 0);
    header.push_back(doc.disableAll() ? 0 : 1);
    header.push_back(5);
    AppendBE<std::uint16_t>(header, static_cast<std::uint16_t>(length));
    // This counts comment lines too; on reading, DecodeEquationImage uses it only as the progress
    // range.
    AppendBE<std::uint16_t>(header, static_cast<std::uint16_t>(doc.lineCount()));
    AppendBE<std::uint16_t>(header, 500);
    AppendBE<std::uint16_t>(header, 0);
    AppendStepped(image, header, progress);
    if (progress.cancelRequested())
        return {Outcome::Cancelled()};

    int number = 0;
    for (const CEquation& line : doc.lines()) {
        if (line.isComment())
            continue;
        // Records are numbered from 1, in order, over non-comment lines only.
        const EquationRecord record = Compile(line, doc.lines(), pools, ++number);
        AppendStepped(image, record, progress);
        if (progress.cancelRequested())
            return {Outcome::Cancelled()};
    }
    // An all-zero record is what Decode treats as the end of the records.
    const EquationRecord terminator{};
    AppendStepped(image, terminator, progress);
    if (progress.cancelRequested())
        return {Outcome::Cancelled()};

    std::vector<std::uint8_t> block;
    if (!pools.floats.empty()) {
        AppendBE<std::uint16_t>(block, kCodeFloatPool);
        AppendBE<std::uint16_t>(block, static_cast<std::uint16_t>(pools.floats.size()));
        for (double v : pools.floats)
            AppendBE<std::uint32_t>(block, std::bit_cast<std::uint32_t>(ToFloat32(v)));
    }
    if (!pools.bytes.empty()) {
        // A padding entry keeps the pool data even. Three bytes with two floats make 3+8 = 11, so
        // a fourth byte is added.
        if ((pools.bytes.size() + 4 * pools.floats.size()) % 2 != 0)
            pools.bytes.push_back(0);
        AppendBE<std::uint16_t>(block, kCodeBytePool);
        AppendBE<std::uint16_t>(block, static_cast<std::uint16_t>(pools.bytes.size()));
        for (double v : pools.bytes)
            block.push_back(ToByte(v));
    }
    // A zero code with zero entries ends the sections on reading.
    AppendBE<std::uint32_t>(block, 0);
    AppendStepped(image, block, progress);
    if (progress.cancelRequested())
        return {Outcome::Cancelled()};
    const std::uint8_t zero = 0;
    AppendStepped(image, {&zero, 1}, progress);
    appendCrcTrailer(image);
    return {Outcome::Completed(), std::move(image)};
}

Outcome DecodeEquationImage(std::span<const std::uint8_t> body, CEquationDoc& doc, Interaction& ui, Progress& progress)
{
    progress.setTitle(kEquationReadTitle);
    progress.setText("Processing equations ...");
    if (progress.cancelRequested())
        return Outcome::Cancelled();
    // A body too short to hold the count gives a range of 0.
    const int count = body.size() >= 26 ? GetU16(body, 24) : 0;
    progress.setRange(0, count);
    progress.setStep(1);
    progress.setPosition(0);
    if (progress.cancelRequested())
        return Outcome::Cancelled();

    std::size_t at = kEquationImageHeaderSize;
    bool terminated = false;
    // Records start after the header and stop at the terminator or when fewer than 50 bytes
    // remain.
    while (at + kRecordSize <= body.size()) {
        const auto record = body.subspan(at).first<kRecordSize>();
        at += kRecordSize;
        auto line = Decode(record, ui);
        if (!line) {
            terminated = true;
            break;
        }
        // A set holds 50 lines; records past them are not kept.
        if (doc.lineCount() < kMaxEquationLines)
            doc.append(std::move(*line));
        progress.stepIt();
    }

    std::vector<double> byteTable;
    std::vector<double> floatTable;
    // Sections are read only after a terminator. A byte-pool code means one byte per entry and any
    // other code four, read as a float; a second section of the same kind replaces the first.
    while (terminated && at + 4 <= body.size()) {
        const std::uint16_t code = GetU16(body, at);
        const std::uint16_t entries = GetU16(body, at + 2);
        at += 4;
        if (code == 0 && entries == 0)
            break;
        const std::size_t width = code == kCodeBytePool ? 1 : 4;
        // The entry count is capped at what the remaining bytes hold.
        const std::size_t available = std::min<std::size_t>(entries, (body.size() - at) / width);
        std::vector<double>& table = code == kCodeBytePool ? byteTable : floatTable;
        table.clear();
        for (std::size_t i = 0; i < available; ++i, at += width) {
            if (width == 1)
                table.push_back(body[at]);
            else
                table.push_back(std::bit_cast<float>(LoadBE<std::uint32_t>(body.subspan(at))));
        }
        if (available < entries)
            break; // the image ends inside the section
    }

    // Temporaries are numbered in order of first reference.
    std::vector<CEquation> lines = doc.lines();
    int nextBool = 1;
    int nextFloat = 1;
    for (CEquation& line : lines) {
        for (std::size_t i = 0; i < kOperandSlots; ++i) {
            const int kind = line.kinds[i];
            const double value = line.values[i];
            if (kind == kSmallInteger || kind == kFloatConstant) {
                const std::vector<double>& table = kind == kSmallInteger ? byteTable : floatTable;
                // A pool operand's value is its index in the matching table; index 2 becomes the
                // table's third entry.
                if (value >= 0 && value < static_cast<double>(table.size()))
                    line.values[i] = table[static_cast<std::size_t>(value)];
                else
                    MakeInvalid(line, i);
            } else if (kind == kTempBoolRef || kind == kTempFloatRef) {
                // A temporary reference's value is the position in the set of the line that
                // computes it.
                if (!(value >= 0 && value < static_cast<double>(lines.size()))) {
                    MakeInvalid(line, i);
                    continue;
                }
                CEquation& definer = lines[static_cast<std::size_t>(value)];
                const int wanted = kind == kTempBoolRef ? kTempBool : kTempFloat;
                // A line with no target of its own becomes the temporary, numbered per kind in
                // order of first reference: the first boolean referenced gets index 1.
                if (definer.target == kNotUsed) {
                    definer.target = wanted;
                    definer.index = static_cast<std::int16_t>(kind == kTempBoolRef ? nextBool++ : nextFloat++);
                }
                // A definer that already holds the other kind of temporary makes this reference
                // invalid.
                if (definer.target == wanted)
                    line.values[i] = definer.index;
                else
                    MakeInvalid(line, i); // a line that stores elsewhere defines no temporary
            }
        }
    }
    // The document is rebuilt from the resolved copy, so its texts reflect the resolved operands.
    doc.clear();
    for (CEquation& line : lines)
        doc.append(std::move(line));
    doc.refreshTexts();
    doc.setModified(true);
    return Outcome::Completed();
}

} // namespace corvane
