#pragma once
// The subcommands every document group (equations, translation, report,
// display, cards) has in the same shape: new, build, decode, read and dump.
// A group gives its document's steps as functions; these run them with the
// group's command, in one order and with one set of messages.

#include "args.h"
#include "commands.h"
#include "common/checked.h"
#include "linksession.h"

#include "common/interaction.h"
#include "common/outcome.h"
#include "common/progress.h"
#include "common/settings.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "transfer/transferthread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::cli {

// A step on a file (the document loaded from it, saved to it, its image
// written to it), refused with the line to show when it failed.
using FileStep = std::function<Checked(const std::string& path)>;

// The image written to `path` atomically; refused when the image was refused
// or could not be written.
Checked WriteImage(const OutcomeWith<std::vector<std::uint8_t>>& image, const std::string& path);

// ---- new

// Saves a new document to `path`, unless a file is there and --force is not
// given: "PATH already exists; use --force to replace it with an empty KIND."
int CreateDocumentFile(const ParsedArgs& a, const std::string& path, std::string_view kind, const FileStep& save);

// ---- build: "GROUP build FILE [-o IMAGE]"

// Loads FILE and writes its image to -o (default `defaultImage`).
int RunBuildSubcommand(const Command& command, std::span<const std::string> args, const std::string& defaultImage,
                       const FileStep& load, const FileStep& write);

// ---- decode: "GROUP decode IMAGE -o FILE"

// Takes an image into the document as a read does; its messages are shown.
using DecodeStep = std::function<Outcome(std::span<const std::uint8_t> image, Interaction& ui, Progress& progress)>;

// Decodes IMAGE and saves the document to -o; nothing is written when the
// image is refused.
int RunDecodeSubcommand(const Command& command, std::span<const std::string> args, const DecodeStep& decode,
                        const FileStep& save);

// ---- read: "GROUP read SITE.mlb -o FILE"

// The document's calls of a read. `start` is its Start call with everything
// after the document (and the report's destination); `finish` its Finish call.
struct ControllerRead {
    std::function<OutcomeWith<std::unique_ptr<CDownloadThread>>(CCorvaneDoc* target, TransferOwner* owner,
                                                                Interaction& ui, Progress& progress,
                                                                const Settings& store)>
        start;
    std::function<Outcome(CTransferThread* job, Interaction& ui, Progress& progress)> finish;
    FileStep save;
    // The line shown after the save: "N card(s) written to FILE".
    std::function<std::string(const std::string& output)> writtenLine;
};

// Parses a read's arguments (SITE.mlb, -o and the link, FTP port and access
// code options) and loads SITE.mlb. A missing -o is a usage error found before
// the data file is loaded. Returns the exit code when the command is to stop
// here.
std::optional<int> OpenRead(const Command& command, std::span<const std::string> args, ParsedArgs& a,
                            std::unique_ptr<Session>& s, std::string& output);

// Reads from the controller of an opened command into the document and saves
// it to `output`: the FTP port, the access code, the download (Ctrl+C cancels).
int ReadFromController(const Command& command, const ParsedArgs& a, Session& s, const std::string& output,
                       const ControllerRead& read);

// OpenRead, then ReadFromController.
int RunReadSubcommand(const Command& command, std::span<const std::string> args, const ControllerRead& read);

// ---- dump: "GROUP dump SITE.mlb FILE"

// The document's calls of a dump. `start` is its Start call with everything
// after the document (and the report's destination), the image written to
// `imagePath`; `finish` its Finish call.
struct ControllerDump {
    FileStep load;
    std::string imageName; // the image's file name while it is built
    std::function<OutcomeWith<std::unique_ptr<CUploadThread>>(CCorvaneDoc* target, TransferOwner* owner,
                                                              Interaction& ui, Progress& progress,
                                                              const Settings& store, const std::string& imagePath)>
        start;
    std::function<Outcome(CTransferThread* job, Interaction& ui)> finish;
};

// Loads FILE (the second positional of an opened command) and sends its image
// to the controller: the FTP port, the access code, the image built in a
// folder of its own, the upload (Ctrl+C cancels).
int DumpToController(const Command& command, const ParsedArgs& a, Session& s, const ControllerDump& dump);

// Parses a dump's arguments (SITE.mlb FILE and the link, FTP port and access
// code options), loads SITE.mlb, then DumpToController.
int RunDumpSubcommand(const Command& command, std::span<const std::string> args, const ControllerDump& dump);

} // namespace corvane::cli
