/*
 * Runs one FTP upload or download on a worker thread and reports to the owner's thread through a
 * lock-free stack of notifications plus a pipe that wakes a Qt socket notifier. run picks a
 * progress dialog (the worker's own, a relay to an owner-thread dialog, or a NullTransferDialog),
 * makes a client, calls work, turns the Failure into resultText and posts the done message last.
 * work connects with retries, enters the remote folder, may keep a copy of the controller's file,
 * streams blocks and, before committing, may wait for the owner's answer through commitAsked and
 * commitAnswered. A failed or cancelled upload with a kept state goes to putBack, which reconnects
 * and restores or deletes the remote file.
 */
#include "transfer/transferthread.h"

#include "common/atomicfile.h"
#include "common/cformat.h"
#include "transfer/curlftpclient.h"
#include "transfer/uploadbackup.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace corvane {

// How the worker's run failed; the result text is made from it.
struct CTransferThread::Failure {
    // Only the fields that belong to the kind that was set are read when run builds resultText.
    enum class Kind { None, Message, File, Internet } kind = Kind::None;
    std::string text; // Message: the text; File: the file name
    int code = 0;     // File: the cause; Internet: the error code
    std::string response;
    std::string clientCause; // Internet: the client's words for it

    void message(std::string t)
    {
        kind = Kind::Message;
        text = std::move(t);
    }
    void file(int cause, std::string name)
    {
        kind = Kind::File;
        code = cause;
        text = std::move(name);
    }
    // The reply and the cause are copied at once, because the client keeps only its last reply and
    // later calls would replace it.
    void internet(const FtpClient& ftp, int c)
    {
        kind = Kind::Internet;
        code = c;
        response = ftp.lastResponse();
        clientCause = ftp.lastErrorCause();
    }
};

namespace {

// Cuts to at most size bytes, e.g. a 300-byte reply with size 255 keeps its first 255 bytes.
std::string Truncated(std::string text, std::size_t size)
{
    if (text.size() > size)
        text.resize(size);
    return text;
}

// A failed call of the client as the messages show it, with its cause.
std::string FailureText(const FtpClient& ftp, int code)
{
    // The reply's line breaks become spaces, so the text stays on one line.
    return InternetExceptionText(code, CleanResultText(ftp.lastResponse()), ftp.lastErrorCause());
}

// Retry waits are cut into slices so that the dialog keeps taking input.
constexpr std::chrono::milliseconds kWaitSlice{50};

// The notification number that carries a call of the owner-thread dialog.
constexpr int kDialogNotification = 0;

} // namespace

// The worker's side of an owner-thread dialog: every call is posted.
class CTransferThread::RelayDialog : public TransferDialog {
public:
    // Creation and destruction are posted too, so the owner thread makes and drops its dialog in
    // step with this relay on the worker.
    explicit RelayDialog(CTransferThread& job) : job_(job) { call(DialogCreate); }
    ~RelayDialog() override { call(DialogDestroy); }
    void setCaption(const std::string& caption) override { call(DialogCaption, caption); }
    void setLine(int line, const std::string& text) override { call(line == 0 ? DialogLine0 : DialogLine1, text); }
    void setRange(int lower, int upper) override { call(DialogRange, {}, lower, upper); }
    void setPosition(int position) override { call(DialogPosition, {}, position); }

private:
    void call(DialogCall what, std::string text = {}, int a = 0, int b = 0)
    {
        // Every relayed call travels as notification 0 with the call's kind as its parameter;
        // applyDialogCall decodes it on the owner's thread.
        job_.post(kDialogNotification, what, std::move(text), a, b);
    }
    CTransferThread& job_;
};

std::string CleanResultText(std::string text)
{
    // Example: "550 No\r\nfile" becomes "550 No\r file" and then "550 No file".
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::erase(text, '\r');
    return text;
}

CTransferThread::CTransferThread(TransferDirection direction, std::int32_t defaultTimeout)
    : timeout(defaultTimeout), direction_(direction)
{
    // A failed pipe leaves both ends at -1; post then skips the wake-up, and notifications wait
    // for an explicit DeliverNotifications such as the one WaitForTransfer makes.
    if (pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0)
        wakeFds_[0] = wakeFds_[1] = -1;
    // Without a QCoreApplication there is no event loop to watch the pipe, so no notifier is made.
    if (wakeFds_[0] >= 0 && QCoreApplication::instance()) {
        notifier_ = std::make_unique<QSocketNotifier>(wakeFds_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this] { DeliverNotifications(); });
    }
}

CTransferThread::~CTransferThread()
{
    // Cancel is set first so that the join below does not wait out a whole transfer.
    cancelEvent.set();
    if (thread_.joinable())
        thread_.join();
    if (notifier_) {
        // The notifier may be the one delivering the done notification that led here.
        notifier_->setEnabled(false);
        QObject::disconnect(notifier_.get(), nullptr, nullptr, nullptr);
        // deleteLater rather than delete, because this destructor may run inside the notifier's
        // own activated handler.
        notifier_.release()->deleteLater();
    }
    for (int fd : wakeFds_)
        if (fd >= 0)
            close(fd);
    // Notifications that were never delivered are freed here.
    takeNotifications();
    ownerDialog_.reset();
}

bool CTransferThread::Start()
{
    // A job runs once: the thread stays joinable until the destructor joins it, so a second Start
    // returns false.
    if (thread_.joinable())
        return false;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CTransferThread::post(int message, int parameter, std::string word, int lower, int upper)
{
    // Each notification is pushed on a singly linked stack with a compare-and-swap loop, so the
    // worker never blocks on the owner; the release order makes its fields visible to the
    // acquiring exchange in takeNotifications.
    auto* n = new Notification{message, parameter, std::move(word), lower, upper};
    n->next = mailbox_.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads n->next with the current head, so the loop just
    // tries again.
    while (!mailbox_.compare_exchange_weak(n->next, n, std::memory_order_release, std::memory_order_relaxed)) {
    }
    if (wakeFds_[1] >= 0) {
        const char byte = 1;
        // The byte only wakes the notifier; when the non-blocking pipe is full the write fails,
        // but bytes already waiting wake the reader anyway.
        [[maybe_unused]] ssize_t written = ::write(wakeFds_[1], &byte, 1);
    }
}

std::vector<CTransferThread::Notification> CTransferThread::takeNotifications()
{
    std::vector<Notification> out;
    // Takes the whole stack in one exchange; it comes out newest first.
    for (Notification* n = mailbox_.exchange(nullptr, std::memory_order_acquire); n;) {
        Notification* next = n->next;
        out.push_back(std::move(*n));
        delete n;
        n = next;
    }
    // Reversed to posting order: posts A, B, C are popped as C, B, A and delivered as A, B, C.
    std::reverse(out.begin(), out.end());
    return out;
}

void CTransferThread::DeliverNotifications()
{
    if (wakeFds_[0] >= 0) {
        char drain[64];
        // Draining before taking the stack means any post that lands afterwards leaves a byte
        // behind, so the notifier fires again for it; at worst a wake-up finds nothing.
        while (::read(wakeFds_[0], drain, sizeof drain) > 0) {
        }
    }
    const std::vector<Notification> pending = takeNotifications();
    TransferOwner* const to = owner;
    for (const auto& n : pending) {
        if (n.message == kDialogNotification) {
            applyDialogCall(n);
            continue;
        }
        if (n.message == WM_TRANSFER_STATUS) {
            if (to)
                to->transferStatus(*this, n.word);
            continue;
        }
        // The last notification. The worker is done with its dialog, and the
        // owner may dispose of the job here.
        ownerDialog_.reset();
        if (to)
            to->transferDone(*this, n.message, n.parameter);
        // Nothing after the done notification is delivered, and no member is touched once
        // transferDone has been called.
        return;
    }
}

void CTransferThread::applyDialogCall(const Notification& call)
{
    if (call.parameter == DialogCreate) {
        // Without an owner factory ownerDialog_ stays null, and later calls are then dropped by
        // the check below.
        ownerDialog_ = ownerDialogFactory ? ownerDialogFactory(*this) : nullptr;
        return;
    }
    if (call.parameter == DialogDestroy) {
        ownerDialog_.reset();
        return;
    }
    if (!ownerDialog_)
        return;
    switch (call.parameter) {
    case DialogCaption: ownerDialog_->setCaption(call.word); break;
    case DialogLine0: ownerDialog_->setLine(0, call.word); break;
    case DialogLine1: ownerDialog_->setLine(1, call.word); break;
    case DialogRange: ownerDialog_->setRange(call.lower, call.upper); break;
    // The position travels in lower; upper is used only by DialogRange.
    case DialogPosition: ownerDialog_->setPosition(call.lower); break;
    default: break;
    }
}

std::string CTransferThread::doneText(const char* what) const
{
    // e.g. remotePath "cfg/app.bin" and "upload cancelled." give "\"cfg/app.bin\" upload
    // cancelled.".
    return "\"" + remotePath + "\" " + what;
}

void CTransferThread::run()
{
    // The done message is the last post on every path through run; DeliverNotifications stops at
    // it.
    const int doneMessage = direction_ == TransferDirection::Download ? WM_DOWNLOAD_DONE : WM_UPLOAD_DONE;
    // A cancel set before the worker started ends the job without a dialog or a connection, with
    // parameter 0.
    if (cancelEvent.isSet()) {
        cancelled = true;
        resultText = doneText(direction_ == TransferDirection::Download ? "download cancelled." : "upload cancelled.");
        post(doneMessage, 0);
        finishedEvent.set();
        return;
    }
    post(WM_TRANSFER_STATUS, 0, "Initializing");
    std::unique_ptr<TransferDialog> dialog;
    // A dialogFactory that runs on the worker wins; otherwise an ownerDialogFactory gets its calls
    // relayed, else a NullTransferDialog is used.
    if (dialogFactory)
        dialog = dialogFactory(*this);
    else if (ownerDialogFactory)
        dialog = std::make_unique<RelayDialog>(*this);
    else
        dialog = std::make_unique<NullTransferDialog>();
    // Only a dialogFactory can leave this null.
    if (!dialog) {
        resultText = "Unable to create the transfer progress window";
        errorFlag = 1;
        post(doneMessage, 0);
        finishedEvent.set();
        return;
    }
    std::unique_ptr<FtpClient> ftp = clientFactory ? clientFactory() : MakeCurlFtpClient();
    // One timeout value applies to connect, receive and send; 0 keeps the client's defaults.
    if (timeout != 0)
        ftp->setTimeouts({timeout, timeout, timeout});

    Failure failure;
    const bool stopped = work(*ftp, *dialog, failure);
    switch (failure.kind) {
    case Failure::Kind::None: break;
    case Failure::Kind::Message: resultText = failure.text; break;
    case Failure::Kind::File:
        // The number as the platform gives it, and what it means.
        resultText = CFormat("File Error %d %s: %s", failure.code, failure.text.c_str(), std::strerror(failure.code));
        break;
    case Failure::Kind::Internet:
        // The server's reply is cut to kStatusBufferSize before it joins the text.
        resultText = InternetExceptionText(failure.code, Truncated(failure.response, kStatusBufferSize),
                                           failure.clientCause);
        break;
    }
    // Undone means failed or cancelled; either sends a kept copy or a recorded absence to putBack.
    const bool undone = failure.kind != Failure::Kind::None || stopped;
    if (kept_.state != Kept::State::Nothing) {
        if (undone) {
            // The flag is true only when no failure was recorded, so the job was undone because it
            // was cancelled.
            putBack(*ftp, *dialog, failure.kind == Failure::Kind::None);
        } else if (!kept_.path.empty()) {
            std::remove(kept_.path.c_str()); // the new file is in place
            backupPath.clear();
        }
    } else if (direction_ == TransferDirection::Upload && undone) {
        // Nothing kept to put back: say whether the controller's file was reached.
        remoteChanged = writeOpened_;
        // A failure before the remote open gets no restore text; a cancel always gets one.
        if (stopped || writeOpened_)
            restoreText = UntouchedOrCutText(remoteName(), !stopped, writeOpened_);
    }
    // A non-empty resultText here can only come from a failure; the texts for success and cancel
    // are set after this check.
    resultText = CleanResultText(resultText);
    if (!resultText.empty())
        errorFlag = 1;
    else
        cancelled = stopped;
    if (!errorFlag)
        resultText = doneText(direction_ == TransferDirection::Download
                                  ? (cancelled ? "download cancelled." : "successfully downloaded.")
                                  : (cancelled ? "upload cancelled." : "successfully uploaded."));
    // Parameter 1 only for a completed upload; downloads and failed or cancelled uploads send 0.
    const int parameter = direction_ == TransferDirection::Upload && !errorFlag && !cancelled ? 1 : 0;
    post(doneMessage, parameter);

    // The done message goes out before the disconnect, so the owner may see it while the worker
    // still tidies up; finishedEvent marks the real end, and the destructor's join waits for the
    // thread.
    ftp->disconnect();
    ftp.reset();
    dialog.reset();
    finishedEvent.set();
}

bool CTransferThread::connectWithRetries(FtpClient& ftp, TransferDialog& dialog, Failure& failure)
{
    // At least one attempt is made even when attempts is 0 or negative.
    const int count = std::max(1, attempts);
    const FtpLogin login{server, port, userName, password, passive != 0};
    std::string status;
    for (int n = 1; n <= count; ++n) {
        dialog.setLine(0, CFormat("Connecting to %s (Attempt %d of %d)", server.c_str(), n, count));
        dialog.pump();
        const int rc = ftp.connect(login);
        dialog.pump();
        if (rc == 0)
            return true;
        ftp.disconnect();
        status = Truncated(InternetErrorText(rc), kStatusBufferSize);
        // A refused password is not retried; the last attempt's error becomes the failure text.
        if (rc == kInternetIncorrectPassword || n == count) {
            failure.message(status);
            return false;
        }
        dialog.setLine(0, CFormat("Failed to connect to %s (Attempt %d of %d)", server.c_str(), n, count));
        status = CFormat("Retrying after %d seconds...", retryDelay);
        dialog.setLine(1, status);
        // A negative retryDelay waits zero seconds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(0, retryDelay));
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            // The wait runs in 50 ms slices so the dialog pumps between them; a cancel during the
            // wait ends the job as failed, with the "Retrying after..." line as its message.
            if (cancelEvent.waitFor(std::min(left, kWaitSlice))) {
                failure.message(status);
                return false;
            }
            dialog.pump();
        }
        post(WM_TRANSFER_STATUS, 0, "Retrying");
        dialog.setLine(1, "");
    }
    return false;
}

bool CTransferThread::work(FtpClient& ftp, TransferDialog& dialog, Failure& failure)
{
    const bool download = direction_ == TransferDirection::Download;
    dialog.setCaption(download ? "Receiving " + remotePath : "Sending " + localPath);
    dialog.setPosition(0);
    dialog.setLine(1, "");

    post(WM_TRANSFER_STATUS, 0, "Connecting");
    if (!connectWithRetries(ftp, dialog, failure))
        return false;

    // The remote path splits at its last slash: "cfg/app.bin" gives folder "cfg" and name
    // "app.bin"; without a slash the folder is empty.
    const std::size_t slash = remotePath.rfind('/');
    const std::string before = slash == std::string::npos ? std::string() : remotePath.substr(0, slash);
    const std::string name = slash == std::string::npos ? remotePath : remotePath.substr(slash + 1);
    if (download) {
        remoteFolder = before;
    } else {
        std::string prefix = remoteFolder;
        while (!prefix.empty() && prefix.back() == '/')
            prefix.pop_back();
        // An upload joins remoteFolder, with its trailing slashes trimmed, to the path's folder:
        // "root/" and "cfg/app.bin" enter "root/cfg". A download replaces remoteFolder with the
        // path's folder. restore enters the same folder again later.
        remoteFolder = prefix.empty() ? before : before.empty() ? prefix : prefix + "/" + before;
    }
    if (!remoteFolder.empty() && ftp.setCurrentDirectory(remoteFolder) != 0) {
        failure.message(CleanResultText(Truncated(ftp.lastResponse(), 255)));
        return false;
    }

    dialog.setLine(0, download ? name : localPath);
    dialog.setLine(1, "to: " + (download ? localPath : remotePath));
    // From here Cancel also ends a wait for the server (a stalled transfer).
    ftp.setInterruptCheck([this] { return cancelEvent.isSet(); });

    // A download goes through the writer: the local file is replaced only
    // when the whole remote file arrived.
    std::optional<AtomicFileWriter> out;
    // fd stays -1 for a download, so the Closer below does nothing for it.
    int fd = -1;
    if (download) {
        out.emplace(localPath);
        if (!out->ok()) {
            failure.message("Unable to create file " + localPath);
            return false;
        }
    } else {
        fd = ::open(localPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            failure.message("Unable to open file " + localPath);
            return false;
        }
    }
    struct Closer {
        int fd;
        ~Closer()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } local{fd};

    // The copy is read before the STOR, so a keep that fails or is cancelled never touches the
    // controller's file; Cancelled returns true as a stop and Failed returns false.
    if (!download && !backupFolder.empty()) {
        const Keep keep = keepPrevious(ftp, dialog, name, failure);
        if (keep != Keep::Kept)
            return keep == Keep::Cancelled;
    }

    dialog.setLine(0, "Opening " + name);
    writeOpened_ = !download; // a STOR that fails may still have cut the file
    if (ftp.openFile(name, download ? FtpOpenMode::Read : FtpOpenMode::Write) != 0) {
        failure.message("Unable to open remote file " + name);
        return false;
    }
    // The size is read after the remote open; a failed fstat leaves expectedSize as it was, and 0
    // shows 0% progress.
    if (!download) {
        struct stat st {};
        if (::fstat(fd, &st) == 0)
            expectedSize = static_cast<std::uint32_t>(st.st_size);
    }

    post(WM_TRANSFER_STATUS, 0, download ? "Downloading" : "Uploading");
    dialog.setRange(0, 100);
    char block[kTransferBlockSize];
    // The loop goes on while each block comes back full: a short block, including an empty one, is
    // taken as the end of the file, so a file that is an exact multiple of the block size ends
    // with an empty read.
    long last = static_cast<long>(kTransferBlockSize);
    std::uint32_t total = 0;
    while (last == static_cast<long>(kTransferBlockSize) && !cancelEvent.isSet()) {
        if (download) {
            last = ftp.read(block, sizeof block);
            if (last < 0) {
                failure.internet(ftp, ftp.lastError());
                return false;
            }
            dialog.pump();
            if (!out->write(std::span(reinterpret_cast<const std::uint8_t*>(block), static_cast<std::size_t>(last)))) {
                failure.file(out->errorCode(), localPath);
                return false;
            }
        } else {
            ssize_t n;
            do
                n = ::read(fd, block, sizeof block);
            while (n < 0 && errno == EINTR);
            if (n < 0) {
                failure.file(errno, localPath);
                return false;
            }
            last = n;
            dialog.pump();
            if (last > 0 && !ftp.write(block, static_cast<std::size_t>(last))) {
                if (cancelEvent.isSet())
                    break; // Cancel ended the wait for the server
                failure.internet(ftp, ftp.lastError());
                return false;
            }
        }
        total += static_cast<std::uint32_t>(last);
        dialog.setLine(0, CFormat("%s (%d of %d  bytes transferred)", name.c_str(), static_cast<int>(total),
                                  static_cast<int>(expectedSize)));
        // Widened to 64 bits so that total * 100 cannot overflow: 50,000,000 of 100,000,000 bytes
        // gives 50.
        dialog.setPosition(expectedSize ? static_cast<int>(static_cast<std::uint64_t>(total) * 100 / expectedSize) : 0);
    }

    // Decided once: a cancelled download leaves the local file as it was.
    const bool stopped = cancelEvent.isSet();
    if (!download) {
        // The local file is closed here so that its error can be caught; fd is cleared so the
        // Closer does not close it again.
        const int closed = ::close(local.fd);
        local.fd = -1;
        if (closed != 0) {
            failure.file(errno, localPath);
            return false;
        }
    }
    // A cancelled upload is broken off: closing it would complete the cut file.
    if (!download && stopped) {
        // Disconnecting without closeFile drops the data connection; true marks the run as
        // stopped.
        ftp.disconnect();
        return true;
    }
    // The server's verdict comes first: a connection that broke after the
    // last block makes the download incomplete.
    if (const int rc = ftp.closeFile()) {
        // A close that failed because Cancel cut the wait counts as a cancel, not a failure.
        if (!download && cancelEvent.isSet()) {
            ftp.disconnect();
            return true;
        }
        failure.internet(ftp, rc);
        return false;
    }
    // The new file is whole on the controller; with the previous one kept, a
    // cancel that came before the owner's answer still puts that back.
    if (!download && kept_.state != Kept::State::Nothing && cancelledAtCommit())
        return true;
    if (download && !stopped) {
        if (cancelledAtCommit())
            return true; // the local file stays as it was
        if (const FileResult written = out->commit(); !written.ok()) {
            failure.file(out->errorCode(), localPath);
            return false;
        }
    }
    dialog.setLine(0, CFormat("Closing connection to %s", server.c_str()));
    post(WM_TRANSFER_STATUS, 0, "Finished");
    // Returns whether Cancel was seen after the loop; a cancelled download gets here with its
    // local file untouched, because the commit was skipped.
    return stopped;
}

bool CTransferThread::cancelledAtCommit()
{
    // With askBeforeCommit the worker raises commitAsked and waits for commitAnswered, which
    // WaitForTransfer sets after one more look at the progress's Cancel; a cancel seen meanwhile
    // ends the wait early. Without it the answer is the current cancel state.
    if (askBeforeCommit) {
        commitAsked.set();
        while (!commitAnswered.waitFor(kWaitSlice))
            if (cancelEvent.isSet())
                break;
    }
    return cancelEvent.isSet();
}

std::string CTransferThread::remoteName() const
{
    const std::size_t slash = remotePath.rfind('/');
    // "cfg/app.bin" gives "app.bin".
    return slash == std::string::npos ? remotePath : remotePath.substr(slash + 1);
}

CTransferThread::Keep CTransferThread::keepPrevious(FtpClient& ftp, TransferDialog& dialog, const std::string& name,
                                                    Failure& failure)
{
    std::string error;
    // An empty path means no place for the copy could be found; the error says why, and the upload
    // does not start.
    const std::string path = UploadBackupPath(backupFolder, server, port, name, error);
    if (path.empty()) {
        failure.message(KeepFailedText(name, error));
        return Keep::Failed;
    }
    dialog.setLine(0, "Keeping a copy of " + name);
    if (const int rc = ftp.openFile(name, FtpOpenMode::Read)) {
        // A refused RETR: the controller has no such file.
        if (rc == kInternetExtendedError && ftp.lastResponse().starts_with("550")) {
            // Absent makes restore delete the new file instead of putting a copy back.
            kept_.state = Kept::State::Absent;
            return Keep::Kept;
        }
        failure.message(KeepFailedText(name, FailureText(ftp, rc)));
        return Keep::Failed;
    }
    AtomicFileWriter out(path);
    char block[4096];
    for (;;) {
        // Cancel is checked before and after each read, since a cancel can cut a read short and
        // return fewer bytes.
        if (cancelEvent.isSet()) {
            (void)ftp.closeFile(); // nothing was written to the controller
            return Keep::Cancelled;
        }
        const long n = ftp.read(block, sizeof block);
        if (cancelEvent.isSet()) {
            (void)ftp.closeFile();
            return Keep::Cancelled;
        }
        if (n < 0) {
            failure.message(KeepFailedText(name, FailureText(ftp, ftp.lastError())));
            (void)ftp.closeFile();
            return Keep::Failed;
        }
        if (n == 0)
            break;
        dialog.pump();
        (void)out.write(std::span(reinterpret_cast<const std::uint8_t*>(block), static_cast<std::size_t>(n)));
    }
    // The copy counts only after a clean close and a committed local file; kept_ is set only then,
    // so a failed keep leaves nothing to put back.
    if (const int rc = ftp.closeFile()) {
        failure.message(KeepFailedText(name, FailureText(ftp, rc)));
        return Keep::Failed;
    }
    if (const FileResult written = out.commit(); !written.ok()) {
        failure.message(KeepFailedText(name, path + ": " + written.detail));
        return Keep::Failed;
    }
    kept_ = {Kept::State::Copy, path};
    // backupPath shows where the copy is; run clears it after removing the copy on success, and
    // putBack clears it after restoring from it.
    backupPath = path;
    return Keep::Kept;
}

void CTransferThread::putBack(FtpClient& ftp, TransferDialog& dialog, bool wasCancelled)
{
    const std::string name = remoteName();
    post(WM_TRANSFER_STATUS, 0, "Restoring");
    dialog.setLine(0, kept_.state == Kept::State::Copy ? "Putting back the previous " + name
                                                       : "Deleting the incomplete " + name);
    std::string reason;
    const bool done = restore(ftp, name, reason);
    ftp.disconnect();
    const bool copy = kept_.state == Kept::State::Copy;
    const PutBack how = copy ? (done ? PutBack::Restored : PutBack::NotRestored)
                             : (done ? PutBack::Deleted : PutBack::NotDeleted);
    // remoteChanged is true whenever the restore did not succeed, since the controller may then
    // hold the new file or a cut one.
    remoteChanged = !done;
    restoreText = CleanResultText(PutBackText(how, name, wasCancelled, reason, kept_.path));
    // The local copy is removed only after it went back whole; otherwise it stays, and its path is
    // passed to PutBackText.
    if (done && copy) {
        std::remove(kept_.path.c_str());
        backupPath.clear();
    }
}

bool CTransferThread::restore(FtpClient& ftp, const std::string& name, std::string& reason)
{
    ftp.disconnect(); // whatever is left of the broken transfer goes with its connection
    // From here only abandonRestore interrupts, not cancelEvent, which may already be set; a front
    // end's second Cancel sets it through TransferRunOptions::watch.
    ftp.setInterruptCheck([this] { return abandonRestore.load(); });
    const std::string stopped = "the restore was stopped";
    const FtpLogin login{server, port, userName, password, passive != 0};
    const int count = std::max(1, attempts);
    // The same attempt count and retry delay as the first connection, sleeping in 50 ms slices so
    // that abandonRestore is seen soon.
    for (int n = 1;; ++n) {
        if (abandonRestore.load()) {
            reason = stopped;
            return false;
        }
        const int rc = ftp.connect(login);
        if (rc == 0)
            break;
        ftp.disconnect();
        if (rc == kInternetIncorrectPassword || n == count) {
            reason = InternetErrorText(rc);
            return false;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(0, retryDelay));
        while (std::chrono::steady_clock::now() < until)
            if (abandonRestore.load()) {
                reason = stopped;
                return false;
            } else {
                std::this_thread::sleep_for(kWaitSlice);
            }
    }
    // The folder work computed is entered again on the new connection.
    if (!remoteFolder.empty() && ftp.setCurrentDirectory(remoteFolder) != 0) {
        reason = CleanResultText(Truncated(ftp.lastResponse(), 255));
        return false;
    }
    if (kept_.state == Kept::State::Absent) {
        // A refused DELE: the upload left no file behind.
        const int rc = ftp.deleteFile(name);
        if (rc != 0 && !(rc == kInternetExtendedError && ftp.lastResponse().starts_with("550"))) {
            reason = FailureText(ftp, rc);
            return false;
        }
        return true;
    }
    const int fd = ::open(kept_.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = kept_.path + ": " + std::strerror(errno);
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (const int rc = ftp.openFile(name, FtpOpenMode::Write)) {
        reason = FailureText(ftp, rc);
        return false;
    }
    char block[4096];
    for (;;) {
        // Checked between blocks, while the interrupt check covers the wait inside each write.
        if (abandonRestore.load()) {
            reason = stopped;
            return false; // broken off by the caller's disconnect, not completed
        }
        ssize_t n;
        do
            n = ::read(fd, block, sizeof block);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            reason = kept_.path + ": " + std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        if (!ftp.write(block, static_cast<std::size_t>(n))) {
            reason = FailureText(ftp, ftp.lastError());
            return false;
        }
    }
    // Only a clean close makes the restored file whole.
    if (const int rc = ftp.closeFile()) {
        reason = FailureText(ftp, rc);
        return false;
    }
    return true;
}

Outcome CTransferThread::outcome() const
{
    // A failure outranks a cancel; cancelled is set only when resultText was empty.
    if (errorFlag)
        return Outcome::Failed(resultText);
    return cancelled ? Outcome::Cancelled(resultText) : Outcome::Completed(resultText);
}

void StopAndDispose(CTransferThread* job)
{
    if (!job)
        return;
    job->cancelEvent.set();
    delete job; // the destructor waits for the worker to end
}

} // namespace corvane
