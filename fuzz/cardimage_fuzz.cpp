// ParseImage's reader on arbitrary bytes, as they come and with a valid CRC
// appended. A database read back must save as a card file that loads the same.

#include "carddb/carddatabase.h"
#include "carddb/cardtransfer.h"
#include "common/crc32.h"
#include "common/interaction.h"
#include "common/progress.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(std::span<const uint8_t> image)
{
    using namespace corvane;
    SilentInteraction ui;
    NullProgress progress;
    CDatabase db;
    if (!ParseImageBytes(image, db, ui, progress).completed())
        return;
    CDatabase again;
    if (!DecodeCardFile(EncodeCardFile(db), again).ok() || again.records() != db.records())
        std::abort();
    if (static_cast<std::size_t>(db.TotalBytes()) + 1 > image.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check({data, size});
    std::vector<uint8_t> image(data, data + size);
    corvane::appendCrcTrailer(image);
    Check(image);
    return 0;
}
