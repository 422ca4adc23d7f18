/*
 * Dispatches the device commands of a configuration window and keeps one process-wide busy count
 * that disables them while any one runs. Each entry point that touches the link first checks
 * CommandAvailable and refuses with a beep. It then holds a BusyScope, so LinkBusy stays true
 * until the scope unwinds, on an early return or an exception as well. Controller writes (the
 * dumps and the firmware upgrade) first take a ControllerLock through HoldController and start
 * only when it is held. Reads and dumps run through RunUnderProgress, whose window gets a closing
 * summary only when the operation finished.
 */
#include "device/commcommands.h"

#include "comm/eventpump.h"
#include "common/cformat.h"
#include "common/interaction.h"
#include "common/settings.h"
#include "common/shell.h"
#include "device/weblinks.h"
#include "configdoc/corvanedoc.h"
#include "device/commsetupdialog.h"
#include "device/connection.h"
#include "device/controllerlock.h"
#include "device/logtransfer.h"
#include "device/portsettingsdialog.h"
#include "device/progresswnd.h"
#include "device/readdump.h"
#include "transfer/firmwareupgrade.h"
#include "transfer/internetsession.h"
#include "transfer/transfersettings.h"
#include "transfer/updatecheck.h"

#include <QApplication>
#include <QCursor>

#include <optional>

namespace corvane::app {
namespace {

// A function-local static, created on first use and shared by every BusyScope and by LinkBusy. It
// counts nesting: a scope opened by the event pump during a command keeps the link busy until both
// have ended.
int& BusyDepth()
{
    static int depth = 0;
    return depth;
}

// Raises the busy count for its lifetime. Copying is deleted, since a copy would lower the count a
// second time and leave it one short.
struct BusyScope {
    BusyScope() { ++BusyDepth(); }
    ~BusyScope() { --BusyDepth(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

// The contact routine shows a wait cursor throughout.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Restores in the destructor, so a return or an exception inside the scope still removes this
    // scope's override cursor.
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Keeps the end of the work back so that the window's last text can name
// what the operation returns.
class HeldEnd : public ForwardingProgress {
public:
    using ForwardingProgress::ForwardingProgress;
    // Records the final text instead of passing it on. RunUnderProgress then treats a call to
    // finish as a completed run and writes its own summary instead.
    void finish(const std::string& text) override { ended = text; }
    std::optional<std::string> ended;
};

// The operation has shown its messages, a stop's cause among them; its views
// refresh through the document. A completed run ends on its exceptions and,
// when the line had trouble, the line's figures.
void RunUnderProgress(QWidget* frame, ValueTransfer (*operation)(CCorvaneDoc&, ControllerLink&, Progress&),
                      CCorvaneDoc& doc, ControllerLink& link)
{
    // The window outlives both the operation and the closing text, and it closes when the function
    // returns.
    CProgressWnd window(frame);
    HeldEnd progress(window);
    // The figures are read before the operation so the closing text shows only this run's
    // difference, not the link's running totals.
    const LineFigures before = link.figures();
    const ValueTransfer transfer = operation(doc, link, progress);
    // A run that never reached finish leaves `ended` empty, and the window keeps whatever the
    // operation last showed.
    if (progress.ended)
        window.finish(TransferEndText(transfer, link.figures() - before));
}

// Forwards to DumpSelectedFolder so the dump case can choose between the two wrappers as one
// function pointer.
ValueTransfer DumpFolder(CCorvaneDoc& doc, ControllerLink& link, Progress& progress)
{
    return DumpSelectedFolder(doc, link, progress);
}

ValueTransfer DumpEverything(CCorvaneDoc& doc, ControllerLink& link, Progress& progress)
{
    return DumpAll(doc, link, progress);
}

// Unlike reads and dumps, a log transfer gets no closing summary, and its result is not used here.
void TransferLog(LogKind kind, QWidget* frame, CCorvaneDoc& doc, ControllerLink& link, Shell& shell)
{
    CProgressWnd progress(frame);
    (void)LogToFile(kind, doc, link, progress, shell);
}

} // namespace

// True while any BusyScope is alive, whether it was opened by a command or by the event pump.
bool LinkBusy() { return BusyDepth() > 0; }

bool CommandAvailable(DocumentCommand command, const CCorvaneDoc& doc)
{
    return !LinkBusy() && CommandEnabled(command, doc);
}

void RunDocumentCommand(DocumentCommand command, QWidget* frame, CCorvaneDoc& doc, ControllerLink& link,
                        Settings& settings, Interaction& interaction, Shell& shell)
{
    // These three commands have their own entry points. Arriving here, they are refused with a
    // beep like an unavailable command, so their cases in the switch below are never reached.
    if (command == DocumentCommand::UpgradeFirmware || command == DocumentCommand::BackUpController ||
        command == DocumentCommand::CompareWithController || !CommandAvailable(command, doc)) {
        QApplication::beep();
        return;
    }
    // The scope is held until every return below. A command requested through the event pump
    // during a dialog or a transfer sees LinkBusy and is refused.
    BusyScope busy;
    switch (command) {
    case DocumentCommand::CommOptions: {
        CCommSetupDialog dialog(doc.commPort, doc.controllerAddress, settings, frame);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Saved only after Accept and before the link changes, so a cancelled dialog leaves the
        // TCP port setting as it was.
        dialog.storeTcpPort();
        WaitCursor wait;
        (void)link.ChangeOptions(doc, dialog.commPort(), dialog.controllerAddress()); // the status bar shows the state
        return;
    }
    case DocumentCommand::RetryCommunications: {
        Outcome contacted;
        {
            // The cursor's scope ends before the warning, so the message box is not shown under a
            // wait cursor.
            WaitCursor wait;
            contacted = link.RetryCommunications(doc); // the status bar shows the state
        }
        // Asked for by the person, a contact that fails says why.
        if (!contacted.completed())
            interaction.showMessage(contacted.message + "\n" + kRetryAdvice, "Retry Communications",
                                    MessageIcon::Warning);
        return;
    }
    case DocumentCommand::GoOffline:
        link.GoOffline(doc);
        return;
    case DocumentCommand::ReadSelectedFolder: RunUnderProgress(frame, &ReadSelectedFolder, doc, link); return;
    case DocumentCommand::ReadAll: RunUnderProgress(frame, &ReadAll, doc, link); return;
    case DocumentCommand::DumpSelectedFolder:
    case DocumentCommand::DumpAll: {
        const bool all = command == DocumentCommand::DumpAll;
        // Declared in the case's scope, so the lock lives through the whole dump.
        ControllerLock lock;
        if (!HoldController(lock, doc, settings, all ? "Dump All" : "Dump Selected Folder", interaction, "Corvane"))
            return;
        RunUnderProgress(frame, all ? &DumpEverything : &DumpFolder, doc, link);
        return;
    }
    case DocumentCommand::EventLog: TransferLog(LogKind::Event, frame, doc, link, shell); return;
    case DocumentCommand::AuditLog: TransferLog(LogKind::Audit, frame, doc, link, shell); return;
    case DocumentCommand::TransactionLog: TransferLog(LogKind::Transaction, frame, doc, link, shell); return;
    case DocumentCommand::BrowsePellion: {
        // If the browser cannot be opened, the warning names the address.
        const std::string address = ControllerWebAddress(doc.controllerAddress);
        if (!shell.open(address))
            interaction.showMessage(CFormat("Unable to open %s in the web browser", address.c_str()), "Corvane",
                                    MessageIcon::Warning);
        return;
    }
    // Listed so the switch names every enumerator. The check at the top has already returned for
    // these.
    case DocumentCommand::UpgradeFirmware:
    case DocumentCommand::BackUpController:
    case DocumentCommand::CompareWithController:
        return;
    }
}

// Uses the same refusal as RunDocumentCommand, and holds the busy count across `work` even if it
// throws.
void RunWithLinkBusy(DocumentCommand command, const CCorvaneDoc& doc, const std::function<void()>& work)
{
    if (!CommandAvailable(command, doc)) {
        QApplication::beep();
        return;
    }
    BusyScope busy;
    work();
}

void RunFirmwareUpgrade(QWidget* frame, CCorvaneDoc& doc, ControllerLink& link, const Settings& settings,
                        InternetSession* internet, Interaction& interaction)
{
    // Availability is checked before the internet session, so a busy link beeps rather than
    // showing the network error.
    if (!CommandAvailable(DocumentCommand::UpgradeFirmware, doc)) {
        QApplication::beep();
        return;
    }
    if (!internet) {
        interaction.showMessage(kNetworkInitError, "Firmware Upgrade Wizard", MessageIcon::Error);
        return;
    }
    // The order is busy count, controller lock, cursor, then window. They unwind in reverse when
    // the function returns, including on a refused lock.
    BusyScope busy;
    ControllerLock lock;
    if (!HoldController(lock, doc, settings, "Upgrade Firmware", interaction, "Firmware Upgrade Wizard"))
        return;
    WaitCursor wait;
    CProgressWnd progress(frame);
    FirmwareUpgrade wizard{link, doc, interaction, progress, *internet};
    // The FTP port comes from the settings, not the document.
    wizard.ftpPort = ControllerFtpPort(settings);
    (void)wizard.run(); // the wizard showed how it ended; the window has nothing to add
}

void RunUpdateCheck(QWidget* frame, InternetSession& internet, Interaction& interaction, Shell& shell,
                    const Settings& settings, std::function<void()> quit)
{
    // There is no availability check or busy scope here, since the update check takes no
    // controller link.
    CProgressWnd progress(frame);
    UpdateCheck check{internet, interaction, progress, shell, settings, std::move(quit)};
    (void)check.run(); // the check showed what it found and ended the program when installing
}

bool HoldController(ControllerLock& lock, const CCorvaneDoc& doc, const Settings& settings, const std::string& command,
                    Interaction& interaction, const std::string& caption)
{
    // An open link's settings and overrides pick the controller address. Without a link, the
    // stored settings and empty overrides are used.
    const ControllerLink* link = LinkOf(doc);
    const ControllerAddress controller =
        ControllerAddressOf(doc, link ? link->settings() : settings, link ? link->overrides : LinkOverrides{});
    // The lock is tagged with "corvane" and the command's name.
    const ControllerLockResult locked = lock.lock(controller, {"corvane", command});
    if (!locked.held())
        interaction.showMessage(locked.message, caption, MessageIcon::Warning);
    return locked.held();
}

void ShowPortSettings(QWidget* parent, Settings& settings, int comPort)
{
    // A port below 1 falls back to COM 1; for example, 0 (the TCP/IP choice) opens COM 1's
    // settings.
    CPortSettings dialog(comPort >= 1 ? comPort : 1, settings, parent);
    dialog.exec();
}

void OpenMakerWebSite(Shell& shell, const Settings& settings) { shell.open(MakerWebSite(settings)); }

void InstallEventPump()
{
    SetEventPump([] {
        // Does nothing once the application object is gone, so an exchange that waits during
        // shutdown makes no Qt call.
        if (!QCoreApplication::instance())
            return;
        // While events are processed the link counts as busy, so a click handled here cannot start
        // another device command on the waiting link.
        BusyScope busy;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    });
}

} // namespace corvane::app
