/*
 * Produces the names a document carries before it has a file, along with the default file name
 * Save As offers.
 */
#include "common/documenttitles.h"

#include "common/cformat.h"
#include "common/ipv4.h"
#include "controllerfiles/registry.h"

namespace corvane::app {

std::string DocumentTypeName(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Configuration: return "Configuration";
    case DocumentKind::Terminal: return "Terminal";
    case DocumentKind::Report: return "Report";
    case DocumentKind::EquationSet: return "Equation Set";
    case DocumentKind::Translation: return "Translation";
    case DocumentKind::CardDatabase: return "Card Database";
    case DocumentKind::Display: return "User Display";
    }
    // Reached only for a value outside the listed enumerators.
    return "Document";
}

std::string ControllerFileDocumentName(ControllerFileId id) { return ControllerFileOf(id).kind.documentName; }

std::string ControllerSourceName(int commPort, std::uint32_t controllerAddress)
{
    // Port 0 means the controller is reached over the network, so its address is shown as a dotted
    // quad. Any other port is shown as "COM" and its number, so 2 gives "COM2".
    return commPort == 0 ? DottedQuad(controllerAddress) : CFormat("COM%d", commPort);
}

std::string ReadBackTitle(ControllerFileId id, const std::string& source)
{
    return ControllerFileDocumentName(id) + " from " + source;
}

std::string ProposedFileName(const std::string& title, const std::string& extension)
{
    std::string name;
    // Each character a file name cannot hold becomes '_'. For example, "Set 1: A/B" with ".txt"
    // gives "Set 1_ A_B.txt". An empty title leaves only the extension.
    for (char c : title)
        name += std::string_view("/\\:*?\"<>|").find(c) == std::string_view::npos ? c : '_';
    return name + extension;
}

} // namespace corvane::app
