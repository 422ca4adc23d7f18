/*
 * Plans and carries out writing a snapshot back to the controller. ApplySnapshot reads the
 * controller's current state for the requested parts. PlanApply compares that state with the
 * source and turns the differences into code writes (through PlanCodes) and whole-file writes.
 * WritePlan then sends them: codes one by one through a CodeWriter governed by ApplyRules, then
 * each file as an uploaded dump image through SendFile. The current state is saved to a backup
 * folder before the first write, and any stop reports through WrittenAndNot which codes and files
 * went and which did not, leaving program mode when it was entered.
 */
#include "controllerfiles/apply.h"

#include "comm/comprotocol.h"
#include "comm/portstatus.h"
#include "common/cformat.h"
#include "common/interaction.h"
#include "common/ipv4.h"
#include "common/progress.h"
#include "configdoc/controltextcodes.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/valuerecords.h"
#include "controllerfiles/registry.h"
#include "controllerfiles/snapshotfolder.h"
#include "device/connection.h"
#include "device/writeback.h"
#include "dictionary/dbentry.h"
#include "dictionary/dbparam.h"
#include "dictionary/directories.h"
#include "transfer/controllerfile.h"
#include "transfer/transferrun.h"

#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <set>

namespace corvane {
namespace {

// One side of a planned code write as the plan lists it: the held value in quotes, or "(no value)"
// when the code holds none, with ", level N" appended when withLevel is set; e.g. "\"12\", level
// 2".
std::string Side(const DBParam& p, const CCorvaneDoc& doc, bool withLevel)
{
    std::string text = p.hasValue() ? "\"" + HeldValueText(p, doc) + "\"" : std::string("(no value)");
    if (withLevel)
        text += CFormat(", level %d", p.SecurityLevel(doc.images()));
    return text;
}

// Names a differing code as "directory number, directory name | description", the prefix of every
// unwritable message.
std::string CodeName(const Difference& d)
{
    return CFormat("%d %s | %s", d.directory, std::string(DirectoryName(d.directory)).c_str(), d.description.c_str());
}

// The code writes of the comparison's configuration rows (source as A), in
// chain order: a code's value row and level row make one write.
void PlanCodes(const CCorvaneDoc& source, const CCorvaneDoc& current, const ApplyOptions& options, ApplyPlan& plan)
{
    // Both chains are indexed by the difference's chainIndex, so a difference past the end of
    // either one is skipped rather than read out of range.
    const auto codes = source.chain().all();
    const auto now = current.chain().all();
    // Keyed by chain index, so the writes come out of the map in chain order and a code's value
    // and level differences merge into a single entry.
    std::map<std::size_t, CodeWrite> writes;
    std::map<std::size_t, const Difference*> identities;
    std::set<std::size_t> noValue; // codes
    for (const Difference& d : plan.comparison.differences) {
        if (d.document != SnapshotPart::Config || d.chainIndex >= codes.size() || d.chainIndex >= now.size())
            continue;
        const DBParam& p = codes[d.chainIndex];
        const DBParam& q = now[d.chainIndex];
        // Differences on codes the source holds no value for are only counted, once per code
        // through the set, for the summary line at the end.
        if (d.writability == Writability::NotAsked) {
            noValue.insert(d.chainIndex);
            continue;
        }
        // An unwritable difference becomes a message naming what the controller keeps and why; a
        // level difference also names the source's level, since d.b is the controller's side and
        // d.a the source's.
        if (d.writability == Writability::Impossible) {
            plan.unwritable.push_back(
                d.field == "level"
                    ? CFormat("%s keeps its security level %s: %s, and the source has %s", CodeName(d).c_str(),
                              d.b.c_str(), d.notWritable.c_str(), d.a.c_str())
                    : CFormat("%s keeps its value %s: %s", CodeName(d).c_str(), d.b.c_str(), d.notWritable.c_str()));
            continue;
        }
        // The level is shown on both sides of the write only for codes that carry a security level
        // and whose instance is at most 1.
        const bool hasLevel = p.hasSecurityLevel() && p.instance() <= 1;
        // The first difference of a code creates its write, with before taken from the
        // controller's current value and after from the source; later ones only set the value or
        // level flag.
        auto [write, added] = writes.try_emplace(d.chainIndex);
        if (added)
            write->second = {d.chainIndex, d.directory, d.code, d.description, false, false,
                             Side(q, current, hasLevel), Side(p, source, hasLevel)};
        (d.field == "level" ? write->second.level : write->second.value) = true;
        // Any one identity difference marks the whole code, value and level together.
        if (d.identity)
            identities[d.chainIndex] = &d;
    }
    // A code that identifies the controller is moved to leftAlone with both sides shown, unless
    // the options ask to include identity codes; every other write goes to the plan.
    for (auto& [index, write] : writes) {
        if (identities.count(index) && !options.includeIdentity) {
            plan.leftAlone.push_back(CFormat("%d %s | %s is left as it is (it identifies the controller): %s; "
                                             "the source has %s",
                                             write.directory, std::string(DirectoryName(write.directory)).c_str(),
                                             write.description.c_str(), write.before.c_str(), write.after.c_str()));
            continue;
        }
        plan.codes.push_back(std::move(write));
    }
    // One summary line for all codes without a source value, e.g. "3 code(s) the source holds no
    // value of are left as they are."
    if (!noValue.empty())
        plan.leftAlone.push_back(
            CFormat("%zu code(s) the source holds no value of are left as they are.", noValue.size()));
}

// The parts a snapshot holds.
SnapshotParts HeldParts(const Snapshot& snapshot)
{
    SnapshotParts parts;
    // The config part has no fileId and counts as held when the snapshot has a config document;
    // every other part counts when its file is in the snapshot.
    for (const SnapshotPartInfo& info : kSnapshotParts)
        if (info.fileId ? snapshot.file(*info.fileId) != nullptr : snapshot.config != nullptr)
            parts.add(info.part);
    return parts;
}

// The file goes as a dump's image, kept and put back when its upload does not
// complete. `changed`: the controller's file is not as it was after a failed
// or cancelled upload.
Outcome SendFile(const FileWrite& write, const ControllerFileTarget& target, Progress& progress,
                 const TransferRunOptions& transfers, bool& changed)
{
    const ControllerFileKind& kind = ControllerFileOf(write.id).kind;
    // The image is written to a file in a scratch directory, which is removed when scratch goes
    // out of scope after the upload has read it.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return Outcome::Failed("Cannot create temporary file");
    const std::string path = scratch.filePath(kind.localName).toStdString();
    SilentInteraction quiet;
    // Writing the local image asks nothing of the user; a failure there returns before any
    // transfer, so the controller is untouched and changed stays as the caller set it.
    if (const Outcome written = WriteDumpImage({Outcome::Completed(), write.image}, path, quiet); !written.completed())
        return written;
    progress.setText(CFormat("Sending %s", kind.remoteName));
    auto job = MakeDumpJob(target, kind.remotePath(), path, static_cast<std::uint32_t>(write.image.size()));
    Outcome outcome = RunTransfer(*job, progress, transfers);
    // The restore text and the changed flag are read before the job is disposed of, since the job
    // object is gone afterwards.
    const std::string restored = job->restoreText;
    changed = job->remoteChanged;
    StopAndDispose(job.release());
    // When the upload did not complete, the note of what was put back is appended to the outcome's
    // message, separated by a blank only if there is a message.
    if (!outcome.completed() && !restored.empty())
        outcome.message += (outcome.message.empty() ? "" : " ") + restored;
    if (outcome.failed())
        outcome.message = std::string(kind.remoteName) + ": " + outcome.message;
    return outcome;
}

// "Written: 2 of 5 codes, EQUATION.CFG. Not written: 3 codes, TRANSRPT.CFG."
// for a run that stopped; the first sentence alone when all went, the
// second when nothing did.
std::string WrittenAndNot(const ApplyPlan& plan, const std::vector<DoneWrite>& done)
{
    // Each done code write is one entry with file false, so counting them gives the codes written;
    // files are marked by their plan index.
    std::size_t codes = 0;
    std::vector<bool> fileDone(plan.files.size(), false);
    for (const DoneWrite& d : done) {
        if (d.file)
            fileDone[d.index] = true;
        else
            ++codes;
    }
    const auto list = [&](bool written) {
        std::vector<std::string> parts;
        // Example: with 5 planned codes and 2 done, the written list says "2 of 5 code(s)" and the
        // unwritten list "3 code(s)"; when all 5 went, the written list says just "5 code(s)" and
        // the unwritten list has no code part.
        const std::size_t count = written ? codes : plan.codes.size() - codes;
        if (count > 0)
            parts.push_back(written && count < plan.codes.size()
                                ? CFormat("%zu of %zu code(s)", count, plan.codes.size())
                                : CFormat("%zu code(s)", count));
        // Files follow the codes by remote name, each placed in the list that matches whether its
        // upload completed.
        for (std::size_t i = 0; i < plan.files.size(); ++i)
            if (fileDone[i] == written)
                parts.emplace_back(ControllerFileOf(plan.files[i].id).kind.remoteName);
        std::string text;
        for (const std::string& part : parts)
            text += (text.empty() ? "" : ", ") + part;
        return text;
    };
    const std::string written = list(true);
    const std::string left = list(false);
    // An empty written list means no code and no file went, whatever the plan held.
    if (written.empty())
        return "Nothing was written; the controller is as it was.";
    return "Written: " + written + "." + (left.empty() ? std::string() : " Not written: " + left + ".");
}

// The reply code of the last rejection; 0 when the framing keeps none.
int RejectionCode(const ComProtocol& protocol)
{
    // Only the Halvard framing keeps a reply code; any other protocol gives 0, which never matches
    // the no-access code.
    const auto* halvard = dynamic_cast<const HalvardProtocol*>(&protocol);
    return halvard ? halvard->replyCode : 0;
}

// "NO95": the link has no program-mode access.
constexpr int kSecurityAccessNotAvailable = 95;

// An apply asks nothing: a refusal is an exception, any other failure stops it.
// A refusal is an exception and the apply goes on; a port failure asks
// abort, retry or ignore, as a dump does (a device error stops at once).
class ApplyRules : public WriteRules {
public:
    ApplyRules(const ComProtocol& protocol, Interaction& ui) : protocol_(protocol), ui_(ui) {}

    std::string stopMessage; // why the last failure stopped the run
    // Until the controller took a write: a refusal for want of program-mode
    // access stops the run (noAccess) before anything is written.
    bool firstWrite = true;
    bool noAccess = false;

    // Chooses how the CodeWriter goes on after a failed exchange, adding to exceptions the lines
    // the result reports.
    WriteStep failed(const WriteFailure& failure, std::vector<std::string>& exceptions) override
    {
        const CodeToWrite& code = failure.code;
        // Only the first code's write can detect missing program-mode access: WritePlan clears
        // firstWrite after it, so from the second code on a 95 rejection is handled like any other
        // rejection.
        if (firstWrite && failure.sent && failure.status == StatusRejected &&
            RejectionCode(protocol_) == kSecurityAccessNotAvailable) {
            noAccess = true;
            return WriteStep::Stop;
        }
        // Read-back exchanges are named in the stop message but add no exception line when
        // rejected or ignored.
        const bool readBack =
            failure.exchange == WriteExchange::ReadBackValue || failure.exchange == WriteExchange::ReadBackLevel;
        const std::string levelText = CFormat("Unable to set security level %d for %s %s", code.level,
                                              std::string(DirectoryName(code.param->directory())).c_str(),
                                              code.name.c_str());
        // A rejection of a sent request is an exception for value and level writes, and the run
        // goes on with the next code.
        if (failure.sent && failure.status == StatusRejected) {
            if (failure.exchange == WriteExchange::Value)
                exceptions.push_back(CFormat("Unable to write %s", code.name.c_str()));
            else if (failure.exchange == WriteExchange::Level)
                exceptions.push_back(levelText);
            return WriteStep::Next;
        }
        // Set before every path that can stop, so WritePlan has the status text to report
        // whichever way the run ends.
        stopMessage = CFormat("%s while %s %s", protocol_.LastStatusText().c_str(),
                              readBack ? "reading back" : "writing", code.name.c_str());
        // A request that was never sent, or a reply that could not be received, stops the run at
        // once without asking.
        if (!failure.sent || failure.status == StatusReceiveError)
            return WriteStep::Stop;
        // Any other failure asks the user; Abort, or any answer other than Retry or Ignore, stops
        // the run.
        switch (ui_.ask(protocol_.LastStatusText(), "Corvane", Buttons::AbortRetryIgnore, MessageIcon::Warning)) {
        case Answer::Retry: return WriteStep::Retry;
        // Ignoring a failed value write also skips that code's level write; ignoring a failed
        // level write records that the level could not be set.
        case Answer::Ignore:
            if (failure.exchange == WriteExchange::Value) {
                exceptions.push_back(CFormat("Ignored %s", code.name.c_str()));
                return WriteStep::SkipLevel;
            }
            if (failure.exchange == WriteExchange::Level)
                exceptions.push_back(levelText);
            return WriteStep::Next;
        default: return WriteStep::Stop;
        }
    }

private:
    const ComProtocol& protocol_;
    Interaction& ui_;
};

} // namespace

// Builds the plan without writing anything; the outcome fails only when a file that must be built
// from its edited document cannot be built, and the message then names that document.
OutcomeWith<ApplyPlan> PlanApply(const Snapshot& source, const Snapshot& current, const ApplyOptions& options,
                                 Interaction& ui)
{
    OutcomeWith<ApplyPlan> planned;
    ApplyPlan& plan = planned.value;
    // The controller was read for the source's parts: those both hold are compared.
    CompareOptions compared;
    // Starting from no parts, only those held by both snapshots are compared, so a part missing on
    // either side gives no differences and no writes.
    compared.parts = SnapshotParts::None();
    const SnapshotParts inSource = HeldParts(source);
    const SnapshotParts inCurrent = HeldParts(current);
    for (const SnapshotPartInfo& info : kSnapshotParts)
        if (inSource.has(info.part) && inCurrent.has(info.part))
            compared.parts.add(info.part);
    plan.comparison = CompareSnapshots(source, current, compared, ui);
    if (source.config && current.config)
        PlanCodes(*source.config, *current.config, options, plan);
    for (const SnapshotFile& wanted : source.files) {
        const SnapshotPart part = PartOfFile(wanted.id).part;
        if (!compared.parts.has(part))
            continue;
        const ControllerFileEntry& entry = ControllerFileOf(wanted.id);
        const auto& differences = plan.comparison.differences;
        // A file is written when its part has a writable difference or when the comparison could
        // not compare that file.
        const bool differs =
            std::any_of(differences.begin(), differences.end(),
                        [&](const Difference& d) { return d.document == part && d.writable(); }) ||
            std::ranges::find(plan.comparison.filesNotCompared, wanted.id) != plan.comparison.filesNotCompared.end();
        // A file the source does not hold is never written or removed; when the controller holds
        // it, the plan only notes that it is left as it is.
        if (!wanted.present) {
            if (std::any_of(differences.begin(), differences.end(),
                            [&](const Difference& d) { return d.document == part && d.field == "file"; }))
                plan.leftAlone.push_back(std::string("The controller has ") + entry.kind.remoteName +
                                         ", which the source has not; it is left as it is.");
            continue;
        }
        if (!differs)
            continue;
        FileWrite write{wanted.id, wanted.image, wanted.fromDocument(), {}};
        // A file from an edited document is rebuilt now, so the plan carries the image that will
        // be sent, with what the rebuild could not keep in buildLoss.
        if (wanted.fromDocument()) {
            NullProgress quiet;
            auto built = entry.buildFromDocument(wanted.documentPath, ui, quiet);
            if (!built.completed()) {
                planned.outcome = built.outcome;
                planned.outcome.message = wanted.documentPath + ": " + built.outcome.message;
                return planned;
            }
            write.image = std::move(built.value);
            write.buildLoss = wanted.buildLoss;
        }
        plan.files.push_back(std::move(write));
    }
    return planned;
}

// One line per planned write, codes first, in the form "config | 5 Name | description | value and
// level | before -> after", then files with their size and where their image came from.
std::vector<std::string> PlanLines(const ApplyPlan& plan)
{
    std::vector<std::string> lines;
    for (const CodeWrite& w : plan.codes)
        lines.push_back(CFormat("config | %d %s | %s | %s%s%s | %s -> %s", w.directory,
                                std::string(DirectoryName(w.directory)).c_str(), w.description.c_str(),
                                w.value ? "value" : "", w.value && w.level ? " and " : "", w.level ? "level" : "",
                                w.before.c_str(), w.after.c_str()));
    for (const FileWrite& f : plan.files)
        lines.push_back(CFormat("%s | %s | %zu bytes, %s%s", PartOfFile(f.id).name,
                                ControllerFileOf(f.id).kind.remoteName, f.image.size(),
                                f.rebuilt ? "built from the edited document" : "the snapshot's image",
                                f.buildLoss.empty() ? "" : ("; it loses what the document cannot hold: " + f.buildLoss).c_str()));
    return lines;
}

// Carries out a plan: codes first, optionally read back, then program mode is left with "LO", then
// the files in plan order. Every early return except the no-access refusal goes through stop,
// which adds the written/not-written summary and leaves program mode when it was entered.
AppliedWrites WritePlan(const Snapshot& source, const ApplyPlan& plan, CCorvaneDoc& doc, ControllerLink& link,
                        const FileDestination& destination, Interaction& ui, Progress& progress,
                        const ApplyOptions& options)
{
    AppliedWrites applied;
    bool inProgramMode = false;
    // A stop says what was written and what not, then what became of program mode.
    const auto stop = [&](Outcome outcome) {
        outcome.message = WithNote(outcome.message, WrittenAndNot(plan, applied.done));
        if (inProgramMode)
            outcome.message = WithNote(outcome.message, LeaveProgramMode(doc, link));
        applied.changed = applied.changed || !applied.done.empty();
        static_cast<Outcome&>(applied) = std::move(outcome);
        progress.close();
        return applied;
    };
    // One progress step per code and per file; the read-back may change the range, so it is set
    // again afterwards.
    const int steps = static_cast<int>(plan.codes.size() + plan.files.size());
    progress.setTitle("Writing to Pellion.net...");
    progress.setRange(0, steps);
    progress.setStep(1);
    progress.setPosition(0);
    if (!plan.codes.empty()) {
        ComProtocol* protocol = link.protocol();
        // Code writes need a protocol and the source's config document, whose chain the plan's
        // indexes refer to.
        if (!protocol || !source.config)
            return stop(Outcome::Failed("Pellion.net not responding"));
        const CCorvaneDoc& values = *source.config;
        const auto codes = values.chain().all();
        ApplyRules rules(*protocol, ui);
        CodeWriter writer(*protocol, rules);
        // Program mode counts as entered if the link already had program access, or, through
        // ended, once the writer has sent anything.
        inProgramMode = link.state() == ConnectionState::ProgramAccess;
        // What was written stays on the controller.
        const auto ended = [&](Outcome outcome) {
            applied.exceptions = std::move(writer.exceptions());
            applied.codesWritten = writer.valuesWritten();
            inProgramMode = inProgramMode || writer.sentAny();
            return stop(std::move(outcome));
        };
        for (std::size_t i = 0; i < plan.codes.size(); ++i) {
            const CodeWrite& w = plan.codes[i];
            if (progress.cancelled())
                return ended(Outcome::Cancelled("The apply was cancelled."));
            const DBParam& p = codes[w.index];
            // The value stays empty and the level 0 unless the plan marks that part of the code as
            // differing.
            CodeToWrite code{&p, std::nullopt, 0, w.description};
            // A text goes as its stored characters: the listing's padding would be stored with it.
            if (w.value)
                code.value = p.entry().type == ValueType::Text ? ExactValueText(p, values.images())
                                                               : p.ValueText(values.images());
            if (w.level)
                code.level = p.SecurityLevel(values.images());
            const WriteStep step = writer.write(code);
            // A code counts as done when the controller took its value or its level, even if the
            // other part failed.
            if (const CodeWriter::Taken taken = writer.lastTaken(); taken.value || taken.level)
                applied.done.push_back({false, i, taken.value, taken.level});
            // The no-access refusal returns without stop, so no summary is added and no attempt is
            // made to leave program mode.
            if (rules.noAccess) {
                // Refused, so nothing was written and program mode was never entered.
                static_cast<Outcome&>(applied) = Outcome::Refused(
                    "Pellion.net answers but grants no program-mode access (" + protocol->LinkText() +
                    "); nothing was written.");
                progress.close();
                return applied;
            }
            // From here on a 95 rejection no longer means missing access; it is treated as an
            // ordinary rejection.
            rules.firstWrite = false;
            // Any step other than Next ends the run as a failure, with the message ApplyRules
            // kept.
            if (step != WriteStep::Next)
                return ended(Outcome::Failed(rules.stopMessage));
            progress.stepIt();
            progress.breathe();
        }
        // The read-back checks the written values against the controller; a cancel during it is
        // reported apart from a failure.
        if (options.verify) {
            const WriteStep read = writer.readBack(progress);
            if (read == WriteStep::Cancel)
                return ended(Outcome::Cancelled("The apply was cancelled while it read back the values it wrote."));
            if (read != WriteStep::Next)
                return ended(Outcome::Failed(rules.stopMessage));
            progress.setRange(0, steps);
            progress.setPosition(static_cast<int>(plan.codes.size()));
        }
        applied.exceptions = std::move(writer.exceptions());
        applied.codesWritten = writer.valuesWritten();
        // The controller leaves program mode and checks its entries.
        inProgramMode = false;
        // inProgramMode is already false, so a failed "LO" does not try to leave program mode
        // again, and its message says the controller stays in program mode; a rejected reply is
        // accepted like an OK one.
        std::string reply;
        const PortStatus status = protocol->Send("LO") ? protocol->Receive(reply) : StatusCannotOpen;
        if (status != StatusOk && status != StatusRejected)
            return stop(Outcome::Failed(WithNote(protocol->LastStatusText() + " after the values were written (LO)",
                                                 kStaysInProgramMode)));
    }
    // Every file goes to the document's controller address as a dotted quad, with the FTP port and
    // the access code ApplySnapshot asked for (empty when none was asked).
    const ControllerFileTarget target{DottedQuad(doc.controllerAddress), destination.ftpPort, destination.accessCode};
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        const FileWrite& f = plan.files[i];
        // Cancellation is checked before each file, so the summary lists exactly the files already
        // sent.
        if (progress.cancelRequested())
            return stop(Outcome::Cancelled(CFormat("The apply was cancelled before %s was sent.",
                                                   ControllerFileOf(f.id).kind.remoteName)));
        // cut reports that a failed or cancelled upload left the controller's file changed; this
        // marks the apply as having changed the controller even though the file is not counted as
        // done.
        bool cut = false;
        const Outcome sent = SendFile(f, target, progress, destination.transfers, cut);
        applied.changed = applied.changed || cut;
        if (!sent.completed())
            return stop(sent);
        applied.done.push_back({true, i});
        ++applied.filesWritten;
        progress.stepIt();
    }
    progress.close();
    applied.changed = applied.changed || !applied.done.empty();
    static_cast<Outcome&>(applied) = Outcome::Completed();
    return applied;
}

// Runs a whole apply: picks the parts that are both requested and held by the source, reads the
// controller's current state for them and plans. Unless only a check was asked or nothing differs,
// it then saves the current state and writes.
ApplyResult ApplySnapshot(const Snapshot& source, CCorvaneDoc& doc, ControllerLink& link, const ApplyRequest& request,
                          Interaction& ui, Progress& progress)
{
    ApplyResult result;
    const auto end = [&](Outcome outcome) {
        static_cast<Outcome&>(result) = std::move(outcome);
        return std::move(result);
    };
    SnapshotParts parts;
    for (const SnapshotPartInfo& info : kSnapshotParts)
        if (source.parts.has(info.part) && request.parts.has(info.part))
            parts.add(info.part);
    if (parts.empty())
        return end(Outcome::Refused("The source holds none of the parts to apply."));
    // A config holding refused control text stops the apply before the controller is read.
    if (parts.has(SnapshotPart::Config) && source.config)
        if (const std::string refusal = ControlTextRefusal(*source.config); !refusal.empty())
            return end(Outcome::Refused(refusal));

    SnapshotRequest read{parts, request.ftpPort, request.ftpClient, std::nullopt};
    // Files need an access code on a link whose commPort is 0; cancelling that question cancels
    // the apply with nothing read.
    if (parts.anyFile() && doc.commPort == 0) {
        read.accessCode = ui.askAccessCode();
        if (!read.accessCode)
            return end(Outcome::Cancelled());
    }
    TakenSnapshot current = TakeSnapshot(doc, link, read, ui, progress);
    if (!current.completed())
        return end(current.outcome);
    result.readExceptions = std::move(current.exceptions);

    auto planned = PlanApply(source, current.value, request.options, ui);
    if (!planned.completed())
        return end(planned.outcome);
    result.plan = std::move(planned.value);
    // A check request returns the plan without writing; so does an empty plan.
    if (request.check || result.plan.empty())
        return end(Outcome::Completed());

    // Files whose kind checks revision are checked against the controller before the backup is
    // made; a failed check ends the apply with nothing written.
    for (const FileWrite& f : result.plan.files)
        if (ControllerFileOf(f.id).kind.checksRevision)
            if (const Outcome same = CheckControllerRevision(ControllerFileOf(f.id).kind, doc, ui); !same.completed())
                return end(same);

    // The controller's state is kept before anything is written.
    SavedSnapshot saved = SaveSnapshotFolder(current.value, request.backupDir, ui);
    if (!saved.completed())
        return end(Outcome::Failed("The controller's state could not be kept, so nothing was written: " +
                                   saved.message));
    result.backupDir = request.backupDir;

    // The access code used to read the controller is also used to send files; a request that asked
    // for none sends an empty code.
    AppliedWrites written =
        WritePlan(source, result.plan, doc, link,
                  {request.ftpPort, read.accessCode.value_or(std::string()), request.transfers}, ui, progress,
                  request.options);
    result.exceptions = std::move(written.exceptions);
    result.codesWritten = written.codesWritten;
    result.filesWritten = written.filesWritten;
    result.done = std::move(written.done);
    result.changed = written.changed;
    return end(static_cast<Outcome&>(written));
}

} // namespace corvane
