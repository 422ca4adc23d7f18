#pragma once
// The 50-byte controller image record of a report or display item: its size
// and item codes. ReportItem encodes and decodes it (reportrecord.cpp).

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvane {

inline constexpr std::size_t kImageRecordSize = 50;
using ImageRecord = std::array<std::uint8_t, kImageRecordSize>;

// Item codes of the image record, bytes 30-33.
inline constexpr std::uint32_t kCodeOffsetValue = 0xFFF2;
inline constexpr std::uint32_t kCodeTransactionValue = 0xFFF3;
inline constexpr std::uint32_t kCodeValue = 0xFFFC;
inline constexpr std::uint32_t kCodeOptionText = 0xFFF7;
inline constexpr std::uint32_t kCodeText = 0xFFF8;
inline constexpr std::uint32_t kCodeDescription = 0xFFF9;

// A register id's offset byte and what it names.
inline int RegisterOffset(std::uint32_t id) { return static_cast<int>(id & 0xFF); }

} // namespace corvane
