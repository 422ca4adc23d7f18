#pragma once
// The card database of the controller's card reader: card records
// "ID,FIELD1,FIELD2,FIELD3,PIN" kept in byte-wise order, the checks that keep
// it within the controller's limits, the HID 26-bit card encoding, and the
// card file (plain text, one record per CR LF line) the document is saved as.

#include "common/checked.h"
#include "common/fileresult.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

inline constexpr int kMaxCards = 1000;
inline constexpr std::int32_t kMaxDatabaseBytes = 65535;
// The checks compare totalBytes + a record's length (without its NUL) with
// 65535, so a full database holds one byte more.
inline constexpr std::int32_t kLargestTotalBytes = kMaxDatabaseBytes + 1;
// Records, end byte and CRC of the largest database.
inline constexpr std::size_t kLargestCardImage = kLargestTotalBytes + 1 + 4;
// The combined length of the five texts of a card must stay below this.
inline constexpr std::size_t kRecordTextLimit = 120;
inline constexpr std::size_t kMaxCardFileLine = 259;
// The most a card file may hold: far more than a full database written as text.
inline constexpr std::size_t kLargestCardFile = 4u << 20;
inline constexpr int kMaxPin = 9999;

inline constexpr const char* kCardCountMessage =
    "Cannot add a new card. The maximum number of cards allowed (1000) have already been defined.";
inline constexpr const char* kCardAddSizeMessage =
    "Cannot add card... maximum database size allowed (65535 bytes) would be exceeded";
inline constexpr const char* kCardChangeSizeMessage =
    "Modification rejected... maximum database size allowed (65535 bytes) would be exceeded";
inline constexpr const char* kRecordTooLongMessage =
    "Record Too Long - Total length (ID + PIN + FIELDS 1 - 3) exceeds max record size.";
inline constexpr const char* kKeyEmptyMessage = "Key field cannot be empty";
inline constexpr const char* kKeyNotHexMessage = "Must be a valid hexadecimal string (characters 0-9, a-f only)";
// Where a new card's HID dialog starts: parity 2, facility 7, card 0.
inline constexpr const char* kDefaultHidData = "002070000";

class CDatabase {
public:
    // Inserts before the first record that compares greater byte by byte (so
    // after equal ones); returns the new count. No limit is checked here.
    int InsertRecord(std::string text);
    // Removes record `index` (which must exist); returns the new count.
    int RemoveRecord(int index);
    const std::string& Record(int index) const { return records_[static_cast<std::size_t>(index)]; }
    int Count() const { return static_cast<int>(records_.size()); }
    // Sum of (length + 1) over the records: the image without end byte and CRC.
    std::int32_t TotalBytes() const { return totalBytes_; }
    const std::vector<std::string>& records() const { return records_; }
    void clear();

    bool isModified() const { return modified_; }
    void setModified(bool modified = true) { modified_ = modified; }

    // The temporary file of a read in progress.
    std::string transient;

private:
    std::vector<std::string> records_;
    std::int32_t totalBytes_ = 0;
    bool modified_ = false;
};

// Field n (0 raw card data, 1-3 the fields, 4 the PIN) of a record: after n
// commas up to the next one, without leading white space; empty when the
// record has fewer commas.
std::string Field(std::string_view record, int n);
// The PIN of a record: the decimal number at the start of field 4; 0 when none.
int RecordPin(std::string_view record);

// The key check of raw card data, on the text without its leading white
// space.
Checked ValidateKey(std::string_view text);

// ---- Editing: the card as the "Edit Database Record" dialog holds it.

struct CardEntry {
    std::string rawData; // as typed
    std::string pin;     // as typed
    std::string field1;
    std::string field2;
    std::string field3;
};

// The dialog's texts for record `record` (a new card: empty data, PIN "0").
CardEntry EntryFromRecord(std::string_view record);

// The checks of the dialog's OK, in order: the combined length, the key, the
// PIN range, then no field holding a comma or a line break (either would
// break the record). The first that fails refuses.
Checked CheckCardEntry(const CardEntry& entry);

// The record of a checked entry: the raw card data without leading white
// space in upper case, the three fields, and the PIN as four digits.
std::string BuildRecord(const CardEntry& entry);

// Adding: refused with kCardCountMessage when the database is full (the
// check made before the dialog opens).
Checked CheckRoomForCard(const CDatabase& db);
// Size checks of adding a record, or of putting it in the place of record
// `index`.
Checked CheckAddRecord(const CDatabase& db, std::string_view record);
Checked CheckChangeRecord(const CDatabase& db, int index, std::string_view record);

// Every check of adding a card, in the editor's order; on success the record
// is inserted, the database marked modified and its row returned.
using CardChange = CheckedWith<int>;
CardChange AddCard(CDatabase& db, const CardEntry& entry);
// Every check of changing record `index`; the old record goes and the new
// one is inserted in order (it may move to another row).
CardChange ChangeCard(CDatabase& db, int index, const CardEntry& entry);

// ---- HID 26-bit proximity cards.

struct HidCard {
    int parity = 0;
    int facility = 0;
    std::uint32_t card = 0;
};

// The HID numbers the card dialog takes: the facility code, the card number
// (both encoded), and the extended code (typed but not encoded).
inline constexpr int kMaxHidFacility = 255;
inline constexpr int kMaxHidCard = 65535;
inline constexpr int kMaxHidExtended = 4095;

// Facility 0-255, card 0-65535: nine upper-case hexadecimal digits
// "%03.3X%02.2X%04.4X" of the parity code (2 even, 3 odd set bits among the
// facility's 8 bits and the card's bits 12-15), facility and card.
std::string EncodeHid(int facility, int card);
// Raw card data of more than 4 characters: facility from characters 4-5,
// card number from the 6th on (hexadecimal), parity recomputed; else zeros.
HidCard DecodeHid(std::string_view raw);
// The parity code of a facility code and card number.
int HidParity(int facility, std::uint32_t card);

// The six columns of a record as the editor lists it: ID Number, HID #, PIN,
// Field #1, Field #2, Field #3.
std::vector<std::string> CardColumns(std::string_view record);

// ---- Card file: CR LF lines; empty lines skipped; a last line without line
// end is ignored. A line over 259 characters or a NUL byte refuses the file.

std::vector<std::uint8_t> EncodeCardFile(const CDatabase& db);
FileResult DecodeCardFile(std::span<const std::uint8_t> bytes, CDatabase& db);
// Through the atomic writer; a success clears the modified mark.
FileResult SaveCardFile(CDatabase& db, const std::string& path);
FileResult LoadCardFile(CDatabase& db, const std::string& path);

// Whether a file of no known extension is a card file: every line, the last
// one too, a record with exactly four commas, raw card data that passes the
// key check and a PIN of one to four digits. An empty file counts.
bool LooksLikeCardFile(std::span<const std::uint8_t> bytes);
bool IsCardFile(const std::string& path);

} // namespace corvane
