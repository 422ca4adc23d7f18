#pragma once
// A configuration data file as keyed content lines (common/documentcontent.h):
// the link settings "port", "address" and "reserved", then one line per code
// holding a value, in chain order, keyed "DIR NAME CODE" ("1 Configuration
// 101"): its description, "=", its value as export writes it (text codes
// quoted, in UTF-8 from the document's character set) and its security level.

#include "configdoc/corvanedoc.h"
#include "common/documentcontent.h"

namespace corvane {

[[nodiscard]] DocumentContent DataFileContent(const CCorvaneDoc& doc);

} // namespace corvane
