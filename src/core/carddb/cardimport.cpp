/*
 * Checks and imports a card list given as CSV text, and writes the database back out as such a
 * list. CheckRows does all the work: it reads the header, then turns each data row into a record
 * while counting as if the rows before it had already gone in. It collects every refusal rather
 * than stopping at the first. CheckCardImport runs CheckRows against a throwaway copy. ImportCards
 * runs it and, only when no row was refused, either inserts the records or, replacing, swaps in
 * the working copy that CheckRows already changed.
 */
#include "carddb/cardimport.h"

#include "common/asciitext.h"
#include "common/cformat.h"
#include "common/csv.h"
#include "common/numbertext.h"
#include "dictionary/dataitemtree.h"

#include <algorithm>
#include <array>
#include <optional>

namespace corvane {

namespace {

enum Column { Id, Facility, Card, Pin, Field1, Field2, Field3, ColumnCount };
constexpr const char* kColumnNames[ColumnCount] = {"ID", "FACILITY", "CARD", "PIN", "FIELD1", "FIELD2", "FIELD3"};

// Picks the cell separator from the first line only; a later row's characters never change it. For
// example, "ID;PIN" gives ';' but "ID,PIN;X" gives ','.
char Separator(std::string_view text)
{
    // A three-byte prefix, when present, is skipped so that it is not looked at as part of the
    // header line.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const std::string_view header = text.substr(0, text.find_first_of("\r\n"));
    return header.find(',') == std::string_view::npos && header.find(';') != std::string_view::npos ? ';' : ',';
}

} // namespace

std::string CardImportProblemText(const Checked& problem)
{
    return CFormat("row %d: ", problem.line) + problem.message;
}

namespace {

// The row of the card whose ID (case aside) is `id`; -1 when none has it.
int CardWithId(const CDatabase& db, std::string_view id)
{
    // Both sides are uppercased, so "ab12" finds a card stored as "AB12"; the scan is linear and
    // the first match wins.
    const std::string wanted = AsciiUpper(id);
    for (int i = 0; i < db.Count(); ++i)
        if (AsciiUpper(Field(db.Record(i), 0)) == wanted)
            return i;
    return -1;
}

// A record's five texts as stored: the raw card data, the three fields and
// the PIN, blanks and all.
std::array<std::string, 5> RecordCells(std::string_view record)
{
    std::array<std::string, 5> cells;
    // The first four cells end at a comma and the fifth takes the rest, commas included. For
    // example, "A,B,,D,E,F" gives {"A","B","","D","E,F"}, and "A,B" gives {"A","B","","",""}.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::size_t comma = i + 1 < cells.size() ? record.find(',') : std::string_view::npos;
        cells[i] = std::string(record.substr(0, comma));
        record = comma == std::string_view::npos ? std::string_view() : record.substr(comma + 1);
    }
    return cells;
}

// Replacing: a column the list leaves out keeps the value of the card with
// the entry's ID.
void KeepLeftOutColumns(const CDatabase& work, const int (&where)[ColumnCount], CardEntry& entry)
{
    // The ID is trimmed here to match what TakeReplacing later looks up with Field(record, 0).
    const int existing = CardWithId(work, Trimmed(entry.rawData));
    if (existing < 0)
        return;
    const std::array<std::string, 5> cells = RecordCells(work.Record(existing));
    // The kept PIN comes from RecordPin as a decimal number, not from the stored text, so leading
    // zeros are dropped. A PIN column that is present but blank is not kept: it stays "0".
    if (where[Pin] < 0)
        entry.pin = std::to_string(RecordPin(work.Record(existing)));
    if (where[Field1] < 0)
        entry.field1 = cells[1];
    if (where[Field2] < 0)
        entry.field2 = cells[2];
    if (where[Field3] < 0)
        entry.field3 = cells[3];
}

// Replacing: the record goes into `work` as a change of the card with its ID,
// or as a new card; refused with the check that fails.
Checked TakeReplacing(CDatabase& work, const std::string& record, CardImport& result)
{
    const int existing = CardWithId(work, Field(record, 0));
    if (existing >= 0) {
        // An identical record counts as unchanged and is not pushed into result.records, so a list
        // that changes nothing leaves ImportCards with nothing to swap in.
        if (work.Record(existing) == record) {
            ++result.unchanged;
            return Checked::pass();
        }
        // The checks run against `work`, which already holds the rows accepted before this one. A
        // later row with the same ID therefore changes the card that an earlier row added or
        // changed. On a refusal, `work` is left as it was.
        if (Checked check = CheckChangeRecord(work, existing, record); !check.ok())
            return check;
        work.RemoveRecord(existing);
        work.InsertRecord(record);
        ++result.updated;
        result.records.push_back(record);
        return Checked::pass();
    }
    if (Checked check = CheckRoomForCard(work); !check.ok())
        return check;
    if (Checked check = CheckAddRecord(work, record); !check.ok())
        return check;
    work.InsertRecord(record);
    ++result.added;
    result.records.push_back(record);
    return Checked::pass();
}

// Checks every row; replacing, `work` (a copy of the database) takes them.
CardImport CheckRows(const CDatabase& db, std::string_view csv, CardImportMode mode, CDatabase& work)
{
    CardImport result;
    auto refuse = [&result](int row, std::string reason) {
        result.problems.push_back(Checked::refuse(std::move(reason), row));
    };
    const CsvReading reading = ReadCsv(csv, {Separator(csv), false});
    // A quote left open stops the whole import at once, with the row the reader reports.
    if (reading.error) {
        refuse(reading.error->number, "a quoted cell has no closing quote");
        return result;
    }
    // Rows whose cells are all blank are left out.
    std::vector<const CsvRecord*> rows;
    for (const CsvRecord& record : reading.records)
        if (!std::all_of(record.fields.begin(), record.fields.end(),
                         [](const std::string& c) { return IsBlankText(c); }))
            rows.push_back(&record);
    if (rows.empty()) {
        // Every row was blank, so the refusal names row 1, where the header belongs.
        refuse(1, "no header row (ID or FACILITY and CARD, PIN, FIELD1, FIELD2, FIELD3)");
        return result;
    }

    // The header.
    int where[ColumnCount];
    std::fill(std::begin(where), std::end(where), -1);
    const std::vector<std::string>& header = rows.front()->fields;
    const int headerRow = rows.front()->number;
    // Header problems are collected without stopping. Blank header cells are skipped. A duplicate
    // column is refused and its later position is kept.
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string name = AsciiUpper(Trimmed(header[i]));
        if (name.empty())
            continue;
        const auto* known = std::find(std::begin(kColumnNames), std::end(kColumnNames), name);
        if (known == std::end(kColumnNames)) {
            refuse(headerRow, "unknown column \"" + std::string(Trimmed(header[i])) + "\"");
            continue;
        }
        int& column = where[known - std::begin(kColumnNames)];
        if (column >= 0)
            refuse(headerRow, "column " + name + " appears twice");
        column = static_cast<int>(i);
    }
    const bool byId = where[Id] >= 0;
    const bool byHid = where[Facility] >= 0 || where[Card] >= 0;
    if (byId && byHid)
        refuse(headerRow, "give the ID column or FACILITY and CARD, not both");
    else if (!byId && (where[Facility] < 0 || where[Card] < 0))
        refuse(headerRow, "the ID column, or the FACILITY and CARD columns, are missing");
    // Rows are read only when the header had no problem.
    if (!result.problems.empty())
        return result;

    // The rows, as if each good one before had been added.
    int count = db.Count();
    std::int64_t totalBytes = db.TotalBytes();
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string>& cells = rows[r]->fields;
        const int rowNumber = rows[r]->number;
        // A short row yields empty strings for its missing cells.
        auto cell = [&](Column c) -> std::string {
            const int at = where[c];
            return at >= 0 && static_cast<std::size_t>(at) < cells.size() ? cells[static_cast<std::size_t>(at)]
                                                                          : std::string();
        };
        // Extra cells past the header are refused only when one holds something. Trailing
        // separators are tolerated.
        const bool spill = cells.size() > header.size() &&
                           std::any_of(cells.begin() + static_cast<std::ptrdiff_t>(header.size()), cells.end(),
                                       [](const std::string& c) { return !IsBlankText(c); });
        if (spill) {
            refuse(rowNumber, "more cells than the header row names");
            continue;
        }
        // In Add mode the count is checked before the row is parsed. Replacing leaves room checks
        // to CheckRoomForCard inside TakeReplacing, because an existing ID adds no card.
        if (mode == CardImportMode::Add && count >= kMaxCards) {
            refuse(rowNumber, kCardCountMessage);
            continue;
        }
        CardEntry entry;
        if (byId) {
            entry.rawData = cell(Id);
        } else {
            // FACILITY and CARD must both be integers within their ranges before EncodeHid builds
            // the ID.
            const auto facility = IntegerIn(cell(Facility), 0, kMaxHidFacility);
            if (!facility) {
                refuse(rowNumber, "FACILITY: " + IntegerRangeMessage(0, kMaxHidFacility));
                continue;
            }
            const auto card = IntegerIn(cell(Card), 0, kMaxHidCard);
            if (!card) {
                refuse(rowNumber, "CARD: " + IntegerRangeMessage(0, kMaxHidCard));
                continue;
            }
            entry.rawData = EncodeHid(*facility, *card);
        }
        // The PIN is trimmed and becomes "0" when blank or when there is no PIN column. The FIELD
        // cells are kept untrimmed.
        entry.pin = where[Pin] >= 0 ? std::string(Trimmed(cell(Pin))) : std::string("0");
        if (entry.pin.empty())
            entry.pin = "0";
        entry.field1 = cell(Field1);
        entry.field2 = cell(Field2);
        entry.field3 = cell(Field3);
        if (mode == CardImportMode::Replace)
            KeepLeftOutColumns(work, where, entry);
        if (const Checked checked = CheckCardEntry(entry); !checked.ok()) {
            refuse(rowNumber, checked.message);
            continue;
        }
        std::string record = BuildRecord(entry);
        // When replacing, an accepted row has already gone into `work` inside TakeReplacing, so
        // the byte count below is skipped.
        if (mode == CardImportMode::Replace) {
            if (Checked taken = TakeReplacing(work, record, result); !taken.ok())
                refuse(rowNumber, taken.message);
            continue;
        }
        if (totalBytes + static_cast<std::int64_t>(record.size()) > kMaxDatabaseBytes) {
            refuse(rowNumber, kCardAddSizeMessage);
            continue;
        }
        ++count;
        // Each accepted record counts one byte more than its own length.
        totalBytes += static_cast<std::int64_t>(record.size()) + 1;
        result.records.push_back(std::move(record));
    }
    return result;
}

} // namespace

CardImport CheckCardImport(const CDatabase& db, std::string_view csv, CardImportMode mode)
{
    // In Add mode `work` stays empty and unused. When replacing, it is a copy, so `db` is never
    // touched.
    CDatabase work;
    if (mode == CardImportMode::Replace)
        work = db;
    return CheckRows(db, csv, mode, work);
}

CardImport ImportCards(CDatabase& db, std::string_view csv, CardImportMode mode)
{
    CDatabase work;
    if (mode == CardImportMode::Replace)
        work = db;
    CardImport result = CheckRows(db, csv, mode, work);
    if (!result.ok())
        return result;
    // The copy replaces `db` only when some row added or changed a card. With only unchanged rows,
    // `db` is not marked modified.
    if (mode == CardImportMode::Replace) {
        if (!result.records.empty()) {
            db = std::move(work);
            db.setModified();
        }
        return result;
    }
    // Add mode inserts the checked records in row order, and only after every row has passed.
    for (const std::string& record : result.records)
        db.InsertRecord(record);
    if (!result.records.empty())
        db.setModified();
    return result;
}

std::string CardListCsv(const CDatabase& db)
{
    // The record's own texts: the fields as stored, blanks and all.
    std::string out = "ID,PIN,FIELD1,FIELD2,FIELD3\r\n";
    for (const std::string& record : db.records()) {
        const std::array<std::string, 5> cells = RecordCells(record);
        // The PIN as a number: no leading zeros to count against the record's length.
        const std::vector<std::string> row{Field(record, 0), std::to_string(RecordPin(record)), cells[1], cells[2],
                                           cells[3]};
        // Each row ends in CR LF, like the header line.
        out += CsvLine(row, CsvQuoting::WhenNeededOrBlankEnd, "\r\n");
    }
    return out;
}

} // namespace corvane
