/*
 * Builds the starting card database for a new simulated controller and writes its image as
 * CARDDATA.CFG, unless a file is already there. Each sample card goes through AddCard before the
 * image is built, so one refused card stops the write.
 */
#include "samplecards.h"

#include "sampleimage.h"

#include "carddb/carddatabase.h"
#include "carddb/cardtransfer.h"

#include <sys/stat.h>

namespace corvane::sim {

bool EnsureSampleCards(const std::string& configDir, std::string* error)
{
    const std::string path = configDir + "/CARDDATA.CFG";
    // Any successful stat counts as present, whatever the file holds.
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0)
        return true;

    const CardEntry sample[] = {
        {EncodeHid(7, 1001), "1234", "Driver A. Lindqvist", "Carrier North", "Bay 1"},
        {EncodeHid(7, 1002), "0", "Driver B. Okafor", "Carrier North", ""},
        {EncodeHid(12, 40000), "4321", "Supervisor", "", "All bays"},
        {"0AF3", "7", "Service card", "", ""},
    };
    CDatabase db;
    for (const CardEntry& card : sample) {
        if (const CardChange added = AddCard(db, card); !added.ok()) {
            *error = "sample card \"" + card.rawData + "\": " + added.message;
            return false;
        }
    }
    return WriteSampleImage(path, CardFile(), db, error);
}

} // namespace corvane::sim
