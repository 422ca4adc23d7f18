#pragma once
// The six controller files, in one list: whatever walks over the whole
// controller (backups, comparisons, the golden tests) starts here, and
// nothing else spells their names.

#include "common/controllerfilekind.h"
#include "common/outcome.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class Interaction;
class Progress;

struct ControllerFileEntry {
    const ControllerFileKind& kind;
    // The image a document file builds to, with the dump's checks; refused
    // with the reason, failed when the file cannot be loaded.
    std::function<OutcomeWith<std::vector<std::uint8_t>>(const std::string& documentPath, Interaction&, Progress&)>
        buildFromDocument;
    // Bytes as a read returns them, checked and decoded into a new document
    // saved at `documentPath`; nothing is written when they are refused.
    std::function<Outcome(std::span<const std::uint8_t> returned, const std::string& documentPath, Interaction&,
                          Progress&)>
        decodeToDocument;
};

// EQUATION, TRANSRPT, PROVERPT, USERDISP, LANGUAGE, CARDDATA, in that order.
std::span<const ControllerFileEntry> ControllerFiles();
const ControllerFileEntry& ControllerFileOf(ControllerFileId id);
// By the controller's file name ("EQUATION.CFG", any case); none when no kind has it.
const ControllerFileEntry* FindControllerFile(std::string_view remoteName);

} // namespace corvane
