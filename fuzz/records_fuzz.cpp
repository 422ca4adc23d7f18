// The import formats of corvane-cli (JSON and CSV records), read and then
// applied to a document as the import command does.

#include "clidoc.h"

#include "configdoc/corvanedoc.h"
#include "configdoc/valueedit.h"
#include "configdoc/valuerecords.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ParsedRecords parsed = ParseRecords({reinterpret_cast<const char*>(data), size});
    if (!parsed.ok())
        return 0;
    CCorvaneDoc doc;
    doc.textCharSet = static_cast<int>(size % 2); // text codes in code page 852 or 866
    for (const CodeRecord& record : parsed.value) {
        std::string error;
        const auto directory = cli::ParseDirectory(record.directory, error);
        if (!directory)
            continue;
        DBParam* p = cli::FindCode(doc, *directory, record.code, error);
        if (!p || !record.value)
            continue;
        std::optional<int> level;
        if (record.level.size() == 1 && record.level[0] >= '1' && record.level[0] <= '3')
            level = record.level[0] - '0';
        (void)ExactValueText(*p, doc.images());
        (void)ApplyOfflineEdit(doc, *p, *record.value, level, ChangeSource::StoredValue);
        (void)ExactValueText(*p, doc.images());
    }
    // What export writes, import reads back: one record per code holding a value.
    for (const auto format : {RecordFormat::Json, RecordFormat::Csv}) {
        const ParsedRecords back = ParseRecords(ExportRecords(doc, format));
        if (!back.ok() || static_cast<int>(back.value.size()) != doc.valueCount()) {
            std::fprintf(stderr, "an export does not read back: %s (line %d)\n", back.message.c_str(), back.line);
            std::abort();
        }
    }
    return 0;
}
