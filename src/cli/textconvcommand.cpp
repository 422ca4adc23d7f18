/*
 * Prints a document, data file or controller image as text, and lists the parts of a snapshot with
 * the files that hold them. KindOf works out a FileKind from the file's name or extension, or from
 * the kind's own readsAs test. RunTextconv then loads the file as a data file, a document or a
 * controller image. Each route yields an OutcomeWith<DocumentContent>, which ContentText turns
 * into the printed lines under a "# KIND" heading. RunParts walks kSnapshotParts and prints each
 * part as an aligned text line or as a JSON object.
 */
#include "textconvcommand.h"

#include "args.h"
#include "clidoc.h"
#include "commandgroup.h"
#include "jsonoutput.h"

#include "common/asciitext.h"
#include "common/atomicfile.h"
#include "common/cformat.h"
#include "common/settings.h"
#include "configdoc/datafilecontent.h"
#include "controllerfiles/content.h"
#include "controllerfiles/registry.h"
#include "controllerfiles/snapshotlayout.h"

#include <QFileInfo>

#include <optional>
#include <string_view>

namespace corvane::cli {
namespace {

// Declared ahead so the run functions can look up their own entries in kTextconvCommands, which is
// defined below them.
const Command& TextconvCommand();
const Command& PartsCommand();

// What a file is: a data file, or a document or image of a controller file.
struct FileKind {
    const char* name; // the first line's word
    std::optional<ControllerFileId> controllerFile; // none: a data file
    // True only when the name matched a controller file's remote name; the bytes are then decoded
    // as the controller's image instead of loaded as a document.
    bool image = false;
};

// Whether the file name is `wanted` or ends with it (any case): some versions
// of git hand a diff driver a copy named "XXXXXX_NAME".
bool NamedAs(std::string_view name, std::string_view wanted)
{
    // The size test keeps substr in range. For example, "123456_EQUATION.CFG" matches
    // "equation.cfg" on its last twelve characters, while "CFG" is shorter than "EQUATION.CFG" and
    // does not match.
    return name.size() >= wanted.size() && EqualsIgnoringCase(name.substr(name.size() - wanted.size()), wanted);
}

// The kind from the file's name: a controller file's own name (an image),
// a document's extension (any case), or, for a kind known by what its files
// read as, the name a snapshot gives its document or a file that reads as one.
std::optional<FileKind> KindOf(const std::string& path)
{
    // The checks run in a fixed order and the first match wins: a controller file's remote name,
    // then .mlb, then the extension of kinds with no readsAs test, and last the kinds with one. A
    // file with a remote name is therefore always taken for an image, whatever its extension.
    const QFileInfo info(QString::fromStdString(path));
    const std::string name = info.fileName().toStdString();
    const std::string extension = AsciiLower(info.suffix().toStdString());
    for (const ControllerFileEntry& entry : ControllerFiles())
        if (NamedAs(name, entry.kind.remoteName))
            return FileKind{entry.kind.contentName, entry.kind.id, true};
    if (extension == "mlb")
        return FileKind{"data file", std::nullopt};
    // Kinds that have a readsAs test are skipped here, so their document extension alone never
    // decides the kind.
    for (const ControllerFileEntry& entry : ControllerFiles())
        if (!entry.kind.readsAs && extension == entry.kind.documentExtension)
            return FileKind{entry.kind.contentName, entry.kind.id};
    for (const ControllerFileEntry& entry : ControllerFiles())
        if (entry.kind.readsAs && (NamedAs(name, entry.kind.partFile) || entry.kind.readsAs(path)))
            return FileKind{entry.kind.contentName, entry.kind.id};
    return std::nullopt;
}

// A failed load returns its message without showing it; RunTextconv prints it.
OutcomeWith<DocumentContent> DataFileContentOf(const std::string& path)
{
    CCorvaneDoc doc;
    // Text codes in the character set the value commands show them in.
    doc.textCharSet = Settings().value(settings::ViewTextCharSet);
    if (const Checked loaded = LoadFile(path, doc); !loaded.ok())
        return {Outcome::Failed(loaded.message)};
    return {Outcome::Completed(), DataFileContent(doc)};
}

OutcomeWith<DocumentContent> ImageContentOf(ControllerFileId id, const std::string& path, Interaction& ui)
{
    std::vector<std::uint8_t> image;
    // A failed read is shown through ui as an error and also returned. The decoding that follows
    // shows its own messages through the same ui, which is why RunTextconv does not print an
    // image's message again.
    if (const Checked read = CheckedFile(ReadWholeFile(path, image), path); !read.ok()) {
        ui.showMessage(read.message, "Corvane", MessageIcon::Error);
        return {Outcome::Failed(read.message)};
    }
    return ContentOfImage(id, image, ui);
}

int RunTextconv(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(TextconvCommand(), args, 1, 1, a))
        return *exit;
    const std::string& path = a.positional[0];
    const std::optional<FileKind> kind = KindOf(path);
    // A path with no known kind gets one of two messages: the open-failure text when the file does
    // not exist, or the list of accepted kinds when it does.
    if (!kind) {
        if (!QFileInfo::exists(QString::fromStdString(path)))
            return Fail(std::string(kFailedToOpenDocument) + " " + path + ": No such file or directory");
        return Fail(path +
                    ": not a file textconv knows. It takes data files (.mlb), equation sets (.eqb), reports "
                    "(.rpb), displays (.dpb), translations (.lgb), card files, and the controller's images "
                    "(EQUATION.CFG, TRANSRPT.CFG, PROVERPT.CFG, USERDISP.CFG, LANGUAGE.CFG, CARDDATA.CFG).");
    }
    StderrInteraction ui;
    OutcomeWith<DocumentContent> content;
    // No controller file means a data file. An image is decoded from its bytes, and any other kind
    // is loaded as that kind's document.
    if (!kind->controllerFile)
        content = DataFileContentOf(path);
    else if (kind->image)
        content = ImageContentOf(*kind->controllerFile, path, ui);
    else
        content = ContentOfDocument(*kind->controllerFile, path, ui);
    // Any outcome other than completed ends the command with the exit code ExitCode gives for it,
    // and nothing goes to stdout.
    if (!content.completed()) {
        // An image's messages were shown as it was read and decoded; a load's is shown here.
        if (!content.outcome.message.empty() && !kind->image)
            PrintError(content.outcome.message);
        return ExitCode(content.outcome);
    }
    // The heading uses the kind's name. For example, a .mlb file starts with "# data file",
    // followed by ContentText's lines.
    PrintOut("# " + std::string(kind->name) + "\n" + ContentText(content.value));
    return kExitOk;
}

// Every part of a snapshot with the files that hold it, in the registry's order.
int RunParts(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(PartsCommand(), args, 0, 0, a))
        return *exit;
    QJsonArray parts;
    std::string text;
    for (const SnapshotPartInfo& info : kSnapshotParts) {
        // A part with no file id has no controller file kind; it is held in a data file, so its
        // extension is "mlb" and its controller column shows "-".
        const ControllerFileKind* kind = info.fileId ? &ControllerFileOf(*info.fileId).kind : nullptr;
        const std::string extension = kind ? kind->documentExtension : "mlb";
        // The files of the part as a file name pattern: a kind told by content by its snapshot name.
        const std::string pattern = kind && kind->readsAs ? info.documentFile : "*." + extension;
        QJsonObject part{{"name", info.name},
                         {"documentFile", info.documentFile},
                         {"extension", JsonText(extension)},
                         {"pattern", JsonText(pattern)}};
        // Only parts with a controller file carry the "controllerFile" and "document" keys; the
        // configuration part's JSON object leaves them out.
        if (kind) {
            part.insert("controllerFile", kind->remoteName);
            part.insert("document", kind->documentName);
        }
        parts.append(part);
        // The text columns are padded to 12, 16 and 13 characters, so the patterns line up in a
        // fourth column.
        text += CFormat("%-12s %-16s %-13s %s\n", info.name, info.documentFile, kind ? kind->remoteName : "-",
                        pattern.c_str());
    }
    // Both the JSON and the text are built for every part, and --json chooses which one is
    // printed.
    if (a.has(kJsonOption))
        PrintJson({{"parts", parts}});
    else
        PrintOut(text);
    return kExitOk;
}

// The only option of parts; textconv takes none.
constexpr Option kPartsOptions[] = {
    WithHelp(kJsonOption, "one JSON document: {\"parts\": [...]}, a part each, with \"name\",\n"
                          "\"documentFile\", \"extension\" (of its document files), \"pattern\"\n"
                          "(its document files as a pattern, \"*.eqb\") and, for a controller\n"
                          "file, \"controllerFile\" and \"document\" (what a window read from\n"
                          "the controller is called)")};

constexpr Command kTextconvCommands[] = {
    {"textconv", "textconv FILE", "print a document or controller image as stable text",
     "Prints FILE as text, one line per setting or entry in the terms of its editor:\n"
     "\"KEY: TEXT\" after a first line \"# KIND\". The same content always gives the same\n"
     "text, and a document the same text as the image it builds to, except for what\n"
     "the image does not keep, which shows as a read gives it back: an equation set's\n"
     "name, option, comments and named constants (PI comes back as the number), a\n"
     "report's title, pages and character set.\n"
     "  data file (.mlb)     port, address, reserved, then \"DIR NAME CODE: DESCRIPTION\n"
     "                       = VALUE, level N\" per code holding a value\n"
     "  equations (.eqb, EQUATION.CFG)\n"
     "                       name, disable all, \"line N\" per line the controller runs,\n"
     "                       \"comment N.K\" for the K-th comment after line N; a\n"
     "                       constant the line shows rounded follows exactly\n"
     "  report (.rpb, TRANSRPT.CFG, PROVERPT.CFG), display (.dpb, USERDISP.CFG)\n"
     "                       the options, then \"item LINE,COLUMN\" per item\n"
     "  translation (.lgb, LANGUAGE.CFG)\n"
     "                       name, character set, \"text N\" per translated text\n"
     "  cards (a card file, cards.txt, CARDDATA.CFG)\n"
     "                       \"card ID\" per card, in the order of the IDs\n"
     "The kind is told by the file's name and extension (any case); another file is\n"
     "taken for a card file when it reads as one. Texts are UTF-8 (in the code page of\n"
     "the document's character set); line breaks, tabs and other control characters\n"
     "show as \\n, \\t, \\xHH, a backslash as \\\\. A file of no known kind, or one that\n"
     "does not load or decode, exits 1 with the reason on standard error.\n"
     "As git's diff driver: in .gitattributes, a line per kind of file,\n"
     "  *.mlb diff=corvane\n"
     "  *.eqb diff=corvane\n"
     "  *.rpb diff=corvane\n"
     "  *.dpb diff=corvane\n"
     "  *.lgb diff=corvane\n"
     "  *.CFG diff=corvane\n"
     "  cards.txt diff=corvane\n"
     "and once per repository (or with --global):\n"
     "  git config diff.corvane.textconv \"corvane-cli textconv\"\n",
     RunTextconv},
    {"parts", "parts [--json]", "list the parts of a snapshot and the files that hold them",
     "Prints a line per part of a snapshot, in the order a snapshot keeps them: its\n"
     "--only name, its document's file in a snapshot folder, the controller file it\n"
     "is read from and dumped to (\"-\" for the configuration), and the document files\n"
     "that hold it.\n",
     RunParts, kPartsOptions, {}, 11},
};

// Lookups by name into kTextconvCommands; each name must match an entry's name in the table.
const Command& TextconvCommand() { return CommandIn(kTextconvCommands, "textconv"); }
const Command& PartsCommand() { return CommandIn(kTextconvCommands, "parts"); }

} // namespace

std::span<const Command> TextconvCommands() { return kTextconvCommands; }

} // namespace corvane::cli
