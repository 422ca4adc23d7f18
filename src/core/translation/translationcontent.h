#pragma once
// A translation as keyed content lines (common/documentcontent.h): "name"
// and "character set", then "text INDEX" for each translated (not empty)
// text, in UTF-8 from the code page of the translation's character set.

#include "common/documentcontent.h"
#include "translation/translation.h"

namespace corvane {

[[nodiscard]] DocumentContent TranslationContent(const CTranslation& doc);

} // namespace corvane
