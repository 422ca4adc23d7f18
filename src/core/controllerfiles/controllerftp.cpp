/*
 * Downloads a list of files from the controller's CONFIG folder over a single FTP session.
 * FetchControllerFiles gets a client from the factory or makes the libcurl one, sets its timeouts
 * and a cancel hook, logs in and enters CONFIG. It then reads each named file in 64 KiB blocks
 * into a FetchedFile, in the order of the names. Every error goes through one lambda, which builds
 * the message from the client's last reply and cause, disconnects, and reports Cancelled instead
 * of Failed once the person has cancelled. A 550 reply to an open records the file as absent
 * rather than failing.
 */
#include "controllerfiles/controllerftp.h"

#include "common/cformat.h"
#include "common/progress.h"
#include "transfer/curlftpclient.h"

namespace corvane {
namespace {

// The same value, five seconds, goes into each of the three timeouts the client takes.
constexpr int kFetchTimeoutMs = 5000;

// Builds a failed call's text from its error code, the server's last reply and the client's
// recorded cause.
std::string Cause(const FtpClient& ftp, int code)
{
    return InternetExceptionText(code, ftp.lastResponse(), ftp.lastErrorCause());
}

} // namespace

OutcomeWith<std::vector<FetchedFile>> FetchControllerFiles(const ControllerFileTarget& target,
                                                           std::span<const std::string> names, Progress& progress,
                                                           const FtpClientFactory& factory)
{
    using Result = OutcomeWith<std::vector<FetchedFile>>;
    // A non-empty factory supplies the client; an empty one falls back to the libcurl client.
    std::unique_ptr<FtpClient> ftp = factory ? factory() : MakeCurlFtpClient();
    ftp->setTimeouts({kFetchTimeoutMs, kFetchTimeoutMs, kFetchTimeoutMs});
    // Lets the client ask, while a call is under way, whether cancel was requested. The captured
    // progress is a caller's reference, and the client is destroyed when this function returns.
    ftp->setInterruptCheck([&progress] { return progress.cancelRequested(); });
    // The cause is read before disconnect(), so the message describes the call that failed. Once
    // the person has cancelled, any error becomes Cancelled.
    const auto failed = [&](const std::string& what, int code) {
        const std::string text = what + " (" + Cause(*ftp, code) + ")";
        ftp->disconnect();
        return Result{progress.cancelled() ? Outcome::Cancelled() : Outcome::Failed(text)};
    };
    progress.setText(CFormat("Connecting to %s", target.server.c_str()));
    // A nonzero return is the client's error code, which Cause turns into text.
    if (const int rc = ftp->connect({target.server, target.port, kFtpUserName, target.accessCode, false}); rc != 0)
        return failed(CFormat("Unable to establish FTP connection with Pellion.net at %s", target.server.c_str()), rc);
    if (const int rc = ftp->setCurrentDirectory("CONFIG"); rc != 0)
        return failed("Unable to enter the controller's CONFIG folder", rc);

    Result result;
    // One 64 KiB buffer, reused for every block of every file.
    std::vector<std::uint8_t> block(64 * 1024);
    for (const std::string& name : names) {
        if (progress.cancelled())
            break;
        progress.setText("Reading " + name);
        FetchedFile file{name, false, {}};
        if (const int rc = ftp->openFile(name, FtpOpenMode::Read); rc != 0) {
            // An extended error whose reply starts with 550 means the controller has no such file.
            // The file is kept with present false and no bytes, and still counts as a progress
            // step, so one missing file does not stop the others.
            if (rc == kInternetExtendedError && ftp->lastResponse().starts_with("550")) {
                result.value.push_back(std::move(file));
                progress.stepIt();
                continue;
            }
            return failed("Unable to read " + name + " from Pellion.net", rc);
        }
        while (true) {
            const long n = ftp->read(block.data(), block.size());
            if (n < 0)
                return failed("Unable to read " + name + " from Pellion.net", ftp->lastError());
            if (n == 0)
                break;
            // Checked before the block is appended, so the bytes never exceed kLargestFetchedFile
            // (64 MiB). For example, 64 MiB already held plus a block of 1 byte fails here. This
            // exit returns Failed even after a cancel.
            if (file.bytes.size() + static_cast<std::size_t>(n) > kLargestFetchedFile) {
                ftp->disconnect();
                return Result{Outcome::Failed(CFormat("The controller's %s is larger than the %zu bytes a "
                                                      "controller file may hold.",
                                                      name.c_str(), kLargestFetchedFile))};
            }
            file.bytes.insert(file.bytes.end(), block.begin(), block.begin() + n);
            if (progress.cancelled())
                break;
        }
        // A cancel inside the read loop stops it, and this second check then leaves the name loop
        // too, without closing the file or keeping the partial bytes. The Cancelled result below
        // drops everything fetched.
        if (progress.cancelled())
            break;
        // The file is marked present and kept only after closeFile succeeds.
        if (const int rc = ftp->closeFile(); rc != 0)
            return failed("Unable to read " + name + " from Pellion.net", rc);
        file.present = true;
        result.value.push_back(std::move(file));
        progress.stepIt();
    }
    // Disconnect runs on both the normal and the cancelled path. A cancel noticed anywhere in the
    // loop returns Cancelled with no files.
    ftp->disconnect();
    if (progress.cancelled())
        return Result{Outcome::Cancelled()};
    return result;
}

} // namespace corvane
