// The bulk import's CSV reader on arbitrary text, against an empty database
// and a nearly full one. Every card it accepts is a record the card file
// recognises, and an import adds all accepted cards or none.

#include "carddb/cardimport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace corvane;
    const std::string_view csv(reinterpret_cast<const char*>(data), size);
    static const CDatabase nearlyFull = [] {
        CDatabase db;
        for (int i = 0; i < kMaxCards - 2; ++i)
            db.InsertRecord(std::to_string(i) + ",,,,0000");
        return db;
    }();
    for (const CDatabase* base : {static_cast<const CDatabase*>(nullptr), &nearlyFull}) {
        CDatabase db = base ? *base : CDatabase{};
        const int before = db.Count();
        const CardImport result = ImportCards(db, csv);
        const int expected = result.ok() ? before + static_cast<int>(result.records.size()) : before;
        if (db.Count() != expected)
            std::abort();
        if (db.Count() > kMaxCards || db.TotalBytes() > kLargestTotalBytes)
            std::abort();
        for (const std::string& record : result.records) {
            const std::string line = record + "\r\n";
            if (!LooksLikeCardFile({reinterpret_cast<const uint8_t*>(line.data()), line.size()}))
                std::abort();
        }
    }
    return 0;
}
