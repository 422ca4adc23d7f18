/*
 * Runs the snapshot, compare and apply commands. Snapshot reads a controller's codes and
 * controller files into a new folder. Compare loads two sides, each a snapshot folder, a document
 * file or the controller read live, narrows both to the parts they share and lists the
 * differences. Apply loads a source, opens a link seeded from the source's own config, reads the
 * controller, then writes only what differs after keeping a backup. Shared helpers parse --only
 * and --type, reuse the TCP and FTP ports a manifest recorded when the link is the same address,
 * and turn differences and write plans into JSON.
 */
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
#include "reportcommands.h"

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

#include <algorithm>
#include <cstdio>

namespace corvane::cli {
namespace {

// Declared without help text; each command attaches its own wording through WithHelp, so one
// option reads correctly in snapshot, compare and apply.
constexpr Option kOnlyOption{"only", "LIST", OptionType::Choice};
// The word given here is checked by ParseSourceOptions against ReportLayoutNamed, so only a word
// that names a report layout gets past parsing.
constexpr Option kTypeOption{"type", "T", OptionType::Choice,
                             "a report layout (.rpb) is the transaction or prove report"};
constexpr Option kIncludeReadOnlyOption{"include-read-only", "", OptionType::Flag,
                                        "compare the read-only codes as well"};
constexpr Option kCheckOption{"check", "", OptionType::Flag, "write nothing: print what would be written"};
constexpr Option kBackupOption{"backup", "DIR", OptionType::Folder, "where the controller's state is kept first"};
constexpr Option kIncludeIdentityOption{"include-identity", "", OptionType::Flag,
                                        "write the identity codes as well"};
constexpr Option kNoVerifyOption{"no-verify", "", OptionType::Flag, "write the codes without reading them back"};

// One option table per command; the shared options (--only, --json) get help that matches what
// that command does with them.
constexpr Option kSnapshotOptions[] = {
    WithHelp(kOnlyOption, "a comma list of config, equations, transaction, prove, display,\n"
                          "translation, cards (default all)"),
    kCreateOption, WithHelp(kJsonOption, "print the manifest, \"folder\", \"exceptions\" and \"line\" as JSON")};
constexpr Option kCompareOptions[] = {
    WithHelp(kJsonOption, "{\"equal\": bool, \"differences\": [...], \"equalCount\": N,\n"
                          "\"problems\": [...], \"line\" when a side is the controller};\n"
                          "a difference has \"change\", \"writable\" (\"notWritable\": why\n"
                          "not), and for a file's line \"keyA\" and \"keyB\""),
    WithHelp(kOnlyOption, "compare only these parts"), kTypeOption, kIncludeReadOnlyOption};
constexpr Option kApplyOptions[] = {
    kCheckOption,
    WithHelp(kOnlyOption, "apply only these parts"),
    kBackupOption,
    kIncludeIdentityOption,
    kNoVerifyOption,
    WithHelp(kJsonOption, "{\"changed\", \"check\", \"written\", \"backup\", \"writes\", \"done\",\n"
                          "\"differences\", \"leftAlone\", \"unwritable\", \"exceptions\",\n"
                          "\"line\"}: \"writes\" is the plan, \"done\" the writes that\n"
                          "reached the controller (also after a stop); \"changed\"\n"
                          "whether anything on it changed"),
    kTypeOption};
// The reading commands get the FTP, link and deadline sets; apply's writing list has the same sets
// with kWaitSet added at its front.
constexpr const OptionSet* kReadingSets[] = {&kFtpSet, &kLinkSet, &kDeadlineSet};
constexpr const OptionSet* kWritingSets[] = {&kWaitSet, &kFtpSet, &kLinkSet, &kDeadlineSet};

// Declared ahead because the Run functions look up their own Command before kSnapshotCommands is
// defined at the end of the namespace.
const Command& SnapshotCommandNamed(std::string_view name);

// The positional word compare treats as the live controller instead of a path; naming it for both
// sides is refused as a usage error.
constexpr const char* kController = "controller";

// Shorthand for the std::string to QString conversion used for every text put into JSON output.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// --only, met with `all`; none (and the usage error printed) when it is bad.
std::optional<SnapshotParts> OnlyOption(const Command& command, const ParsedArgs& a)
{
    // No --only means every part, so snapshot, compare and apply act on everything by default.
    auto text = a.value(kOnlyOption);
    if (!text)
        return SnapshotParts::All();
    std::string error;
    auto parts = ParseSnapshotParts(*text, error);
    // On a bad list the usage error is printed here and nullopt is returned; callers then return
    // kExitUsage themselves, which is why UsageError's own result is discarded.
    if (!parts)
        (void)UsageError(command, error);
    return parts;
}

// --only and --type of compare and apply.
struct SourceOptions {
    // The parts --only named, or all of them when it was not given.
    SnapshotParts only;
    std::string type; // a report layout's kind, "transaction" or "prove"; empty when not given
};

// None (after the usage line) when one is bad.
std::optional<SourceOptions> ParseSourceOptions(const Command& command, const ParsedArgs& a)
{
    const auto only = OnlyOption(command, a);
    if (!only)
        return std::nullopt;
    // An absent --type becomes the empty string, which skips the check below; a non-empty word
    // must be one ReportLayoutNamed knows, so "prove" passes and any other word ends in a usage
    // error.
    SourceOptions options{*only, a.value(kTypeOption).value_or("")};
    if (!options.type.empty() && !ReportLayoutNamed(options.type)) {
        (void)UsageError(command, "--type takes transaction or prove, not \"" + options.type + "\"");
        return std::nullopt;
    }
    return options;
}

// Prints nothing for an empty list, so callers can call it unconditionally; `summary` is a format
// with one %zu that takes the count, and ShownList decides from that count which of the lines are
// printed.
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
    // A link option that cannot be parsed is a usage error, while a failure to apply the parsed
    // options below is an ordinary failure.
    LinkOptions options;
    if (const Checked checked = ParseLinkOptions(a, options); !checked.ok())
        return Fail(checked.message, kExitUsage);
    // The fields are set before ApplyLinkOptions runs, so the link options always get the last
    // word over these defaults and over `base`.
    s = BeginSession(options);
    // A new data file's settings (no contact runs before the link options are applied).
    s->doc->commPort = 1;
    s->doc->controllerAddress = 1;
    // The text character set always comes from the user's settings, never from `base`.
    s->doc->textCharSet = s->settings.value(settings::ViewTextCharSet);
    // `base` is the source's config document; when it exists, its port and controller address
    // choose the link, so a snapshot's config.mlb leads back to the controller it was taken from.
    if (base) {
        s->doc->commPort = base->commPort;
        s->doc->controllerAddress = base->controllerAddress;
    }
    if (const Checked applied = ApplyLinkOptions(options, *s->doc, s->link, s->stored); !applied.ok())
        return Fail(applied.message);
    // Nullopt means the session in `s` is ready; any exit code means the command must stop with
    // it.
    return std::nullopt;
}

// Whether a snapshot goes back over the link it was taken on: no option names
// another place and its manifest recorded the ports for this TCP/IP address
// (the data file keeps the address, not the ports).
bool OnRecordedLink(const ParsedArgs& a, const Snapshot& source, const Session& s)
{
    // A commPort of 0 is the TCP/IP case, the same test DefaultBackupDir uses. Example: with no
    // --tcp, --com or --device, and a manifest whose linkAddress equals the dotted form of the
    // data file's address, this is true and the recorded ports may be reused.
    return !a.has(kTcpOption) && !a.has(kComOption) && !a.has(kDeviceOption) && s.doc->commPort == 0 &&
           !source.linkAddress.empty() && DottedQuad(s.doc->controllerAddress) == source.linkAddress;
}

// The TCP port the manifest recorded, unless an option chose one.
void UseRecordedTcpPort(const ParsedArgs& a, const Snapshot& source, Session& s)
{
    // A recorded port of 0 counts as none recorded, and the session keeps the TCP port it already
    // has.
    if (OnRecordedLink(a, source, s) && source.linkTcpPort != 0)
        s.link.overrides.tcpPort = source.linkTcpPort;
}

// --ftp-port, else the FTP port the manifest recorded, else the settings'.
std::optional<std::uint16_t> FtpPortFor(const ParsedArgs& a, const Snapshot& source, const Session& s,
                                        std::string& error)
{
    // An explicit --ftp-port is checked first and always wins; only without it is a nonzero
    // recorded port used, and only on the recorded link.
    if (!a.has(kFtpPortOption) && OnRecordedLink(a, source, s) && source.linkFtpPort != 0)
        return source.linkFtpPort;
    // Falls back to FtpPortOption, which may fail, fill `error` and return nullopt; the callers
    // turn that into a usage error.
    return FtpPortOption(a, s.settings, error);
}

// Every difference gets the same six common fields. A config difference adds its directory, code,
// description and identity flag; a difference in any other part adds its controller file name and
// keys, with keyA and keyB set to null when empty. Used by compare and by apply's plan output.
QJsonObject DifferenceJson(const Difference& d)
{
    QJsonObject o{{"document", PartInfo(d.document).name}, {"field", Q(d.field)}, {"a", Q(d.a)}, {"b", Q(d.b)},
                  {"change", Q(d.change)}, {"writable", d.writable()}};
    if (d.document == SnapshotPart::Config) {
        o.insert("directory", d.directory);
        o.insert("code", d.code);
        o.insert("description", Q(d.description));
        o.insert("identity", d.identity);
    } else {
        // Relies on every part other than Config having a fileId in PartInfo, since the optional
        // is dereferenced without a check.
        o.insert("controllerFile", ControllerFileOf(*PartInfo(d.document).fileId).kind.remoteName);
        o.insert("key", Q(d.key));
        o.insert("keyA", d.keyA.empty() ? QJsonValue() : QJsonValue(Q(d.keyA)));
        o.insert("keyB", d.keyB.empty() ? QJsonValue() : QJsonValue(Q(d.keyB)));
    }
    // "notWritable" appears only on differences that cannot be written, carrying the reason.
    if (!d.writable())
        o.insert("notWritable", Q(d.notWritable));
    return o;
}

// ---- snapshot

int RunSnapshot(std::span<const std::string> args)
{
    // positional[1] below is DIR from the usage line; positional[0] is the data file the session
    // was opened on.
    const Command& command = SnapshotCommandNamed("snapshot");
    ParsedArgs a;
    std::unique_ptr<Session> s;
    if (auto exit = Open(command, args, 2, 0, a, s))
        return *exit;
    // Built on the session's link before any contact, so its json() can later report the line
    // used.
    LineReport lineReport(s->link);
    const auto parts = OnlyOption(command, a);
    if (!parts)
        return kExitUsage;
    std::string error;
    const auto ftpPort = FtpPortOption(a, s->settings, error);
    if (!ftpPort)
        return UsageError(command, error);
    const std::string& dir = a.positional[1];
    // The target folder is checked before the controller is read, so a DIR that cannot be used
    // fails without a long read first.
    if (const Checked free = CheckSnapshotTarget(dir); !free.ok())
        return Fail(free.message);

    AccessCodeInteraction ui(s->ui, a);
    TakenSnapshot taken = TakeSnapshot(*s->doc, s->link, {*parts, *ftpPort, {}, std::nullopt}, ui, s->progress);
    if (!taken.completed()) {
        // The outcome may carry no message; then only the generic line below is printed.
        if (!taken.outcome.message.empty())
            PrintFailure(taken.outcome.message);
        PrintError("The snapshot stopped before its end; nothing was written to " + dir + ".");
        return kExitFailure;
    }
    SavedSnapshot saved = SaveSnapshotFolder(taken.value, dir, s->ui);
    if (!saved.completed())
        return Fail(saved.message);

    // The manifest is read back from the saved folder, so the JSON output is what was written. The
    // read's result is ignored: a failed read leaves the buffer empty, QJsonDocument::fromJson
    // then gives a null document whose object() is empty, and the output still carries folder,
    // line and exceptions.
    std::vector<std::uint8_t> manifest;
    (void)ReadWholeFile((Q(dir) + "/" + kSnapshotManifest).toStdString(), manifest);
    if (a.has(kJsonOption)) {
        QJsonObject object = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(manifest.data()),
                                                                static_cast<qsizetype>(manifest.size())))
                                 .object();
        object.insert("folder", Q(dir));
        object.insert("line", lineReport.json());
        // An immediately invoked lambda builds the string list in place for
        // QJsonArray::fromStringList.
        object.insert("exceptions", QJsonArray::fromStringList([&] {
                          QStringList list;
                          for (const std::string& line : taken.exceptions)
                              list << Q(line);
                          return list;
                      }()));
        PrintJson(object);
    } else {
        std::string out;
        // The config line appears only when config was part of the snapshot.
        if (taken.value.config)
            out += CFormat("config       config.mlb  %d values\n", taken.value.config->valueCount());
        for (const SnapshotFile& f : taken.value.files) {
            const char* name = ControllerFileOf(f.id).kind.remoteName;
            // A present file prints its part, its controller file name and its size, with a decode
            // problem shown ahead of a build loss. An absent file prints "absent" in place of the
            // size, padded to the same 12-wide columns.
            out += f.present ? CFormat("%-12s %-12s %zu bytes%s\n", PartOfFile(f.id).name, name, f.image.size(),
                                       !f.decodeProblem.empty() ? ", not decoded"
                                       : !f.buildLoss.empty()   ? ", its document does not build back"
                                                                : "")
                             : CFormat("%-12s %-12s absent\n", PartOfFile(f.id).name, name);
        }
        PrintOut(out);
    }
    // Status lines go to stderr, so stdout holds only the listing or the JSON.
    PrintError("Snapshot written to " + dir + ".");
    PrintExceptions(taken.exceptions, "The controller did not give %zu code(s):");
    PrintExceptions(saved.decodeProblems, "%zu image(s) could not be turned into documents; the images are kept:");
    PrintExceptions(saved.buildLosses, "%zu document(s) cannot hold all of their images; the images are kept, "
                                       "and an edit of such a document loses the rest:");
    // The folder is written either way; a code not given, an image not decoded or a document that
    // loses content gives kExitExceptions in place of kExitOk.
    return taken.exceptions.empty() && saved.decodeProblems.empty() && saved.buildLosses.empty() ? kExitOk
                                                                                                  : kExitExceptions;
}

// ---- compare

// A side of compare: a snapshot folder or document file, or the controller
// (read into memory as a snapshot of `parts`).
struct Side {
    // The positional as given: a path or the controller word.
    std::string name;
    // Filled by LoadSnapshotSource for a path, or, for the controller side, from TakeSnapshot once
    // the other side is loaded.
    OutcomeWith<Snapshot> loaded;
};

int RunCompare(std::span<const std::string> args)
{
    const Command& command = SnapshotCommandNamed("compare");
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, 2, 2, a))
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
        // The controller side is skipped here and read afterwards, because the parts to read and
        // the link settings both come from the other side.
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
        // Only parts both held by the other side and allowed by --only are read. Example: the
        // other side is display.dpb and --only is absent, so only the display is read from the
        // controller.
        for (const SnapshotPartInfo& info : kSnapshotParts)
            if (other.parts.has(info.part) && only->has(info.part))
                parts.add(info.part);
        // The other side's config may be absent (a lone document file); OpenLink then uses a new
        // data file's settings. Usage errors keep kExitUsage, and any other failure becomes
        // kDiffFailure.
        if (auto exit = OpenLink(a, other.config.get(), s))
            return *exit == kExitUsage ? kExitUsage : kDiffFailure;
        UseRecordedTcpPort(a, other, *s);
        lineReport.emplace(s->link);
        std::string error;
        const auto ftpPort = FtpPortFor(a, other, *s, error);
        if (!ftpPort)
            return UsageError(command, error);
        AccessCodeInteraction ui(s->ui, a);
        TakenSnapshot taken = TakeSnapshot(*s->doc, s->link, {parts, *ftpPort, {}, std::nullopt}, ui, s->progress);
        if (!taken.completed())
            return Fail(taken.outcome.message.empty() ? "The controller could not be read." : taken.outcome.message,
                        kDiffFailure);
        // Only the OutcomeWith<Snapshot> part of the taken snapshot is moved into the side.
        sides[controllerSide].loaded = std::move(static_cast<OutcomeWith<Snapshot>&>(taken));
    }
    // --only narrows both sides, and a document file alone narrows the other
    // side to its part: the parts left are compared, and one that only one
    // side holds is not compared.
    SnapshotParts compared = *only;
    // Folders and the controller do not narrow; each document file side cuts `compared` to the
    // parts it holds. Example: A is a full folder and B is equations.eqb, so only equations are
    // compared.
    for (int i = 0; i < 2; ++i)
        if (i != controllerSide && !IsSnapshotFolder(sides[i].name)) {
            SnapshotParts narrowed;
            for (const SnapshotPartInfo& info : kSnapshotParts)
                if (compared.has(info.part) && sides[i].loaded.value.parts.has(info.part))
                    narrowed.add(info.part);
            compared = narrowed;
        }
    // Both sides are trimmed to `compared`: config is dropped when it is not compared, files of
    // other parts are erased, and `parts` becomes the intersection, so CompareSnapshots sees only
    // the chosen parts.
    for (Side& side : sides) {
        Snapshot& snapshot = side.loaded.value;
        if (!compared.has(SnapshotPart::Config))
            snapshot.config.reset();
        std::erase_if(snapshot.files, [&](const SnapshotFile& f) { return !compared.has(PartOfFile(f.id).part); });
        SnapshotParts held;
        for (const SnapshotPartInfo& info : kSnapshotParts)
            if (snapshot.parts.has(info.part) && compared.has(info.part))
                held.add(info.part);
        snapshot.parts = held;
    }

    CompareOptions options;
    options.includeReadOnly = a.has(kIncludeReadOnlyOption);
    options.parts = compared;
    // The controller's side is what apply would write over.
    options.sourceIsB = controllerSide == 0;
    // sides[0] is always A and sides[1] B, in the order of the command line.
    const Comparison comparison = CompareSnapshots(sides[0].loaded.value, sides[1].loaded.value, options, quiet);
    if (a.has(kJsonOption)) {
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
    // Only differences whose writability is Impossible are counted for the summary's extra
    // sentence.
    const auto unwritable = std::count_if(comparison.differences.begin(), comparison.differences.end(),
                                          [](const Difference& d) { return d.writability == Writability::Impossible; });
    PrintError(CFormat("%zu difference(s), %d the same.", comparison.differences.size(), comparison.equalCount) +
               (unwritable > 0 ? CFormat(" %d cannot be written to a controller.", static_cast<int>(unwritable))
                                : std::string()));
    // Problems outrank differences: any part not compared gives kDiffFailure even when nothing
    // differs; otherwise any difference gives kDiffDifferent.
    if (!comparison.problems.empty())
        return kDiffFailure;
    return comparison.differences.empty() ? kExitOk : kDiffDifferent;
}

// ---- apply

// SOURCE-backup-CONTROLLER-TIME beside SOURCE: runs against several
// controllers at once each get their own.
std::string DefaultBackupDir(const std::string& source, const CCorvaneDoc& doc)
{
    // The path is made absolute and cleaned, so the backup lands beside the source even when a
    // relative path was given.
    QString path = QDir::cleanPath(QFileInfo(Q(source)).absoluteFilePath());
    if (!QFileInfo(path).isDir()) {
        const QFileInfo file(path);
        // A file's last suffix is dropped: /data/site.mlb becomes /data/site, while a folder path
        // is kept whole.
        path = file.absolutePath() + "/" + file.completeBaseName();
    }
    // A TCP/IP link is named by its dotted address; a serial one by port and address, so commPort
    // 3 with address 7 gives "COM3-7".
    const std::string controller = doc.commPort == 0 ? DottedQuad(doc.controllerAddress)
                                                     : CFormat("COM%d-%u", doc.commPort, doc.controllerAddress);
    const QString base = path + "-backup-" + Q(controller) + "-" + Q(CompactSnapshotTime());
    QString chosen = base;
    // Numbered suffixes start at 2 until a free name is found: base, then base-2, base-3 and so
    // on.
    for (int n = 2; QFileInfo::exists(chosen); ++n)
        chosen = base + "-" + QString::number(n);
    return chosen.toStdString();
}

// value and level are passed separately from `w`, so a plan entry shows the planned flags and a
// done entry the flags the controller took.
QJsonObject CodeWriteJson(const CodeWrite& w, bool value, bool level)
{
    return {{"document", "config"},
            {"directory", w.directory},
            {"code", w.code},
            {"description", Q(w.description)},
            {"value", value},
            {"level", level},
            {"before", Q(w.before)},
            {"after", Q(w.after)}};
}

QJsonObject FileWriteJson(const FileWrite& f)
{
    QJsonObject write{{"document", PartOfFile(f.id).name},
                      {"controllerFile", ControllerFileOf(f.id).kind.remoteName},
                      {"size", static_cast<qint64>(f.image.size())},
                      {"rebuilt", f.rebuilt}};
    // "buildLoss" appears only when rebuilding the document lost something.
    if (!f.buildLoss.empty())
        write.insert("buildLoss", Q(f.buildLoss));
    return write;
}

// "writes" is the plan; "done" what of it reached the controller (a code
// with what the controller took of it: its value, its level).
QJsonObject PlanJson(const ApplyResult& result, bool check)
{
    QJsonArray writes;
    for (const CodeWrite& w : result.plan.codes)
        writes.append(CodeWriteJson(w, w.value, w.level));
    for (const FileWrite& f : result.plan.files)
        writes.append(FileWriteJson(f));
    QJsonArray done;
    // Each DoneWrite points by index into plan.files or plan.codes, chosen by its file flag, so
    // the entries of "done" repeat plan entries in the order they reached the controller.
    for (const DoneWrite& d : result.done)
        done.append(d.file ? FileWriteJson(result.plan.files[d.index])
                           : CodeWriteJson(result.plan.codes[d.index], d.value, d.level));
    QJsonArray differences;
    for (const Difference& d : result.plan.comparison.differences)
        differences.append(DifferenceJson(d));
    const auto strings = [](const std::vector<std::string>& lines) {
        QJsonArray array;
        for (const std::string& line : lines)
            array.append(Q(line));
        return array;
    };
    // Under --check, "changed" tells whether the plan would change anything; "written" is true
    // only for a real apply that completed with a non-empty plan.
    return {{"changed", check ? !result.plan.empty() : result.changed},
            {"check", check},
            {"written", !check && result.completed() && !result.plan.empty()},
            {"backup", result.backupDir.empty() ? QJsonValue() : QJsonValue(Q(result.backupDir))},
            {"writes", writes},
            {"done", done},
            {"differences", differences},
            {"leftAlone", strings(result.plan.leftAlone)},
            {"unwritable", strings(result.plan.unwritable)},
            {"exceptions", strings(result.exceptions)}};
}

int RunApply(std::span<const std::string> args)
{
    const Command& command = SnapshotCommandNamed("apply");
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, 1, 1, a))
        return *exit;
    const auto options = ParseSourceOptions(command, a);
    if (!options)
        return kExitUsage;
    const SnapshotParts* only = &options->only;
    const std::string& type = options->type;
    const std::string& sourcePath = a.positional[0];
    StderrInteraction quiet;
    // The source is loaded before any link is opened, because its config chooses the link and its
    // manifest the ports.
    OutcomeWith<Snapshot> source = LoadSnapshotSource(sourcePath, type, quiet);
    if (!source.completed())
        return Fail(source.outcome.message);

    std::unique_ptr<Session> s;
    // Unlike compare, OpenLink's exit code is returned unchanged.
    if (auto exit = OpenLink(a, source.value.config.get(), s))
        return *exit;
    UseRecordedTcpPort(a, source.value, *s);
    LineReport lineReport(s->link);
    std::string error;
    const auto ftpPort = FtpPortFor(a, source.value, *s, error);
    if (!ftpPort)
        return UsageError(command, error);
    // --check writes nothing: a read, which takes no lock.
    if (!a.has(kCheckOption) && !HoldController(*s, a, "apply"))
        return kExitFailure;
    ApplyRequest request;
    request.options.includeIdentity = a.has(kIncludeIdentityOption);
    request.options.verify = !a.has(kNoVerifyOption);
    request.parts = *only;
    request.check = a.has(kCheckOption);
    // value_or's argument is evaluated in every case, so a default name is always computed, also
    // when --backup is given.
    request.backupDir = a.value(kBackupOption).value_or(DefaultBackupDir(sourcePath, *s->doc));
    request.ftpPort = *ftpPort;

    request.transfers = WatchedByCtrlC();

    AccessCodeInteraction ui(s->ui, a);
    const ApplyResult result = ApplySnapshot(source.value, *s->doc, s->link, request, ui, s->progress);
    if (a.has(kJsonOption)) {
        // The plan is printed when the apply completed, or when it stopped after a backup was
        // kept, so a stopped apply still shows its plan and what was done.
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
    // Codes left alone are always listed on stderr, whatever the outcome.
    for (const std::string& line : result.plan.leftAlone)
        PrintError(line);
    PrintExceptions(result.readExceptions, "The controller did not give %zu code(s) while it was read:");
    if (!result.backupDir.empty())
        PrintError("The controller's state before the apply is kept in " + result.backupDir +
                   "; \"corvane-cli apply " + result.backupDir + "\" puts it back.");
    if (!result.completed()) {
        if (!result.message.empty())
            PrintFailure(result.message);
        // A refusal once the writes were due (no program-mode access) says so itself.
        if (!result.refused() || result.backupDir.empty())
            PrintError(result.changed ? "The apply stopped before its end; the controller holds part of it."
                                      : "The apply stopped; nothing was written.");
        return kExitFailure;
    }
    // What the source asks for and no write can give: the controller goes on differing.
    const std::vector<std::string>& unwritable = result.plan.unwritable;
    const char* unwritableSummary = "The controller cannot take %zu difference(s); it still differs from the source:";
    // An empty plan with unwritable differences still ends in kExitExceptions, since the
    // controller keeps differing from the source.
    if (result.plan.empty()) {
        if (!unwritable.empty()) {
            PrintExceptions(unwritable, unwritableSummary);
            return kExitExceptions;
        }
        PrintError("Nothing to write: the controller already matches " + sourcePath + ".");
        return kExitOk;
    }
    // --check reports the planned counts and exits as a real apply would on unwritable
    // differences, with nothing sent.
    if (request.check) {
        PrintError(CFormat("Would write %zu code(s) and %zu file(s); nothing was written (--check).",
                           result.plan.codes.size(), result.plan.files.size()));
        PrintExceptions(unwritable, unwritableSummary);
        return unwritable.empty() ? kExitOk : kExitExceptions;
    }
    // The counts come from what was written, not from the plan's size.
    PrintError(CFormat("Wrote %d code(s) and %d file(s).", result.codesWritten, result.filesWritten));
    // Printed only when there were code writes that could have been read back.
    if (!request.options.verify && result.codesWritten > 0)
        PrintError("The code writes were not read back (--no-verify).");
    PrintExceptions(result.exceptions, "The controller refused or changed %zu write(s):");
    PrintExceptions(unwritable, unwritableSummary);
    // Refused or altered writes and unwritable differences each give kExitExceptions.
    return result.exceptions.empty() && unwritable.empty() ? kExitOk : kExitExceptions;
}

// Each entry gives the name, usage line, one-line summary, help text, runner, option table and
// option sets; SnapshotCommandNamed finds the entries here by name.
constexpr Command kSnapshotCommands[] = {
    {"snapshot", "snapshot FILE.mlb DIR [LINK OPTIONS] [--only LIST] [--json] [--deadline SECONDS]",
     "back up the whole controller into a new folder",
     "Reads the whole controller of FILE.mlb's link into the new folder DIR, in one\n"
     "operation: every code's value and security level (as read does) into config.mlb,\n"
     "the six controller files over one FTP login exactly as downloaded into images/\n"
     "(EQUATION.CFG, TRANSRPT.CFG, PROVERPT.CFG, USERDISP.CFG, LANGUAGE.CFG,\n"
     "CARDDATA.CFG), each decoded into its document (equations.eqb, transaction.rpb,\n"
     "prove.rpb, display.dpb, translation.lgb, cards.txt), and manifest.json: the tool\n"
     "revision, the time, the link as used (TCP/IP: address, TCP port and FTP port;\n"
     "serial: COM port and address), the firmware CRC \"GP\" gives, and each file's\n"
     "size and CRC-32; a file the controller does not have is recorded as absent. Each\n"
     "document is built again and compared with its image: one that does not build\n"
     "back byte for byte is marked in the manifest (\"buildsBack\": false,\n"
     "\"buildDifference\", and \"buildLosesContent\" when the content differs, as for\n"
     "a text longer than the document holds). FILE.mlb is not changed.\n"
     "The folder is written under a temporary name and moved into place, so a\n"
     "snapshot that fails leaves nothing under DIR's name; DIR must not exist, or be\n"
     "an empty folder that can be written to (it is kept, with its permissions).\n"
     "Prints one line per part (--json: the manifest and \"folder\"). Exits 3 when\n"
     "the controller did not give some codes, an image could not be decoded or a\n"
     "document loses content when built back (named on stderr; the images are kept).\n",
     RunSnapshot, kSnapshotOptions, kReadingSets, 17},
    {"compare", "compare A B [LINK OPTIONS] [--json] [--include-read-only] [--deadline SECONDS]",
     "list what differs between snapshots, files and the controller",
     "A and B are each a snapshot folder, a document file of one kind (FILE.mlb, .eqb,\n"
     ".rpb with --type, .dpb, .lgb, cards.txt, or a controller file such as\n"
     "EQUATION.CFG), or the word \"controller\": the controller of the link options (or\n"
     "of the other side's config.mlb), read into memory as snapshot reads it, the parts\n"
     "the other side holds; a document file alone compares its part only. Prints one\n"
     "line per difference, in each editor's terms: \"config | DIR NAME | CODE\n"
     "DESCRIPTION | value|level | A: ... | B: ...\" (identity codes marked\n"
     "\"(identity)\"), \"equations | line 3 | added|removed|changed | A: ... | B: ...\",\n"
     "report and display items by line and column, translation texts by index, cards\n"
     "by ID; lines are aligned as a text diff aligns them, so an inserted line is one\n"
     "\"added\" row. Values are compared as the controller holds them: a text without\n"
     "the blanks a dump pads it with, a number at its code's precision (shown as \"PC\"\n"
     "would send it). A difference apply cannot write to the controller (a security\n"
     "level 0, a read-only code) ends in \"| not written: REASON\"; the other side of\n"
     "\"controller\", or else A, is the one apply would write. Two controller files are\n"
     "the same when their images are the same bytes, or else when their content is.\n"
     "Read-only codes (101 Date, 102 Time ...) tell the controller's state and are left\n"
     "out unless --include-read-only. A part only one side holds is not compared\n"
     "(\"Not compared: display: only in A\").\n"
     "Exits 0 when equal, 1 when different, 2 on trouble (a side that cannot be read,\n"
     "a part not compared).\n",
     RunCompare, kCompareOptions, kReadingSets},
    {"apply",
     "apply SOURCE [LINK OPTIONS] [--check] [--only LIST] [--backup DIR] [--include-identity] [--no-verify] [--wait "
     "SECONDS] [--json] [--deadline SECONDS]",
     "make the controller match a snapshot, writing only what differs",
     "SOURCE is a snapshot folder or one document file. A folder's files are checked\n"
     "first against its manifest (size and CRC-32) and read through; a damaged one\n"
     "refuses the apply before anything is sent. Reads the controller's current\n"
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
     "write. The link is SOURCE's config.mlb's, with the TCP and FTP ports a snapshot's\n"
     "manifest recorded for its address; link options replace them.\n"
     "Exits 0 when done or nothing to do, 1 when it failed, 3 when the controller\n"
     "refused some codes or read them back otherwise, or when the source asks for what\n"
     "the controller cannot take, such as a security level 0 (named on stderr).\n",
     RunApply, kApplyOptions, kWritingSets, 21},
};

// Looked up by name in kSnapshotCommands through CommandIn.
const Command& SnapshotCommandNamed(std::string_view name) { return CommandIn(kSnapshotCommands, name); }

} // namespace

// The table is exported whole for the command dispatcher, and each entry carries its own runner.
std::span<const Command> SnapshotCommands() { return kSnapshotCommands; }

} // namespace corvane::cli
