#pragma once
// The configuration data file (.mlb): header, link settings, one record per
// program code that holds a value, and an end marker.

#include "common/fileresult.h"
#include "configdoc/corvanedoc.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvane {

class Interaction;

inline constexpr std::int32_t kDataFileTypeId = 31034;
inline constexpr std::int32_t kDataFileEndMarker = 53713; // 0xD1D1
inline constexpr std::size_t kDataFileTextField = 25;
inline constexpr const char* kDataFileProduct = "Corvane for Pellion.net";
inline constexpr const char* kDataFileNotice = "Pellion.net Configuration File";
// The most a data file may hold: a record for every code number 0-999 of every
// directory, each as wide as a text record, and the header.
inline constexpr std::size_t kLargestDataFile = 24u * 1000u * (16u + 2u + kDataFileTextField) + 4096u;

// What a load did with records it could not store as they were.
struct LoadReport {
    int recordsStored = 0;
    int recordsSkipped = 0;   // no such code in that directory
    int recordsConverted = 0; // numeric record of another numeric type
    int recordsDropped = 0;   // text where a number was expected, or the reverse
    // Values kept as the file holds them though no editor would accept them:
    // a security level above 3, a float that is not a number or infinite, a
    // list code's number past its options, a COM port that does not exist.
    int valuesOutOfRange = 0;
};

// "1 value in this file is out of range ..." for a report that has any; empty otherwise.
std::string OutOfRangeMessage(const LoadReport& report);

// Encoding in memory. The save does not run the program-mode log-off; see SaveDataFile.
std::vector<std::uint8_t> EncodeDataFile(const CCorvaneDoc& doc);

// Decodes into a freshly constructed (or cleared) document. The revision
// messages go to `interaction`. On failure the document is cleared again.
FileResult DecodeDataFile(std::span<const std::uint8_t> bytes, CCorvaneDoc& doc, Interaction& interaction,
                          LoadReport* report = nullptr);

// Saving goes through a temporary file and a rename: a failed save leaves the
// file that was there untouched. A document in program mode then logs off.
FileResult SaveDataFile(CCorvaneDoc& doc, const std::string& path);

// Loads a file and then runs the contact routine with the loaded settings.
FileResult LoadDataFile(CCorvaneDoc& doc, const std::string& path, Interaction& interaction,
                        LoadReport* report = nullptr);

} // namespace corvane
