#pragma once
// Little-endian and big-endian numbers in byte buffers.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>
#include <type_traits>

namespace corvane {

template <typename T>
T LoadLE(std::span<const std::uint8_t> bytes)
{
    T value{};
    if (bytes.size() < sizeof(T))
        return value;
    std::uint8_t raw[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
        raw[i] = bytes[i];
    std::memcpy(&value, raw, sizeof(T)); // the host is little-endian (x86-64, ARM64)
    return value;
}

template <typename T>
void StoreLE(std::span<std::uint8_t> bytes, T value)
{
    if (bytes.size() < sizeof(T))
        return;
    std::memcpy(bytes.data(), &value, sizeof(T));
}

// Big-endian (most significant byte first) unsigned numbers; 0 when the
// buffer is too short, and a store into a too short buffer does nothing.
template <typename T>
T LoadBE(std::span<const std::uint8_t> bytes)
{
    static_assert(std::is_unsigned_v<T>, "big-endian values are unsigned");
    if (bytes.size() < sizeof(T))
        return 0;
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>((value << 8) | bytes[i]);
    return value;
}

template <typename T>
void StoreBE(std::span<std::uint8_t> bytes, T value)
{
    static_assert(std::is_unsigned_v<T>, "big-endian values are unsigned");
    if (bytes.size() < sizeof(T))
        return;
    for (std::size_t i = sizeof(T); i-- > 0;) {
        bytes[i] = static_cast<std::uint8_t>(value & 0xFF);
        value = static_cast<T>(value >> 8);
    }
}

// Appends `value` most significant byte first.
template <typename T>
void AppendBE(std::vector<std::uint8_t>& bytes, T value)
{
    bytes.resize(bytes.size() + sizeof(T));
    StoreBE(std::span(bytes).last(sizeof(T)), value);
}

static_assert(std::endian::native == std::endian::little, "value images assume a little-endian host");

} // namespace corvane
