#pragma once
// A report or user display layout as keyed content lines
// (common/documentcontent.h): its options ("title", "page size", "pages",
// "character set", "form feed"; a display has no pages and no form feed),
// then one line per item keyed by its place, "item LINE,COLUMN" (from 1),
// in line-then-column order; a further item at the same place is
// "item LINE,COLUMN #2", and so on.
//
// An item reads as what the controller shows: a description prints its
// dictionary text, so it reads as the user text a read gives back; texts are
// in UTF-8 from the code page of the layout's character set.

#include "common/documentcontent.h"
#include "reports/report.h"

namespace corvane {

[[nodiscard]] DocumentContent ReportContent(const CReport& doc);

} // namespace corvane
