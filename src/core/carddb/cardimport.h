#pragma once
// Bulk import of cards from a spreadsheet's CSV export. The first row names
// the columns (any order, case and blanks around them ignored): ID, or
// FACILITY and CARD (HID 26-bit, encoded as the HID dialog does); PIN,
// FIELD1, FIELD2 and FIELD3 are optional (PIN 0 and empty fields when left
// out). Cells are separated by commas (by semicolons when the header row has
// no comma but a semicolon) and may be quoted ("" for a quote). Rows whose
// cells are all empty are skipped.
//
// Every row goes through every check of the editor's OK and of adding, as if
// the rows before it had been added; the cards are added all together, or
// none when any row is refused. Replacing, a row whose ID a card already has
// changes that card in place (with the checks of changing it) instead of
// adding a second one, so that importing the same list again changes nothing.
//
// A card list as export writes it: the header ID,PIN,FIELD1,FIELD2,FIELD3 and
// one row per card, which an import into an empty database takes back to the
// same records.

#include "carddb/carddatabase.h"
#include "common/checked.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The most a card list to import may hold: far more than a full database as CSV.
inline constexpr std::size_t kLargestCardImport = 4u << 20;

enum class CardImportMode { Add, Replace };

// Every refused row is named, not only the first: each refusal's line is the
// row as a spreadsheet counts it (the header is row 1).
struct [[nodiscard]] CardImport {
    std::vector<std::string> records; // in the order of the rows
    std::vector<Checked> problems;    // empty when every row passed
    // Replacing: the rows that added a card, changed the card with their ID,
    // or matched it exactly; `records` holds those of the first two.
    int added = 0;
    int updated = 0;
    int unchanged = 0;
    bool ok() const { return problems.empty(); }
};

// Checks every row against `db` without changing it.
CardImport CheckCardImport(const CDatabase& db, std::string_view csv, CardImportMode mode = CardImportMode::Add);

// Checks, then adds (or, replacing, adds and changes) every card, marking the
// database modified when a record changed; none when any row is refused.
CardImport ImportCards(CDatabase& db, std::string_view csv, CardImportMode mode = CardImportMode::Add);

// The card list export writes: the header row and one row per card, CR LF
// after each.
std::string CardListCsv(const CDatabase& db);

// One line of a refused row: "row %d: reason".
std::string CardImportProblemText(const Checked& problem);

} // namespace corvane
