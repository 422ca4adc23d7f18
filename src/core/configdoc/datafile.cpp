/*
 * Writes and reads the data file: a CFileHeader, four 32-bit settings words, one record for each
 * code holding a value, and an end marker. A record carries a directory field, the code number,
 * instance, count, a one-byte type code, a one-byte level and a fixed-width value. Decoding finds
 * each record's code by directory and code number. It copies values of the same type, converts
 * between numeric types, and tallies records stored, converted, skipped or dropped, plus values
 * out of range. Any format failure clears the values and returns BadFormat. Save and Load then
 * update the path, the modified flag and the link.
 */
#include "configdoc/datafile.h"

#include "common/atomicfile.h"
#include "common/bytes.h"
#include "common/cformat.h"
#include "common/interaction.h"
#include "common/revision.h"
#include "configdoc/archive.h"
#include "configdoc/fileheader.h"
#include "configdoc/valueedit.h"
#include "dictionary/valuetext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {
namespace {

// Bytes a record value of this type code takes in the file; 0 for an unknown code.
std::size_t RecordWidth(int typeCode)
{
    // Width 0 is what makes DecodeDataFile fail, because it cannot step over the record.
    if (!IsValidTypeCode(typeCode))
        return 0;
    auto t = static_cast<ValueType>(typeCode);
    return t == ValueType::Text ? kDataFileTextField : ScalarWidth(t);
}

void WriteValue(ArchiveWriter& out, const DBParam& p, const ValueImages& images)
{
    auto bytes = p.ValueAddress(images);
    const ValueType type = p.entry().type;
    if (type == ValueType::Text) {
        // The field starts zeroed and takes at most kDataFileTextField - 1 bytes, cut at the
        // value's own zero. A longer value is truncated, and the field always ends in a zero.
        std::uint8_t field[kDataFileTextField] = {};
        auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(end - bytes.begin()), kDataFileTextField - 1);
        std::copy_n(bytes.begin(), n, field);
        out.writeBlock(field, sizeof field);
        return;
    }
    // Copies the smaller of the stored size and the type's width, so a short image is padded with
    // zeros. Exactly ScalarWidth bytes are written.
    std::uint8_t raw[8] = {};
    std::copy_n(bytes.begin(), std::min(bytes.size(), ScalarWidth(type)), raw);
    out.writeBlock(raw, ScalarWidth(type));
}

// A numeric record value as a number, from the record's own type.
double RecordNumber(ValueType type, std::span<const std::uint8_t> raw) { return NumericValue(type, raw); }

// Stores a number into a code of another numeric type: floats as they are,
// integers by their whole part, cut to the stored width like a typed entry.
void StoreConverted(const DBParam& p, ValueImages& images, double value)
{
    auto bytes = p.ValueAddress(images);
    const ValueType type = p.entry().type;
    if (type == ValueType::Float32) {
        StoreLE(bytes, static_cast<float>(value));
        return;
    }
    if (type == ValueType::Float64) {
        StoreLE(bytes, value);
        return;
    }
    // A NaN or infinity stores 0. Other values are truncated toward zero and clamped to the long
    // long range, so 12.7 gives 12, -2.7 gives -2 and 1e30 gives the largest long long.
    long long whole = 0;
    if (std::isfinite(value)) {
        double t = std::trunc(value);
        if (t >= static_cast<double>(std::numeric_limits<long long>::max()))
            whole = std::numeric_limits<long long>::max();
        else if (t <= static_cast<double>(std::numeric_limits<long long>::min()))
            whole = std::numeric_limits<long long>::min();
        else
            whole = static_cast<long long>(t);
    }
    // The number goes through the same text path as a typed entry, so the narrowing to the code's
    // width follows those rules.
    StoreValueFromText(static_cast<int>(type), bytes, std::to_string(whole), 0);
}

void ShowRevisionMessage(float revision, Interaction& interaction)
{
    const double file = revision;
    // An older revision gets the note about codes that have no values yet. A newer revision, or
    // NaN, gets the data-loss warning. An equal revision shows nothing.
    if (revision < TOOL_REVISION) {
        interaction.showMessage(CFormat("This file was last saved with Corvane Revision %.2f\nProgram codes added "
                                        "after Revision %.2f will not yet have values programmed.",
                                        file, file),
                                "Corvane", MessageIcon::None);
    } else if (revision > TOOL_REVISION || std::isnan(revision)) { // NaN: no revision this tool knows
        interaction.showMessage(CFormat("This file was created with a newer revision Corvane (Rev%.2f). Not all "
                                        "data will be loaded.\nWarning: Saving the file from this Corvane (rev "
                                        "%.2f) may result in data loss.",
                                        file, static_cast<double>(TOOL_REVISION)),
                                "Corvane", MessageIcon::None);
    }
}

FileResult BadFormat() { return {FileStatus::BadFormat, kUnexpectedFileFormat, {}}; }

// 0 is TCP/IP; serial links are COM 1 to COM 99.
constexpr std::int32_t kHighestComPort = 99;

} // namespace

std::vector<std::uint8_t> EncodeDataFile(const CCorvaneDoc& doc)
{
    ArchiveWriter out;
    CFileHeader header;
    header.fileTypeId = kDataFileTypeId;
    header.revision = TOOL_REVISION;
    header.product = kDataFileProduct;
    header.notice = kDataFileNotice;
    header.write(out);
    out.writeInt32(doc.commPort);
    out.writeUInt32(doc.controllerAddress);
    // The third settings word is written as zero. Decoding reads it and discards it.
    out.writeInt32(0);
    out.writeInt32(doc.reservedWord);
    // Records follow chain order and include only codes with has-value set.
    for (const DBParam& p : doc.chain().all()) {
        if (!p.hasValue())
            continue;
        // The field order here must match the reads in DecodeDataFile. The first field is written
        // as rangeRow plus instance and read back as the directory.
        out.writeInt32(p.rangeRow() + p.instance());
        out.writeInt32(p.codeNumber());
        out.writeInt32(p.instance());
        out.writeInt32(p.count());
        out.writeUInt8(static_cast<std::uint8_t>(p.entry().type));
        // The level is narrowed to one byte.
        out.writeUInt8(static_cast<std::uint8_t>(p.SecurityLevel(doc.images())));
        WriteValue(out, p, doc.images());
    }
    out.writeInt32(kDataFileEndMarker);
    return out.take();
}

FileResult DecodeDataFile(std::span<const std::uint8_t> bytes, CCorvaneDoc& doc, Interaction& interaction,
                          LoadReport* report)
{
    LoadReport counts;
    // Counts are kept locally and copied to report only on success, so a failed load leaves the
    // caller's report untouched.
    ArchiveReader in(bytes);
    CFileHeader header;
    if (!header.read(in) || header.fileTypeId != kDataFileTypeId) {
        doc.clearValues();
        return BadFormat();
    }
    // The revision message is shown before any record is read, so it appears even when the body
    // later fails.
    ShowRevisionMessage(header.revision, interaction);
    doc.commPort = in.readInt32();
    doc.controllerAddress = in.readUInt32();
    in.readInt32();
    doc.reservedWord = in.readInt32();
    ValueImages& images = doc.images();
    for (;;) {
        const std::int32_t directory = in.readInt32();
        // Running out of bytes before the end marker sets the status. The loop ends and the check
        // after it rejects the file.
        if (!in.ok())
            break;
        if (directory == kDataFileEndMarker)
            break;
        const std::int32_t code = in.readInt32();
        in.readInt32(); // instance: every file written by this tool matches the code's own
        in.readInt32(); // number of codes in the directory
        const int typeCode = in.readUInt8();
        const int level = in.readUInt8();
        const std::size_t width = RecordWidth(typeCode);
        if (width == 0)
            in.fail(); // a value of unknown width cannot be stepped over
        std::uint8_t raw[kDataFileTextField] = {};
        in.readBlock(raw, width);
        if (!in.ok())
            break;
        // The record's bytes are already consumed, so skipping an unknown code keeps the next
        // record aligned.
        DBParam* p = doc.chain().find(directory, code);
        if (!p) {
            ++counts.recordsSkipped;
            continue;
        }
        const ValueType recordType = static_cast<ValueType>(typeCode);
        const ValueType ownType = p->entry().type;
        std::span<const std::uint8_t> value(raw, width);
        // Same type: text is stored again with the entry's maximum as the limit, and scalars are
        // copied bytewise up to the smaller of target and record width.
        if (recordType == ownType) {
            auto target = p->ValueAddress(images);
            if (ownType == ValueType::Text) {
                auto end = std::find(value.begin(), value.end(), std::uint8_t{0});
                std::string text(value.begin(), end);
                StoreValueFromText(typeCode, target, text, static_cast<std::size_t>(p->entry().maximum));
            } else {
                std::copy_n(value.begin(), std::min(target.size(), width), target.begin());
            }
            ++counts.recordsStored;
        } else if (IsNumericType(recordType) && IsNumericType(ownType)) {
            StoreConverted(*p, images, RecordNumber(recordType, value));
            ++counts.recordsConverted;
        } else {
            ++counts.recordsDropped;
            continue;
        }
        // The level is kept as read even above kHighestSecurityLevel. That is counted, not
        // refused, so one code can add two to valuesOutOfRange.
        p->SetSecurityLevel(images, level);
        p->setHasValue();
        if (level > kHighestSecurityLevel)
            ++counts.valuesOutOfRange;
        if (IsValueOutOfRange(*p, images))
            ++counts.valuesOutOfRange;
    }
    // A COM port outside 0 to 99 is counted but kept.
    if (doc.commPort < 0 || doc.commPort > kHighestComPort)
        ++counts.valuesOutOfRange;
    // On failure all values are cleared, including ones stored earlier in this loop, but the
    // settings words already read stay in the document.
    if (!in.ok()) {
        doc.clearValues();
        return BadFormat();
    }
    if (report)
        *report = counts;
    return FileResult::success();
}

std::string OutOfRangeMessage(const LoadReport& report)
{
    const int n = report.valuesOutOfRange;
    // No out-of-range values gives an empty message. With n = 1 the text reads "1 value in this
    // file is out of range. It is kept as stored; check it before dumping."
    if (n <= 0)
        return {};
    return CFormat("%d value%s in this file %s out of range. %s kept as stored; check %s before dumping.", n,
                   n == 1 ? "" : "s", n == 1 ? "is" : "are", n == 1 ? "It is" : "They are",
                   n == 1 ? "it" : "them");
}

FileResult SaveDataFile(CCorvaneDoc& doc, const std::string& path)
{
    const auto bytes = EncodeDataFile(doc);
    FileResult result = WriteFileAtomic(path, bytes);
    // If the write fails, the path and the modified flag are left as they were.
    if (!result.ok())
        return result;
    doc.setPathName(path);
    doc.setModified(false);
    // The log-off runs only while the link reports ProgramAccess.
    if (doc.link() && doc.connectionState() == ConnectionState::ProgramAccess)
        doc.link()->logOffAfterSave(doc);
    return result;
}

FileResult LoadDataFile(CCorvaneDoc& doc, const std::string& path, Interaction& interaction, LoadReport* report)
{
    std::vector<std::uint8_t> bytes;
    FileResult result = ReadWholeFile(path, bytes, kLargestDataFile);
    if (!result.ok())
        return result;
    // On a decode failure the path stays unchanged; the decoder has already cleared the values.
    result = DecodeDataFile(bytes, doc, interaction, report);
    if (!result.ok())
        return result;
    doc.setPathName(path);
    doc.setModified(false);
    // The link's protocol is released before contact is run again for the loaded file.
    if (doc.link())
        doc.link()->releaseProtocol();
    doc.runContact();
    return result;
}

} // namespace corvane
