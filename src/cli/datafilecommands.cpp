/*
 * Implements the data file commands (new, info, list, get, set, export, import and diff) and the
 * table that gives each one its usage, help text, runner and options. Each Run function parses its
 * arguments through Begin, which finds the function's own entry in kCommands by name, then loads
 * the .mlb file into a CCorvaneDoc and prints text or JSON. The commands that only read call
 * LoadFile. Set and import go through ChangeInPlace with LoadValues and SaveValues and an edit
 * callback that either stops with an exit code or says whether to save. Code text from the file is
 * converted with the document's textCharSet before it is printed, and text output passes through
 * VisibleText.
 */
#include "datafilecommands.h"

#include "changelock.h"
#include "changerun.h"
#include "clidoc.h"
#include "commandgroup.h"
#include "controllerfilecommands.h"
#include "jsonoutput.h"
#include "linkoptions.h"

#include "common/atomicfile.h"
#include "common/cformat.h"
#include "common/ipv4.h"
#include "common/numbertext.h"
#include "common/settings.h"
#include "common/visibletext.h"
#include "configdoc/configview.h"
#include "configdoc/paramlisting.h"
#include "configdoc/valueedit.h"
#include "configdoc/valuerecords.h"
#include "controllerfiles/compare.h"
#include "dictionary/codelookup.h"
#include "dictionary/directories.h"

#include <QJsonArray>

#include <memory>
#include <optional>
#include <vector>

namespace corvane::cli {
namespace {

// Declared here because the Run functions below call it, while kCommands, which it searches, can
// only be defined after those Run functions exist.
const Command& CommandNamed(std::string_view name);

// Forwards to BeginCommand with the table entry named `name`. The name must match an entry in
// kCommands.
std::optional<int> Begin(std::string_view name, std::span<const std::string> args, std::size_t minPositional,
                         std::size_t maxPositional, ParsedArgs& parsed)
{
    return BeginCommand(CommandNamed(name), args, minPositional, maxPositional, parsed);
}

// Accepts integers from 0 to 9. Callers narrow the range where they need to; list, for example,
// refuses anything above 2.
std::optional<int> ParseLevel(const std::string& text) { return IntegerIn(text, 0, 9); }

// Given to the commands that write the data file (new, set and import).
constexpr const OptionSet* kWaits[] = {&kWaitSet};

constexpr Option kDir{"dir", "DIR", OptionType::Text};
constexpr Option kLevels{"levels", "", OptionType::Flag, "append each code's security level (N/A when not set)"};
constexpr Option kMinLevel{"min-level", "S", OptionType::Integer,
                           "leave out codes of level S or lower: 0 prints all, 1 level 2\nand above, 2 level 3 only"};
// This option and kSetLevel share the name "level" but belong to different commands: get shows the
// level, set sets it.
constexpr Option kShowLevel{"level", "", OptionType::Flag, "show the security level instead (N/A when not set)"};
constexpr Option kSetLevel{"level", "L", OptionType::Integer, "also set the security level, 1 to 3"};
constexpr Option kFormat{"format", "json|csv", OptionType::Choice};

constexpr Option kNewOptions[] = {kForceOption};
// The JSON help text describes the object RunInfo prints, key for key.
constexpr Option kInfoOptions[] = {WithHelp(
    kJsonOption, "print {\"fileTypeId\", \"revision\", \"product\", \"notice\", \"link\":\n"
                 "{\"address\", \"port\"}, \"valueCount\", \"recordsSkipped\", \"recordsDropped\",\n"
                 "\"recordsConverted\", \"valuesOutOfRange\"}")};
// The --json help for list says each record has the same shape as get --json, because both are
// built by CodeJson.
constexpr Option kListOptions[] = {
    kDir, kLevels, kMinLevel,
    WithHelp(kJsonOption, "print {\"codes\": [...]}, one record per listed code as get --json\n"
                          "prints it (with its level, --levels or not)")};
constexpr Option kGetOptions[] = {
    kShowLevel, WithHelp(kJsonOption, "print {\"directory\", \"directoryName\", \"code\", \"description\",\n"
                                      "\"value\", \"level\"}: the value null while the code holds none, the\n"
                                      "level null for a code without one and 0 when it is not set")};
constexpr Option kSetOptions[] = {kSetLevel};
constexpr Option kExportOptions[] = {kFormat};
// The diff --json help lists the shapes RunDiff appends: one object per link setting and one per
// code and field.
constexpr Option kDiffOptions[] = {WithHelp(
    kJsonOption, "print {\"equal\": true|false, \"differences\": [...]}: per link setting\n"
                 "{\"document\": \"config\", \"field\": \"link\", \"name\", \"a\", \"b\"}, per code\n"
                 "and field {\"document\": \"config\", \"directory\", \"code\", \"description\",\n"
                 "\"field\": \"value\"|\"level\", \"a\", \"b\"} (a value null when the file holds none)")};

// A data file for the value commands: its text codes are bytes in the code
// page of the "TextCharSet" setting, the one the desktop app shows them with;
// arguments and output are UTF-8.
std::unique_ptr<CCorvaneDoc> ValueDocument()
{
    auto doc = std::make_unique<CCorvaneDoc>();
    // This is the only value these commands read from the user's settings. Info and new use a
    // plain document without it.
    doc->textCharSet = Settings().value(settings::ViewTextCharSet);
    return doc;
}

// These are the load and save callbacks that ChangeInPlace takes for set and import.
Checked LoadValues(CCorvaneDoc& doc, const std::string& path) { return LoadFileForRewrite(path, doc); }
Checked SaveValues(CCorvaneDoc& doc, const std::string& path) { return SaveFile(doc, path); }

// Turns controller bytes into UTF-8 using the document's code page.
std::string Shown(const CCorvaneDoc& doc, std::string_view bytes) { return ControllerTextToUtf8(bytes, doc.textCharSet); }

// A code's value as get prints it: a text code's stored characters (not
// padded to the code's width), any other code as the parameter list shows it;
// none while the code holds no value.
std::optional<std::string> ShownValue(const CCorvaneDoc& doc, const DBParam& p)
{
    if (!p.hasValue())
        return std::nullopt;
    // Text codes print their exact stored characters, unpadded. Every other type prints the
    // parameter-list column text.
    if (p.entry().type == ValueType::Text)
        return Shown(doc, ExactValueText(p, doc.images()));
    return Shown(doc, ParamValueColumn(p, doc.images()));
}

// A code as --json gives it, as export gives its records but with the value
// as get prints it (null while the code holds none): its directory, code,
// description, value and security level (null for a code without one, 0 when
// not set).
QJsonObject CodeJson(const CCorvaneDoc& doc, const DBParam& p)
{
    // The level is null for a code without a security level; otherwise it is the stored level,
    // where 0 means not set.
    const QJsonValue level = p.hasSecurityLevel() ? QJsonValue(p.SecurityLevel(doc.images())) : QJsonValue();
    return {{QStringLiteral("directory"), p.directory()},
            {QStringLiteral("directoryName"), JsonText(DirectoryName(p.directory()))},
            {QStringLiteral("code"), p.CommandCode()},
            {QStringLiteral("description"), JsonText(Shown(doc, p.description()))},
            {QStringLiteral("value"), JsonTextOrNull(ShownValue(doc, p))},
            {QStringLiteral("level"), level}};
}

// ---- new

int RunNew(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = Begin("new", args, 1, 1, a))
        return *exit;
    // The kind text ends up in the refusal: "x.mlb already exists; use --force to replace it with
    // an empty data file."
    return CreateDocumentFile(a, a.positional[0], "data file", [](const std::string& path) {
        auto doc = std::make_unique<CCorvaneDoc>();
        // OnNewDocument resets the document before it is saved. The help text says this leaves no
        // code holding a value, port COM1 and address 1.
        doc->OnNewDocument();
        return SaveFile(*doc, path);
    });
}

// ---- info

int RunInfo(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = Begin("info", args, 1, 1, a))
        return *exit;
    // A plain document is used here, not ValueDocument, so the header texts are printed as they
    // were loaded.
    auto doc = std::make_unique<CCorvaneDoc>();
    LoadedFile loaded;
    // Besides loading the document, LoadFile fills `loaded` with the file header and the load
    // report.
    if (const Checked read = LoadFile(a.positional[0], *doc, &loaded); !read.ok())
        return Fail(read.message);
    const LoadReport& r = loaded.report;
    if (a.has(kJsonOption)) {
        // The JSON always carries every report count. The text output below prints a count only
        // when it is above zero.
        PrintJson({{QStringLiteral("fileTypeId"), loaded.header.fileTypeId},
                   {QStringLiteral("revision"), Hundredths(static_cast<double>(loaded.header.revision))},
                   {QStringLiteral("product"), JsonText(loaded.header.product)},
                   {QStringLiteral("notice"), JsonText(loaded.header.notice)},
                   {QStringLiteral("link"), LinkJson(*doc)},
                   {QStringLiteral("valueCount"), doc->valueCount()},
                   {QStringLiteral("recordsSkipped"), r.recordsSkipped},
                   {QStringLiteral("recordsDropped"), r.recordsDropped},
                   {QStringLiteral("recordsConverted"), r.recordsConverted},
                   {QStringLiteral("valuesOutOfRange"), r.valuesOutOfRange}});
        return kExitOk;
    }
    std::string out;
    out += CFormat("File type id: %d\n", loaded.header.fileTypeId);
    out += CFormat("Revision: %.2f\n", static_cast<double>(loaded.header.revision));
    out += "Product: " + loaded.header.product + "\n";
    out += "Notice: " + loaded.header.notice + "\n";
    // A comm port of 0 means TCP/IP, and the address is then shown as a dotted quad. Otherwise
    // port 3 prints "Comm port: COM3" and the address as a plain number.
    if (doc->commPort == 0) {
        out += "Comm port: TCP/IP\n";
        out += "Address: " + DottedQuad(doc->controllerAddress) + "\n";
    } else {
        out += CFormat("Comm port: COM%d\n", doc->commPort);
        out += CFormat("Address: %u\n", doc->controllerAddress);
    }
    out += CFormat("Codes with a value: %d\n", doc->valueCount());
    if (r.recordsSkipped > 0)
        out += CFormat("Records for unknown codes (not loaded): %d\n", r.recordsSkipped);
    if (r.recordsDropped > 0)
        out += CFormat("Records of the wrong kind (not loaded): %d\n", r.recordsDropped);
    if (r.recordsConverted > 0)
        out += CFormat("Records converted to the code's own type: %d\n", r.recordsConverted);
    if (r.valuesOutOfRange > 0)
        out += CFormat("Values out of range (kept as stored): %d\n", r.valuesOutOfRange);
    PrintOut(out);
    return kExitOk;
}

// ---- list

int RunList(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = Begin("list", args, 1, 1, a))
        return *exit;
    std::optional<int> selection;
    // Without --dir, the selection stays empty and ListingDirectories picks the default
    // directories.
    if (auto dir = a.value(kDir)) {
        const auto parsed = ParseDirectory(*dir);
        if (!parsed.ok())
            return UsageError(CommandNamed("list"), parsed.message);
        selection = parsed.value;
    }
    ListingOptions options;
    options.showLevels = a.has(kLevels);
    // Options are checked before the file is loaded, so usage errors come first. For example,
    // "--min-level 3" passes ParseLevel but is refused here.
    if (auto s = a.value(kMinLevel)) {
        auto level = ParseLevel(*s);
        if (!level || *level > 2)
            return UsageError(CommandNamed("list"),
                              "--min-level takes 0 (print all), 1 (level 2 and above) or 2 (level 3 only)");
        options.suppressBelowLevel = *level;
    }
    auto doc = ValueDocument();
    if (const Checked loaded = LoadFile(a.positional[0], *doc); !loaded.ok())
        return Fail(loaded.message);
    if (a.has(kJsonOption)) {
        QJsonArray codes;
        // The JSON walk uses the same directories and listing options as the text listing, so both
        // show the same codes.
        for (int d : ListingDirectories(selection))
            for (const DBParam* p : ListedParams(doc->chain(), doc->images(), d, options))
                codes.append(CodeJson(*doc, *p));
        PrintJson({{QStringLiteral("codes"), codes}});
        return kExitOk;
    }
    std::string out;
    for (const std::string& line : ListingLines(doc->chain(), doc->images(), ListingDirectories(selection), options))
        out += VisibleText(Shown(*doc, line)) + "\n";
    PrintOut(out);
    return kExitOk;
}

// ---- get

int RunGet(std::span<const std::string> args)
{
    ParsedArgs a;
    // Exactly three positionals are taken: FILE, DIR and CODE.
    if (auto exit = Begin("get", args, 3, 3, a))
        return *exit;
    // The directory is parsed before the file is loaded, so a bad DIR is a usage error even when
    // FILE is missing.
    const auto dir = ParseDirectory(a.positional[1]);
    if (!dir.ok())
        return UsageError(CommandNamed("get"), dir.message);
    auto doc = ValueDocument();
    if (const Checked loaded = LoadFile(a.positional[0], *doc); !loaded.ok())
        return Fail(loaded.message);
    // The code is looked up in the loaded document's chain within the parsed directory. Not
    // finding it is a failure, not a usage error.
    const auto found = FindCode(doc->chain(), dir.value, a.positional[2]);
    if (!found.ok())
        return Fail(found.message);
    DBParam* p = found.value;
    // --json takes precedence over --level. Without --json, a code that holds no value prints an
    // empty line.
    if (a.has(kJsonOption))
        PrintJson(CodeJson(*doc, *p));
    else
        PrintOut(VisibleText(a.has(kShowLevel) ? SecurityLevelText(*p, doc->images())
                                               : ShownValue(*doc, *p).value_or("")) +
                 "\n");
    return kExitOk;
}

// ---- set

int RunSet(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = Begin("set", args, 4, 4, a))
        return *exit;
    const auto dir = ParseDirectory(a.positional[1]);
    if (!dir.ok())
        return UsageError(CommandNamed("set"), dir.message);
    // When --level is absent, the empty optional is passed on to ApplyOfflineEdit.
    std::optional<int> level;
    if (auto text = a.value(kSetLevel)) {
        level = ParseLevel(*text);
        if (!level)
            return UsageError(CommandNamed("set"), kSecurityLevelRangeMessage);
    }
    auto doc = ValueDocument();
    // The callback works on the document ChangeInPlace loaded. It returns either StopWith and an
    // exit code, or kSaveChange to have the document written.
    const auto edit = [&](CCorvaneDoc& d) {
        const auto found = FindCode(d.chain(), dir.value, a.positional[2]);
        if (!found.ok())
            return StopWith(Fail(found.message));
        if (const Checked edited = ApplyOfflineEdit(d, *found.value, a.positional[3], level); !edited.ok())
            return StopWith(Fail(edited.message));
        return kSaveChange;
    };
    // ChangeInPlace loads positional[0], runs the edit and saves. It returns an exit code only
    // when the command stops.
    if (auto exit = ChangeInPlace(a, a.positional[0], *doc, LoadValues, edit, SaveValues))
        return *exit;
    return kExitOk;
}

// ---- export

int RunExport(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = Begin("export", args, 1, 1, a))
        return *exit;
    // The format defaults to JSON. Only "csv" switches it, and any other text except "json" is a
    // usage error, as in '--format takes json or csv, not "xml"'.
    RecordFormat format = RecordFormat::Json;
    if (auto f = a.value(kFormat)) {
        if (*f == "csv")
            format = RecordFormat::Csv;
        else if (*f != "json")
            return UsageError(CommandNamed("export"), "--format takes json or csv, not \"" + *f + "\"");
    }
    auto doc = ValueDocument();
    if (const Checked loaded = LoadFile(a.positional[0], *doc); !loaded.ok())
        return Fail(loaded.message);
    PrintOut(ExportRecords(*doc, format));
    return kExitOk;
}

// ---- import

std::string LineError(int line, std::string_view message) { return CFormat("line %d: ", line) + std::string(message); }

// Restores the records' values as they are stored: read-only codes come back
// too. Either all of them or, refused at the first bad record, whatever came
// before it (the document is then not saved). `changed` counts the codes
// whose value or level changed.
Checked RestoreRecords(CCorvaneDoc& doc, const std::vector<CodeRecord>& records, int& changed)
{
    // Records are applied in order. At the first bad record the function returns a refusal with
    // that record's line; records applied before it remain in `doc`, and the caller does not save.
    for (const CodeRecord& record : records) {
        // An empty directory is refused by name before ParseDirectory sees it.
        if (record.directory.empty())
            return Checked::refuse("no directory", record.line);
        const auto dir = ParseDirectory(record.directory);
        if (!dir.ok())
            return Checked::refuse(dir.message, record.line);
        const auto found = FindCode(doc.chain(), dir.value, record.code);
        if (!found.ok())
            return Checked::refuse(found.message, record.line);
        if (!record.value)
            return Checked::refuse("no value", record.line);
        std::optional<int> level;
        // An empty level or "N/A" means no level was given, and `level` stays empty.
        if (!record.level.empty() && record.level != "N/A") {
            level = ParseRecordLevel(record.level);
            if (!level)
                return Checked::refuse(kSecurityLevelRangeMessage, record.line);
            if (*level == 0)
                level.reset(); // not set: the level stays as it is
        }
        // The returned bool is true when the code's value or level changed. Only those records add
        // to `changed`.
        const CheckedWith<bool> restored = RestoreRecordValue(doc, *found.value, *record.value, level);
        if (!restored.ok())
            return Checked::refuse(restored.message, record.line);
        changed += restored.value ? 1 : 0;
    }
    return Checked::pass();
}

int RunImport(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = Begin("import", args, 2, 2, a))
        return *exit;
    const std::string& path = a.positional[0];
    const std::string& textPath = a.positional[1];
    std::vector<std::uint8_t> bytes;
    // The read is capped at kLargestValueImport bytes.
    FileResult read = ReadWholeFile(textPath, bytes, kLargestValueImport);
    if (!read.ok())
        return Fail("Cannot read " + textPath + (read.detail.empty() ? std::string() : ": " + read.detail));
    const ParsedRecords parsed =
        ParseRecords(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    int changed = 0;
    bool linkChanged = false;
    const auto restore = [&](CCorvaneDoc& d) {
        if (!parsed.ok())
            return StopWith(Fail(LineError(parsed.line, parsed.message)));
        if (const Checked restored = RestoreRecords(d, parsed.value, changed); !restored.ok())
            return StopWith(Fail(LineError(restored.line, restored.message)));
        // The link record is applied only after every code record succeeded. ApplyLinkRecord
        // returns whether the link settings changed.
        linkChanged = ApplyLinkRecord(d, parsed.link);
        // When nothing changed, the file is left unsaved rather than rewritten with the same
        // content.
        return changed > 0 || linkChanged ? kSaveChange : kLeaveUnsaved;
    };
    auto doc = ValueDocument();
    if (auto exit = ChangeInPlace(a, path, *doc, LoadValues, restore, SaveValues))
        return *exit;
    // This prints after a successful run, for example "12 record(s) read, 3 code(s) changed; link
    // settings changed."
    PrintMessage(CFormat("%zu record(s) read, %d code(s) changed%s.", parsed.value.size(), changed,
                         linkChanged ? "; link settings changed" : ""));
    return kExitOk;
}

// ---- diff

std::string DiffSide(const DBParam& p, const ValueImages& images)
{
    // Example sides: "(no value)", "\"ABC\", level 2", or a number followed by its level when the
    // code has one.
    std::string side;
    if (!p.hasValue())
        side = "(no value)";
    else if (p.entry().type == ValueType::Text)
        side = "\"" + ExactValueText(p, images) + "\"";
    else
        side = ExactValueText(p, images);
    if (p.hasSecurityLevel())
        side += ", level " + SecurityLevelText(p, images);
    return side;
}

// A code's difference as diff --json gives it, in the shape compare gives
// the differences of every document.
QJsonObject CodeDifference(const CCorvaneDoc& doc, const DBParam& p, const char* field, const QJsonValue& a,
                           const QJsonValue& b)
{
    return {{QStringLiteral("document"), QStringLiteral("config")},
            {QStringLiteral("directory"), p.directory()},
            {QStringLiteral("code"), p.CommandCode()},
            {QStringLiteral("description"), JsonText(Shown(doc, p.description()))},
            {QStringLiteral("field"), QLatin1String(field)},
            {QStringLiteral("a"), a},
            {QStringLiteral("b"), b}};
}

// A side of a value difference: the value diff compares, null without one.
QJsonValue DiffValue(const CCorvaneDoc& doc, const DBParam& p)
{
    // Every type uses ExactValueText here, unlike ShownValue, which uses the list column for codes
    // that are not text.
    return p.hasValue() ? QJsonValue(JsonText(Shown(doc, ExactValueText(p, doc.images()))))
                        : QJsonValue(QJsonValue::Null);
}

int RunDiff(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = Begin("diff", args, 2, 2, a))
        return *exit;
    auto left = ValueDocument();
    auto right = ValueDocument();
    // A file that cannot be loaded exits with kDiffFailure, which keeps it apart from "different".
    if (const Checked loaded = LoadFile(a.positional[0], *left); !loaded.ok())
        return Fail(loaded.message, kDiffFailure);
    if (const Checked loaded = LoadFile(a.positional[1], *right); !loaded.ok())
        return Fail(loaded.message, kDiffFailure);
    // Codes are paired by their index in each chain and compared only up to the shorter of the two
    // lists.
    auto codesA = left->chain().all();
    auto codesB = right->chain().all();
    std::string out;
    QJsonArray differences;
    // Link differences come first in both the text and the JSON output.
    for (const LinkDifference& d : LinkDifferences(*left, *right)) {
        out += CFormat("link | %s | A: %s | B: %s\n", d.name, d.a.c_str(), d.b.c_str());
        differences.append(QJsonObject{{QStringLiteral("document"), QStringLiteral("config")},
                                       {QStringLiteral("field"), QStringLiteral("link")},
                                       {QStringLiteral("name"), QLatin1String(d.name)},
                                       {QStringLiteral("a"), JsonText(d.a)},
                                       {QStringLiteral("b"), JsonText(d.b)}});
    }
    for (std::size_t i = 0; i < codesA.size() && i < codesB.size(); ++i) {
        const DBParam& pa = codesA[i];
        const DBParam& pb = codesB[i];
        // A code without a value in either file has no record: its shared level is not its own.
        if (!pa.hasValue() && !pb.hasValue())
            continue;
        // A value differs when only one side holds a value, or when both hold values that are not
        // the same under ValueMatch::Stored.
        const bool valueDiffers =
            pa.hasValue() != pb.hasValue() ||
            (pa.hasValue() && !SameValue(pa, left->images(), pb, right->images(), ValueMatch::Stored));
        // The levels are compared even when only one side holds a value.
        const bool levelDiffers = pa.SecurityLevel(left->images()) != pb.SecurityLevel(right->images());
        if (!valueDiffers && !levelDiffers)
            continue;
        // The text line uses the left document's code page and description. There is one line per
        // code, but the JSON can get two entries for it.
        out += VisibleText(Shown(*left, CFormat("%d %s | %s | A: %s | B: %s", pa.directory(),
                                                std::string(DirectoryName(pa.directory())).c_str(),
                                                std::string(pa.description()).c_str(),
                                                DiffSide(pa, left->images()).c_str(),
                                                DiffSide(pb, right->images()).c_str()))) +
               "\n";
        if (valueDiffers)
            differences.append(CodeDifference(*left, pa, "value", DiffValue(*left, pa), DiffValue(*right, pb)));
        if (levelDiffers)
            differences.append(CodeDifference(*left, pa, "level", JsonText(SecurityLevelText(pa, left->images())),
                                              JsonText(SecurityLevelText(pb, right->images()))));
    }
    if (a.has(kJsonOption))
        PrintJson({{QStringLiteral("equal"), differences.isEmpty()}, {QStringLiteral("differences"), differences}});
    else
        PrintOut(out);
    // `out` is built under --json too, so the exit code is the same in both modes: kExitOk when
    // nothing differs, kDiffDifferent otherwise.
    return out.empty() ? kExitOk : kDiffDifferent;
}

// Each entry's name must match the string its Run function passes to Begin and CommandNamed, which
// are resolved through this table.
constexpr Command kCommands[] = {
    {"new", "new FILE.mlb [--force]", "create a new, empty data file",
     "Creates a new, empty data file: no code holds a value; port COM1, address 1.\n"
     "An existing file is left alone unless --force is given.\n",
     RunNew, kNewOptions, kWaits},
    {"info", "info FILE.mlb [--json]", "show the file header, link settings and value count",
     "Shows the file type id, revision, product and notice texts, the comm port and\n"
     "controller address, and the number of codes holding a value.\n",
     RunInfo, kInfoOptions},
    {"list", "list FILE.mlb [--dir DIR] [--levels] [--min-level S] [--json]", "print the parameter listing",
     "Prints the parameter listing: per directory a title \"NAME Directory\", one blank\n"
     "line, one line per code (description in 40 columns, value in 32), then two blank\n"
     "lines. Without --dir: directories 1 to 10, then 12 to 23; --dir Configuration\n"
     "gives 1 to 4 and --dir Recipe 12 to 23. Control characters show as escapes\n"
     "(\\x1B, \\n), a backslash doubled.\n",
     RunList, kListOptions},
    {"get", "get FILE.mlb DIR CODE [--level] [--json]", "show one code's value",
     "Shows the value of a code as the parameter list does: empty when the code holds\n"
     "no value; list codes show the value, a blank and the option text; text codes\n"
     "show their characters as stored, without blanks added to the code's width.\n"
     "Control characters show as escapes (\\x1B, \\n), a backslash doubled; --json\n"
     "gives the text as it is.\n",
     RunGet, kGetOptions},
    {"set", "set FILE.mlb DIR CODE VALUE [--level L]", "change one code's value",
     "Sets a code's value with the checks of its editor and marks it as holding a value:\n"
     "  numbers      the whole argument, in the code's range; integer codes keep the\n"
     "               whole part\n"
     "  text         UTF-8, at most the code's number of characters, each one in the\n"
     "               code page of the \"TextCharSet\" setting; 737 takes HH:MMT\n"
     "               (T = A, P or M)\n"
     "  list codes   the option number, the exact option text, or both (\"3 Remote Start\")\n"
     "  alarm codes  the bit mask (\"5\") or \"bits:\" and bit numbers 0-15 (\"bits:0,2\")\n"
     "  IP codes     a.b.c.d or the 32-bit number\n"
     "Read-only codes are refused. The file is written atomically.\n",
     RunSet, kSetOptions, kWaits},
    {"export", "export FILE.mlb [--format json|csv]", "write every value as JSON or CSV",
     "Writes the link settings (port, address, reserved) and one record per code\n"
     "holding a value, in directory order, to standard output: directory number and\n"
     "name, code, description, value and security level (null or empty for codes\n"
     "without one). JSON is {\"link\": {...}, \"values\": [...]} with one record per\n"
     "line; CSV has \"#link,NAME,VALUE\" lines, then a header row; both are UTF-8.\n"
     "The value is the text of text codes, the number, a blank and the option text of\n"
     "list codes, and the shown value otherwise (floating values that show rounded are\n"
     "written in full). A value the code's editor refuses or would change is written\n"
     "as \"stored \" and its text, so that import gives it back as it is.\n",
     RunExport, kExportOptions},
    {"import", "import FILE.mlb TEXTFILE", "apply values from an export",
     "Reads records in the form export writes (JSON or CSV, told apart by content) and\n"
     "applies them with the checks of set. Either every record is applied or, on the\n"
     "first bad record, none: the error names its line. Records that match the file\n"
     "already are accepted as they are. A level of 0, N/A or none leaves the level.\n"
     "A \"stored \" value as export writes it is restored as it is. Link settings in\n"
     "the text replace the file's; a text without them leaves the file's link alone.\n"
     "Says on stderr how many records it read and codes it changed.\n",
     RunImport, {}, kWaits},
    {"diff", "diff A.mlb B.mlb [--json]", "list the codes whose values differ",
     "Prints one line per link setting that differs (\"link | address | A: 1 | B: 7\"),\n"
     "then one line per code whose value, has-value flag or security level differ:\n"
     "directory, description and both sides. Exits 0 when equal, 1 when different and\n"
     "2 on error.\n",
     RunDiff, kDiffOptions},
};

// Resolves a name against this file's table through CommandIn.
const Command& CommandNamed(std::string_view name) { return CommandIn(kCommands, name); }

} // namespace

// Gives callers the whole command table as a span.
std::span<const Command> DataFileCommands() { return kCommands; }

} // namespace corvane::cli
