/*
 * Implements the translation command group over .LGB files: new, set, get, list, export, import,
 * build, decode, convert, read and dump. Each run function parses its arguments with BeginCommand
 * against its entry in kSubcommands, which SubcommandNamed finds by name. Commands that change a
 * file pass a load function, a change lambda and SaveTranslation to ChangeInPlace, or run under
 * WithChangeLock. Build, decode, read and dump pass a load or save lambda over a local
 * CTranslation to shared subcommand runners. Texts are held as code-page bytes and converted to
 * and from UTF-8 through the CodePage of the document's character set.
 */
#include "translationcommands.h"

#include "args.h"
#include "changelock.h"
#include "changerun.h"
#include "clidoc.h"
#include "commandgroup.h"
#include "controllerfilecommands.h"
#include "jsonoutput.h"

#include "common/atomicfile.h"
#include "common/cformat.h"
#include "common/numbertext.h"
#include "common/progress.h"
#include "common/codepage.h"
#include "translation/translation.h"
#include "translation/translationtext.h"
#include "translation/translationtransfer.h"

#include <QJsonArray>

#include <algorithm>
#include <vector>

namespace corvane::cli {
namespace {

// RunNew converts the name to code-page bytes before checking its length against
// kTranslationNameMax, so the limit counts code-page characters.
constexpr Option kNameOption{"name", "NAME", OptionType::Text,
                             "the translation's name, at most 42 characters (default\n"
                             "\"New Translation\"); the controller gets its first 29"};
// Only character sets 0 and 1 can be chosen when a file is created, although a loaded file may
// carry any of the five sets that kTextsHelp names.
constexpr Option kCharsetOption{"charset", "0|1", OptionType::Choice,
                                "0: code page 852 (default), 1: code page 866 (Cyrillic)"};
constexpr Option kFormatOption{"format", "csv|po", OptionType::Choice};

constexpr Option kNewOptions[] = {kNameOption, kCharsetOption, kForceOption};
constexpr Option kGetOptions[] = {
    WithHelp(kJsonOption, "print the text as a row of list --json: {\"index\", \"original\",\n"
                          "\"translation\", \"lengthLimit\", \"tooLong\"}")};
constexpr Option kListOptions[] = {
    WithHelp(kJsonOption, "print {\"texts\": [{\"index\", \"original\", \"translation\",\n"
                          "\"lengthLimit\", \"tooLong\"}]}, texts as they are")};
constexpr Option kExportOptions[] = {kFormatOption, kOutputOption};
constexpr Option kImportOptions[] = {kFormatOption};
// Commands that change a file take the wait option set; read-only commands take none.
constexpr const OptionSet* kChangeSets[] = {&kWaitSet};

const Command& SubcommandNamed(std::string_view name);

// Joins the file result with the path into a Checked, whose message names the file.
Checked LoadTranslation(CTranslation& doc, const std::string& path, Interaction& ui)
{
    return CheckedFile(LoadTranslationFile(doc, path, ui), path);
}

// Loads without the conversion's messages; an older file is converted in memory only.
Checked LoadTranslation(CTranslation& doc, const std::string& path)
{
    SilentInteraction quiet;
    return LoadTranslation(doc, path, quiet);
}

// Saves through CheckedFile like the load, so a failed save also reports the path.
Checked SaveTranslation(CTranslation& doc, const std::string& path)
{
    return CheckedFile(SaveTranslationFile(doc, path), path);
}

// A single function of fixed type, unlike the overloaded LoadTranslation, so it can be passed by
// name to ChangeInPlace as the load step.
Checked LoadQuietly(CTranslation& doc, const std::string& path) { return LoadTranslation(doc, path); }

std::optional<int> ParseTextIndex(const std::string& text)
{
    // Accepts only whole numbers from 0 to kTranslatableTexts - 1; anything else gives
    // std::nullopt, which callers report with IndexRangeProblem.
    return IntegerIn(text, 0, kTranslatableTexts - 1);
}

std::string IndexRangeProblem() { return CFormat("INDEX is a text number 0-%d", kTranslatableTexts - 1); }

// ---- new

int RunNew(std::span<const std::string> args)
{
    const Command& command = SubcommandNamed("translation new");
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, 1, 1, a))
        return *exit;
    // Without --charset the new file uses character set 0.
    std::int32_t characterSet = 0;
    if (auto text = a.value(kCharsetOption)) {
        if (*text != "0" && *text != "1")
            return UsageError(command, "--charset takes 0 (code page 852) or 1 (code page 866)");
        characterSet = *text == "1" ? 1 : 0;
    }
    const std::string& path = a.positional[0];
    CTranslation doc;
    doc.setCharacterSet(characterSet);
    if (auto typed = a.value(kNameOption)) {
        // A character the chosen code page cannot hold fails the conversion, and the command fails
        // with the conversion's message before the length check.
        auto name = CodePage::ForCharacterSet(characterSet).fromUtf8(*typed);
        if (!name.completed())
            return Fail(name.outcome.message);
        if (name.value.size() > kTranslationNameMax)
            return UsageError(command, CFormat("--name takes at most %zu characters", kTranslationNameMax));
        doc.setName(name.value);
    }
    // The save runs as the lambda that CreateDocumentFile calls with its output path; per the help
    // text, an existing file is replaced only with --force.
    return CreateDocumentFile(a, path, "translation",
                              [&](const std::string& output) { return SaveTranslation(doc, output); });
}

// ---- set / get

int RunSet(std::span<const std::string> args)
{
    const Command& command = SubcommandNamed("translation set");
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, 3, 3, a))
        return *exit;
    // The index is checked before the file is loaded, so a bad index is a usage error even when
    // the file is missing.
    const auto index = ParseTextIndex(a.positional[1]);
    if (!index)
        return UsageError(command, IndexRangeProblem());
    // Runs on the loaded document. StopWith ends the command with the given exit code and no save,
    // and kSaveChange asks ChangeInPlace to save. The text is converted with the character set of
    // the file, not of any option.
    const auto change = [&](CTranslation& doc) {
        auto bytes = CodePage::ForCharacterSet(doc.characterSet()).fromUtf8(a.positional[2]);
        if (!bytes.completed())
            return StopWith(Fail(bytes.outcome.message));
        if (const Outcome set = doc.setText(*index, std::move(bytes.value)); !set.completed())
            return StopWith(Fail(set.message));
        if (!doc.isModified())
            return StopWith(kExitOk); // the same text: the file stays as it is
        return kSaveChange;
    };
    CTranslation doc;
    // ChangeInPlace loads with LoadQuietly, applies change and saves with SaveTranslation; a
    // returned value ends the command with that exit code.
    if (auto exit = ChangeInPlace(a, a.positional[0], doc, LoadQuietly, change, SaveTranslation))
        return *exit;
    // Being too long does not stop the change: the text has been stored, and the note on stderr
    // gives the room kept for it.
    if (doc.isTooLong(*index))
        PrintError(CFormat("Note: text %d is longer than its original (%zu characters); the controller keeps "
                           "room for the original's length.",
                           *index, TextRoom(*index)));
    return kExitOk;
}

// Text `index` as list --json and get --json give it: the original and its
// translation in UTF-8, the room the controller keeps for it and whether the
// translation is longer.
QJsonObject TextJson(const CTranslation& doc, int index)
{
    // Both the controller's original (Literal) and the translation are converted with the file's
    // code page.
    const CodePage& page = CodePage::ForCharacterSet(doc.characterSet());
    return {{QStringLiteral("index"), index},
            {QStringLiteral("original"), JsonText(page.toUtf8(Literal(index)))},
            {QStringLiteral("translation"), JsonText(page.toUtf8(doc.text(index)))},
            {QStringLiteral("lengthLimit"), static_cast<int>(TextRoom(index))},
            {QStringLiteral("tooLong"), doc.isTooLong(index)}};
}

int RunGet(std::span<const std::string> args)
{
    const Command& command = SubcommandNamed("translation get");
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, 2, 2, a))
        return *exit;
    const auto index = ParseTextIndex(a.positional[1]);
    if (!index)
        return UsageError(command, IndexRangeProblem());
    CTranslation doc;
    // Loads with the silent overload, so an older file's conversion messages are not shown and the
    // file on disk is left as it is.
    if (const Checked loaded = LoadTranslation(doc, a.positional[0]); !loaded.ok())
        return Fail(loaded.message);
    if (a.has(kJsonOption))
        PrintJson(TextJson(doc, *index));
    else
        PrintOut(CodePage::ForCharacterSet(doc.characterSet()).toUtf8(doc.text(*index)) + "\n");
    return kExitOk;
}

// ---- list

int RunList(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(SubcommandNamed("translation list"), args, 1, 1, a))
        return *exit;
    CTranslation doc;
    if (const Checked loaded = LoadTranslation(doc, a.positional[0]); !loaded.ok())
        return Fail(loaded.message);
    if (a.has(kJsonOption)) {
        QJsonArray texts;
        // The JSON list always holds every text from 0 to kTranslatableTexts - 1, translated or
        // not.
        for (int i = 0; i < kTranslatableTexts; ++i)
            texts.append(TextJson(doc, i));
        PrintJson({{QStringLiteral("texts"), texts}});
        return kExitOk;
    }
    const CodePage& page = CodePage::ForCharacterSet(doc.characterSet());
    std::string out;
    for (int i = 0; i < kTranslatableTexts; ++i)
        out += CFormat("%d\t", i) + Listed(page.toUtf8(Literal(i))) + "\t" + Listed(page.toUtf8(doc.text(i))) +
               CFormat("\t%zu\t%s\n", TextRoom(i), doc.isTooLong(i) ? "yes" : "no");
    PrintOut(out);
    return kExitOk;
}

// ---- export / import

std::optional<TranslationTextFormat> FormatOption(const ParsedArgs& a, const std::string& pathForDefault,
                                                  std::string& problem)
{
    // An explicit --format wins, and an unknown value is refused. Without it, the format comes
    // from pathForDefault's extension. For example, -o out.po gives Po, while export to stdout
    // uses the empty output path.
    if (auto text = a.value(kFormatOption)) {
        if (*text == "csv")
            return TranslationTextFormat::Csv;
        if (*text == "po")
            return TranslationTextFormat::Po;
        problem = "--format takes csv or po";
        return std::nullopt;
    }
    if (auto format = TranslationTextFormatOf(pathForDefault))
        return format;
    problem = "give --format csv or po";
    return std::nullopt;
}

int RunExport(std::span<const std::string> args)
{
    const Command& command = SubcommandNamed("translation export");
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, 1, 1, a))
        return *exit;
    // An empty output path means the text goes to standard output.
    const std::string output = a.value(kOutputOption).value_or("");
    std::string problem;
    // The format is settled before the file is loaded, so a usage error is reported without
    // reading FILE.LGB.
    const auto format = FormatOption(a, output, problem);
    if (!format)
        return UsageError(command, problem);
    CTranslation doc;
    if (const Checked loaded = LoadTranslation(doc, a.positional[0]); !loaded.ok())
        return Fail(loaded.message);
    const std::string text = ExportTranslationText(doc, *format);
    if (output.empty()) {
        PrintOut(text);
        return kExitOk;
    }
    // Only an output path is written to, and through WriteFileAtomic; a failed write names the
    // path and the reason.
    if (const FileResult written = WriteFileAtomic(output, text); !written.ok())
        return Fail(CFormat("Unable to write %s: %s", output.c_str(), written.detail.c_str()));
    return kExitOk;
}

int RunImport(std::span<const std::string> args)
{
    const Command& command = SubcommandNamed("translation import");
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, 2, 2, a))
        return *exit;
    const std::string& path = a.positional[0];
    const std::string& source = a.positional[1];
    std::string problem;
    const auto format = FormatOption(a, source, problem);
    if (!format)
        return UsageError(command, problem);
    TranslationImportCounts counts;
    const auto import = [&](CTranslation& doc) {
        std::vector<std::uint8_t> bytes;
        if (const Checked read = CheckedFile(ReadWholeFile(source, bytes, kLargestTranslationFile), source);
            !read.ok())
            return StopWith(Fail(read.message));
        const auto result = ImportTranslationText(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), *format, doc);
        if (!result.ok()) {
            std::string where = CFormat("%s line %d", source.c_str(), result.line);
            if (result.code >= 0)
                where += CFormat(", text %d", result.code);
            return StopWith(Fail(where + ": " + result.message + " Nothing was imported."));
        }
        counts = result.value;
        // When no text changed, kLeaveUnsaved keeps the file from being rewritten; the summary is
        // still printed.
        return counts.changed > 0 ? kSaveChange : kLeaveUnsaved;
    };
    CTranslation doc;
    if (auto exit = ChangeInPlace(a, path, doc, LoadQuietly, import, SaveTranslation))
        return *exit;
    // Printed on stderr after a successful change; the fuzzy count is added only when some fuzzy
    // entries were left out.
    std::string summary = CFormat("%d entries read, %d texts changed", counts.entries, counts.changed);
    if (counts.fuzzy > 0)
        summary += CFormat("; %d fuzzy entries left out", counts.fuzzy);
    PrintMessage(summary + ".");
    return kExitOk;
}

// ---- build / decode

int RunBuild(std::span<const std::string> args)
{
    // The lambda loads FILE.LGB into doc, and the runner then builds the image from that same doc.
    CTranslation doc;
    return RunBuildSubcommand(SubcommandNamed("translation build"), args, TranslationFile(), doc,
                              [&](const std::string& path) { return LoadTranslation(doc, path); });
}

int RunDecode(std::span<const std::string> args)
{
    // The runner decodes the image into doc, and the lambda saves it to the -o path.
    CTranslation doc;
    return RunDecodeSubcommand(SubcommandNamed("translation decode"), args, TranslationFile(), doc,
                               [&](const std::string& output) { return SaveTranslation(doc, output); });
}

// ---- convert

int RunConvert(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(SubcommandNamed("translation convert"), args, 1, 1, a))
        return *exit;
    const std::string& path = a.positional[0];
    // The load converts; the backup and the save of the converted file are one step.
    const auto convert = [&]() -> std::optional<int> {
        StderrInteraction shown;
        // Passes messages on to stderr while keeping the last one, so that a load which did not
        // convert can be told apart below.
        TrackingInteraction ui(shown);
        CTranslation doc;
        if (const Checked loaded = LoadTranslation(doc, path, ui); !loaded.ok())
            return Fail(loaded.message);
        // A file that was not converted is either one whose revision has no source in the revision
        // table, whose message the load has already shown (failure), or one that is already
        // current (success).
        if (!doc.converted) {
            if (ui.lastMessage() == kTranslationNoSourceRevisionMessage)
                return kExitFailure;
            PrintMessage(path + " is already at the current revision; nothing to convert.");
            return kExitOk;
        }
        // The backup to .LXB and the save at the current revision are done together, and the exit
        // code follows their outcome.
        return ExitCode(BackUpConvertedTranslation(doc, path, ui));
    };
    // The whole load, convert and save runs under the file's change lock; an empty result counts
    // as success.
    return WithChangeLock(a, path, convert).value_or(kExitOk);
}

// ---- read / dump

int RunRead(std::span<const std::string> args)
{
    CTranslation doc;
    // The save lambda writes the decoded translation to -o, and the second lambda makes the
    // summary line, counting translated texts against kTranslatableTexts.
    return RunReadSubcommand(
        SubcommandNamed("translation read"), args, FixedFile(TranslationFile()), doc,
        [&](const std::string& output) { return SaveTranslation(doc, output); },
        [&](const std::string& output) {
            return CFormat("%d of %d texts translated, written to %s", doc.translatedCount(), kTranslatableTexts,
                           output.c_str());
        });
}

int RunDump(std::span<const std::string> args)
{
    CTranslation doc;
    // The runner loads FILE.LGB through the lambda before it builds and sends the image.
    return RunDumpSubcommand(SubcommandNamed("translation dump"), args, FixedFile(TranslationFile()),
                             doc, [&](const std::string& path) { return LoadTranslation(doc, path); });
}

// After a blank line, as the group's and its subcommands' help end.
constexpr std::string_view kTextsHelp =
    "\n"
    "Texts are numbered 0 to 1573, one per controller literal (1574 is the end\n"
    "marker and is not translated). They are kept as the bytes the controller\n"
    "shows, in the code page of the translation's character set (0: 852, 1: 866,\n"
    "2: 1251, 3: 1250, 4: 1253); the command line reads and writes them as UTF-8.\n"
    "A character the code page cannot hold is refused by name.\n";

// Each entry gives the name, usage, summary, help, run function, options and option sets, and some
// also a number and extra help. The commands that take a text INDEX end their help with
// kTextsHelp.
constexpr Command kSubcommands[] = {
    {"translation new", "translation new FILE.LGB [--name NAME] [--charset 0|1] [--force]",
     "create an empty translation",
     "Creates a translation with every text empty. An existing file is left alone\n"
     "unless --force is given.\n",
     RunNew, kNewOptions, kChangeSets, 19},
    {"translation set", "translation set FILE.LGB INDEX TEXT", "set one translated text",
     "Stores TEXT as the translation of text INDEX (0-1573). An empty TEXT makes the\n"
     "text untranslated. At most 255 characters; a text longer than its original is\n"
     "stored with a note, since the controller keeps only the original's room for it.\n",
     RunSet, {}, kChangeSets, 0, kTextsHelp},
    {"translation get", "translation get FILE.LGB INDEX [--json]", "print one translated text",
     "Prints the translation of text INDEX (0-1573), empty when untranslated.\n",
     RunGet, kGetOptions, {}, 0, kTextsHelp},
    {"translation list", "translation list FILE.LGB [--json]", "list every text with its translation",
     "Prints one line per text 0-1573, its fields separated by tabs: the index, the\n"
     "original (the controller's own text), the translation (empty when\n"
     "untranslated), the length limit (the original's length, the room the\n"
     "controller keeps for the text) and \"yes\" when the translation is longer than\n"
     "that, else \"no\". Control characters in a text show as \\xNN.\n",
     RunList, kListOptions, {}, 0, kTextsHelp},
    {"translation export", "translation export FILE.LGB --format csv|po [-o FILE]",
     "write the texts for translators",
     "Writes every text 0-1573 in UTF-8 to standard output, or to -o FILE (whose\n"
     "extension .csv or .po then gives the format when --format is left out).\n"
     "  csv   index,original,translation; fields in double quotes\n"
     "  po    gettext PO: msgctxt the index, msgid the original, msgstr the\n"
     "        translation; the flag \"#, max-length:N\" carries the original's length,\n"
     "        which translation platforms such as Weblate check while one types\n"
     "Import turns either back into the same .LGB, byte for byte.\n",
     RunExport, kExportOptions, {}, 0, kTextsHelp},
    {"translation import", "translation import FILE.LGB FILE.csv|FILE.po [--format csv|po]",
     "take translated texts from CSV or PO",
     "Reads the form export writes (the format from the extension, or --format).\n"
     "Every entry is checked first: its index, that its original is the\n"
     "controller's text of that index, that its translation fits the code page and\n"
     "255 characters. One refused entry (its line, index and reason are named)\n"
     "leaves FILE.LGB as it was. Texts without an entry stay as they are; an empty\n"
     "translation makes its text untranslated. PO entries marked fuzzy are left out,\n"
     "as gettext leaves them out.\n",
     RunImport, kImportOptions, kChangeSets, 0, kTextsHelp},
    {"translation build", "translation build FILE.LGB [-o LANGUAGE.CFG]", "make the controller image",
     "Builds the image the controller takes: the name (29 characters), the character\n"
     "set, every text with its zero byte, a zero byte and the CRC. Writes -o (default\n"
     "LANGUAGE.CFG); nothing is written when every text is empty.\n",
     RunBuild, kImageOptions},
    {"translation decode", "translation decode LANGUAGE.CFG -o FILE.LGB", "turn a controller image into a translation",
     "Reads an image as a read from the controller does, with the same checks and\n"
     "messages (a short image is \"corrupt (1)\" to \"(3)\", a wrong CRC is named).\n"
     "Nothing is written when the image is refused.\n",
     RunDecode, kImageOptions, kDecodeSets},
    {"translation convert", "translation convert FILE.LGB", "bring an older file to the current revision",
     "Opens a file of an earlier revision as the editor does: the texts are moved as\n"
     "the revision table says, the original file is kept as .LXB beside it (never\n"
     "over an existing one), and the file is saved at the current revision. A file\n"
     "already current is left alone.\n",
     RunConvert, {}, kChangeSets},
    {"translation read", "translation read SITE.mlb -o FILE.LGB", "read the controller's translation",
     "Fetches CONFIG/LANGUAGE.CFG from the controller that SITE.mlb names (TCP/IP,\n"
     "or --tcp) by FTP and decodes it into FILE.LGB as decode does. Ctrl+C cancels.\n",
     RunRead, kRemoteReadOptions, kRemoteSets},
    {"translation dump", "translation dump SITE.mlb FILE.LGB", "send a translation to the controller",
     "Asks the controller that SITE.mlb names (TCP/IP, or --tcp) for its revision,\n"
     "which must be this program's, builds the image as build does and sends it to\n"
     "CONFIG/LANGUAGE.CFG by FTP. Ctrl+C cancels.\n",
     RunDump, {}, kRemoteSets},
};

// Finds a subcommand's entry by its full name, such as "translation set".
const Command& SubcommandNamed(std::string_view name) { return CommandIn(kSubcommands, name); }

// Declared ahead so the group's entry in kTranslationCommands can name it.
int RunTranslation(std::span<const std::string> args);

constexpr Command kTranslationCommands[] = {
    {"translation", "translation SUBCOMMAND ...", "edit, exchange, read and dump translations (.LGB)",
     "Translations of the controller's 1574 operator texts. Subcommands:\n",
     RunTranslation, {}, {}, 0, {}, kSubcommands},
};

int RunTranslation(std::span<const std::string> args)
{
    // Dispatches the arguments to a subcommand in kSubcommands, with the group's entry and
    // kTextsHelp for the group's own help.
    return RunCommandGroup({kTranslationCommands[0], kSubcommands, kTextsHelp}, args);
}

} // namespace

std::span<const Command> TranslationCommands() { return kTranslationCommands; }

} // namespace corvane::cli
