#include "device/readdump.h"

#include "comm/portstatus.h"
#include "common/cformat.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "configdoc/corvanedoc.h"
#include "device/connection.h"
#include "dictionary/directories.h"

#include <optional>
#include <span>
#include <string>

namespace corvane {
namespace {

constexpr std::size_t kValuePosition = 10;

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

std::string Command(const char* verb, const DBParam& p)
{
    return CFormat("%s %s %03d", verb, std::string(p.DirectoryMnemonic()).c_str(), p.CommandCode());
}

// The whole description names a code in messages.
std::string Named(const DBParam& p) { return std::string(p.description()); }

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

void Advance(Progress& progress)
{
    progress.stepIt();
    progress.breathe();
}

enum class Step { Next, Retry, Stop, Cancel };

// One code of a read. Folder reads take the level of the first instance only.
Step ReadCode(Run& run, DBParam& p)
{
    CCorvaneDoc& doc = run.doc;
    ComProtocol& protocol = run.protocol();
    const std::string command = Command("PV", p);
    if (!protocol.Send(command)) {
        // The read stops whichever button is pressed.
        (void)run.report(CFormat("Error in transmission of %s", Named(p).c_str()), Buttons::OkCancel);
        return Step::Stop;
    }
    std::string reply;
    std::string value;
    const PortStatus status = protocol.Receive(reply);
    if (status == StatusOk) {
        value = reply.size() > kValuePosition ? reply.substr(kValuePosition) : std::string();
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
        if (levelReply.size() > kValuePosition && levelReply[kValuePosition] >= '0' &&
            levelReply[kValuePosition] <= '3')
            p.SetSecurityLevel(doc.images(), levelReply[kValuePosition] - '0');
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

Step DumpCode(Run& run, const DBParam& p)
{
    CCorvaneDoc& doc = run.doc;
    ComProtocol& protocol = run.protocol();
    if (!p.hasValue() || (run.scope == Scope::Folder && p.isReadOnly()))
        return Step::Next;
    const std::string command = CFormat("PC %s %03d %s", std::string(p.DirectoryMnemonic()).c_str(),
                                        p.CommandCode(), p.ValueText(doc.images()).c_str());
    if (!protocol.Send(command)) {
        run.show(CFormat("Error in transmission of %s", Named(p).c_str()));
        return Step::Stop;
    }
    std::string reply;
    const PortStatus status = protocol.Receive(reply);
    if (status == StatusRejected) {
        const std::string text = CFormat("Unable to write %s", Named(p).c_str());
        run.exceptions.push_back(text);
        if (run.scope == Scope::Folder) {
            if (run.report(text, Buttons::OkCancel) == Answer::Cancel)
                return Step::Cancel;
        } else {
            run.show(text);
            return Step::Next;
        }
    } else if (status != StatusOk) {
        switch (run.ask(protocol.LastStatusText(), Buttons::AbortRetryIgnore)) {
        case Answer::Retry: return Step::Retry;
        case Answer::Ignore:
            run.exceptions.push_back(CFormat("Ignored %s", Named(p).c_str()));
            if (run.scope == Scope::All)
                return Step::Next;
            break;
        default:
            doc.updateAllViews();
            return Step::Stop;
        }
    }
    const int level = p.SecurityLevel(doc.images());
    if (!p.hasSecurityLevel() || p.instance() > 1 || level == 0)
        return Step::Next;
    const std::string mnemonic(p.DirectoryMnemonic());
    std::string levelReply;
    if (!protocol.Send(CFormat("XC %s %03d %d", mnemonic.c_str(), p.CommandCode(), level)) ||
        protocol.Receive(levelReply) != StatusOk) {
        const std::string text = CFormat("Unable to set security level %d for %s %s", level,
                                         std::string(DirectoryName(p.directory())).c_str(), Named(p).c_str());
        run.exceptions.push_back(text);
        run.show(text + "\n");
    }
    return Step::Next;
}

ValueTransfer Ended(Outcome outcome, Run& run) { return {std::move(outcome), std::move(run.exceptions)}; }

ValueTransfer Execute(CCorvaneDoc& doc, ControllerLink& link, Progress& progress, Scope scope, bool reading)
{
    Run run{doc, link, progress, scope, reading, TrackingInteraction(link.interaction()), {}};
    CodeRange range = RangeOf(doc, scope);
    if (!Start(run, range.total))
        return Ended(Outcome::Failed(run.lastMessage()), run);
    for (DBParam& p : range.codes) {
        if (!SkippedByMeterRule(p)) {
            Step step;
            run.ui.forget(); // a stop reports its own message, or none
            do {
                step = reading ? ReadCode(run, p) : DumpCode(run, p);
            } while (step == Step::Retry);
            if (step == Step::Stop || step == Step::Cancel) {
                // Values read before a Cancel in a question are kept, as after the window's Cancel.
                if (step == Step::Cancel && reading)
                    doc.setModified();
                progress.close();
                return Ended(step == Step::Stop ? Outcome::Failed(run.lastMessage())
                                                : Outcome::Cancelled(run.lastMessage()),
                             run);
            }
        }
        Advance(progress);
        if (!SkippedByMeterRule(p) && progress.cancelled()) {
            if (reading)
                doc.setModified();
            progress.close();
            return Ended(Outcome::Cancelled(), run);
        }
    }
    doc.updateAllViews();
    if (reading) {
        doc.setModified();
    } else {
        // The values are on the controller; a log-off that fails leaves it to the
        // controller to leave program mode, as a lost link would.
        (void)link.LogOff(doc);
    }
    const std::string done = "Transfer Complete!";
    progress.finish(done);
    return Ended(Outcome::Completed(done), run);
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

ValueTransfer DumpSelectedFolder(CCorvaneDoc& doc, ControllerLink& link, Progress& progress)
{
    return Execute(doc, link, progress, Scope::Folder, false);
}

ValueTransfer DumpAll(CCorvaneDoc& doc, ControllerLink& link, Progress& progress)
{
    return Execute(doc, link, progress, Scope::All, false);
}

} // namespace corvane
