#include "device/readdump.h"

#include "comm/portstatus.h"
#include "common/cformat.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "common/shownlist.h"
#include "configdoc/controltextcodes.h"
#include "configdoc/corvanedoc.h"
#include "device/connection.h"
#include "device/writeback.h"
#include "dictionary/directories.h"

#include <optional>
#include <span>
#include <string>

namespace corvane {
namespace {

enum class Scope { Folder, All };

// The codes a command walks and the progress total it shows.
struct CodeRange {
    std::span<DBParam> codes;
    int total = 0;
};

CodeRange RangeOf(CCorvaneDoc& doc, Scope scope)
{
    auto all = doc.chain().all();
    auto from = [&](const DBParam* first, const DBParam* end) {
        const auto begin = static_cast<std::size_t>(first - all.data());
        const auto stop = end ? static_cast<std::size_t>(end - all.data()) : all.size();
        return all.subspan(begin, stop - begin);
    };
    if (scope == Scope::All)
        return {all, doc.programCodeCount()};
    int d = doc.currentDirectory();
    if (d < 0 || d >= kDirectoryCount)
        d = 1;
    if (d == kConfigurationDirectory) {
        int total = 0;
        for (int i = 1; i <= 4; ++i)
            total += static_cast<int>(doc.chain().directory(i).size());
        return {from(doc.chain().head(1), doc.chain().head(5)), total};
    }
    if (d == kRecipeDirectory)
        return {from(doc.chain().head(kFirstRecipe), nullptr),
                static_cast<int>(doc.chain().directory(kFirstRecipe).size()) * 12};
    auto codes = doc.chain().directory(d);
    return {codes, static_cast<int>(codes.size())};
}

// Codes the meter directory of the other stream owns.
bool SkippedByMeterRule(const DBParam& p)
{
    return (p.directory() == kBlendMeterDirectory && p.isWildOnly()) ||
           (p.directory() == kWildMeterDirectory && p.isBlendOnly());
}

// The whole description names a code in messages.
std::string Named(const DBParam& p) { return std::string(p.description()); }

using Step = WriteStep;

// What one command works with; its interaction remembers the last message shown.
struct Run {
    CCorvaneDoc& doc;
    ControllerLink& link;
    Progress& progress;
    Scope scope;
    bool reading;
    TrackingInteraction ui;
    std::vector<std::string> exceptions; // the codes that did not move

    ComProtocol& protocol() const { return *link.protocol(); }
    const std::string& lastMessage() const { return ui.lastMessage(); }

    void show(const std::string& text, MessageIcon icon = MessageIcon::None) { ui.showMessage(text, "Corvane", icon); }
    Answer ask(const std::string& text, Buttons buttons)
    {
        return ui.ask(text, "Corvane", buttons, MessageIcon::Warning);
    }
    // The protocol's error box for the last exchange.
    Answer report(const std::optional<std::string>& caption, Buttons buttons)
    {
        return protocol().ReportError(ui, caption, buttons);
    }
};

// Opens the progress window and contacts the controller; false when it does not answer.
bool Start(Run& run, int total)
{
    Progress& progress = run.progress;
    progress.setTitle(run.reading ? "Reading Pellion.net..." : "Writing to Pellion.net...");
    progress.setText(CFormat(run.reading ? "Reading data to %s" : "Writing data from %s", run.doc.title().c_str()));
    // The state tells; the contact's own reason is not what the person sees here.
    (void)run.link.Contact(run.doc, true);
    if (run.link.state() < ConnectionState::ReadAccess || !run.link.protocol()) {
        run.show("Pellion.net not responding", MessageIcon::Warning);
        progress.close();
        return false;
    }
    progress.setRange(0, total);
    progress.setStep(1);
    progress.setPosition(0);
    return true;
}

// Walks the range: `each` for every code the meter rule leaves (again on
// Retry), the progress bar after every code, and the window's Cancel after
// every code processed. Next at the end of the range; a Cancel of the window
// ends without a message.
template <class Each>
Step Walk(Run& run, const CodeRange& range, Each&& each)
{
    for (DBParam& p : range.codes) {
        const bool processed = !SkippedByMeterRule(p);
        if (processed) {
            run.ui.forget(); // a stop reports its own message, or none
            Step step;
            do {
                step = each(p);
            } while (step == Step::Retry);
            if (step != Step::Next)
                return step;
        }
        run.progress.stepIt();
        run.progress.breathe();
        if (processed && run.progress.cancelled()) {
            run.ui.forget();
            return Step::Cancel;
        }
    }
    return Step::Next;
}

ValueTransfer Ended(Outcome outcome, Run& run) { return {std::move(outcome), std::move(run.exceptions)}; }

ValueTransfer Completed(Run& run)
{
    const std::string done = "Transfer Complete!";
    run.progress.finish(done);
    return Ended(Outcome::Completed(done), run);
}

// --- reading

// One code of a read. Folder reads take the level of the first instance only.
Step ReadCode(Run& run, DBParam& p)
{
    CCorvaneDoc& doc = run.doc;
    ComProtocol& protocol = run.protocol();
    const std::string command = CodeCommand("PV", p);
    if (!protocol.Send(command)) {
        // The read stops whichever button is pressed.
        (void)run.report(CFormat("Error in transmission of %s", Named(p).c_str()), Buttons::OkCancel);
        return Step::Stop;
    }
    std::string reply;
    std::string value;
    const PortStatus status = protocol.Receive(reply);
    if (status == StatusOk) {
        value = reply.size() > kReplyValuePosition ? reply.substr(kReplyValuePosition) : std::string();
    } else if (status == StatusRejected) {
        const std::string text = CFormat("Unable to read %s", Named(p).c_str());
        run.exceptions.push_back(text);
        if (run.scope == Scope::Folder)
            run.show(text);
        else if (run.report(text, Buttons::OkCancel) == Answer::Cancel)
            return Step::Cancel;
    } else {
        switch (run.ask(protocol.LastStatusText(), Buttons::AbortRetryIgnore)) {
        case Answer::Retry: return Step::Retry;
        case Answer::Ignore: run.exceptions.push_back(CFormat("Ignored %s", Named(p).c_str())); break;
        default:
            doc.updateAllViews();
            doc.setModified();
            return Step::Stop;
        }
    }
    p.SetValueFromText(doc.images(), value);
    p.setHasValue();

    const int lastInstance = run.scope == Scope::Folder ? 0 : 1;
    if (!p.hasSecurityLevel() || p.instance() > lastInstance)
        return Step::Next;
    std::string levelCommand = command;
    levelCommand[0] = 'X';
    if (!protocol.Send(levelCommand))
        return Step::Stop;
    std::string levelReply;
    const PortStatus levelStatus = protocol.Receive(levelReply);
    if (levelStatus == StatusOk) {
        // Levels run from 0 to 3; any other character keeps the stored level.
        if (levelReply.size() > kReplyValuePosition && levelReply[kReplyValuePosition] >= '0' &&
            levelReply[kReplyValuePosition] <= '3')
            p.SetSecurityLevel(doc.images(), levelReply[kReplyValuePosition] - '0');
    } else if (levelStatus != StatusRejected) {
        // A level that could not be read keeps the stored one.
        switch (run.report(std::nullopt, Buttons::AbortRetryIgnore)) {
        case Answer::Retry: return Step::Retry;
        case Answer::Ignore: break;
        default: return Step::Stop;
        }
    }
    return Step::Next;
}

ValueTransfer Read(Run& run, const CodeRange& range)
{
    const Step step = Walk(run, range, [&](DBParam& p) { return ReadCode(run, p); });
    if (step != Step::Next) {
        // Values read before a Cancel are kept.
        if (step == Step::Cancel)
            run.doc.setModified();
        run.progress.close();
        return Ended(step == Step::Stop ? Outcome::Failed(run.lastMessage()) : Outcome::Cancelled(run.lastMessage()),
                     run);
    }
    run.doc.updateAllViews();
    run.doc.setModified();
    return Completed(run);
}

// --- dumping

// What a dump shows and asks when an exchange fails; the read back asks what a read asks.
class DumpRules : public WriteRules {
public:
    explicit DumpRules(Run& run) : run_(run) {}

    WriteStep failed(const WriteFailure& failure, std::vector<std::string>& exceptions) override
    {
        const DBParam& p = *failure.code.param;
        switch (failure.exchange) {
        case WriteExchange::Value: return valueFailed(failure, p, exceptions);
        case WriteExchange::Level: {
            const std::string text = CFormat("Unable to set security level %d for %s %s", failure.code.level,
                                             std::string(DirectoryName(p.directory())).c_str(), Named(p).c_str());
            exceptions.push_back(text);
            run_.show(text + "\n");
            return Step::Next;
        }
        case WriteExchange::ReadBackValue:
        case WriteExchange::ReadBackLevel: return readBackFailed(failure, p);
        }
        return Step::Stop;
    }

private:
    Step valueFailed(const WriteFailure& failure, const DBParam& p, std::vector<std::string>& exceptions)
    {
        const bool all = run_.scope == Scope::All;
        if (!failure.sent) {
            run_.show(CFormat("Error in transmission of %s", Named(p).c_str()));
            return Step::Stop;
        }
        if (failure.status == StatusRejected) {
            const std::string text = CFormat("Unable to write %s", Named(p).c_str());
            exceptions.push_back(text);
            if (all) {
                // A read-only code is sent but expected back refused: the end
                // text names it with the others, without a box of its own.
                if (!p.isReadOnly())
                    run_.show(text);
                return Step::SkipLevel;
            }
            return run_.report(text, Buttons::OkCancel) == Answer::Cancel ? Step::Cancel : Step::Next;
        }
        switch (run_.ask(run_.protocol().LastStatusText(), Buttons::AbortRetryIgnore)) {
        case Answer::Retry: return Step::Retry;
        case Answer::Ignore:
            exceptions.push_back(CFormat("Ignored %s", Named(p).c_str()));
            return all ? Step::SkipLevel : Step::Next;
        default:
            run_.doc.updateAllViews();
            return Step::Stop;
        }
    }

    Step readBackFailed(const WriteFailure& failure, const DBParam& p)
    {
        if (!failure.sent) {
            (void)run_.report(CFormat("Error in transmission of %s", Named(p).c_str()), Buttons::OkCancel);
            return Step::Stop;
        }
        if (failure.status == StatusRejected)
            return Step::Next;
        const Answer answer = failure.exchange == WriteExchange::ReadBackValue
                                  ? run_.ask(run_.protocol().LastStatusText(), Buttons::AbortRetryIgnore)
                                  : run_.report(std::nullopt, Buttons::AbortRetryIgnore);
        switch (answer) {
        case Answer::Retry: return Step::Retry;
        case Answer::Ignore: return Step::Next;
        default: return Step::Stop;
        }
    }

    Run& run_;
};

// One code of a dump: folder dumps pass over read-only codes.
Step DumpCode(Run& run, CodeWriter& writer, const DBParam& p)
{
    if (!p.hasValue() || (run.scope == Scope::Folder && p.isReadOnly()))
        return Step::Next;
    const ValueImages& images = run.doc.images();
    const int level = p.SecurityLevel(images);
    const bool withLevel = p.hasSecurityLevel() && p.instance() <= 1 && level != 0;
    return writer.write({&p, p.ValueText(images), withLevel ? level : 0, Named(p)});
}

ValueTransfer Dump(Run& run, const CodeRange& range, const DumpOptions& options)
{
    DumpRules rules(run);
    CodeWriter writer(run.protocol(), rules);
    const bool programAccess = run.link.state() == ConnectionState::ProgramAccess;
    // A stop in program mode tells the controller to leave it, and says whether it could.
    const auto stopped = [&](Step step) {
        Outcome outcome =
            step == Step::Stop ? Outcome::Failed(run.lastMessage()) : Outcome::Cancelled(run.lastMessage());
        run.exceptions = std::move(writer.exceptions());
        if (programAccess || writer.sentAny()) {
            const std::string note = LeaveProgramMode(run.doc, run.link);
            run.progress.close();
            run.show(note, note == kLeftProgramMode ? MessageIcon::Information : MessageIcon::Warning);
            outcome.message = WithNote(outcome.message, note);
        } else {
            run.progress.close();
        }
        return Ended(std::move(outcome), run);
    };
    if (const Step step = Walk(run, range, [&](const DBParam& p) { return DumpCode(run, writer, p); });
        step != Step::Next)
        return stopped(step);
    if (options.verify) {
        run.ui.forget();
        const Step step = writer.readBack(run.progress);
        if (step == Step::Cancel)
            run.ui.forget(); // the window's: a read back asks no question with Cancel
        if (step != Step::Next)
            return stopped(step);
    }
    run.exceptions = std::move(writer.exceptions());
    run.doc.updateAllViews();
    // The values are on the controller; a log-off that fails leaves it to the
    // controller to leave program mode, as a lost link would.
    (void)run.link.LogOff(run.doc);
    return Completed(run);
}

ValueTransfer Execute(CCorvaneDoc& doc, ControllerLink& link, Progress& progress, Scope scope, bool reading,
                      const DumpOptions& options = {})
{
    Run run{doc, link, progress, scope, reading, TrackingInteraction(link.interaction()), {}};
    if (!reading) {
        // A text that would break its frame is never sent, nor anything around it.
        if (const std::string refusal = ControlTextRefusal(doc); !refusal.empty()) {
            run.show(refusal, MessageIcon::Warning);
            return Ended(Outcome::Refused(refusal), run);
        }
    }
    const CodeRange range = RangeOf(doc, scope);
    if (!Start(run, range.total))
        return Ended(Outcome::Failed(run.lastMessage()), run);
    return reading ? Read(run, range) : Dump(run, range, options);
}

} // namespace

ValueTransfer ReadSelectedFolder(CCorvaneDoc& doc, ControllerLink& link, Progress& progress)
{
    return Execute(doc, link, progress, Scope::Folder, true);
}

ValueTransfer ReadAll(CCorvaneDoc& doc, ControllerLink& link, Progress& progress)
{
    return Execute(doc, link, progress, Scope::All, true);
}

ValueTransfer DumpSelectedFolder(CCorvaneDoc& doc, ControllerLink& link, Progress& progress,
                                 const DumpOptions& options)
{
    return Execute(doc, link, progress, Scope::Folder, false, options);
}

ValueTransfer DumpAll(CCorvaneDoc& doc, ControllerLink& link, Progress& progress, const DumpOptions& options)
{
    return Execute(doc, link, progress, Scope::All, false, options);
}

std::string TransferEndText(const ValueTransfer& transfer, const LineFigures& line)
{
    std::string text = transfer.message;
    if (!transfer.exceptions.empty()) {
        text += CFormat("\n\n%zu exception(s):", transfer.exceptions.size());
        for (const std::string& exception :
             ShownList(transfer.exceptions.size(), [&](std::size_t i) { return transfer.exceptions[i]; }))
            text += "\n" + exception;
    }
    if (line.troubled())
        text += "\n\n" + LineFiguresText(line);
    return text;
}

} // namespace corvane
