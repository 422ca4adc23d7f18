#pragma once
// The .RPB and .DPB files of report and display documents: header, geometry
// and options, title, item list.

#include "common/fileresult.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvane {

class CReport;

inline constexpr std::int32_t kReportFileTypeId = 31074;
inline constexpr std::int32_t kDisplayFileTypeId = 31114;
inline constexpr const char* kReportFileProduct = "Corvane for Pellion.net";
inline constexpr const char* kReportFileNotice = "Pellion.net Report Definition File";
inline constexpr const char* kDisplayFileNotice = "Pellion.net Display Definition File";
// The most a report or display document may hold: far more than the items of
// the largest image a controller takes.
inline constexpr std::size_t kLargestReportFile = 16u << 20;

// A file of another kind, or a damaged one, gives "Unexpected file format."
// and leaves the document as new.

std::vector<std::uint8_t> EncodeReportFile(const CReport& doc);
FileResult DecodeReportFile(std::span<const std::uint8_t> bytes, CReport& doc);
// Through the atomic writer; a success clears the modified mark.
FileResult SaveReportFile(CReport& doc, const std::string& path);
FileResult LoadReportFile(CReport& doc, const std::string& path);

} // namespace corvane
