#pragma once
// The controller files, in one list: whatever walks over the whole
// controller or its kinds (snapshots, comparisons, content, titles, textconv,
// `corvane-cli parts`, the golden tests) starts here, and nothing else spells
// their names.
//
// A new kind is its own area and a line here:
//   - AREA/AREAtransfer.{h,cpp}: its ControllerFile<Doc> (transfer/controllerfilekind.h),
//     with its document's model, image, file and content in the area beside it;
//   - its enumerator in ControllerFileId (transfer/controllerfilekind.h);
//   - its Entry in ControllerFiles() (registry.cpp), where its snapshot part falls;
//   - its golden folder under tests/fixtures/controllerfiles/ (the golden test
//     wants one for every kind).
// Snapshots, `--only`, content, textconv, titles and `corvane-cli parts` (which
// the Ansible modules ask) take it from here.

#include "common/documentcontent.h"
#include "common/outcome.h"
#include "transfer/controllerfilekind.h"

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
    // The content of bytes as a read returns them, checked and decoded; of a
    // document file, loaded as its editor loads it.
    std::function<OutcomeWith<DocumentContent>(std::span<const std::uint8_t> returned, Interaction&)> contentOfImage;
    std::function<OutcomeWith<DocumentContent>(const std::string& documentPath, Interaction&)> contentOfDocument;
};

// EQUATION, TRANSRPT, PROVERPT, USERDISP, LANGUAGE, CARDDATA, in that order
// (the order of snapshot parts and listings).
std::span<const ControllerFileEntry> ControllerFiles();
const ControllerFileEntry& ControllerFileOf(ControllerFileId id);
// By the controller's file name ("EQUATION.CFG", any case); none when no kind has it.
const ControllerFileEntry* FindControllerFile(std::string_view remoteName);

} // namespace corvane
