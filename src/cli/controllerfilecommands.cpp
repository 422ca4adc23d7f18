/*
 * Runs the new, build, decode, read and dump subcommands that each document group hands its file
 * steps and transfer callbacks to. Each entry point parses its arguments through BeginCommand or
 * Open, calls the group's steps in a fixed order, and turns every refusal into an exit code with
 * Fail or UsageError. Writes to the user's document file happen under WithChangeLock or through
 * SaveAnew, and images are written atomically. Read and dump put the FTP port into a settings
 * store of their own and start the transfer through the bound start callback. They then wait on it
 * with Ctrl+C watched and pass the released thread pointer to finish, whose outcome becomes the
 * exit code.
 */
#include "controllerfilecommands.h"

#include "changelock.h"
#include "changerun.h"
#include "clidoc.h"
#include "commandgroup.h"
#include "ftpaccess.h"

#include "common/atomicfile.h"
#include "common/cformat.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace corvane::cli {
namespace {

// A private settings store that holds the FTP port of this run, so that the
// user's settings are neither used for it nor changed.
struct FtpStore {
    QTemporaryDir dir;
    // Members are built in declaration order, so dir already exists when this path is taken from
    // it; moving this field above dir would build the store from a directory that does not exist
    // yet.
    Settings store{dir.filePath("ftp.ini").toStdString()};
};

// Returns null with `error` filled when FtpPortOption gives no port. Otherwise it returns a store
// that holds only that port, which start receives in place of the user's Settings.
std::unique_ptr<FtpStore> MakeFtpStore(const ParsedArgs& a, const Settings& user, std::string& error)
{
    const auto port = FtpPortOption(a, user, error);
    if (!port)
        return nullptr;
    auto s = std::make_unique<FtpStore>();
    s->store.setValue(settings::ControllerFtpPort, *port);
    return s;
}

} // namespace

Checked WriteImage(const OutcomeWith<std::vector<std::uint8_t>>& image, const std::string& path)
{
    // An image that did not complete is refused with its outcome's own message, and nothing is
    // written to `path`.
    if (!image.completed())
        return Checked::refuse(image.outcome.message);
    // A failed atomic write names the path and the writer's detail, as in "Unable to write
    // out.bin: DETAIL".
    if (const FileResult written = WriteFileAtomic(path, image.value); !written.ok())
        return Checked::refuse(CFormat("Unable to write %s: %s", path.c_str(), written.detail.c_str()));
    return Checked::pass();
}

// ---- new

int CreateDocumentFile(const ParsedArgs& a, const std::string& path, std::string_view kind, const FileStep& save)
{
    // The existence check runs inside the lock callback, once the lock on `path` is held. An empty
    // result means the save went through.
    const auto exit = WithChangeLock(a, path, [&]() -> std::optional<int> {
        if (QFileInfo::exists(QString::fromStdString(path)) && !a.has(kForceOption))
            return Fail(path + " already exists; use --force to replace it with an empty " + std::string(kind) + ".");
        if (const Checked saved = save(path); !saved.ok())
            return Fail(saved.message);
        return std::nullopt;
    });
    // An exit code set by the callback or by the lock itself is passed on unchanged.
    return exit.value_or(kExitOk);
}

// ---- build / decode

int RunBuildSubcommand(const Command& command, std::span<const std::string> args, const std::string& defaultImage,
                       const FileStep& load, const FileStep& write)
{
    ParsedArgs a;
    // Exactly one positional (FILE) is taken. The returned value is the exit code when parsing
    // says to stop.
    if (auto exit = BeginCommand(command, args, 1, 1, a))
        return *exit;
    const std::string output = a.value(kOutputOption).value_or(defaultImage);
    // The load runs before the write so that the write step, for example the template's
    // BuildImage, works on the loaded document.
    if (const Checked loaded = load(a.positional[0]); !loaded.ok())
        return Fail(loaded.message);
    if (const Checked written = write(output); !written.ok())
        return Fail(written.message);
    return kExitOk;
}

int RunDecodeSubcommand(const Command& command, std::span<const std::string> args, const DecodeStep& decode,
                        const FileStep& save)
{
    ParsedArgs a;
    std::string output;
    if (auto exit = BeginCommand(command, args, 1, 1, a))
        return *exit;
    if (auto exit = RequiredOutput(command, a, output))
        return *exit;
    std::vector<std::uint8_t> image;
    // The whole image is read before the decoder sees it. A read failure is turned into a message
    // that names the path.
    if (const Checked read = CheckedFile(ReadWholeFile(a.positional[0], image), a.positional[0]); !read.ok())
        return Fail(read.message);
    StderrInteraction ui;
    NullProgress progress;
    // The decode shows its messages on stderr and reports no progress.
    const Outcome decoded = decode(image, ui, progress);
    if (!decoded.completed())
        return ExitCode(decoded); // its message is shown
    // SaveAnew writes the decoded document to -o. An empty result means success.
    return SaveAnew(a, output, save).value_or(kExitOk);
}

// ---- read

std::optional<int> OpenRead(const Command& command, std::span<const std::string> args, ParsedArgs& a,
                            std::unique_ptr<Session>& s, std::string& output)
{
    // The raw arguments are scanned before Open loads SITE.mlb, so a missing -o is reported first.
    // "--help" counts as present so that help still prints without -o.
    const bool hasOutput = std::any_of(args.begin(), args.end(), [](const std::string& arg) {
        return arg == "-o" || arg == "--output" || arg.starts_with("--output=") || arg == "--help";
    });
    if (!hasOutput)
        return UsageError(command, kOutputRequired);
    if (auto exit = Open(command, args, 1, 0, a, s))
        return exit;
    return RequiredOutput(command, a, output);
}

int ReadFromController(const Command& command, const ParsedArgs& a, Session& s, const std::string& output,
                       const ControllerRead& read, const FileStep& save, const WrittenLine& writtenLine)
{
    std::string error;
    // The FTP port is checked before the lock or any transfer, and a bad port is a usage error.
    const auto ftp = MakeFtpStore(a, s.settings, error);
    if (!ftp)
        return UsageError(command, error);
    // Locked before the transfer, so that a file in use is found before it.
    const auto readAndSave = [&]() -> std::optional<int> {
        AccessCodeInteraction ui(s.ui, a);
        PrintingOwner owner;
        auto started = read.start(s.doc.get(), &owner, ui, s.progress, ftp->store);
        if (!started.completed())
            return ExitCode(started.outcome); // its message is shown
        (void)WaitForTransfer(*started.value, s.progress, WatchedByCtrlC()); // FinishRead takes the outcome
        // The released raw pointer is handed to finish, which turns the transfer's result into an
        // Outcome.
        const Outcome finished = read.finish(started.value.release(), ui, s.progress);
        if (!finished.completed())
            return ExitCode(finished);
        if (const Checked saved = save(output); !saved.ok())
            return Fail(saved.message);
        return std::nullopt;
    };
    // The lock on `output` is held across the whole transfer and the save, not just the write.
    if (auto exit = WithChangeLock(a, output, readAndSave))
        return *exit;
    // This line is printed only after the save succeeded and the lock was left.
    PrintMessage(writtenLine(output));
    return kExitOk;
}

// ---- dump

int DumpToController(const Command& command, const ParsedArgs& a, Session& s, const FileStep& load,
                     const std::string& imageName, const ControllerDump& dump)
{
    std::string error;
    const auto ftp = MakeFtpStore(a, s.settings, error);
    if (!ftp)
        return UsageError(command, error);
    // FILE, the second positional, is loaded before the controller is held, so a bad file stops
    // the command without touching the controller.
    if (const Checked loaded = load(a.positional[1]); !loaded.ok())
        return Fail(loaded.message);
    if (!HoldController(s, a, std::string(command.name)))
        return kExitFailure;
    // The image is built beside nothing of the person's: in a folder of its own.
    QTemporaryDir scratch;
    // The image is built inside this folder, and nothing is written beside the user's own files.
    if (!scratch.isValid())
        return Fail("Cannot create temporary file");
    AccessCodeInteraction ui(s.ui, a);
    PrintingOwner owner;
    // The image path is the scratch folder plus imageName, for example SCRATCH/imageName.
    auto started = dump.start(s.doc.get(), &owner, ui, s.progress, ftp->store,
                              scratch.filePath(QString::fromStdString(imageName)).toStdString());
    if (!started.completed())
        return ExitCode(started.outcome); // its message is shown
    (void)WaitForTransfer(*started.value, s.progress, WatchedByCtrlC()); // FinishDump takes the outcome
    // `scratch` is removed when this function returns, which happens after finish has run.
    return ExitCode(dump.finish(started.value.release(), ui));
}

std::optional<int> OpenDump(const Command& command, std::span<const std::string> args, ParsedArgs& a,
                            std::unique_ptr<Session>& s)
{
    // Two positionals are taken: SITE.mlb and the document FILE.
    return Open(command, args, 2, 0, a, s);
}

} // namespace corvane::cli
