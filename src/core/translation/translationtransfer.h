#pragma once
// The translation on the controller: CONFIG/LANGUAGE.CFG, read and dumped
// through the controller-file pipeline (transfer/controllerfile.h). A dump
// needs the controller at this tool's revision.

#include "transfer/controllerfilekind.h"
#include "translation/translation.h"

namespace corvane {

const ControllerFile<CTranslation>& TranslationFile();

} // namespace corvane
