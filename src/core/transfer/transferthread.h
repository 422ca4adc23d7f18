#pragma once
// File transfer jobs: CDownloadThread fetches one remote file into a local
// file, CUploadThread sends one local file to a remote path. Each runs on a
// worker thread of its own with its own progress dialog, retries the
// connection, honours the cancel event and reports to its owner on the
// owner's thread.
//
// The owner fills in the job fields, calls Start(), and after the done
// notification reads outcome() (or resultText and errorFlag) and calls StopAndDispose.
// Until then it must not touch the fields: the worker owns them.

#include "common/outcome.h"
#include "transfer/ftpclient.h"
#include "transfer/manualresetevent.h"
#include "transfer/transferdialog.h"

#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QSocketNotifier;

namespace corvane {

// Notification numbers of the owner window.
inline constexpr int WM_TRANSFER_STATUS = 1154;
inline constexpr int WM_DOWNLOAD_DONE = 1155;
inline constexpr int WM_UPLOAD_DONE = 1156;

inline constexpr std::size_t kTransferBlockSize = 512;
inline constexpr std::size_t kStatusBufferSize = 1024;

class CTransferThread;

// The window that started a transfer. Called on the thread that built the
// job, from its event loop (or from DeliverNotifications).
class TransferOwner {
public:
    virtual ~TransferOwner() = default;
    // WM_TRANSFER_STATUS: "Initializing", "Connecting", "Retrying", "Downloading"/"Uploading", "Finished".
    virtual void transferStatus(CTransferThread& job, const std::string& word) = 0;
    // WM_DOWNLOAD_DONE (second parameter 0) or WM_UPLOAD_DONE (1 when complete, else 0).
    virtual void transferDone(CTransferThread& job, int message, int parameter) = 0;
    // The window a job started for this owner shows its progress in, made on
    // the owner's thread; none: the job shows nothing.
    virtual TransferDialogFactory progressWindow() const { return {}; }
    // True when the owner waits for its jobs with WaitForTransfer
    // (transfer/transferrun.h), which answers a job's question before it commits.
    virtual bool waitsForJobs() const { return false; }
};

enum class TransferDirection { Download, Upload };

class CTransferThread {
public:
    virtual ~CTransferThread();
    CTransferThread(const CTransferThread&) = delete;
    CTransferThread& operator=(const CTransferThread&) = delete;

    TransferDirection direction() const { return direction_; }

    // Job fields.
    std::string server;       // "%d.%d.%d.%d"
    std::string userName;
    std::string password;
    std::string remotePath;   // "CONFIG/NAME"
    std::string localPath;
    std::string remoteFolder; // derived by the worker (upload: a prefix the caller may set)
    std::int32_t attempts = 1;
    std::int32_t retryDelay = 10; // seconds
    std::uint16_t port = 21;
    std::int32_t passive = 0;
    std::int32_t timeout;          // milliseconds; 0 leaves the client's own
    std::uint32_t expectedSize = 0;
    TransferOwner* owner = nullptr;
    std::string resultText;
    std::int32_t errorFlag = 0;
    bool cancelled = false; // Cancel ended it (without an error)

    // Upload: the folder where the controller's current file is kept before it
    // is overwritten (transfer/uploadbackup.h); empty: nothing is kept. After a
    // failed or cancelled upload the kept copy is sent back, or the cut file
    // deleted when the controller had none, and restoreText says how that
    // went. The copy goes once it is not needed; backupPath names it while it stays.
    std::string backupFolder;
    std::string restoreText;
    std::string backupPath;
    // Set (by a second Ctrl+C, say) to give up putting the previous file back.
    std::atomic<bool> abandonRestore{false};
    // After a failed or cancelled upload: the controller's file is no longer
    // what it was (cut off, or the previous one not put back).
    bool remoteChanged = false;

    // The owner's last word before the job commits (an upload once the server
    // took the whole file, with a kept copy to put back; a download before the
    // local file is replaced): the worker sets commitAsked and waits until the
    // owner sets commitAnswered, having set the cancel event first if the
    // person cancelled. A cancel that came before the answer so always wins.
    // Off (the default): the worker commits without asking. Set before Start.
    bool askBeforeCommit = false;
    ManualResetEvent commitAsked;
    ManualResetEvent commitAnswered;

    // How the job ended, with its result text; valid after the done notification.
    Outcome outcome() const;

    ManualResetEvent cancelEvent;
    ManualResetEvent finishedEvent;

    // The FTP client and the progress dialog, both made on the worker thread.
    // By default the libcurl client and a dialog that shows nothing.
    std::function<std::unique_ptr<FtpClient>()> clientFactory;
    TransferDialogFactory dialogFactory;
    // Or a dialog made and driven on the owner's thread (a window): the
    // worker's calls travel with the notifications, in order. It is made when
    // the worker starts and goes when the worker ends or with the job; none
    // from the factory means the transfer shows nothing.
    TransferDialogFactory ownerDialogFactory;

    // Starts the worker ("resume"); false when no thread could be created.
    bool Start();

    // Delivers the notifications that arrived so far, when the owner's thread
    // runs no event loop (normally they come by themselves).
    void DeliverNotifications();

protected:
    CTransferThread(TransferDirection direction, std::int32_t defaultTimeout);

private:
    struct Failure;
    class RelayDialog;
    enum class Keep { Kept, Failed, Cancelled };
    // What the upload kept of the controller's file before overwriting it.
    struct Kept {
        enum class State { Nothing, Copy, Absent } state = State::Nothing;
        std::string path;
    };
    struct Notification {
        int message;
        int parameter;
        std::string word;
        int lower = 0, upper = 0; // dialog calls
        Notification* next = nullptr;
    };
    enum DialogCall { DialogCreate, DialogCaption, DialogLine0, DialogLine1, DialogRange, DialogPosition, DialogDestroy };

    void run();
    // Asks the owner before committing (askBeforeCommit); true when cancelled.
    bool cancelledAtCommit();
    // True when Cancel stopped it (a download then leaves the local file as it was).
    bool work(FtpClient& ftp, TransferDialog& dialog, Failure& failure);
    bool connectWithRetries(FtpClient& ftp, TransferDialog& dialog, Failure& failure);
    Keep keepPrevious(FtpClient& ftp, TransferDialog& dialog, const std::string& name, Failure& failure);
    // After a failed or cancelled upload: the kept copy back, or the cut file deleted.
    void putBack(FtpClient& ftp, TransferDialog& dialog, bool wasCancelled);
    // True when it was put back; `reason` says why not.
    bool restore(FtpClient& ftp, const std::string& name, std::string& reason);
    std::string remoteName() const;
    void post(int message, int parameter, std::string word = {}, int lower = 0, int upper = 0);
    void applyDialogCall(const Notification& call);
    std::vector<Notification> takeNotifications();
    std::string doneText(const char* what) const;

    TransferDirection direction_;
    std::thread thread_;
    // The hand-over of notifications to the owner's thread: a list the
    // worker pushes onto and the owner takes whole, newest first.
    std::atomic<Notification*> mailbox_{nullptr};
    int wakeFds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    // The owner-thread dialog; touched on the owner's thread only.
    std::unique_ptr<TransferDialog> ownerDialog_;
    Kept kept_; // the worker's
    bool writeOpened_ = false; // the worker's: the upload opened the remote file (and so cut it)
};

class CDownloadThread : public CTransferThread {
public:
    CDownloadThread() : CTransferThread(TransferDirection::Download, 3000) {}
};

class CUploadThread : public CTransferThread {
public:
    CUploadThread() : CTransferThread(TransferDirection::Upload, 0) {}
};

// Run by the owner when the done notification arrived: sets the cancel event,
// waits for the worker to end, and deletes the job.
void StopAndDispose(CTransferThread* job);

// Every line feed becomes a blank; carriage returns go.
std::string CleanResultText(std::string text);

} // namespace corvane
