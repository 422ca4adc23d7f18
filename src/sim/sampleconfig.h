#pragma once
// The configuration a fresh simulated controller holds: every number at least
// its code's minimum (so that what is read from it can be written back), and
// a site worth looking at: a position ID and ready message, K factors and
// meter factors for both meters, and four recipes.

#include <span>

namespace corvane {
class CCorvaneDoc;
}

namespace corvane::sim {

struct SampleValue {
    int directory;
    int code;
    const char* text;
};

// The values set beyond the minimums, in document order.
std::span<const SampleValue> SampleConfiguration();

// Raises every number below its minimum to it, then stores the sample
// values. Returns the first sample the document refused (nullptr when none).
const SampleValue* FillSampleConfiguration(CCorvaneDoc& doc);

} // namespace corvane::sim
