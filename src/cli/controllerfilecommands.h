#pragma once
// The subcommands every document group (equations, translation, report,
// display, cards) has in the same shape: new, build, decode, read and dump.
// A group gives its controller file's description and its document's file
// steps; these run them with the group's command, in one order and with one
// set of messages.

#include "args.h"
#include "changelock.h"
#include "command.h"
#include "commandgroup.h"
#include "ftpaccess.h"
#include "linkoptions.h"
#include "linksession.h"

#include "common/checked.h"

#include "common/interaction.h"
#include "common/outcome.h"
#include "common/progress.h"
#include "common/settings.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "transfer/controllerfile.h"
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

// --force: a new document replaces the file that is there.
inline constexpr Option kForceOption{"force"};

// Saves a new document to `path`, unless a file is there and --force is not
// given: "PATH already exists; use --force to replace it with an empty KIND."
// The command's options include kWaitOption: the file is locked for the save.
int CreateDocumentFile(const ParsedArgs& a, const std::string& path, std::string_view kind, const FileStep& save);

// ---- build: "GROUP build FILE [-o IMAGE]"

// Loads FILE and writes its image to -o (default `defaultImage`).
int RunBuildSubcommand(const Command& command, std::span<const std::string> args, const std::string& defaultImage,
                       const FileStep& load, const FileStep& write);

// Loads FILE into `doc` and writes the image `file` builds of it, with the
// dump's checks, to -o (default the file's local name).
template <class Doc>
int RunBuildSubcommand(const Command& command, std::span<const std::string> args, const ControllerFile<Doc>& file,
                       Doc& doc, const FileStep& load)
{
    return RunBuildSubcommand(command, args, file.localName, load, [&](const std::string& output) {
        NullProgress progress;
        return WriteImage(BuildImage(file, doc, progress), output);
    });
}

// ---- decode: "GROUP decode IMAGE -o FILE"

// Takes an image into the document as a read does; its messages are shown.
using DecodeStep = std::function<Outcome(std::span<const std::uint8_t> image, Interaction& ui, Progress& progress)>;

// Decodes IMAGE and saves the document to -o; nothing is written when the
// image is refused.
int RunDecodeSubcommand(const Command& command, std::span<const std::string> args, const DecodeStep& decode,
                        const FileStep& save);

// Decodes IMAGE into `doc` as a read of `file` does (the image checked the
// file's way, its messages shown) and saves it to -o.
template <class Doc>
int RunDecodeSubcommand(const Command& command, std::span<const std::string> args, const ControllerFile<Doc>& file,
                        Doc& doc, const FileStep& save)
{
    return RunDecodeSubcommand(
        command, args,
        [&](std::span<const std::uint8_t> image, Interaction& ui, Progress& progress) {
            return DecodeImage(file, image, doc, ui, progress);
        },
        save);
}

// ---- read: "GROUP read SITE.mlb -o FILE"

// A read's document side: what is said after the save ("N card(s) written
// to FILE").
using WrittenLine = std::function<std::string(const std::string& output)>;

// The pipeline's calls of one read or dump, bound to its document.
struct ControllerRead {
    std::function<OutcomeWith<std::unique_ptr<CDownloadThread>>(CCorvaneDoc* target, TransferOwner* owner,
                                                                Interaction& ui, Progress& progress,
                                                                const Settings& store)>
        start;
    std::function<Outcome(CTransferThread* job, Interaction& ui, Progress& progress)> finish;
};
struct ControllerDump {
    std::function<OutcomeWith<std::unique_ptr<CUploadThread>>(CCorvaneDoc* target, TransferOwner* owner,
                                                              Interaction& ui, Progress& progress,
                                                              const Settings& store, const std::string& imagePath)>
        start;
    std::function<Outcome(CTransferThread* job, Interaction& ui)> finish;
};

template <class Doc>
ControllerRead ReadInto(FileChoice<Doc>& choice, Doc& doc)
{
    return {[&](CCorvaneDoc* target, TransferOwner* owner, Interaction& ui, Progress& progress,
                const Settings& store) { return StartRead(choice, doc, target, owner, ui, progress, store); },
            [&](CTransferThread* job, Interaction& ui, Progress& progress) {
                return FinishRead(*choice.file, job, doc, ui, progress);
            }};
}

template <class Doc>
ControllerDump DumpFrom(FileChoice<Doc>& choice, const Doc& doc)
{
    return {[&](CCorvaneDoc* target, TransferOwner* owner, Interaction& ui, Progress& progress, const Settings& store,
                const std::string& imagePath) {
                return StartDump(choice, doc, target, owner, ui, progress, store, imagePath);
            },
            [&](CTransferThread* job, Interaction& ui) { return FinishDump(*choice.file, job, ui); }};
}

// What the read and dump of every controller file take: --wait (read writes
// its -o FILE, dump writes to the controller), the FTP port and access code,
// and the link options.
inline constexpr const OptionSet* kRemoteSets[] = {&kWaitSet, &kFtpSet, &kLinkSet};
inline constexpr Option kRemoteReadOptions[] = {kOutputOption};

// What build and decode take: -o FILE, and for the document decode writes --wait.
inline constexpr Option kImageOptions[] = {kOutputOption};
inline constexpr const OptionSet* kDecodeSets[] = {&kWaitSet};

// Parses a read's arguments (SITE.mlb, -o and the link, FTP port and access
// code options) and loads SITE.mlb. A missing -o is a usage error found before
// the data file is loaded. Returns the exit code when the command is to stop
// here.
std::optional<int> OpenRead(const Command& command, std::span<const std::string> args, ParsedArgs& a,
                            std::unique_ptr<Session>& s, std::string& output);

// Reads from the controller of an opened command into the document and saves
// it to `output`: the FTP port, the access code, the download (Ctrl+C cancels).
int ReadFromController(const Command& command, const ParsedArgs& a, Session& s, const std::string& output,
                       const ControllerRead& read, const FileStep& save, const WrittenLine& writtenLine);

// OpenRead, then ReadFromController of the file of `choice` into `doc`.
template <class Doc>
int RunReadSubcommand(const Command& command, std::span<const std::string> args, FileChoice<Doc> choice, Doc& doc,
                      const FileStep& save, const WrittenLine& writtenLine)
{
    ParsedArgs a;
    std::unique_ptr<Session> s;
    std::string output;
    if (auto exit = OpenRead(command, args, a, s, output))
        return *exit;
    return ReadFromController(command, a, *s, output, ReadInto(choice, doc), save, writtenLine);
}

// ---- dump: "GROUP dump SITE.mlb FILE"

// Loads FILE (the second positional of an opened command) with `load` and
// sends its image to the controller: the FTP port, the access code, the image
// built in a folder of its own as `imageName`, the upload (Ctrl+C cancels).
int DumpToController(const Command& command, const ParsedArgs& a, Session& s, const FileStep& load,
                     const std::string& imageName, const ControllerDump& dump);

template <class Doc>
int DumpToController(const Command& command, const ParsedArgs& a, Session& s, FileChoice<Doc> choice,
                     const Doc& doc, const FileStep& load)
{
    return DumpToController(command, a, s, load, choice.file->localName, DumpFrom(choice, doc));
}

// Parses a dump's arguments (SITE.mlb FILE and the link, FTP port and access
// code options) and loads SITE.mlb. Returns the exit code when the command is
// to stop here.
std::optional<int> OpenDump(const Command& command, std::span<const std::string> args, ParsedArgs& a,
                            std::unique_ptr<Session>& s);

// OpenDump, then DumpToController of `doc` to the file of `choice`.
template <class Doc>
int RunDumpSubcommand(const Command& command, std::span<const std::string> args, FileChoice<Doc> choice,
                      const Doc& doc, const FileStep& load)
{
    ParsedArgs a;
    std::unique_ptr<Session> s;
    if (auto exit = OpenDump(command, args, a, s))
        return *exit;
    return DumpToController(command, a, *s, std::move(choice), doc, load);
}

} // namespace corvane::cli
