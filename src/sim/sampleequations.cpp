/*
 * Builds a small equation set and writes its image as EQUATION.CFG when that file does not exist
 * yet. Each line is validated against the lines appended before it, so their order counts. The
 * first line that fails validation ends the whole write with its message.
 */
#include "sampleequations.h"

#include "sampleimage.h"

#include "equations/equationdoc.h"
#include "equations/equationtransfer.h"

#include <cstdint>
#include <string_view>
#include <sys/stat.h>

namespace corvane::sim {
namespace {

using namespace equations;

// "Current Product Flow Rate" of product 1.
constexpr std::uint32_t kProductFlowRate1 = 0x040F0001;

struct SampleLine {
    int target;
    int index;
    std::string_view expression;
};

} // namespace

bool EnsureSampleEquations(const std::string& configDir, std::string* error)
{
    const std::string path = configDir + "/EQUATION.CFG";
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0)
        return true;

    // The register is written as "@" followed by its decimal number, so this line compares that
    // register with 5.
    const std::string flowAboveFive = "@" + std::to_string(kProductFlowRate1) + " > 5";
    const SampleLine sample[] = {
        {kComment, 1, "Sample set of pellion-sim"},
        {kTempBool, 1, flowAboveFive},
        {kTimer1, 1, "30"},
        {kDigOut1, 1, "TEMPBOOL1 AND USERBOOL1"},
        {kUserFloat, 2, "USERFLOAT1 * 1.5"},
    };
    CEquationDoc doc;
    doc.setName("pellion-sim sample");
    for (const SampleLine& s : sample) {
        CEquation line;
        line.target = s.target;
        line.index = static_cast<std::int16_t>(s.index);
        // Comment text is passed on as written, and every other expression is normalized first.
        const Validation v =
            Validate(line, line.isComment() ? std::string(s.expression) : Normalize(s.expression), doc.lines());
        if (!v.ok()) {
            *error = "sample equation line \"" + std::string(s.expression) + "\": " + v.message;
            return false;
        }
        (void)doc.append(std::move(line));
    }
    return WriteSampleImage(path, EquationFile(), doc, error);
}

} // namespace corvane::sim
