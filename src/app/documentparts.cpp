// The designer documents built into the program: each registers its part here.

#include "common/documentpart.h"
#include "equations/equationpart.h"
#include "translation/translationpart.h"
#include "reports/reportpart.h"

namespace corvane::app {

void RegisterBuiltInParts(DocumentParts& parts)
{
    RegisterEquationPart(parts);
    RegisterTranslationPart(parts);
    RegisterReportParts(parts);
}

} // namespace corvane::app
