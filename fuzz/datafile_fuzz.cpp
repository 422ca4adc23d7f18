// The data file loader. A file that loads must encode to bytes that load again
// to the same encoding.

#include "common/interaction.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SilentInteraction ui;
    CCorvaneDoc doc;
    LoadReport report;
    // The report is collected only on the first load, which is the one that sees arbitrary bytes.
    const FileResult loaded = DecodeDataFile({data, size}, doc, ui, &report);
    if (!loaded.ok()) {
        // Any refusal must carry a message for the user.
        if (loaded.message.empty()) {
            std::fprintf(stderr, "a refused file has no message\n");
            std::abort();
        }
        return 0;
    }
    const std::vector<std::uint8_t> once = EncodeDataFile(doc);
    CCorvaneDoc again;
    if (!DecodeDataFile(once, again, ui).ok()) {
        std::fprintf(stderr, "a saved file does not load\n");
        std::abort();
    }
    // Bytes are compared rather than documents: after one save, loading and saving again must give
    // identical bytes.
    if (EncodeDataFile(again) != once) {
        std::fprintf(stderr, "a saved file loads to other values\n");
        std::abort();
    }
    return 0;
}
