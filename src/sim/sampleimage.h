#pragma once
// The tail every sample shares: the image a sample document builds, with the
// dump's checks, written to the simulator's CONFIG folder.

#include "common/progress.h"
#include "transfer/controllerfile.h"

#include <cstdint>
#include <span>
#include <string>

namespace corvane::sim {

// Writes `bytes` to `path` whole; false with the reason in `error` otherwise.
bool WriteSampleBytes(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error);

template <class Doc>
bool WriteSampleImage(const std::string& path, const ControllerFile<Doc>& file, const Doc& doc, std::string* error)
{
    NullProgress progress;
    const auto image = BuildImage(file, doc, progress);
    if (!image.completed()) {
        *error = "sample " + file.remotePath() + ": " + image.outcome.message;
        return false;
    }
    return WriteSampleBytes(path, image.value, error);
}

} // namespace corvane::sim
