// The import formats of corvane-cli (JSON and CSV records), read and then
// applied to a document as the import command does; what export then writes
// must import into a new document as the very same data file.

#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "configdoc/valuerecords.h"
#include "dictionary/codelookup.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

using namespace corvane;

namespace {

// The records applied as import applies them. Strict: false at the first
// refusal; else refused records are passed over.
bool Apply(const ParsedRecords& parsed, CCorvaneDoc& doc, bool strict)
{
    for (const CodeRecord& record : parsed.value) {
        const auto directory = ParseDirectory(record.directory);
        DBParam* p = directory.ok() ? FindCode(doc.chain(), directory.value, record.code).value : nullptr;
        std::optional<int> level;
        bool ok = p && record.value;
        if (ok && !record.level.empty() && record.level != "N/A") {
            level = ParseRecordLevel(record.level);
            ok = level.has_value();
            if (level == 0)
                level.reset();
        }
        ok = ok && RestoreRecordValue(doc, *p, *record.value, level).ok();
        if (!ok && strict)
            return false;
    }
    (void)ApplyLinkRecord(doc, parsed.link);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ParsedRecords parsed = ParseRecords({reinterpret_cast<const char*>(data), size});
    if (!parsed.ok())
        return 0;
    CCorvaneDoc doc;
    doc.textCharSet = static_cast<int>(size % 2); // text codes in code page 852 or 866
    (void)Apply(parsed, doc, false);
    // What export writes, import reads back: one record per code holding a
    // value, and a new document of the same character set that saves as the
    // same bytes.
    const std::vector<std::uint8_t> file = EncodeDataFile(doc);
    for (const auto format : {RecordFormat::Json, RecordFormat::Csv}) {
        const ParsedRecords back = ParseRecords(ExportRecords(doc, format));
        if (!back.ok() || static_cast<int>(back.value.size()) != doc.valueCount()) {
            std::fprintf(stderr, "an export does not read back: %s (line %d)\n", back.message.c_str(), back.line);
            std::abort();
        }
        CCorvaneDoc copy;
        copy.OnNewDocument();
        copy.textCharSet = doc.textCharSet;
        if (!Apply(back, copy, true) || EncodeDataFile(copy) != file) {
            std::fprintf(stderr, "an export does not import as the same file\n");
            std::abort();
        }
    }
    return 0;
}
