/*
 * Writes a finished sample image through an atomic file write, turning a failure into an error
 * naming the path.
 */
#include "sampleimage.h"

#include "common/atomicfile.h"

namespace corvane::sim {

bool WriteSampleBytes(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error)
{
    if (const FileResult written = WriteFileAtomic(path, bytes); !written.ok()) {
        *error = "cannot write " + path + ": " + written.detail;
        return false;
    }
    return true;
}

} // namespace corvane::sim
