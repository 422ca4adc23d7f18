/*
 * Turns internet-layer error codes into message text, and builds whole-file download and upload on
 * the client's openFile, read, write and closeFile calls. getFile streams the remote file through
 * an atomic writer, so the local file changes only after a full read and a clean close. putFile
 * streams a local file in 4096-byte blocks. Both return the first error met, else the close's
 * code.
 */
#include "transfer/ftpclient.h"

#include "common/atomicfile.h"

#include <cstdint>
#include <cstdio>
#include <span>

namespace corvane {

std::string InternetErrorText(int code)
{
    switch (code) {
    case 0: return "The operation completed successfully";
    case kInternetTimeout: return "The request timed out";
    case kInternetExtendedError: return "The server reported an error";
    case kInternetInternalError: return "An internal error occurred in the FTP client";
    case kInternetNameNotResolved: return "The server name could not be resolved";
    case kInternetIncorrectPassword: return "The server refused the user name or password";
    case kInternetCannotConnect: return "Cannot connect to the server";
    case kInternetConnectionAborted: return "The connection with the server was broken";
    case kInternetNotConnected: return "There is no connection to the server";
    // Codes not listed fall to the default, e.g. 12345 gives "Internet error 12345".
    default: return "Internet error " + std::to_string(code);
    }
}

std::string InternetExceptionText(int code, const std::string& reply, const std::string& cause)
{
    std::string text = "Internet Exception Error " + std::to_string(code);
    // For an extended error the server's own reply replaces the client's cause; with an empty
    // reply the cause is used instead.
    if (code == kInternetExtendedError && !reply.empty())
        return text + " " + reply;
    if (!cause.empty())
        text += ": " + cause;
    return text;
}

int FtpClient::getFile(const std::string& remoteName, const std::string& localPath)
{
    if (int rc = openFile(remoteName, FtpOpenMode::Read))
        return rc;
    // The local file is replaced only when the whole remote file arrived.
    AtomicFileWriter out(localPath);
    char block[4096];
    // A writer that could not start still lets the open remote file be closed below before its
    // error is returned.
    int rc = out.ok() ? 0 : kInternetInternalError;
    while (rc == 0) {
        const long n = read(block, sizeof block);
        if (n < 0) {
            rc = lastError();
            break;
        }
        if (n == 0)
            break;
        if (!out.write(std::span(reinterpret_cast<const std::uint8_t*>(block), static_cast<std::size_t>(n))))
            rc = kInternetInternalError;
    }
    // closeFile runs on every path after a successful openFile, since the client keeps only one
    // remote file open at a time.
    const int closed = closeFile();
    // Commit happens only when both the reads and the close succeeded; a failed read or close
    // leaves the local file as it was.
    if (rc == 0 && closed == 0 && !out.commit().ok())
        rc = kInternetInternalError;
    // A read or write error outranks the close's own code.
    return rc ? rc : closed;
}

int FtpClient::putFile(const std::string& localPath, const std::string& remoteName)
{
    std::FILE* in = std::fopen(localPath.c_str(), "rb");
    // The local file is opened first, so a missing local file never opens the remote one for
    // writing.
    if (!in)
        return kInternetInternalError;
    if (int rc = openFile(remoteName, FtpOpenMode::Write)) {
        std::fclose(in);
        return rc;
    }
    char block[4096];
    int rc = 0;
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, in);
        if (n == 0)
            break;
        if (!write(block, n)) {
            rc = lastError();
            break;
        }
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart, so a read failure
    // is not reported as a finished upload.
    if (std::ferror(in) && rc == 0)
        rc = kInternetInternalError;
    std::fclose(in);
    const int closed = closeFile();
    return rc ? rc : closed;
}

} // namespace corvane
