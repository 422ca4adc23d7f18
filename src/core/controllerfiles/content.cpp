/*
 * Hands content decoding and document reading to each file kind's registry entry, and renders a
 * content as plain text.
 */
#include "controllerfiles/content.h"

#include "controllerfiles/registry.h"

namespace corvane {

OutcomeWith<DocumentContent> ContentOfImage(ControllerFileId kind, std::span<const std::uint8_t> image,
                                            Interaction& ui)
{
    return ControllerFileOf(kind).contentOfImage(image, ui);
}

OutcomeWith<DocumentContent> ContentOfDocument(ControllerFileId kind, const std::string& path, Interaction& ui)
{
    return ControllerFileOf(kind).contentOfDocument(path, ui);
}

// Writes one "key: text" line per content line, each ending in a newline; an empty content gives
// an empty string.
std::string ContentText(const DocumentContent& content)
{
    std::string text;
    for (const ContentLine& line : content)
        text += line.key + ": " + line.text + "\n";
    return text;
}

} // namespace corvane
