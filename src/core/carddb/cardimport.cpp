#include "carddb/cardimport.h"

#include "common/cformat.h"
#include "dictionary/dataitemtree.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace corvane {

namespace {

enum Column { Id, Facility, Card, Pin, Field1, Field2, Field3, ColumnCount };
constexpr const char* kColumnNames[ColumnCount] = {"ID", "FACILITY", "CARD", "PIN", "FIELD1", "FIELD2", "FIELD3"};

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::optional<int> WholeNumber(std::string_view text, int lowest, int highest)
{
    text = Trimmed(text);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

char Separator(std::string_view text)
{
    const std::string_view header = text.substr(0, text.find_first_of("\r\n"));
    return header.find(',') == std::string_view::npos && header.find(';') != std::string_view::npos ? ';' : ',';
}

} // namespace

CsvTable ParseCsv(std::string_view text)
{
    CsvTable table;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3); // the byte-order mark spreadsheets write
    const char separator = Separator(text);
    std::vector<std::string> row;
    std::string cell;
    int rowNumber = 1;
    int rowStart = 1;
    bool quoted = false;
    bool cellStarted = false;
    auto endRow = [&] {
        row.push_back(std::move(cell));
        cell.clear();
        cellStarted = false;
        const bool empty = std::all_of(row.begin(), row.end(), [](const std::string& c) { return Trimmed(c).empty(); });
        if (!empty) {
            table.rows.push_back(std::move(row));
            table.rowNumbers.push_back(rowStart);
        }
        row.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    cell.push_back('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell.push_back(c);
            }
            continue;
        }
        if (c == '"' && Trimmed(cell).empty() && !cellStarted) {
            cell.clear();
            quoted = true;
            cellStarted = true;
        } else if (c == separator) {
            row.push_back(std::move(cell));
            cell.clear();
            cellStarted = false;
        } else if (c == '\r' || c == '\n') {
            endRow();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            rowStart = ++rowNumber;
        } else {
            cell.push_back(c);
        }
    }
    if (quoted) {
        table.problem = Checked::refuse("a quoted cell has no closing quote", rowStart);
        return table;
    }
    if (!cell.empty() || !row.empty())
        endRow();
    return table;
}

std::string CardImportProblemText(const Checked& problem)
{
    return CFormat("row %d: ", problem.line) + problem.message;
}

CardImport CheckCardImport(const CDatabase& db, std::string_view csv)
{
    CardImport result;
    auto refuse = [&result](int row, std::string reason) {
        result.problems.push_back(Checked::refuse(std::move(reason), row));
    };
    const CsvTable table = ParseCsv(csv);
    if (!table.problem.ok()) {
        result.problems.push_back(table.problem);
        return result;
    }
    if (table.rows.empty()) {
        refuse(1, "no header row (ID or FACILITY and CARD, PIN, FIELD1, FIELD2, FIELD3)");
        return result;
    }

    // The header.
    int where[ColumnCount];
    std::fill(std::begin(where), std::end(where), -1);
    const std::vector<std::string>& header = table.rows.front();
    const int headerRow = table.rowNumbers.front();
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string name = Upper(Trimmed(header[i]));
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
    if (!result.problems.empty())
        return result;

    // The rows, as if each good one before had been added.
    int count = db.Count();
    std::int64_t totalBytes = db.TotalBytes();
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        const std::vector<std::string>& cells = table.rows[r];
        const int rowNumber = table.rowNumbers[r];
        auto cell = [&](Column c) -> std::string {
            const int at = where[c];
            return at >= 0 && static_cast<std::size_t>(at) < cells.size() ? cells[static_cast<std::size_t>(at)]
                                                                          : std::string();
        };
        const bool spill = cells.size() > header.size() &&
                           std::any_of(cells.begin() + static_cast<std::ptrdiff_t>(header.size()), cells.end(),
                                       [](const std::string& c) { return !Trimmed(c).empty(); });
        if (spill) {
            refuse(rowNumber, "more cells than the header row names");
            continue;
        }
        if (count >= kMaxCards) {
            refuse(rowNumber, kCardCountMessage);
            continue;
        }
        CardEntry entry;
        if (byId) {
            entry.rawData = cell(Id);
        } else {
            const auto facility = WholeNumber(cell(Facility), 0, 255);
            if (!facility) {
                refuse(rowNumber, "FACILITY: " + IntegerRangeMessage(0, 255));
                continue;
            }
            const auto card = WholeNumber(cell(Card), 0, 65535);
            if (!card) {
                refuse(rowNumber, "CARD: " + IntegerRangeMessage(0, 65535));
                continue;
            }
            entry.rawData = EncodeHid(*facility, *card);
        }
        entry.pin = where[Pin] >= 0 ? std::string(Trimmed(cell(Pin))) : std::string("0");
        if (entry.pin.empty())
            entry.pin = "0";
        entry.field1 = cell(Field1);
        entry.field2 = cell(Field2);
        entry.field3 = cell(Field3);
        if (const Checked checked = CheckCardEntry(entry); !checked.ok()) {
            refuse(rowNumber, checked.message);
            continue;
        }
        std::string record = BuildRecord(entry);
        if (totalBytes + static_cast<std::int64_t>(record.size()) > kMaxDatabaseBytes) {
            refuse(rowNumber, kCardAddSizeMessage);
            continue;
        }
        ++count;
        totalBytes += static_cast<std::int64_t>(record.size()) + 1;
        result.records.push_back(std::move(record));
    }
    return result;
}

CardImport ImportCards(CDatabase& db, std::string_view csv)
{
    CardImport result = CheckCardImport(db, csv);
    if (!result.ok())
        return result;
    for (const std::string& record : result.records)
        db.InsertRecord(record);
    if (!result.records.empty())
        db.setModified();
    return result;
}

} // namespace corvane
