/*
 * Holds a translation document of controller texts and converts it between three forms: the
 * in-memory CTranslation, the .LGB file and the binary image exchanged with the controller. The
 * .LGB file holds an archive header, the character set, a fixed-size name field and a string
 * array. The image holds a name field, a big-endian character set, zero-terminated texts, one more
 * byte and a CRC trailer. Files from an older tool revision are brought forward by running later
 * revisions' insert/remove edit lists over the text array. BackUpConvertedTranslation then moves
 * the old file aside and saves the converted one. Setters mark the document modified only on a
 * real change, and loaders clear the flag afterwards.
 */
#include "translation/translation.h"

#include "common/atomicfile.h"
#include "common/bytes.h"
#include "common/cformat.h"
#include "common/crc32.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "common/revision.h"
#include "configdoc/archive.h"
#include "configdoc/fileheader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>

namespace corvane {
namespace {

// The result carries no detail text: the format message alone describes it.
FileResult BadFormat() { return {FileStatus::BadFormat, kUnexpectedFileFormat, {}}; }

// The edits from 0.00 to 0.01.
constexpr int kRevision0Edits[] = {
    0,    242,  0,     339,  -340, -344,  -345, 346,  346,  346,  404,  404,   1263, 0,
    1488, 0,    1489,  0,    1490, 0,     1491, 0,    1492, 0,    1493, 0,     1494, 0,
    1495, 0,    1496,  0,    1497, 0,     1498, 0,    1499, 0,    1500, 0,     1501, 0,
    1502, 0,    1503,  -1504, 0,   1505,  0,    1506, -1507, 1508, 0,   1508,  -1509, 0,
    1510, 0,    1511,  0,    1512, 0,     1513, 0,    1514, -1515, 0,   1517};
// Pins the entry count, so adding or dropping an entry by accident stops the build.
static_assert(std::size(kRevision0Edits) == 68);

// Rows run oldest first. Decoding applies the edits of the file's own row and of every later row,
// so each row's list takes the texts from that version to the next. Rows with no edits change
// nothing. The lookup compares floats with ==, so a version here must be the very literal the file
// stores.
constexpr TranslationRevision kRevisions[] = {
    {0.00f, kRevision0Edits},
    {0.01f, {}},
    {0.02f, {}},
    {0.03f, {}},
};

// The rename of a file to a name that must not exist yet.
bool MoveWithoutReplacing(const std::string& from, const std::string& to)
{
    // RENAME_NOREPLACE makes the kernel refuse an existing target in the same call as the move.
    // EEXIST and other errors end here with false.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL or ENOSYS mean the kernel or file system lacks the flag, so the plain rename below is
    // tried instead.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot say "no replace": look first.
    struct stat existing {};
    if (stat(to.c_str(), &existing) == 0)
        return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// `which` tells apart the ways an image can be malformed: 1 for the texts, 2 for the missing byte
// after them, 3 for a short CRC trailer.
Outcome Corrupt(Interaction& ui, int which)
{
    const std::string text = CFormat(kTranslationCorruptMessage, which);
    ui.showMessage(text, "Corvane", MessageIcon::Error);
    return Outcome::Failed(text);
}

} // namespace

// ---- Document.

CTranslation::CTranslation() : name_(kNewTranslationName), texts_(kTranslationTexts) {}

// The name is cut at an embedded zero byte first and then at kTranslationNameMax, so it matches
// what the fixed name fields can hold. The modified flag is raised only when the result differs
// from the current name.
void CTranslation::setName(std::string name)
{
    if (const auto nul = name.find('\0'); nul != std::string::npos)
        name.resize(nul);
    if (name.size() > kTranslationNameMax)
        name.resize(kTranslationNameMax);
    if (name != name_)
        modified_ = true;
    name_ = std::move(name);
}

void CTranslation::setCharacterSet(std::int32_t characterSet)
{
    if (characterSet != characterSet_)
        modified_ = true;
    characterSet_ = characterSet;
}

Checked CheckText(std::string_view text)
{
    // The length limit and the zero-byte ban both apply to every text an image carries.
    // BuildTranslationImage checks them again before sending.
    if (text.size() > kMaxTranslationText)
        return Checked::refuse(CFormat("The text is %zu bytes long; a translation holds at most %zu.", text.size(),
                                       kMaxTranslationText));
    if (text.find('\0') != std::string_view::npos)
        return Checked::refuse("The text holds a zero byte, which would end it on the controller.");
    return Checked::pass();
}

Outcome CTranslation::setText(int index, std::string text)
{
    // Only the first kTranslatableTexts slots are editable. The extra slots that assignTexts pads
    // to are not reachable here.
    if (index < 0 || index >= kTranslatableTexts)
        return Outcome::Refused(CFormat("There is no text %d; texts are numbered 0 to %d.", index,
                                        kTranslatableTexts - 1));
    if (Checked storable = CheckText(text); !storable.ok())
        return Outcome::Refused(std::move(storable.message));
    std::string& slot = texts_[static_cast<std::size_t>(index)];
    // An identical text leaves the modified flag alone.
    if (slot != text) {
        slot = std::move(text);
        modified_ = true;
    }
    return Outcome::Completed();
}

void CTranslation::assignTexts(std::vector<std::string> texts)
{
    // The array is padded or trimmed to kTranslationTexts, and the kLastLiteral slot is always
    // emptied. The modified flag is not touched, so each caller decides it.
    texts.resize(kTranslationTexts);
    texts[kLastLiteral].clear();
    texts_ = std::move(texts);
}

void CTranslation::ResetToOriginals()
{
    const auto& originals = ControllerLiterals();
    for (int i = 0; i < kTranslatableTexts; ++i) {
        // An index past the end of the controller's literals gets an empty text. Only ASCII a-z
        // are uppercased, and other bytes pass unchanged.
        std::string upper(i < static_cast<int>(originals.size()) ? originals[static_cast<std::size_t>(i)] : "");
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        texts_[static_cast<std::size_t>(i)] = std::move(upper);
    }
}

int CTranslation::translatedCount() const
{
    return static_cast<int>(std::count_if(texts_.begin(), texts_.begin() + kTranslatableTexts,
                                          [](const std::string& t) { return !t.empty(); }));
}

// A text's room is the byte length of the controller's own literal at that index.
std::size_t TextRoom(int index) { return Literal(index).size(); }

bool CTranslation::isTooLong(int index) const
{
    // Out-of-range indexes are never too long, so tooLongCount can loop without checks.
    if (index < 0 || index >= kTranslatableTexts)
        return false;
    return text(index).size() > TextRoom(index);
}

int CTranslation::tooLongCount() const
{
    int count = 0;
    for (int i = 0; i < kTranslatableTexts; ++i)
        count += isTooLong(i) ? 1 : 0;
    return count;
}

// ---- Revisions.

std::span<const TranslationRevision> TranslationRevisions() { return kRevisions; }

// The walk keeps the old position i (the text of the file being read), the
// current position p in the edited list, and the cursor j in the edit list.
// At each old position the entries that name it apply: e == i inserts an
// empty text before it, e == -i removes it; a 0 entry passes over itself and
// the entry after it. The walk ends at the end of the edit list.
void ApplyEdits(std::vector<std::string>& texts, std::span<const int> edits)
{
    // Trace with texts [A,B,C,D] and edits {2,-3}. At i=2 an empty text goes in at p=2 and p
    // becomes 3. At i=3, p=4 points at D, which is erased, giving [A,B,"",C]. The walk runs to i
    // == n so that an insert can land after the last text.
    const long n = static_cast<long>(texts.size());
    long p = 0;
    std::size_t j = 0;
    for (long i = 0; i <= n; ++i, ++p) {
        while (j < edits.size()) {
            const int e = edits[j];
            if (e == 0) {
                j += 2;
            } else if (e == i) {
                // The clamp keeps the insert inside the vector after earlier removals have moved
                // p.
                texts.insert(texts.begin() + std::clamp(p, 0L, static_cast<long>(texts.size())), std::string());
                ++p;
                ++j;
            } else if (e == -i) {
                // A removal whose position lies outside the array erases nothing, but p still
                // steps back.
                if (p >= 0 && p < static_cast<long>(texts.size()))
                    texts.erase(texts.begin() + p);
                --p;
                ++j;
            } else {
                break;
            }
        }
        // Once every edit is used, the rest of the texts need no walk.
        if (j >= edits.size())
            return;
    }
}

// ---- .LGB file.

std::vector<std::uint8_t> EncodeTranslationFile(const CTranslation& doc)
{
    ArchiveWriter out;
    CFileHeader header;
    header.fileTypeId = kTranslationFileTypeId;
    header.product = kTranslationFileProduct;
    header.notice = kTranslationFileNotice;
    header.write(out);
    out.writeInt32(doc.characterSet());
    std::array<char, kTranslationNameField> name{};
    // The name is cut to kTranslationNameMax, and the rest of the field stays zero.
    std::memcpy(name.data(), doc.name().data(), std::min(doc.name().size(), kTranslationNameMax));
    out.writeBlock(name.data(), name.size());
    out.writeStringArray(doc.texts());
    return out.take();
}

FileResult DecodeTranslationFile(std::span<const std::uint8_t> bytes, CTranslation& doc, Interaction& ui)
{
    // The document is reset first, so any early BadFormat return leaves a new, empty document
    // rather than a half-loaded one.
    doc = CTranslation{};
    ArchiveReader in(bytes);
    CFileHeader header;
    if (!header.read(in) || header.fileTypeId != kTranslationFileTypeId)
        return BadFormat();
    const std::int32_t characterSet = in.readInt32();
    std::array<char, kTranslationNameField> name{};
    in.readBlock(name.data(), name.size());
    // The last byte is forced to zero, so a name field with no terminator still reads as a bounded
    // string.
    name.back() = '\0';
    std::vector<std::string> texts = in.readStringArray();
    if (!in.ok())
        return BadFormat();
    // Short arrays are padded with empty texts before the edits run, so edit positions up to
    // kTranslationTexts exist.
    texts.resize(kTranslationTexts);

    bool converted = false;
    // Only a revision more than 0.001 away from this tool's counts as older. A file with no
    // matching row keeps its texts unedited and is not marked converted.
    if (std::fabs(header.revision - TOOL_REVISION) > 0.001f) {
        ui.showMessage(kTranslationOlderFileMessage, "Corvane", MessageIcon::Information);
        const auto revisions = TranslationRevisions();
        const auto row = std::find_if(revisions.begin(), revisions.end(),
                                      [&](const TranslationRevision& r) { return r.version == header.revision; });
        if (row == revisions.end()) {
            ui.showMessage(kTranslationNoSourceRevisionMessage, "Corvane", MessageIcon::Warning);
        } else {
            for (auto r = row; r != revisions.end(); ++r)
                ApplyEdits(texts, r->edits);
            converted = true;
        }
    }

    CTranslation loaded;
    loaded.setName(name.data());
    loaded.setCharacterSet(characterSet);
    loaded.assignTexts(std::move(texts));
    loaded.converted = converted;
    // setName and setCharacterSet raised the modified flag; a freshly loaded document starts
    // unmodified.
    loaded.setModified(false);
    doc = std::move(loaded);
    return FileResult::success();
}

FileResult SaveTranslationFile(CTranslation& doc, const std::string& path)
{
    FileResult result = WriteFileAtomic(path, EncodeTranslationFile(doc));
    // A failed write leaves the document modified.
    if (result.ok())
        doc.setModified(false);
    return result;
}

FileResult LoadTranslationFile(CTranslation& doc, const std::string& path, Interaction& ui)
{
    std::vector<std::uint8_t> bytes;
    // A read failure returns before decoding, so the document is left as it was.
    FileResult result = ReadWholeFile(path, bytes, kLargestTranslationFile);
    if (!result.ok())
        return result;
    return DecodeTranslationFile(bytes, doc, ui);
}

std::string BackupPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // Only a dot in the last path component counts as an extension. "dir.v2/names" gains the
    // backup extension, while "dir/names.lgb" has its extension replaced.
    if (dot == std::string::npos || dot < nameStart)
        return path + kTranslationBackupExtension;
    return path.substr(0, dot) + kTranslationBackupExtension;
}

Outcome BackUpConvertedTranslation(CTranslation& doc, const std::string& path, Interaction& ui)
{
    if (!doc.converted)
        return Outcome::Completed();
    // The flag is cleared and the document marked modified before any step can fail. The backup is
    // attempted once per load, and a converted document that could not be saved stays unsaved.
    doc.converted = false;
    doc.setModified(true);
    // The move refuses to replace an existing backup. The converted text is then written to the
    // original path only once the old file is safely aside.
    if (path.empty() || !MoveWithoutReplacing(path, BackupPath(path))) {
        ui.showMessage(kTranslationBackupFailedMessage, "Corvane", MessageIcon::Warning);
        return Outcome::Refused(kTranslationBackupFailedMessage);
    }
    const std::string done = CFormat(kTranslationBackupMessage, kTranslationBackupExtension);
    ui.showMessage(done, "Corvane", MessageIcon::Information);
    const FileResult saved = SaveTranslationFile(doc, path);
    if (!saved.ok()) {
        const std::string text = saved.message + " " + path + (saved.detail.empty() ? "" : ": " + saved.detail);
        ui.showMessage(text, "Corvane", MessageIcon::Error);
        return Outcome::Failed(text);
    }
    return Outcome::Completed(done);
}

// ---- Image.

bool AllTextsEmpty(const CTranslation& doc)
{
    const auto& texts = doc.texts();
    return std::all_of(texts.begin(), texts.begin() + kTranslatableTexts,
                       [](const std::string& t) { return t.empty(); });
}


std::size_t TranslationImageLength(const CTranslation& doc)
{
    // The length is the header, each text with its zero byte, the final byte and the CRC trailer.
    // It is used only to reserve space.
    std::size_t length = kImageHeaderSize + 1 + kCrcTrailerSize;
    for (int i = 0; i < kTranslatableTexts; ++i)
        length += doc.text(i).size() + 1;
    return length;
}

OutcomeWith<std::vector<std::uint8_t>> BuildTranslationImage(const CTranslation& doc, Progress& progress)
{
    if (AllTextsEmpty(doc))
        return {Outcome::Refused(kTranslationEmptyMessage)};
    for (int i = 0; i < kTranslatableTexts; ++i)
        if (const Checked storable = CheckText(doc.text(i)); !storable.ok())
            return {Outcome::Refused(CFormat("Text %d cannot be sent: %s", i, storable.message.c_str()))};

    progress.setTitle(kTranslationDumpTitle);
    progress.setText(kTranslationDumpText);
    progress.setRange(0, kTranslatableTexts);
    progress.setStep(1);
    progress.setPosition(0);

    std::vector<std::uint8_t> image;
    image.reserve(TranslationImageLength(doc));
    image.resize(kImageNameField, 0);
    // The name is cut to kImageNameMax inside a zero-filled field.
    std::memcpy(image.data(), doc.name().data(), std::min(doc.name().size(), kImageNameMax));
    const auto characterSet = static_cast<std::uint16_t>(doc.characterSet());
    AppendBE(image, characterSet);
    for (int i = 0; i < kTranslatableTexts; ++i) {
        const std::string& text = doc.text(i);
        image.insert(image.end(), text.begin(), text.end());
        image.push_back(0);
        progress.stepIt();
        // A cancel returns no image at all, not a partial one.
        if (progress.cancelRequested())
            return {Outcome::Cancelled()};
    }
    // This extra zero byte follows the last text's terminator, and ProcessReturnedImage expects
    // it.
    image.push_back(0);
    appendCrcTrailer(image);
    return {Outcome::Completed(), std::move(image)};
}

Outcome ProcessReturnedImage(std::span<const std::uint8_t> image, CTranslation& doc, Interaction& ui,
                             Progress& progress)
{
    progress.setTitle(kTranslationReadTitle);
    progress.setText("Processing translation strings ...");
    progress.setRange(0, kTranslatableTexts);
    progress.setStep(1);
    progress.setPosition(0);
    if (progress.cancelRequested())
        return Outcome::Cancelled();

    // The texts of the longest image a dump can produce fit; more is corrupt.
    constexpr std::size_t kTextRoom = static_cast<std::size_t>(kTranslatableTexts) * (kMaxTranslationText + 1);
    if (image.size() < kImageHeaderSize)
        return Corrupt(ui, 1);
    std::vector<std::string> texts;
    texts.reserve(kTranslationTexts);
    std::size_t at = kImageHeaderSize;
    for (int i = 0; i < kTranslatableTexts; ++i) {
        const auto rest = image.subspan(at);
        const auto nul = std::find(rest.begin(), rest.end(), std::uint8_t{0});
        // A text with no terminator before the end of the image is corrupt.
        if (nul == rest.end())
            return Corrupt(ui, 1);
        const auto length = static_cast<std::size_t>(nul - rest.begin());
        at += length + 1;
        if (at - kImageHeaderSize > kTextRoom)
            return Corrupt(ui, 1);
        texts.emplace_back(reinterpret_cast<const char*>(rest.data()), length);
        progress.stepIt();
        if (progress.cancelRequested())
            return Outcome::Cancelled();
    }
    // At least one byte must follow the last text before the trailer.
    if (at >= image.size())
        return Corrupt(ui, 2);
    ++at; // the zero byte
    if (image.size() - at < kCrcTrailerSize)
        return Corrupt(ui, 3);
    // The CRC covers every byte before the trailer and is stored big-endian.
    if (LoadBE<std::uint32_t>(image.subspan(at)) != blockCrc(image.first(at))) {
        ui.showMessage(kTranslationCrcMessage, "Corvane", MessageIcon::Error);
        return Outcome::Failed(kTranslationCrcMessage);
    }

    progress.setPosition(kTranslatableTexts);
    std::array<char, kImageNameField> name{};
    std::memcpy(name.data(), image.data(), kImageNameField);
    // The name is cut at kImageNameMax whatever the field holds.
    name[kImageNameMax] = '\0';
    doc.setName(name.data());
    // The character set is big-endian: bytes 0x01 0x02 give 258.
    doc.setCharacterSet(image[kImageNameField] * 256 + image[kImageNameField + 1]);
    // The document changes only after every check and the CRC have passed. It is marked modified,
    // since the texts came from the controller and not from its file.
    doc.assignTexts(std::move(texts));
    doc.setModified(true);
    return Outcome::Completed();
}

} // namespace corvane
