#pragma once
// A card database as keyed content lines (common/documentcontent.h): one
// line per card, "card ID" with its raw card data, in the order of the IDs; a
// further card with the same ID is "card ID #2", and so on. A card reads as
// its PIN and three fields exactly as stored (a record that is not five
// fields reads as the whole record).

#include "carddb/carddatabase.h"
#include "common/documentcontent.h"

namespace corvane {

[[nodiscard]] DocumentContent CardContent(const CDatabase& db);

} // namespace corvane
