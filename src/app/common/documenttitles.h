#pragma once
// What a document window is called before it has a file: a new document by
// its type and a number ("Equation Set 2"), a document read from a controller
// by what was read and where from ("Transaction Report from 10.0.0.7").

#include "common/documenttypes.h"
#include "transfer/controllerfilekind.h"

#include <cstdint>
#include <string>

namespace corvane::app {

// "Configuration", "Report", "Equation Set", "Translation", "Card Database",
// "User Display", "Terminal".
std::string DocumentTypeName(DocumentKind kind);

// The document a controller file holds, as its kind names it: "Equation Set",
// "Transaction Report", ...
std::string ControllerFileDocumentName(ControllerFileId id);

// The controller a configuration document talks to: its TCP/IP address
// ("10.0.0.7") or its port ("COM2").
std::string ControllerSourceName(int commPort, std::uint32_t controllerAddress);

// "<what> from <source>".
std::string ReadBackTitle(ControllerFileId id, const std::string& source);

// The file name Save As proposes for a document without a file: its title,
// without characters a file name cannot hold, and the type's extension.
std::string ProposedFileName(const std::string& title, const std::string& extension);

} // namespace corvane::app
