#pragma once
// A controller file's content as keyed lines, in the terms of its editor:
// equation lines, report and display items by line and column, translation
// texts by index, cards by ID, and the document's own settings. What textconv
// prints and what compare matches key by key.

#include "common/documentcontent.h"
#include "common/outcome.h"
#include "transfer/controllerfilekind.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvane {

class Interaction;

// An image as a read returns it, checked and decoded the kind's way.
[[nodiscard]] OutcomeWith<DocumentContent> ContentOfImage(ControllerFileId kind, std::span<const std::uint8_t> image,
                                                          Interaction& ui);
// A document file of the kind, loaded as its editor loads it.
[[nodiscard]] OutcomeWith<DocumentContent> ContentOfDocument(ControllerFileId kind, const std::string& path,
                                                             Interaction& ui);

// "key: text", a line each, in order.
[[nodiscard]] std::string ContentText(const DocumentContent& content);

} // namespace corvane
