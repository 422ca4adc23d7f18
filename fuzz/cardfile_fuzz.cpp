// The card file reader on arbitrary bytes. What loads must save and load
// again unchanged, and build an image that reads back to the same records.

#include "carddb/carddatabase.h"
#include "carddb/cardtransfer.h"
#include "common/interaction.h"
#include "common/progress.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace corvane;
    (void)LooksLikeCardFile({data, size});
    CDatabase db;
    if (!DecodeCardFile(std::span(data, size), db).ok())
        return 0;
    for (const std::string& record : db.records()) {
        (void)CardColumns(record);
        (void)CheckCardEntry(EntryFromRecord(record));
    }
    CDatabase again;
    if (!DecodeCardFile(EncodeCardFile(db), again).ok() || again.records() != db.records() ||
        again.TotalBytes() != db.TotalBytes())
        std::abort();
    SilentInteraction ui;
    NullProgress progress;
    CDatabase read;
    const Outcome parsed = ParseImageBytes(BuildCardImage(db), read, ui, progress);
    // Only an image past the size a dump may send is refused.
    if (parsed.completed() ? read.records() != db.records() : CheckCardDump(db).ok())
        std::abort();
    return 0;
}
