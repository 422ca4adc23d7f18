#include "snapshotcommands.h"

#include "args.h"
#include "changelock.h"
#include "clidoc.h"
#include "commandgroup.h"
#include "ftpaccess.h"
#include "jsonoutput.h"
#include "linereport.h"
#include "linkoptions.h"
#include "linksession.h"

#include "common/atomicfile.h"
#include "common/cformat.h"
#include "common/ipv4.h"
#include "common/shownlist.h"
#include "configdoc/valuerecords.h"
#include "controllerfiles/apply.h"
#include "controllerfiles/compare.h"
#include "controllerfiles/registry.h"
#include "controllerfiles/snapshot.h"
#include "controllerfiles/snapshotfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace corvane::cli {
namespace {

const Command& SnapshotCommandNamed(std::string_view name);

constexpr const char* kController = "controller";

void PrintOut(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

int Fail(const std::string& message, int exit = kExitFailure)
{
    PrintError(message);
    return exit;
}

// --only, met with `all`; none (and the usage error printed) when it is bad.
std::optional<SnapshotParts> OnlyOption(const Command& command, const ParsedArgs& a)
{
    auto text = a.value("only");
    if (!text)
        return SnapshotParts::All();
    std::string error;
    auto parts = ParseSnapshotParts(*text, error);
    if (!parts)
        (void)UsageError(command, error);
    return parts;
}

// --only and --type of compare and apply.
struct SourceOptions {
    SnapshotParts only;
    std::string type; // a report layout's kind, "transaction" or "prove"; empty when not given
};

// None (after the usage line) when one is bad.
std::optional<SourceOptions> ParseSourceOptions(const Command& command, const ParsedArgs& a)
{
    const auto only = OnlyOption(command, a);
    if (!only)
        return std::nullopt;
    SourceOptions options{*only, a.value("type").value_or("")};
    if (!options.type.empty() && options.type != "transaction" && options.type != "prove") {
        (void)UsageError(command, "--type takes transaction or prove, not \"" + options.type + "\"");
        return std::nullopt;
    }
    return options;
}

void PrintExceptions(const std::vector<std::string>& lines, const char* summary)
{
    if (lines.empty())
        return;
    PrintError(CFormat(summary, lines.size()));
    for (const std::string& line : ShownList(lines.size(), [&](std::size_t i) { return lines[i]; }))
        PrintError("  " + line);
}

// A session on a document of its own: `base`'s link settings (a new data
// file's when none), then the link options.
std::optional<int> OpenLink(const ParsedArgs& a, const CCorvaneDoc* base, std::unique_ptr<Session>& s)
{
    LinkOptions options;
    if (const Checked checked = ParseLinkOptions(a, options); !checked.ok())
        return Fail(checked.message, kExitUsage);
    s = BeginSession(options);
    // A new data file's settings (no contact runs before the link options are applied).
    s->doc->commPort = 1;
    s->doc->controllerAddress = 1;
    s->doc->textCharSet = s->settings.value(settings::ViewTextCharSet);
    if (base) {
        s->doc->commPort = base->commPort;
        s->doc->controllerAddress = base->controllerAddress;
    }
    if (const Checked applied = ApplyLinkOptions(options, *s->doc, s->link, s->stored); !applied.ok())
        return Fail(applied.message);
    return std::nullopt;
}

QJsonObject DifferenceJson(const Difference& d)
{
    QJsonObject o{{"document", PartInfo(d.document).name}, {"field", Q(d.field)}, {"a", Q(d.a)}, {"b", Q(d.b)}};
    if (d.document == SnapshotPart::Config) {
        o.insert("directory", d.directory);
        o.insert("code", d.code);
        o.insert("description", Q(d.description));
        o.insert("identity", d.identity);
    } else {
        o.insert("controllerFile", ControllerFileOf(*PartInfo(d.document).fileId).kind.remoteName);
        o.insert("key", Q(d.key));
    }
    return o;
}

// ---- snapshot

int RunSnapshot(std::span<const std::string> args)
{
    const Command& command = SnapshotCommandNamed("snapshot");
    ParsedArgs a;
    std::unique_ptr<Session> s;
    if (auto exit = Open(command, args,
                         {{"ftp-port", true}, {"access-code-file", true}, {"only", true}, kJsonOption,
                          {"create", false}, kDeadlineOption},
                         2, 0, false, a, s))
        return *exit;
    LineReport lineReport(s->link);
    const auto parts = OnlyOption(command, a);
    if (!parts)
        return kExitUsage;
    std::string error;
    const auto ftpPort = FtpPortOption(a, s->settings, error);
    if (!ftpPort)
        return UsageError(command, error);
    const std::string& dir = a.positional[1];
    if (const Checked free = CheckSnapshotTarget(dir); !free.ok())
        return Fail(free.message);

    AccessCodeInteraction ui(s->ui, a);
    TakenSnapshot taken = TakeSnapshot(*s->doc, s->link, {*parts, *ftpPort, {}, std::nullopt}, ui, s->progress);
    if (!taken.completed()) {
        if (!taken.outcome.message.empty())
            PrintError(taken.outcome.message);
        PrintError("The snapshot stopped before its end; nothing was written to " + dir + ".");
        return kExitFailure;
    }
    SavedSnapshot saved = SaveSnapshotFolder(taken.value, dir, s->ui);
    if (!saved.completed())
        return Fail(saved.message);

    std::vector<std::uint8_t> manifest;
    (void)ReadWholeFile((Q(dir) + "/" + kSnapshotManifest).toStdString(), manifest);
    if (a.has("json")) {
        QJsonObject object = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(manifest.data()),
                                                                static_cast<qsizetype>(manifest.size())))
                                 .object();
        object.insert("folder", Q(dir));
        object.insert("line", lineReport.json());
        object.insert("exceptions", QJsonArray::fromStringList([&] {
                          QStringList list;
                          for (const std::string& line : taken.exceptions)
                              list << Q(line);
                          return list;
                      }()));
        PrintJson(object);
    } else {
        std::string out;
        if (taken.value.config)
            out += CFormat("config       config.mlb  %d values\n", taken.value.config->valueCount());
        for (const SnapshotFile& f : taken.value.files) {
            const char* name = ControllerFileOf(f.id).kind.remoteName;
            out += f.present ? CFormat("%-12s %-12s %zu bytes%s\n", PartOfFile(f.id).name, name, f.image.size(),
                                       f.decodeProblem.empty() ? "" : ", not decoded")
                             : CFormat("%-12s %-12s absent\n", PartOfFile(f.id).name, name);
        }
        PrintOut(out);
    }
    PrintError("Snapshot written to " + dir + ".");
    PrintExceptions(taken.exceptions, "The controller did not give %zu code(s):");
    PrintExceptions(saved.decodeProblems, "%zu image(s) could not be turned into documents; the images are kept:");
    return taken.exceptions.empty() && saved.decodeProblems.empty() ? kExitOk : kExitExceptions;
}

// ---- compare

// A side of compare: a snapshot folder or document file, or the controller
// (read into memory as a snapshot of `parts`).
struct Side {
    std::string name;
    OutcomeWith<Snapshot> loaded;
};

int RunCompare(std::span<const std::string> args)
{
    const Command& command = SnapshotCommandNamed("compare");
    ParsedArgs a;
    const auto definitions = LinkOptionDefs({{"ftp-port", true},
                                             {"access-code-file", true},
                                             {"only", true},
                                             {"type", true},
                                             kJsonOption,
                                             {"include-read-only", false},
                                             kDeadlineOption});
    if (auto exit = BeginCommand(command, args, definitions, 2, 2, a, LinkOptionsHelp(definitions)))
        return *exit;
    const auto source = ParseSourceOptions(command, a);
    if (!source)
        return kExitUsage;
    const SnapshotParts* only = &source->only;
    const std::string& type = source->type;
    if (a.positional[0] == kController && a.positional[1] == kController)
        return UsageError(command, "compare a controller with a snapshot or a file, not with itself");

    StderrInteraction quiet;
    Side sides[2];
    int controllerSide = -1;
    // The controller side's session and its line, kept to the end for the result.
    std::unique_ptr<Session> s;
    std::optional<LineReport> lineReport;
    for (int i = 0; i < 2; ++i) {
        sides[i].name = a.positional[static_cast<std::size_t>(i)];
        if (sides[i].name == kController) {
            controllerSide = i;
            continue;
        }
        sides[i].loaded = LoadSnapshotSource(sides[i].name, type, quiet);
        if (!sides[i].loaded.completed())
            return Fail(sides[i].loaded.outcome.message, kDiffFailure);
    }
    if (controllerSide >= 0) {
        const Snapshot& other = sides[1 - controllerSide].loaded.value;
        SnapshotParts parts;
        for (const SnapshotPartInfo& info : kSnapshotParts)
            if (other.parts.has(info.part) && only->has(info.part))
                parts.add(info.part);
        if (auto exit = OpenLink(a, other.config.get(), s))
            return *exit == kExitUsage ? kExitUsage : kDiffFailure;
        lineReport.emplace(s->link);
        std::string error;
        const auto ftpPort = FtpPortOption(a, s->settings, error);
        if (!ftpPort)
            return UsageError(command, error);
        AccessCodeInteraction ui(s->ui, a);
        TakenSnapshot taken = TakeSnapshot(*s->doc, s->link, {parts, *ftpPort, {}, std::nullopt}, ui, s->progress);
        if (!taken.completed())
            return Fail(taken.outcome.message.empty() ? "The controller could not be read." : taken.outcome.message,
                        kDiffFailure);
        sides[controllerSide].loaded = std::move(static_cast<OutcomeWith<Snapshot>&>(taken));
    }
    // --only narrows both sides.
    for (Side& side : sides) {
        Snapshot& snapshot = side.loaded.value;
        if (!only->has(SnapshotPart::Config))
            snapshot.config.reset();
        std::erase_if(snapshot.files, [&](const SnapshotFile& f) { return !only->has(PartOfFile(f.id).part); });
    }

    const Comparison comparison = CompareSnapshots(sides[0].loaded.value, sides[1].loaded.value,
                                                   {a.has("include-read-only")}, quiet);
    if (a.has("json")) {
        QJsonArray differences;
        for (const Difference& d : comparison.differences)
            differences.append(DifferenceJson(d));
        QJsonArray problems;
        for (const std::string& p : comparison.problems)
            problems.append(Q(p));
        QJsonObject result{{"equal", comparison.equal()},
                           {"differences", differences},
                           {"equalCount", comparison.equalCount},
                           {"problems", problems}};
        if (lineReport)
            result.insert("line", lineReport->json());
        PrintJson(result);
    } else {
        std::string out;
        for (const Difference& d : comparison.differences)
            out += DifferenceLine(d) + "\n";
        PrintOut(out);
    }
    for (const std::string& p : comparison.problems)
        PrintError("Not compared: " + p);
    PrintError(CFormat("%zu difference(s), %d the same.", comparison.differences.size(), comparison.equalCount));
    if (!comparison.problems.empty())
        return kDiffFailure;
    return comparison.differences.empty() ? kExitOk : kDiffDifferent;
}

// ---- apply

// SOURCE-backup-CONTROLLER-TIME beside SOURCE: runs against several
// controllers at once each get their own.
std::string DefaultBackupDir(const std::string& source, const CCorvaneDoc& doc)
{
    QString path = QDir::cleanPath(QFileInfo(Q(source)).absoluteFilePath());
    if (!QFileInfo(path).isDir()) {
        const QFileInfo file(path);
        path = file.absolutePath() + "/" + file.completeBaseName();
    }
    const std::string controller = doc.commPort == 0 ? DottedQuad(doc.controllerAddress)
                                                     : CFormat("COM%d-%u", doc.commPort, doc.controllerAddress);
    const QString base = path + "-backup-" + Q(controller) + "-" + Q(CompactSnapshotTime());
    QString chosen = base;
    for (int n = 2; QFileInfo::exists(chosen); ++n)
        chosen = base + "-" + QString::number(n);
    return chosen.toStdString();
}

QJsonObject PlanJson(const ApplyResult& result, bool check)
{
    QJsonArray writes;
    for (const CodeWrite& w : result.plan.codes)
        writes.append(QJsonObject{{"document", "config"},
                                  {"directory", w.directory},
                                  {"code", w.code},
                                  {"description", Q(w.description)},
                                  {"value", w.value},
                                  {"level", w.level},
                                  {"before", Q(w.before)},
                                  {"after", Q(w.after)}});
    for (const FileWrite& f : result.plan.files)
        writes.append(QJsonObject{{"document", PartOfFile(f.id).name},
                                  {"controllerFile", ControllerFileOf(f.id).kind.remoteName},
                                  {"size", static_cast<qint64>(f.image.size())},
                                  {"rebuilt", f.rebuilt}});
    QJsonArray differences;
    for (const Difference& d : result.plan.comparison.differences)
        differences.append(DifferenceJson(d));
    const auto strings = [](const std::vector<std::string>& lines) {
        QJsonArray array;
        for (const std::string& line : lines)
            array.append(Q(line));
        return array;
    };
    return {{"changed", !result.plan.empty()},
            {"check", check},
            {"written", !check && result.completed() && !result.plan.empty()},
            {"backup", result.backupDir.empty() ? QJsonValue() : QJsonValue(Q(result.backupDir))},
            {"writes", writes},
            {"differences", differences},
            {"leftAlone", strings(result.plan.leftAlone)},
            {"exceptions", strings(result.exceptions)}};
}

int RunApply(std::span<const std::string> args)
{
    const Command& command = SnapshotCommandNamed("apply");
    ParsedArgs a;
    const auto definitions = LinkOptionDefs({{"ftp-port", true},
                                             {"access-code-file", true},
                                             {"only", true},
                                             {"type", true},
                                             {"check", false},
                                             {"backup", true},
                                             {"include-identity", false},
                                             {"no-verify", false},
                                             kWaitOption,
                                             kJsonOption,
                                             kDeadlineOption});
    if (auto exit = BeginCommand(command, args, definitions, 1, 1, a, LinkOptionsHelp(definitions)))
        return *exit;
    const auto options = ParseSourceOptions(command, a);
    if (!options)
        return kExitUsage;
    const SnapshotParts* only = &options->only;
    const std::string& type = options->type;
    const std::string& sourcePath = a.positional[0];
    StderrInteraction quiet;
    OutcomeWith<Snapshot> source = LoadSnapshotSource(sourcePath, type, quiet);
    if (!source.completed())
        return Fail(source.outcome.message);

    std::unique_ptr<Session> s;
    if (auto exit = OpenLink(a, source.value.config.get(), s))
        return *exit;
    LineReport lineReport(s->link);
    std::string error;
    const auto ftpPort = FtpPortOption(a, s->settings, error);
    if (!ftpPort)
        return UsageError(command, error);
    // --check writes nothing: a read, which takes no lock.
    if (!a.has("check") && !HoldController(*s, a, "apply"))
        return kExitFailure;
    ApplyRequest request;
    request.options.includeIdentity = a.has("include-identity");
    request.options.verify = !a.has("no-verify");
    request.parts = *only;
    request.check = a.has("check");
    request.backupDir = a.value("backup").value_or(DefaultBackupDir(sourcePath, *s->doc));
    request.ftpPort = *ftpPort;

    AccessCodeInteraction ui(s->ui, a);
    const ApplyResult result = ApplySnapshot(source.value, *s->doc, s->link, request, ui, s->progress);
    if (a.has("json")) {
        if (result.completed() || !result.backupDir.empty()) {
            QJsonObject plan = PlanJson(result, request.check);
            plan.insert("line", lineReport.json());
            PrintJson(plan);
        }
    } else if (result.completed() || !result.backupDir.empty()) {
        std::string out;
        for (const std::string& line : PlanLines(result.plan))
            out += line + "\n";
        PrintOut(out);
    }
    for (const std::string& line : result.plan.leftAlone)
        PrintError(line);
    PrintExceptions(result.readExceptions, "The controller did not give %zu code(s) while it was read:");
    if (!result.backupDir.empty())
        PrintError("The controller's state before the apply is kept in " + result.backupDir +
                   "; \"corvane-cli apply " + result.backupDir + "\" puts it back.");
    if (!result.completed()) {
        if (!result.message.empty())
            PrintError(result.message);
        PrintError(result.backupDir.empty() ? "The apply stopped; nothing was written."
                                            : "The apply stopped before its end; the controller holds part of it.");
        return kExitFailure;
    }
    if (result.plan.empty()) {
        PrintError("Nothing to write: the controller already matches " + sourcePath + ".");
        return kExitOk;
    }
    if (request.check) {
        PrintError(CFormat("Would write %zu code(s) and %zu file(s); nothing was written (--check).",
                           result.plan.codes.size(), result.plan.files.size()));
        return kExitOk;
    }
    PrintError(CFormat("Wrote %d code(s) and %d file(s).", result.codesWritten, result.filesWritten));
    if (!request.options.verify && result.codesWritten > 0)
        PrintError("The code writes were not read back (--no-verify).");
    PrintExceptions(result.exceptions, "The controller refused or changed %zu write(s):");
    return result.exceptions.empty() ? kExitOk : kExitExceptions;
}

constexpr Command kSnapshotCommands[] = {
    {"snapshot", "snapshot FILE.mlb DIR [LINK OPTIONS] [--only LIST] [--json] [--deadline SECONDS]",
     "back up the whole controller into a new folder",
     "Reads the whole controller of FILE.mlb's link into the new folder DIR, in one\n"
     "operation: every code's value and security level (as read does) into config.mlb,\n"
     "the six controller files over one FTP login exactly as downloaded into images/\n"
     "(EQUATION.CFG, TRANSRPT.CFG, PROVERPT.CFG, USERDISP.CFG, LANGUAGE.CFG,\n"
     "CARDDATA.CFG), each decoded into its document (equations.eqb, transaction.rpb,\n"
     "prove.rpb, display.dpb, translation.lgb, cards.txt), and manifest.json: the tool\n"
     "revision, the time, the link, the firmware CRC \"GP\" gives, and each file's size\n"
     "and CRC-32; a file the controller does not have is recorded as absent. FILE.mlb\n"
     "is not changed. The folder is written under a temporary name and renamed into\n"
     "place, so a snapshot that fails leaves nothing under DIR's name; DIR must not\n"
     "exist, or be empty. Prints one line per part (--json: the manifest and\n"
     "\"folder\"). Exits 3 when the controller did not give some codes or an image\n"
     "could not be decoded (named on stderr; the images are kept).\n"
     "  --only LIST    a comma list of config, equations, transaction, prove, display,\n"
     "                 translation, cards (default all)\n"
     "  --create       start from a new data file when FILE.mlb does not exist\n"
     "  --json         print the manifest, \"folder\", \"exceptions\" and \"line\" as JSON\n"
     "  --ftp-port N          the controller's FTP port (default: the settings' FtpPort, 21)\n"
     "  --access-code-file F  read the access code from the first line of F (\"/dev/stdin\"\n"
     "                        for a pipe); else it is typed at the terminal, unseen\n",
     RunSnapshot},
    {"compare", "compare A B [LINK OPTIONS] [--json] [--include-read-only] [--deadline SECONDS]",
     "list what differs between snapshots, files and the controller",
     "A and B are each a snapshot folder, a document file of one kind (FILE.mlb, .eqb,\n"
     ".rpb with --type, .dpb, .lgb, cards.txt, or a controller file such as\n"
     "EQUATION.CFG), or the word \"controller\": the controller of the link options (or\n"
     "of the other side's config.mlb), read into memory as snapshot reads it, the parts\n"
     "the other side holds. Prints one line per difference, in each editor's terms:\n"
     "\"config | DIR NAME | CODE DESCRIPTION | value|level | A: ... | B: ...\" (identity\n"
     "codes marked \"(identity)\"), \"equations | line 3 | A: ... | B: ...\", report and\n"
     "display items by line and column, translation texts by index, cards by ID.\n"
     "Two controller files are the same when their images are the same bytes, or\n"
     "else when their content is. Read-only codes (101 Date, 102 Time ...) tell the\n"
     "controller's state and are left out unless --include-read-only.\n"
     "Exits 0 when equal, 1 when different, 2 on trouble (a side that cannot be read).\n"
     "  --json               {\"equal\": bool, \"differences\": [...], \"equalCount\": N,\n"
     "                       \"problems\": [...], \"line\" when a side is the controller}\n"
     "  --only LIST          compare only these parts\n"
     "  --type T             a report layout (.rpb) is the transaction or prove report\n"
     "  --include-read-only  compare the read-only codes as well\n"
     "  --ftp-port N          the controller's FTP port (default: the settings' FtpPort, 21)\n"
     "  --access-code-file F  read the access code from the first line of F (\"/dev/stdin\"\n"
     "                        for a pipe); else it is typed at the terminal, unseen\n",
     RunCompare},
    {"apply",
     "apply SOURCE [LINK OPTIONS] [--check] [--only LIST] [--backup DIR] [--include-identity] [--no-verify] [--wait "
     "SECONDS] [--json] [--deadline SECONDS]",
     "make the controller match a snapshot, writing only what differs",
     "SOURCE is a snapshot folder or one document file. Reads the controller's current\n"
     "state (the parts SOURCE holds), then writes only what differs: the codes whose\n"
     "value differs (\"PC\", and \"XC\" where the security level differs), read back,\n"
     "then \"LO\"; then the controller files whose content differs. A file not edited\n"
     "since the snapshot goes back as the exact bytes of its image; an edited document\n"
     "is built anew. Before writing, the controller's state is kept as a snapshot in\n"
     "--backup DIR (default: SOURCE-backup-ADDRESS-TIME beside SOURCE), named on\n"
     "stderr, so that \"apply DIR\" puts it back. Codes that identify the controller\n"
     "(121 Position ID, 721 IP Address, 722 Netmask, 723 Gateway) are left as they are\n"
     "unless --include-identity; read-only codes are never written. A controller that\n"
     "already matches gets nothing written (\"Nothing to write\"). Prints one line per\n"
     "write. The link is SOURCE's config.mlb's, replaced by the link options.\n"
     "Exits 0 when done or nothing to do, 1 when it failed, 3 when the controller\n"
     "refused some codes or read them back otherwise (named on stderr).\n"
     "  --check            write nothing: print what would be written\n"
     "  --only LIST        apply only these parts\n"
     "  --backup DIR       where the controller's state is kept first\n"
     "  --include-identity write the identity codes as well\n"
     "  --no-verify        write the codes without reading them back\n"
     "  --json             {\"changed\", \"check\", \"written\", \"backup\", \"writes\",\n"
     "                     \"differences\", \"leftAlone\", \"exceptions\", \"line\"}\n"
     "  --type T           a report layout (.rpb) is the transaction or prove report\n"
     "  --ftp-port N          the controller's FTP port (default: the settings' FtpPort, 21)\n"
     "  --access-code-file F  read the access code from the first line of F (\"/dev/stdin\"\n"
     "                        for a pipe); else it is typed at the terminal, unseen\n",
     RunApply},
};

const Command& SnapshotCommandNamed(std::string_view name) { return CommandIn(kSnapshotCommands, name); }

} // namespace

std::span<const Command> SnapshotCommands() { return kSnapshotCommands; }

} // namespace corvane::cli
