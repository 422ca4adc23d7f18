// Image CRC-32: the byte table the project used before against zlib's crc32,
// over a 64 KiB image in one block and fed one byte at a time as the image
// writers feed it.

#include "common/crc32.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

namespace corvane {
namespace {

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
        table[i] = r;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kTable = MakeTable();

// The former ImageCrc, header-inline.
class TableCrc {
public:
    uint32_t addByte(uint8_t byte)
    {
        register_ = (register_ >> 8) ^ kTable[(register_ ^ byte) & 0xFFu];
        return ~register_;
    }
    uint32_t value() const { return ~register_; }

private:
    uint32_t register_ = 0xFFFFFFFFu;
};

const std::vector<uint8_t>& Image()
{
    static const std::vector<uint8_t> image = [] {
        std::vector<uint8_t> bytes(64 * 1024);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
        return bytes;
    }();
    return image;
}

void Finish(benchmark::State& state, uint32_t crc)
{
    if (crc != blockCrc(Image()))
        state.SkipWithError("CRC differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Image().size()));
}

void BM_TableBlock(benchmark::State& state)
{
    uint32_t crc = 0;
    for (auto _ : state) {
        TableCrc table;
        for (uint8_t b : Image())
            table.addByte(b);
        crc = table.value();
        benchmark::DoNotOptimize(crc);
    }
    Finish(state, crc);
}

void BM_ZlibBlock(benchmark::State& state)
{
    uint32_t crc = 0;
    for (auto _ : state) {
        crc = blockCrc(Image());
        benchmark::DoNotOptimize(crc);
    }
    Finish(state, crc);
}

// Byte at a time, using the running value as the writers may.
void BM_TableByteAtATime(benchmark::State& state)
{
    uint32_t crc = 0;
    for (auto _ : state) {
        TableCrc table;
        for (uint8_t b : Image())
            benchmark::DoNotOptimize(crc = table.addByte(b));
    }
    Finish(state, crc);
}

void BM_ZlibByteAtATime(benchmark::State& state)
{
    uint32_t crc = 0;
    for (auto _ : state) {
        ImageCrc image;
        image.start();
        for (uint8_t b : Image())
            benchmark::DoNotOptimize(crc = image.addByte(b));
    }
    Finish(state, crc);
}

BENCHMARK(BM_TableBlock);
BENCHMARK(BM_ZlibBlock);
BENCHMARK(BM_TableByteAtATime);
BENCHMARK(BM_ZlibByteAtATime);

} // namespace
} // namespace corvane
