/*
 * Implements the "equations" command group, whose subcommands create, change, list, convert, read
 * and send equation sets (.EQB). Each Run function parses its arguments with BeginCommand using a
 * minimum and maximum count of positionals, and checks its options before any file is touched.
 * Commands that change a set pass a load, a change and a save callback to ChangeInPlace. The
 * change lambda returns kSaveChange, or it returns StopWith with an exit code to stop without
 * writing. Commands that build, decode, read or dump delegate to shared helpers with a
 * CEquationDoc and callbacks. RunEquations dispatches to the kSubcommands table, and each Run
 * function finds its own entry by its exact name through SubcommandNamed.
 */
#include "equationcommands.h"

#include "args.h"
#include "changelock.h"
#include "changerun.h"
#include "clidoc.h"
#include "commandgroup.h"
#include "common/atomicfile.h"
#include "controllerfilecommands.h"
#include "jsonoutput.h"

#include "common/cformat.h"
#include "common/numbertext.h"
#include "common/progress.h"
#include "equations/equationdoc.h"
#include "equations/equationtext.h"
#include "equations/equationtransfer.h"
#include "equations/expressiontext.h"

#include <QJsonArray>

#include <cstdlib>
#include <vector>

namespace corvane::cli {
namespace {

constexpr Option kNameOption{"name", "NAME", OptionType::Text, "the set's name, at most 42 characters"};
constexpr Option kDisableAllOption{"disable-all"};
constexpr Option kNoDisableAllOption{"no-disable-all"};
// These options carry no help of their own; each option list adds it with WithHelp to suit its
// command.
constexpr Option kAtOption{"at", "N", OptionType::Integer};
constexpr std::string_view kDisabledHelp = "whether the line is sent to the controller disabled";
constexpr Option kEnabledOption{"enabled", "", OptionType::Flag, kDisabledHelp};
constexpr Option kDisabledOption{"disabled", "", OptionType::Flag, kDisabledHelp};

constexpr Option kNewOptions[] = {
    kNameOption,
    WithHelp(kDisableAllOption, "the set starts disabled when dumped (\"Disable all initially at\ndownload\")"),
    kForceOption};
constexpr Option kOptionsOptions[] = {
    kNameOption,
    WithHelp(kDisableAllOption, "the set starts disabled when dumped (\"Disable all initially at\n"
                                "download\"); --no-disable-all clears it"),
    kNoDisableAllOption};
constexpr Option kAddOptions[] = {
    WithHelp(kDisabledOption, "the line is sent to the controller disabled"),
    WithHelp(kAtOption, "insert as line N (from 1); default: after the last line")};
constexpr Option kEditOptions[] = {kEnabledOption, kDisabledOption,
                                   WithHelp(kAtOption, "move the line to line N, as Move Up and Move Down do")};
constexpr Option kListOptions[] = {
    WithHelp(kJsonOption, "print {\"lines\": [{\"line\" (from 1), \"text\", \"valid\", \"disabled\"}]},\n"
                          "also when a line does not validate")};
// The option sets added to the subcommands that write a file.
constexpr const OptionSet* kChangeSets[] = {&kWaitSet};

using namespace equations;

const Command& SubcommandNamed(std::string_view name);

// Both wrappers pass the path to CheckedFile, so that a failure message can name the file. Their
// signatures fit the load and save callbacks that ChangeInPlace and the other helpers take.
Checked LoadSet(CEquationDoc& doc, const std::string& path)
{
    return CheckedFile(LoadEquationFile(doc, path), path);
}

Checked SaveSet(CEquationDoc& doc, const std::string& path)
{
    return CheckedFile(SaveEquationFile(doc, path), path);
}

// ---- new

int RunNew(std::span<const std::string> args)
{
    const Command& command = SubcommandNamed("equations new");
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, 1, 1, a))
        return *exit;
    // A missing --name gives an empty name.
    const std::string name = a.value(kNameOption).value_or("");
    // The length is checked before anything is written, so a name that is too long leaves no file
    // behind.
    if (name.size() > kEquationNameMax)
        return UsageError(command, CFormat("--name takes at most %zu characters", kEquationNameMax));
    CEquationDoc doc;
    doc.setName(name);
    doc.setDisableAll(a.has(kDisableAllOption));
    return CreateDocumentFile(a, a.positional[0], "equation set",
                              [&](const std::string& path) { return SaveSet(doc, path); });
}

// ---- options

int RunOptions(std::span<const std::string> args)
{
    const Command& command = SubcommandNamed("equations options");
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, 1, 1, a))
        return *exit;
    // At least one setting must be given, so a call without options is a usage error rather than a
    // rewrite that changes nothing.
    if (!a.has(kNameOption) && !a.has(kDisableAllOption) && !a.has(kNoDisableAllOption))
        return UsageError(command, "give an option to change");
    if (a.has(kDisableAllOption) && a.has(kNoDisableAllOption))
        return UsageError(command, "give --disable-all or --no-disable-all, not both");
    const auto name = a.value(kNameOption);
    if (name && name->size() > kEquationNameMax)
        return UsageError(command, CFormat("--name takes at most %zu characters", kEquationNameMax));
    // Runs only after the set has loaded. Settings that were not given keep their loaded values,
    // and --no-disable-all clears the option because kDisableAllOption is then absent.
    const auto change = [&](CEquationDoc& doc) {
        if (name)
            doc.setName(*name);
        if (a.has(kDisableAllOption) || a.has(kNoDisableAllOption))
            doc.setDisableAll(a.has(kDisableAllOption));
        return kSaveChange;
    };
    CEquationDoc doc;
    if (auto exit = ChangeInPlace(a, a.positional[0], doc, LoadSet, change, SaveSet))
        return *exit;
    return kExitOk;
}

// ---- add

int RunAdd(std::span<const std::string> args)
{
    const Command& command = SubcommandNamed("equations add");
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, 3, 3, a))
        return *exit;
    // The target word is checked before the file is read, so an unknown target never opens the
    // set.
    const auto target = ParseTarget(a.positional[1]);
    if (!target)
        return UsageError(command, "unknown target \"" + a.positional[1] + "\"");
    std::optional<int> at;
    if (auto text = a.value(kAtOption)) {
        // The range checked here only caps --at at the set's maximum; the bound against the actual
        // line count is applied in the lambda, once the set has loaded.
        at = IntegerIn(*text, 1, kMaxEquationLines);
        if (!at)
            return UsageError(command, CFormat("--at takes a line number 1-%d", kMaxEquationLines));
    }
    std::string warning;
    std::string added;
    const auto add = [&](CEquationDoc& doc) {
        // The full check comes first, so a full set is refused before the expression is validated.
        if (doc.lineCount() >= kMaxEquationLines)
            return StopWith(Fail(kEquationSetFullMessage));
        // One past the last line is accepted, which appends the line. For example, a set of 3
        // lines takes --at 1 to 4.
        if (at && *at > doc.lineCount() + 1)
            return StopWith(UsageError(command, CFormat("--at %d: the set has %d line(s); give 1 to %d", *at,
                                                        doc.lineCount(), doc.lineCount() + 1)));

        // As the line editor's OK: the expression normalised (a comment taken
        // as typed) and validated against the set.
        CEquation line;
        line.target = target->target;
        line.index = static_cast<std::int16_t>(target->index);
        line.disabled = a.has(kDisabledOption) ? 1 : 0;
        const std::string& typed = a.positional[2];
        // A comment target keeps the typed text as it is, while any other target's text is
        // normalised first. Validation is against the set's current lines.
        const Validation v = Validate(line, line.isComment() ? typed : Normalize(typed), doc.lines());
        if (!v.ok())
            return StopWith(Fail(v.message));
        line.text = v.value;
        // Kept, as the line editor keeps it when told to, but said.
        warning = RedefinitionWarning(line, doc.lines(), -1);
        // position is zero-based, and insertAfter(position - 1) puts the line at that position, so
        // -1 stands for "before the first line". For example, --at 1 gives insertAfter(-1), and no
        // --at on 3 lines gives position 3 and insertAfter(2).
        const int position = at ? *at - 1 : doc.lineCount();
        if (!doc.insertAfter(position - 1, std::move(line)))
            return StopWith(Fail(kEquationSetFullMessage));
        // Set only on success; it is printed after ChangeInPlace has saved.
        added = v.value;
        return kSaveChange;
    };
    CEquationDoc doc;
    if (auto exit = ChangeInPlace(a, a.positional[0], doc, LoadSet, add, SaveSet))
        return *exit;
    // The warning goes to standard error after the save; the line is kept anyway.
    if (!warning.empty())
        PrintError(warning);
    PrintOut(added + "\n");
    return kExitOk;
}

// ---- edit / remove

// Loads FILE (the first argument) and finds LINE (the second, from 1 as list
// shows them) in it; the line to show when it does not load or there is no
// such line.
Checked LoadWithLine(const ParsedArgs& a, CEquationDoc& doc, int& index)
{
    if (Checked loaded = LoadSet(doc, a.positional[0]); !loaded.ok())
        return loaded;
    const std::string& text = a.positional[1];
    // The range is 1 to the line count, so a set with no lines refuses every LINE. For example,
    // "5" on a 3-line set gives "give 1 to 3".
    const auto number = IntegerIn(text, 1, doc.lineCount());
    if (!number)
        return Checked::refuse(CFormat("LINE %s: the set has %d line(s); give 1 to %d.", text.c_str(),
                                       doc.lineCount(), doc.lineCount()));
    // Stored through the reference as a zero-based index for the change lambda to use.
    index = *number - 1;
    return Checked::pass();
}

int RunEdit(std::span<const std::string> args)
{
    const Command& command = SubcommandNamed("equations edit");
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, 2, 4, a))
        return *exit;
    if (a.has(kEnabledOption) && a.has(kDisabledOption))
        return UsageError(command, "give --enabled or --disabled, not both");
    // With one of TARGET and EXPRESSION, a word that names a target is the TARGET.
    std::optional<TargetSpec> target;
    std::optional<std::string> typed;
    // With three positionals, the third is the TARGET when it parses as one and the EXPRESSION
    // otherwise. With four, it must be a target.
    if (a.positional.size() >= 3) {
        target = ParseTarget(a.positional[2]);
        if (!target && a.positional.size() == 4)
            return UsageError(command, "unknown target \"" + a.positional[2] + "\"");
        if (!target)
            typed = a.positional[2];
    }
    // A fourth positional is always the EXPRESSION.
    if (a.positional.size() == 4)
        typed = a.positional[3];
    std::optional<int> at;
    if (auto text = a.value(kAtOption)) {
        at = IntegerIn(*text, 1, kMaxEquationLines);
        if (!at)
            return UsageError(command, CFormat("--at takes a line number 1-%d", kMaxEquationLines));
    }
    int index = 0;
    // The path argument is ignored because LoadWithLine reads the first positional itself. It also
    // fills index before the edit lambda runs.
    const auto load = [&](CEquationDoc& doc, const std::string&) { return LoadWithLine(a, doc, index); };
    std::string warning;
    std::string edited;
    const auto edit = [&](CEquationDoc& doc) {
        // Unlike add, the bound is the line count itself, because the line is moved within the set
        // rather than added to it.
        if (at && *at > doc.lineCount())
            return StopWith(UsageError(command, CFormat("--at %d: the set has %d line(s); give 1 to %d", *at,
                                                        doc.lineCount(), doc.lineCount())));

        // As the line editor's OK on the line: what was not given stays, the
        // expression normalised (a comment taken as typed) and validated against
        // the set.
        const CEquation& before = doc.lines()[static_cast<std::size_t>(index)];
        // before refers into doc.lines() and is read only until replace is called. Copying it
        // keeps every field the arguments do not change.
        CEquation line = before;
        if (target) {
            line.target = target->target;
            line.index = static_cast<std::int16_t>(target->index);
        }
        if (a.has(kEnabledOption) || a.has(kDisabledOption))
            line.disabled = a.has(kDisabledOption) ? 1 : 0;
        // isComment is asked of the line after the target change, so turning a line into COMMENT
        // takes the typed text as it is.
        std::string expression;
        if (typed)
            expression = line.isComment() ? *typed : Normalize(*typed);
        else if (before.isComment())
            expression = std::string_view(before.text).starts_with(kCommentPrefix)
                             ? before.text.substr(std::string_view(kCommentPrefix).size())
                             : before.text;
        else
            expression = ExpressionText(before);
        // Validation runs even when only the flag or the position changes, so a line that no
        // longer validates is refused with the file untouched.
        const Validation v = Validate(line, expression, doc.lines());
        if (!v.ok())
            return StopWith(Fail(v.message));
        line.text = v.value;
        warning = RedefinitionWarning(line, doc.lines(), index);
        (void)doc.replace(index, std::move(line));
        if (at && *at - 1 != index) {
            // A copy, because the reference into doc.lines() would not survive remove.
            CEquation moved = doc.lines()[static_cast<std::size_t>(index)];
            (void)doc.remove(index);
            (void)doc.insertAfter(*at - 2, std::move(moved));
        }
        edited = v.value;
        return kSaveChange;
    };
    CEquationDoc doc;
    if (auto exit = ChangeInPlace(a, a.positional[0], doc, load, edit, SaveSet))
        return *exit;
    if (!warning.empty())
        PrintError(warning);
    PrintOut(edited + "\n");
    return kExitOk;
}

int RunRemove(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(SubcommandNamed("equations remove"), args, 2, 2, a))
        return *exit;
    int index = 0;
    const auto load = [&](CEquationDoc& doc, const std::string&) { return LoadWithLine(a, doc, index); };
    // index has already been range-checked by LoadWithLine, so the result is ignored.
    const auto remove = [&](CEquationDoc& doc) {
        (void)doc.remove(index);
        return kSaveChange;
    };
    CEquationDoc doc;
    if (auto exit = ChangeInPlace(a, a.positional[0], doc, load, remove, SaveSet))
        return *exit;
    return kExitOk;
}

// ---- list

int RunList(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(SubcommandNamed("equations list"), args, 1, 1, a))
        return *exit;
    CEquationDoc doc;
    if (const Checked loaded = LoadSet(doc, a.positional[0]); !loaded.ok())
        return Fail(loaded.message);
    std::string out;
    QJsonArray lines;
    bool allValid = true;
    for (const CEquation& line : doc.lines()) {
        // Validate gets a copy, so the loaded lines stay as they were.
        CEquation copy = line;
        // Validity comes from validating the rebuilt expression again, but the printed text is the
        // stored line.text.
        const bool valid = Validate(copy, ExpressionText(line), doc.lines()).ok();
        // The loop keeps going after an invalid line, so every line is listed.
        allValid = valid && allValid;
        out += line.text + "\n";
        // The number is taken before append, so it counts from 1.
        lines.append(QJsonObject{{QStringLiteral("line"), static_cast<int>(lines.size()) + 1},
                                 {QStringLiteral("text"), JsonText(line.text)},
                                 {QStringLiteral("valid"), valid},
                                 {QStringLiteral("disabled"), line.disabled != 0}});
    }
    if (a.has(kJsonOption))
        PrintJson({{QStringLiteral("lines"), lines}});
    else
        PrintOut(out);
    // Exits 1 when any line fails, in both text and JSON output.
    return allValid ? kExitOk : kExitFailure;
}

// ---- build / decode

int RunBuild(std::span<const std::string> args)
{
    CEquationDoc doc;
    // doc is shared between the caller and the load callback, so the helper compiles whatever the
    // callback loaded.
    return RunBuildSubcommand(SubcommandNamed("equations build"), args, EquationFile(), doc,
                              [&](const std::string& path) { return LoadSet(doc, path); });
}

int RunDecode(std::span<const std::string> args)
{
    CEquationDoc doc;
    return RunDecodeSubcommand(SubcommandNamed("equations decode"), args, EquationFile(), doc,
                               [&](const std::string& output) { return SaveSet(doc, output); });
}

// ---- export / import

int RunExport(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(SubcommandNamed("equations export"), args, 1, 1, a))
        return *exit;
    CEquationDoc doc;
    if (const Checked loaded = LoadSet(doc, a.positional[0]); !loaded.ok())
        return Fail(loaded.message);
    PrintOut(EquationSetText(doc));
    return kExitOk;
}

int RunImport(std::span<const std::string> args)
{
    const Command& command = SubcommandNamed("equations import");
    ParsedArgs a;
    std::string output;
    if (auto exit = BeginCommand(command, args, 1, 1, a))
        return *exit;
    if (auto exit = RequiredOutput(command, a, output))
        return *exit;
    std::vector<std::uint8_t> bytes;
    // The read is capped at kLargestEquationFile; a failure message names the input file.
    if (const Checked read = CheckedFile(ReadWholeFile(a.positional[0], bytes, kLargestEquationFile), a.positional[0]); !read.ok())
        return Fail(read.message);
    CEquationDoc doc;
    const Checked parsed =
        ParseEquationSetText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), doc);
    // The parser's line number goes into the message, after the input path.
    if (!parsed.ok())
        return Fail(CFormat("%s line %d: ", a.positional[0].c_str(), parsed.line) + parsed.message);
    // SaveAnew yields an exit code only on failure; no value means success.
    return SaveAnew(a, output, [&](const std::string& path) { return SaveSet(doc, path); }).value_or(kExitOk);
}

// ---- read / dump

int RunRead(std::span<const std::string> args)
{
    CEquationDoc doc;
    return RunReadSubcommand(
        SubcommandNamed("equations read"), args, FixedFile(EquationFile()), doc,
        [&](const std::string& output) { return SaveSet(doc, output); },
        [&](const std::string& output) {
            // The summary after a read counts the lines the decoded set holds.
            return CFormat("%d equation line(s) written to %s", doc.lineCount(), output.c_str());
        });
}

int RunDump(std::span<const std::string> args)
{
    CEquationDoc doc;
    return RunDumpSubcommand(SubcommandNamed("equations dump"), args, FixedFile(EquationFile()), doc,
                             [&](const std::string& path) { return LoadSet(doc, path); });
}

// The text form export writes and import reads.
const std::string kTextFormHelp = std::string("\n") + kEquationTextHelp;

// SubcommandNamed looks entries up by these first fields, so the names the Run functions pass must
// match them exactly.
const Command kSubcommands[] = {
    {"equations new", "equations new FILE.EQB [--name NAME] [--disable-all] [--force]", "create an empty equation set",
     "Creates an equation set without lines. An existing file is left alone unless\n"
     "--force is given.\n",
     RunNew, kNewOptions, kChangeSets, 18},
    {"equations options", "equations options FILE.EQB [--name NAME] [--disable-all | --no-disable-all]",
     "change the name and options of an equation set",
     "Changes what the \"Equation Set Options\" dialog does; what is not given stays.\n",
     RunOptions, kOptionsOptions, kChangeSets, 21},
    {"equations add", "equations add FILE.EQB TARGET EXPRESSION [--disabled] [--at N]", "add an equation line",
     "Adds a line as the line editor's OK does: the expression is cleaned up (upper\n"
     "case, blanks around keywords) and validated against the set; a line that does\n"
     "not validate is refused with its error (\"Error 6 - MISSING OPERAND\") and the\n"
     "file stays as it was. Prints the line's text. A set holds at most 50 lines.\n"
     "A temporary another line already defines is added, with a warning on standard\n"
     "error (\"Warning - TEMP ALREADY DEFINED (TEMPBOOL1 in line 3)\"): lines that use\n"
     "it read the first line that defines it.\n"
     "TARGET is TEMPBOOLn, USERBOOLn, TEMPFLOATn or USERFLOATn (n 1-50), DIGOUT1 to\n"
     "DIGOUT6, ALARM (the expression is the alarm number, 1-5), TIMER1 to TIMER8,\n"
     "COMMENT (the expression is the comment, taken as it is) or NOTUSED.\n",
     RunAdd, kAddOptions, kChangeSets, 15},
    {"equations edit", "equations edit FILE.EQB LINE [TARGET] [EXPRESSION] [--enabled|--disabled] [--at N]",
     "change an equation line",
     "Changes line LINE (from 1, as list numbers them) as the line editor's OK does,\n"
     "with add's clean-up, validation and messages; what is not given stays (the\n"
     "line's expression is validated again), and add's warning for a temporary\n"
     "defined twice. With only one of TARGET and EXPRESSION, a word that names a\n"
     "target is the TARGET. Prints the line's text. A LINE the set does not have, or\n"
     "a line that does not validate, is refused with the file untouched.\n",
     RunEdit, kEditOptions, kChangeSets},
    {"equations remove", "equations remove FILE.EQB LINE", "remove an equation line",
     "Removes line LINE (from 1, as list numbers them), as Delete does. A LINE the set\n"
     "does not have is refused with the file untouched.\n",
     RunRemove, {}, kChangeSets},
    {"equations list", "equations list FILE.EQB [--json]", "list the lines of an equation set",
     "Prints one line per equation line as the equation view lists it: its text, or\n"
     "\"?\" for a line that does not validate. Exits 0 when every line is valid, 1\n"
     "otherwise.\n",
     RunList, kListOptions, {}},
    {"equations build", "equations build FILE.EQB [-o EQUATION.CFG]", "compile a set into its controller image",
     "Compiles the set into the image the controller runs, with the checks of a dump\n"
     "(lines to send, constant and image size), and writes it to -o (default\n"
     "EQUATION.CFG). Nothing is written when the set is refused.\n",
     RunBuild, kImageOptions},
    {"equations decode", "equations decode EQUATION.CFG -o FILE.EQB", "turn a controller image back into a set",
     "Reads an image as a read from the controller does: the CRC is checked, the\n"
     "records and constants decoded and the temporaries renumbered. Comments, the name\n"
     "and the disable-all option are not in the image. Nothing is written when the\n"
     "CRC does not match.\n",
     RunDecode, kImageOptions, kDecodeSets},
    {"equations export", "equations export FILE.EQB", "write a set as text",
     "Writes the set in its text form to standard output; import turns the text back\n"
     "into the same .EQB file, byte for byte.\n",
     RunExport, {}, {}, 0, kTextFormHelp},
    {"equations import", "equations import TEXT -o FILE.EQB", "make a set from its text form",
     "Reads the text form that export writes. A malformed text is refused with its\n"
     "line number and the reason; FILE.EQB is written only when the whole text is\n"
     "good. Lines are taken as they stand: a line that does not validate lists as\n"
     "\"?\", as it would after loading.\n",
     RunImport, kOutputOptions, kChangeSets, 0, kTextFormHelp},
    {"equations read", "equations read SITE.mlb -o FILE.EQB", "read the controller's equation set",
     "Fetches CONFIG/EQUATION.CFG from the controller that SITE.mlb names (TCP/IP, or\n"
     "--tcp) by FTP and decodes it into FILE.EQB as decode does. Ctrl+C cancels.\n",
     RunRead, kRemoteReadOptions, kRemoteSets},
    {"equations dump", "equations dump SITE.mlb FILE.EQB", "send an equation set to the controller",
     "Compiles FILE.EQB as build does and sends the image to CONFIG/EQUATION.CFG of\n"
     "the controller that SITE.mlb names (TCP/IP, or --tcp) by FTP. Ctrl+C cancels.\n",
     RunDump, {}, kRemoteSets},
};

const Command& SubcommandNamed(std::string_view name) { return CommandIn(kSubcommands, name); }

// Declared ahead because kEquationCommands refers to it, and its body refers back to that table.
int RunEquations(std::span<const std::string> args);

constexpr Command kEquationCommands[] = {
    {"equations", "equations SUBCOMMAND ...", "edit, compile, read and dump equation sets (.EQB)",
     "Equation sets: up to 50 lines the controller evaluates in order. Subcommands:\n",
     RunEquations, {}, {}, 0, {}, kSubcommands},
};

int RunEquations(std::span<const std::string> args)
{
    // Dispatches on the first argument to an entry of kSubcommands, with kEquationCommands[0] as
    // the group's own command.
    return RunCommandGroup({kEquationCommands[0], kSubcommands}, args);
}

} // namespace

std::span<const Command> EquationCommands() { return kEquationCommands; }

} // namespace corvane::cli
