#include "textconvcommand.h"

#include "args.h"
#include "clidoc.h"
#include "commandgroup.h"

#include "carddb/carddatabase.h"
#include "common/asciitext.h"
#include "common/atomicfile.h"
#include "common/settings.h"
#include "configdoc/datafilecontent.h"
#include "controllerfiles/content.h"
#include "controllerfiles/registry.h"

#include <QFileInfo>

#include <optional>
#include <string_view>

namespace corvane::cli {
namespace {

const Command& TextconvCommand();

// What a file is: a data file, or a document or image of a controller file.
struct FileKind {
    const char* name; // the first line's word
    std::optional<ControllerFileId> controllerFile; // none: a data file
    bool image = false;
};

// Whether the file name is `wanted` or ends with it (any case): some versions
// of git hand a diff driver a copy named "XXXXXX_NAME".
bool NamedAs(std::string_view name, std::string_view wanted)
{
    return name.size() >= wanted.size() && EqualsIgnoringCase(name.substr(name.size() - wanted.size()), wanted);
}

// The kind from the file's name: a controller file's own name (an image),
// a document's extension (any case), a snapshot's "cards.txt", or a file
// that reads as a card file.
std::optional<FileKind> KindOf(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    const std::string name = info.fileName().toStdString();
    const std::string extension = AsciiLower(info.suffix().toStdString());
    constexpr const char* kEquations = "equations";
    constexpr const char* kReport = "report";
    constexpr const char* kDisplay = "display";
    constexpr const char* kTranslation = "translation";
    constexpr const char* kCards = "cards";
    for (const ControllerFileEntry& entry : ControllerFiles()) {
        if (!NamedAs(name, entry.kind.remoteName))
            continue;
        switch (entry.kind.id) {
        case ControllerFileId::Equation: return FileKind{kEquations, entry.kind.id, true};
        case ControllerFileId::TransactionReport:
        case ControllerFileId::ProveReport: return FileKind{kReport, entry.kind.id, true};
        case ControllerFileId::UserDisplay: return FileKind{kDisplay, entry.kind.id, true};
        case ControllerFileId::Language: return FileKind{kTranslation, entry.kind.id, true};
        case ControllerFileId::CardData: return FileKind{kCards, entry.kind.id, true};
        }
    }
    if (extension == "mlb")
        return FileKind{"data file", std::nullopt};
    if (extension == "eqb")
        return FileKind{kEquations, ControllerFileId::Equation};
    if (extension == "rpb")
        return FileKind{kReport, ControllerFileId::TransactionReport};
    if (extension == "dpb")
        return FileKind{kDisplay, ControllerFileId::UserDisplay};
    if (extension == "lgb")
        return FileKind{kTranslation, ControllerFileId::Language};
    if (NamedAs(name, "cards.txt") || IsCardFile(path))
        return FileKind{kCards, ControllerFileId::CardData};
    return std::nullopt;
}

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
    if (const Checked read = CheckedFile(ReadWholeFile(path, image), path); !read.ok()) {
        ui.showMessage(read.message, "Corvane", MessageIcon::Error);
        return {Outcome::Failed(read.message)};
    }
    return ContentOfImage(id, image, ui);
}

int RunTextconv(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(TextconvCommand(), args, {}, 1, 1, a))
        return *exit;
    const std::string& path = a.positional[0];
    const std::optional<FileKind> kind = KindOf(path);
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
    if (!kind->controllerFile)
        content = DataFileContentOf(path);
    else if (kind->image)
        content = ImageContentOf(*kind->controllerFile, path, ui);
    else
        content = ContentOfDocument(*kind->controllerFile, path, ui);
    if (!content.completed()) {
        // An image's messages were shown as it was read and decoded; a load's is shown here.
        if (!content.outcome.message.empty() && !kind->image)
            PrintError(content.outcome.message);
        return ExitCode(content.outcome);
    }
    PrintOut("# " + std::string(kind->name) + "\n" + ContentText(content.value));
    return kExitOk;
}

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
};

const Command& TextconvCommand() { return CommandIn(kTextconvCommands, "textconv"); }

} // namespace

std::span<const Command> TextconvCommands() { return kTextconvCommands; }

} // namespace corvane::cli
