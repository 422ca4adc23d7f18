#pragma once
// What the commands share: the stderr interaction, and loading and saving
// data files.

#include "common/checked.h"
#include "common/interaction.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "configdoc/fileheader.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane::cli {

// Messages go to stderr as one line each; questions take the silent defaults.
class StderrInteraction : public SilentInteraction {
public:
    void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
};

// A message as one line: line breaks become blanks.
std::string OneLine(std::string_view text);

// Writes text to stdout as it is.
void PrintOut(std::string_view text);
// Prints one line on stderr.
void PrintError(std::string_view message);
// Writes text to stderr (every message goes through here).
void WriteError(const std::string& text);
// Prints the message a failed command ends with, unless it was the last line said.
void PrintFailure(std::string_view message);

struct LoadedFile {
    CFileHeader header;
    LoadReport report;
};

// Loads `path` into `doc` (no controller link runs). On failure returns the
// refusal shows the file message, the path and the system's reason.
Checked LoadFile(const std::string& path, CCorvaneDoc& doc, LoadedFile* loaded = nullptr);

// Like LoadFile, but also refuses a file that did not load completely, since
// writing it back would lose the records that were left out.
Checked LoadFileForRewrite(const std::string& path, CCorvaneDoc& doc);

// Saves atomically.
Checked SaveFile(CCorvaneDoc& doc, const std::string& path);

} // namespace corvane::cli
