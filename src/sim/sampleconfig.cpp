/*
 * Holds the sample values of a new simulated controller and stores them in a configuration
 * document in two passes. First, every non-text parameter that holds less than its positive
 * minimum is raised to that minimum. Then each kSamples entry is looked up by directory and code
 * and stored, stopping at the first one the document lacks or refuses.
 */
#include "sampleconfig.h"

#include "common/cformat.h"
#include "configdoc/corvanedoc.h"
#include "dictionary/dbparam.h"
#include "dictionary/directories.h"

#include <array>

namespace corvane::sim {

namespace {

// This is the same directory 5 that simcontroller.cpp searches first for SY codes.
constexpr int kGeneralPurpose = 5;

constexpr std::array kSamples{
    SampleValue{kGeneralPurpose, 121, "NORTH RACK BAY 3"},
    SampleValue{kGeneralPurpose, 122, "PULL FORWARD TO LOAD"},
    SampleValue{kBlendMeterDirectory, 301, "1000.000"},
    SampleValue{kBlendMeterDirectory, 311, "1.00120"},
    SampleValue{kBlendMeterDirectory, 313, "1.00080"},
    SampleValue{kBlendMeterDirectory, 315, "0.99950"},
    SampleValue{kBlendMeterDirectory, 317, "0.99910"},
    SampleValue{kBlendMeterDirectory, 319, "1.00000"},
    SampleValue{kWildMeterDirectory, 301, "500.000"},
    SampleValue{kWildMeterDirectory, 311, "0.99870"},
    SampleValue{kWildMeterDirectory, 313, "0.99930"},
    SampleValue{kWildMeterDirectory, 315, "1.00040"},
    SampleValue{kWildMeterDirectory, 317, "1.00060"},
    SampleValue{kWildMeterDirectory, 319, "1.00000"},
    SampleValue{kFirstRecipe, 1, "1"},
    SampleValue{kFirstRecipe, 2, "E10"},
    SampleValue{kFirstRecipe, 4, "10.00"},
    SampleValue{kFirstRecipe + 1, 1, "1"},
    SampleValue{kFirstRecipe + 1, 2, "E15"},
    SampleValue{kFirstRecipe + 1, 4, "15.00"},
    SampleValue{kFirstRecipe + 2, 1, "1"},
    SampleValue{kFirstRecipe + 2, 2, "E85"},
    SampleValue{kFirstRecipe + 2, 4, "85.00"},
    SampleValue{kFirstRecipe + 3, 1, "1"},
    SampleValue{kFirstRecipe + 3, 2, "B20"},
    SampleValue{kFirstRecipe + 3, 4, "20.00"},
};

} // namespace

std::span<const SampleValue> SampleConfiguration() { return kSamples; }

const SampleValue* FillSampleConfiguration(CCorvaneDoc& doc)
{
    for (DBParam& p : doc.chain().all()) {
        const DBEntry& e = p.entry();
        // Only a positive minimum is enforced, so codes with a zero or negative minimum keep their
        // value. %g writes the minimum without trailing zeros, e.g. 1 rather than 1.000000, and a
        // refused raise is ignored.
        if (e.type != ValueType::Text && e.minimum > 0 && ParseLeadingDouble(p.ValueText(doc.images())) < e.minimum)
            (void)doc.setValue(p, CFormat("%g", static_cast<double>(e.minimum)));
    }
    for (const SampleValue& s : kSamples) {
        DBParam* p = doc.chain().find(s.directory, s.code);
        if (!p || !doc.setValue(*p, s.text))
            return &s;
    }
    return nullptr;
}

} // namespace corvane::sim
