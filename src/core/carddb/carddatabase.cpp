/*
 * Keeps card records as a sorted vector of strings with a running byte total. For the editor, an
 * entry is checked, built into a record, size-checked against the database and then inserted at
 * its sorted place. Fields are read by counting commas, and HID data is packed into nine
 * hexadecimal digits and read back from fixed offsets. A card file load fills a fresh database and
 * replaces the caller's only when the whole file passes.
 */
#include "carddb/carddatabase.h"

#include "common/asciitext.h"
#include "common/atomicfile.h"
#include "common/cformat.h"
#include "common/numbertext.h"
#include "dictionary/dataitemtree.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <sys/stat.h>

namespace corvane {

namespace {

// These are the same six characters that isspace takes in the C locale, tested directly.
bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view WithoutLeadingWhite(std::string_view text)
{
    while (!text.empty() && IsWhite(text.front()))
        text.remove_prefix(1);
    return text;
}

// Returns -1 for any character that is not hexadecimal; ValidateKey refuses on it and LeadingHex
// stops at it.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The hexadecimal number at the start of the text (up to the first other
// character), saturated at 32 bits.
std::uint32_t LeadingHex(std::string_view text)
{
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = HexValue(c);
        if (digit < 0)
            break;
        // Clamping at each step keeps value at most 0xFFFFFFFF, so value * 16 stays within 64
        // bits; nine or more digits, such as "123456789", give 0xFFFFFFFF.
        value = std::min<std::uint64_t>(value * 16 + static_cast<std::uint64_t>(digit), 0xFFFFFFFFu);
    }
    return static_cast<std::uint32_t>(value);
}

// number (1-3) is used only in the message. A comma is refused first, then a NUL byte, then CR or
// LF.
Checked CheckField(std::string_view text, int number)
{
    if (text.find(',') != std::string_view::npos)
        return Checked::refuse(
            CFormat("Field %d cannot contain a comma: it separates the fields of the record", number));
    if (text.find('\0') != std::string_view::npos)
        return Checked::refuse(CFormat("Field %d cannot contain a NUL byte", number));
    if (text.find_first_of("\r\n") != std::string_view::npos)
        return Checked::refuse(CFormat("Field %d cannot contain a line break", number));
    return Checked::pass();
}

FileResult CardFileRefused(std::string message) { return FileResult::badFormat(std::move(message)); }

} // namespace

// ---- Records.

int CDatabase::InsertRecord(std::string text)
{
    // upper_bound places text after any records equal to it, and RowOf relies on that.
    const auto at = std::upper_bound(records_.begin(), records_.end(), text);
    // Adds one for each record's NUL in the controller image; RemoveRecord subtracts the same
    // amount.
    totalBytes_ += static_cast<std::int32_t>(text.size() + 1);
    records_.insert(at, std::move(text));
    return Count();
}

int CDatabase::RemoveRecord(int index)
{
    // index must lie in 0..Count()-1.
    const auto at = records_.begin() + index;
    totalBytes_ -= static_cast<std::int32_t>(at->size() + 1);
    records_.erase(at);
    return Count();
}

void CDatabase::clear()
{
    records_.clear();
    totalBytes_ = 0;
}

// Example: Field("1A2B, Door,x,,0007", 1) is "Door" and Field of the same record with 3 is "".
// Trailing white space stays.
std::string Field(std::string_view record, int n)
{
    for (int i = 0; i < n; ++i) {
        const auto comma = record.find(',');
        if (comma == std::string_view::npos)
            return {};
        record.remove_prefix(comma + 1);
    }
    record = record.substr(0, record.find(','));
    return std::string(WithoutLeadingWhite(record));
}

int RecordPin(std::string_view record)
{
    // Field 4 ends at any further comma, so text after a sixth field does not reach the PIN;
    // "0042" gives 42.
    const long long pin = ParseLeadingInteger(Field(record, 4));
    return static_cast<int>(std::clamp<long long>(pin, INT32_MIN, INT32_MAX));
}

Checked ValidateKey(std::string_view text)
{
    // Only leading white space is skipped, so "1A2B " with a trailing space fails as not
    // hexadecimal.
    text = WithoutLeadingWhite(text);
    if (text.empty())
        return Checked::refuse(kKeyEmptyMessage);
    for (char c : text)
        if (HexValue(c) < 0)
            return Checked::refuse(kKeyNotHexMessage);
    return Checked::pass();
}

// ---- Editing.

CardEntry EntryFromRecord(std::string_view record)
{
    CardEntry entry;
    entry.rawData = Field(record, 0);
    entry.field1 = Field(record, 1);
    entry.field2 = Field(record, 2);
    entry.field3 = Field(record, 3);
    // The PIN goes through RecordPin, so "0007" shows as "7" and a missing PIN as "0".
    entry.pin = std::to_string(RecordPin(record));
    return entry;
}

Checked CheckCardEntry(const CardEntry& entry)
{
    // Raw data and PIN are counted as typed, before BuildRecord trims the data and pads the PIN.
    const std::size_t length =
        entry.rawData.size() + entry.pin.size() + entry.field1.size() + entry.field2.size() + entry.field3.size();
    if (length >= kRecordTextLimit)
        return Checked::refuse(kRecordTooLongMessage);
    if (Checked key = ValidateKey(entry.rawData); !key.ok())
        return key;
    if (!IntegerIn(entry.pin, 0, kMaxPin))
        return Checked::refuse(IntegerRangeMessage(0, kMaxPin));
    const std::string_view fields[] = {entry.field1, entry.field2, entry.field3};
    for (int i = 0; i < 3; ++i)
        if (Checked field = CheckField(fields[i], i + 1); !field.ok())
            return field;
    return Checked::pass();
}

std::string BuildRecord(const CardEntry& entry)
{
    // After CheckCardEntry the PIN is in range. Example: raw " 1a2b" with PIN "7" gives
    // "1A2B,...,0007".
    const int pin = IntegerIn(entry.pin, 0, kMaxPin).value_or(0);
    return AsciiUpper(WithoutLeadingWhite(entry.rawData)) + "," + entry.field1 + "," + entry.field2 + "," +
           entry.field3 + "," + CFormat("%04d", pin);
}

Checked CheckRoomForCard(const CDatabase& db)
{
    if (db.Count() >= kMaxCards)
        return Checked::refuse(kCardCountMessage);
    return Checked::pass();
}

Checked CheckAddRecord(const CDatabase& db, std::string_view record)
{
    // Both values are widened to 64 bits before they are added.
    if (static_cast<std::int64_t>(db.TotalBytes()) + static_cast<std::int64_t>(record.size()) > kMaxDatabaseBytes)
        return Checked::refuse(kCardAddSizeMessage);
    return Checked::pass();
}

Checked CheckChangeRecord(const CDatabase& db, int index, std::string_view record)
{
    // index must name an existing record. The old record's length is taken back out, so a
    // replacement of the same length leaves the total as it is.
    const auto old = static_cast<std::int64_t>(db.Record(index).size());
    if (static_cast<std::int64_t>(db.TotalBytes()) + static_cast<std::int64_t>(record.size()) - old >
        kMaxDatabaseBytes)
        return Checked::refuse(kCardChangeSizeMessage);
    return Checked::pass();
}

namespace {

// record must be in db. The result is the index of the last record equal to it.
int RowOf(const CDatabase& db, const std::string& record)
{
    // The record just inserted sorts after its equals: the last of them.
    const auto& records = db.records();
    const auto at = std::upper_bound(records.begin(), records.end(), record);
    return static_cast<int>(at - records.begin()) - 1;
}

} // namespace

CardChange AddCard(CDatabase& db, const CardEntry& entry)
{
    // The count is checked first, so a full database refuses before the entry is looked at. The
    // entry is checked next, then the size of the built record.
    if (Checked check = CheckRoomForCard(db); !check.ok())
        return CardChange::refuse(std::move(check));
    if (Checked check = CheckCardEntry(entry); !check.ok())
        return CardChange::refuse(std::move(check));
    std::string record = BuildRecord(entry);
    if (Checked check = CheckAddRecord(db, record); !check.ok())
        return CardChange::refuse(std::move(check));
    db.InsertRecord(record);
    db.setModified();
    return CardChange::accept(RowOf(db, record));
}

CardChange ChangeCard(CDatabase& db, int index, const CardEntry& entry)
{
    if (Checked check = CheckCardEntry(entry); !check.ok())
        return CardChange::refuse(std::move(check));
    std::string record = BuildRecord(entry);
    if (Checked check = CheckChangeRecord(db, index, record); !check.ok())
        return CardChange::refuse(std::move(check));
    // The old record is removed and the new one inserted because the new text may sort to another
    // row. CheckChangeRecord reads the old record at index, so it has to run before the removal.
    db.RemoveRecord(index);
    db.InsertRecord(record);
    db.setModified();
    return CardChange::accept(RowOf(db, record));
}

// ---- HID.

int HidParity(int facility, std::uint32_t card)
{
    // Only the facility's low 8 bits and the card's bits 12-15 count. Example: facility 3 (two
    // bits) and card 0x1000 (one bit) give three set bits, which is odd, so the code is 3.
    const int bits = std::popcount(static_cast<unsigned>(facility) & 0xFFu) + std::popcount((card >> 12) & 0xFu);
    return bits % 2 == 0 ? 2 : 3;
}

std::string EncodeHid(int facility, int card)
{
    const int parity = HidParity(facility, static_cast<std::uint32_t>(card));
    // Example: facility 3 and card 4096 give "003" + "03" + "1000", which is "003031000".
    return CFormat("%03X%02X%04X", static_cast<unsigned>(parity), static_cast<unsigned>(facility),
                   static_cast<unsigned>(card));
}

HidCard DecodeHid(std::string_view raw)
{
    HidCard hid;
    // Five characters are needed before the facility at offsets 3-4 can be read. A five-character
    // text has an empty card part and gives card 0.
    if (raw.size() <= 4)
        return hid;
    hid.facility = static_cast<int>(LeadingHex(raw.substr(3, 2)));
    // LeadingHex reads until the first non-hexadecimal character, so trailing text is ignored;
    // "003031000" gives facility 3 and card 4096.
    hid.card = LeadingHex(raw.substr(5));
    hid.parity = HidParity(hid.facility, hid.card);
    return hid;
}

std::vector<std::string> CardColumns(std::string_view record)
{
    const std::string raw = Field(record, 0);
    // The HID # column is decoded from any raw data, whether or not the card is an HID card.
    return {raw,
            std::to_string(DecodeHid(raw).card),
            Field(record, 4),
            Field(record, 1),
            Field(record, 2),
            Field(record, 3)};
}

// ---- Card file.

std::vector<std::uint8_t> EncodeCardFile(const CDatabase& db)
{
    std::vector<std::uint8_t> out;
    // TotalBytes counts each record's length plus one, and adding Count gives length plus two per
    // record, exactly the size of the output with CR LF.
    out.reserve(static_cast<std::size_t>(db.TotalBytes()) + static_cast<std::size_t>(db.Count()));
    for (const std::string& record : db.records()) {
        out.insert(out.end(), record.begin(), record.end());
        out.push_back('\r');
        out.push_back('\n');
    }
    return out;
}

FileResult DecodeCardFile(std::span<const std::uint8_t> bytes, CDatabase& db)
{
    // Records go into a fresh database, so a refused file leaves db as it was. InsertRecord sorts
    // them, so the file's line order is not kept.
    CDatabase loaded;
    std::string line;
    int lineNumber = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = static_cast<char>(bytes[i]);
        // Example: in "A\r\nB\n" the CR does not advance lineNumber because an LF follows, the LF
        // makes it 2, and a lone CR or LF each counts as one line end.
        if (c == '\r' || c == '\n') {
            // Empty lines are skipped, so blank lines and the empty text between CR and LF add no
            // record.
            if (!line.empty())
                loaded.InsertRecord(std::move(line));
            line.clear();
            // CR LF ends one line.
            if (!(c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
                ++lineNumber;
            continue;
        }
        if (c == '\0')
            return CardFileRefused(CFormat("Line %d of the card file holds a NUL byte: not a card file.", lineNumber));
        // The file is refused when a 260th character arrives, so a line of exactly 259 characters
        // passes.
        if (line.size() == kMaxCardFileLine)
            return CardFileRefused(
                CFormat("Line %d of the card file is longer than %zu characters.", lineNumber, kMaxCardFileLine));
        line.push_back(c);
    }
    // A last line without its line end is not taken.
    loaded.setModified(false);
    // This is reached only when every line has passed, and the loaded database arrives without the
    // modified mark.
    db = std::move(loaded);
    return FileResult::success();
}

FileResult SaveCardFile(CDatabase& db, const std::string& path)
{
    // The modified mark is cleared only when the write succeeded, so a failed save leaves the
    // document marked.
    FileResult result = WriteFileAtomic(path, EncodeCardFile(db));
    if (result.ok())
        db.setModified(false);
    return result;
}

FileResult LoadCardFile(CDatabase& db, const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    FileResult result = ReadWholeFile(path, bytes, kLargestCardFile);
    // A read failure returns before db is touched.
    if (!result.ok())
        return result;
    return DecodeCardFile(bytes, db);
}

bool LooksLikeCardFile(std::span<const std::uint8_t> bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t start = 0;
    while (start < text.size()) {
        // Either CR or LF ends a line, so CR LF leaves an empty line between them, which is
        // skipped below. The last line is checked even without a line end.
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        // Exactly four commas means five fields. The key check trims leading white space the same
        // way Field does.
        if (line.size() > kMaxCardFileLine || std::count(line.begin(), line.end(), ',') != 4 ||
            line.find('\0') != std::string_view::npos || !ValidateKey(Field(line, 0)).ok())
            return false;
        const std::string pin = Field(line, 4);
        // After leading white space, the PIN must be one to four digits only, so "0007" passes and
        // "12345" or "7 " fails.
        if (pin.empty() || pin.size() > 4 || pin.find_first_not_of("0123456789") != std::string::npos)
            return false;
    }
    return true;
}

bool IsCardFile(const std::string& path)
{
    // Only regular files pass; directories and devices return false before the file is opened.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    // One byte more than the limit is read, so a larger file shows as read > kLargestCardFile and
    // is rejected without reading the rest.
    std::vector<std::uint8_t> bytes(kLargestCardFile + 1);
    const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (read > kLargestCardFile)
        return false;
    bytes.resize(read);
    return LooksLikeCardFile(bytes);
}

} // namespace corvane
