// The designer documents built into the program: each registers its part here.

#include "common/documentpart.h"

namespace corvane::app {

void RegisterBuiltInParts(DocumentParts& parts)
{
    (void)parts;
}

} // namespace corvane::app
