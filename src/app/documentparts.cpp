// The designer documents built into the program: each registers its part here.

#include "documentparts.h"

#include "carddb/databasepart.h"
#include "common/documentpart.h"
#include "equations/equationpart.h"
#include "reports/reportpart.h"
#include "translation/translationpart.h"

namespace corvane::app {

void RegisterBuiltInParts(DocumentParts& parts)
{
    RegisterEquationPart(parts);
    RegisterTranslationPart(parts);
    RegisterReportParts(parts);
    RegisterCardDatabasePart(parts);
}

} // namespace corvane::app
