#include "equationcommands.h"

#include "args.h"
#include "commandgroup.h"
#include "clidoc.h"
#include "ftpaccess.h"
#include "linksession.h"

#include "common/atomicfile.h"
#include "common/cformat.h"
#include "common/progress.h"
#include "common/settings.h"
#include "equations/equationdoc.h"
#include "equations/equationtext.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace corvane::cli {
namespace {

using namespace equations;

const Command& SubcommandNamed(std::string_view name);

std::optional<std::string> LoadSet(CEquationDoc& doc, const std::string& path)
{
    const FileResult loaded = LoadEquationFile(doc, path);
    if (!loaded.ok())
        return FileError(loaded, path);
    return std::nullopt;
}

std::optional<std::string> SaveSet(CEquationDoc& doc, const std::string& path)
{
    const FileResult saved = SaveEquationFile(doc, path);
    if (!saved.ok())
        return FileError(saved, path);
    return std::nullopt;
}

// ---- new

int RunNew(std::span<const std::string> args)
{
    const Command& command = SubcommandNamed("equations new");
    static constexpr OptionDef definitions[] = {{"name", true}, {"disable-all", false}, {"force", false}};
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, definitions, 1, 1, a))
        return *exit;
    const std::string name = a.value("name").value_or("");
    if (name.size() > kEquationNameMax)
        return UsageError(command, CFormat("--name takes at most %zu characters", kEquationNameMax));
    const std::string& path = a.positional[0];
    if (QFileInfo::exists(QString::fromStdString(path)) && !a.has("force"))
        return Fail(path + " already exists; use --force to replace it with an empty equation set.");
    CEquationDoc doc;
    doc.setName(name);
    doc.setDisableAll(a.has("disable-all"));
    if (auto error = SaveSet(doc, path))
        return Fail(*error);
    return kExitOk;
}

// ---- add

int RunAdd(std::span<const std::string> args)
{
    const Command& command = SubcommandNamed("equations add");
    static constexpr OptionDef definitions[] = {{"disabled", false}, {"at", true}};
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, definitions, 3, 3, a))
        return *exit;
    const auto target = ParseTarget(a.positional[1]);
    if (!target)
        return UsageError(command, "unknown target \"" + a.positional[1] + "\"");
    std::optional<int> at;
    if (auto text = a.value("at")) {
        char* end = nullptr;
        const long n = std::strtol(text->c_str(), &end, 10);
        if (text->empty() || *end || n < 1 || n > kMaxEquationLines)
            return UsageError(command, CFormat("--at takes a line number 1-%d", kMaxEquationLines));
        at = static_cast<int>(n);
    }
    const std::string& path = a.positional[0];
    CEquationDoc doc;
    if (auto error = LoadSet(doc, path))
        return Fail(*error);
    if (doc.lineCount() >= kMaxEquationLines)
        return Fail(kEquationSetFullMessage);
    if (at && *at > doc.lineCount() + 1)
        return Fail(CFormat("--at %d: the set has %d line(s); give 1 to %d.", *at, doc.lineCount(),
                            doc.lineCount() + 1));

    // As the line editor's OK: the expression normalised (a comment taken as
    // typed) and validated against the set.
    CEquation line;
    line.target = target->target;
    line.index = static_cast<std::int16_t>(target->index);
    line.disabled = a.has("disabled") ? 1 : 0;
    const std::string& typed = a.positional[2];
    const Validation v = Validate(line, line.isComment() ? typed : Normalize(typed), doc.lines());
    if (!v.valid)
        return Fail(v.label);
    line.text = v.label;
    const int position = at ? *at - 1 : doc.lineCount();
    if (!doc.insertAfter(position - 1, std::move(line)))
        return Fail(kEquationSetFullMessage);
    if (auto error = SaveSet(doc, path))
        return Fail(*error);
    PrintOut(v.label + "\n");
    return kExitOk;
}

// ---- list

int RunList(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(SubcommandNamed("equations list"), args, {}, 1, 1, a))
        return *exit;
    CEquationDoc doc;
    if (auto error = LoadSet(doc, a.positional[0]))
        return Fail(*error);
    std::string out;
    bool allValid = true;
    for (const CEquation& line : doc.lines()) {
        CEquation copy = line;
        allValid = Validate(copy, ExpressionText(line), doc.lines()).valid && allValid;
        out += line.text + "\n";
    }
    PrintOut(out);
    return allValid ? kExitOk : kExitFailure;
}

// ---- build

int RunBuild(std::span<const std::string> args)
{
    static constexpr OptionDef definitions[] = {{"output", true}};
    ParsedArgs a;
    if (auto exit = BeginCommand(SubcommandNamed("equations build"), SpelledOutput(args), definitions, 1, 1, a))
        return *exit;
    const std::string output = a.value("output").value_or("EQUATION.CFG");
    CEquationDoc doc;
    if (auto error = LoadSet(doc, a.positional[0]))
        return Fail(*error);
    NullProgress progress;
    const auto image = BuildEquationImage(doc, progress);
    if (!image.completed())
        return Fail(image.outcome.message);
    if (const IoResult written = WriteFileAtomic(output, image.value); !written.ok)
        return Fail(CFormat("Unable to write %s: %s", output.c_str(), written.error.c_str()));
    return kExitOk;
}

// ---- decode

int RunDecode(std::span<const std::string> args)
{
    const Command& command = SubcommandNamed("equations decode");
    static constexpr OptionDef definitions[] = {{"output", true}};
    ParsedArgs a;
    if (auto exit = BeginCommand(command, SpelledOutput(args), definitions, 1, 1, a))
        return *exit;
    int exit = kExitOk;
    const auto output = RequiredOutput(command, a, exit);
    if (!output)
        return exit;
    std::vector<std::uint8_t> image;
    if (const FileResult read = ReadWholeFile(a.positional[0], image); !read.ok())
        return Fail(FileError(read, a.positional[0]));
    CEquationDoc doc;
    StderrInteraction ui;
    NullProgress progress;
    const Outcome decoded = ProcessReturnedImage(image, doc, ui, progress);
    if (!decoded.completed())
        return ExitCode(decoded); // the CRC message is shown
    if (auto error = SaveSet(doc, *output))
        return Fail(*error);
    return kExitOk;
}

// ---- export / import

std::string ExportHelpTail() { return std::string("\n") + kEquationTextHelp; }

int RunExport(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(SubcommandNamed("equations export"), args, {}, 1, 1, a, ExportHelpTail()))
        return *exit;
    CEquationDoc doc;
    if (auto error = LoadSet(doc, a.positional[0]))
        return Fail(*error);
    PrintOut(EquationSetText(doc));
    return kExitOk;
}

int RunImport(std::span<const std::string> args)
{
    const Command& command = SubcommandNamed("equations import");
    static constexpr OptionDef definitions[] = {{"output", true}};
    ParsedArgs a;
    if (auto exit = BeginCommand(command, SpelledOutput(args), definitions, 1, 1, a, ExportHelpTail()))
        return *exit;
    int exit = kExitOk;
    const auto output = RequiredOutput(command, a, exit);
    if (!output)
        return exit;
    std::vector<std::uint8_t> bytes;
    if (const FileResult read = ReadWholeFile(a.positional[0], bytes); !read.ok())
        return Fail(FileError(read, a.positional[0]));
    CEquationDoc doc;
    const auto problem =
        ParseEquationSetText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), doc);
    if (problem)
        return Fail(CFormat("%s line %d: ", a.positional[0].c_str(), problem->line) + problem->reason);
    if (auto error = SaveSet(doc, *output))
        return Fail(*error);
    return kExitOk;
}

// ---- read / dump

// A private settings store that holds the FTP port of this run, so that the
// user's settings are neither used for it nor changed.
struct FtpStore {
    QTemporaryDir dir;
    Settings store{dir.filePath("ftp.ini").toStdString()};
};

std::unique_ptr<FtpStore> MakeFtpStore(const ParsedArgs& a, const Settings& user, std::string& error)
{
    const auto port = FtpPortOption(a, user, error);
    if (!port)
        return nullptr;
    auto s = std::make_unique<FtpStore>();
    s->store.setValue(settings::ControllerFtpPort, *port);
    return s;
}

int RunRead(std::span<const std::string> args)
{
    const Command& command = SubcommandNamed("equations read");
    const std::vector<std::string> spelled = SpelledOutput(args);
    // A missing -o is a usage error, found before the data file is loaded.
    const bool hasOutput = std::any_of(spelled.begin(), spelled.end(), [](const std::string& arg) {
        return arg == "--output" || arg.starts_with("--output=") || arg == "--help";
    });
    if (!hasOutput)
        return UsageError(command, "-o FILE is required");
    ParsedArgs a;
    std::unique_ptr<Session> s;
    if (auto exit = Open(command, spelled, {{"ftp-port", true}, {"access-code-file", true}, {"output", true}}, 1, 0,
                         false, a, s))
        return *exit;
    int exit = kExitOk;
    const auto output = RequiredOutput(command, a, exit);
    if (!output)
        return exit;
    std::string error;
    const auto ftp = MakeFtpStore(a, s->settings, error);
    if (!ftp)
        return UsageError(command, error);
    AccessCodeInteraction ui(s->ui, a);
    PrintingOwner owner;
    CEquationDoc doc;
    auto started = StartEquationRead(doc, s->doc.get(), &owner, ui, s->progress, ftp->store);
    if (!started.completed())
        return ExitCode(started.outcome); // its message is shown
    WaitForJob(*started.value);
    const Outcome read = FinishEquationRead(started.value.release(), doc, ui, s->progress);
    if (!read.completed())
        return ExitCode(read);
    if (auto saveError = SaveSet(doc, *output))
        return Fail(*saveError);
    PrintMessage(CFormat("%d equation line(s) written to %s", doc.lineCount(), output->c_str()));
    return kExitOk;
}

int RunDump(std::span<const std::string> args)
{
    const Command& command = SubcommandNamed("equations dump");
    ParsedArgs a;
    std::unique_ptr<Session> s;
    if (auto exit = Open(command, args, {{"ftp-port", true}, {"access-code-file", true}}, 2, 0, false, a, s))
        return *exit;
    std::string error;
    const auto ftp = MakeFtpStore(a, s->settings, error);
    if (!ftp)
        return UsageError(command, error);
    CEquationDoc doc;
    if (auto loadError = LoadSet(doc, a.positional[1]))
        return Fail(*loadError);
    // The image is built beside nothing of the person's: in a folder of its own.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return Fail("Cannot create temporary file");
    AccessCodeInteraction ui(s->ui, a);
    PrintingOwner owner;
    auto started = StartEquationDump(doc, s->doc.get(), &owner, ui, s->progress, ftp->store,
                                     scratch.filePath("EQUATION.CFG").toStdString());
    if (!started.completed())
        return ExitCode(started.outcome); // its message is shown
    WaitForJob(*started.value);
    return ExitCode(FinishEquationDump(started.value.release(), ui));
}

constexpr Command kSubcommands[] = {
    {"equations new", "equations new FILE.EQB [--name NAME] [--disable-all] [--force]", "create an empty equation set",
     "Creates an equation set without lines. An existing file is left alone unless\n"
     "--force is given.\n"
     "  --name NAME     the set's name, at most 42 characters\n"
     "  --disable-all   the set starts disabled when dumped (\"Disable all initially at\n"
     "                  download\")\n",
     RunNew},
    {"equations add", "equations add FILE.EQB TARGET EXPRESSION [--disabled] [--at N]", "add an equation line",
     "Adds a line as the line editor's OK does: the expression is cleaned up (upper\n"
     "case, blanks around keywords) and validated against the set; a line that does\n"
     "not validate is refused with its error (\"Error 6 - MISSING OPERAND\") and the\n"
     "file stays as it was. Prints the line's text. A set holds at most 50 lines.\n"
     "TARGET is TEMPBOOLn, USERBOOLn, TEMPFLOATn or USERFLOATn (n 1-50), DIGOUT1 to\n"
     "DIGOUT6, ALARM (the expression is the alarm number, 1-5), TIMER1 to TIMER8,\n"
     "COMMENT (the expression is the comment, taken as it is) or NOTUSED.\n"
     "  --disabled   the line is sent to the controller disabled\n"
     "  --at N       insert as line N (from 1); default: after the last line\n",
     RunAdd},
    {"equations list", "equations list FILE.EQB", "list the lines of an equation set",
     "Prints one line per equation line as the equation view lists it: its text, or\n"
     "\"?\" for a line that does not validate. Exits 0 when every line is valid, 1\n"
     "otherwise.\n",
     RunList},
    {"equations build", "equations build FILE.EQB [-o EQUATION.CFG]", "compile a set into its controller image",
     "Compiles the set into the image the controller runs, with the checks of a dump\n"
     "(lines to send, constant and image size), and writes it to -o (default\n"
     "EQUATION.CFG). Nothing is written when the set is refused.\n",
     RunBuild},
    {"equations decode", "equations decode EQUATION.CFG -o FILE.EQB", "turn a controller image back into a set",
     "Reads an image as a read from the controller does: the CRC is checked, the\n"
     "records and constants decoded and the temporaries renumbered. Comments, the name\n"
     "and the disable-all option are not in the image. Nothing is written when the\n"
     "CRC does not match.\n",
     RunDecode},
    {"equations export", "equations export FILE.EQB", "write a set as text",
     "Writes the set in its text form to standard output; import turns the text back\n"
     "into the same .EQB file, byte for byte.\n",
     RunExport},
    {"equations import", "equations import TEXT -o FILE.EQB", "make a set from its text form",
     "Reads the text form that export writes. A malformed text is refused with its\n"
     "line number and the reason; FILE.EQB is written only when the whole text is\n"
     "good. Lines are taken as they stand: a line that does not validate lists as\n"
     "\"?\", as it would after loading.\n",
     RunImport},
    {"equations read", "equations read SITE.mlb -o FILE.EQB", "read the controller's equation set",
     "Fetches CONFIG/EQUATION.CFG from the controller that SITE.mlb names (TCP/IP, or\n"
     "--tcp) by FTP and decodes it into FILE.EQB as decode does. Ctrl+C cancels.\n",
     RunRead},
    {"equations dump", "equations dump SITE.mlb FILE.EQB", "send an equation set to the controller",
     "Compiles FILE.EQB as build does and sends the image to CONFIG/EQUATION.CFG of\n"
     "the controller that SITE.mlb names (TCP/IP, or --tcp) by FTP. Ctrl+C cancels.\n",
     RunDump},
};

const Command& SubcommandNamed(std::string_view name) { return CommandIn(kSubcommands, name); }

// The ones that reach the controller take the link and access code options too.
std::string SubcommandHelpTail(std::string_view subcommand)
{
    return subcommand == "read" || subcommand == "dump" ? RemoteHelpTail() : std::string();
}

int RunEquations(std::span<const std::string> args);

constexpr Command kEquationCommands[] = {
    {"equations", "equations SUBCOMMAND ...", "edit, compile, read and dump equation sets (.EQB)",
     "Equation sets: up to 50 lines the controller evaluates in order. Subcommands:\n", RunEquations},
};

int RunEquations(std::span<const std::string> args)
{
    return RunCommandGroup({kEquationCommands[0], kSubcommands, {}, SubcommandHelpTail}, args);
}

} // namespace

std::span<const Command> EquationCommands() { return kEquationCommands; }

} // namespace corvane::cli
