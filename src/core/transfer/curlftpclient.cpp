/*
 * Implements the FtpClient interface over libcurl; MakeCurlFtpClient is the way to create one.
 * connect logs in with a request that transfers nothing, and the multi handle keeps that control
 * connection for later calls. setCurrentDirectory and deleteFile use the same kind of request
 * through runNoBody, relative to cwd_. A file is streamed between openFile and closeFile: read and
 * write drain or fill buffer_ while pump drives curl_multi_perform, and the onRead and onWrite
 * callbacks pause libcurl when the buffer is empty or too full. Failures land in lastError_ and
 * lastCause_, and onReply keeps the server's last complete reply.
 */
#include "transfer/curlftpclient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace corvane {

namespace {

// Guards curl_global_init so it runs once per process, from whichever client is constructed first.
std::once_flag gCurlInit;

// Turns a libcurl result into the kInternet* codes that callers test; any code not listed becomes
// kInternetInternalError. Many server refusals share kInternetExtendedError, so a caller can
// accept them as one group.
int MapCurlCode(CURLcode code)
{
    switch (code) {
    case CURLE_OK: return 0;
    case CURLE_LOGIN_DENIED: return kInternetIncorrectPassword;
    case CURLE_COULDNT_CONNECT: return kInternetCannotConnect;
    case CURLE_COULDNT_RESOLVE_HOST: return kInternetNameNotResolved;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT: return kInternetTimeout;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_REMOTE_FILE_EXISTS:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_PASS_REPLY:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_ACCEPT_FAILED: return kInternetExtendedError;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return kInternetConnectionAborted;
    default: return kInternetInternalError;
    }
}

// Each path segment escaped for a URL; "" stays "".
std::string EscapePath(CURL* easy, const std::string& path)
{
    std::string out;
    std::size_t start = 0;
    // The loop runs while start <= size, so a trailing slash yields a final empty segment and the
    // slash is kept: "a/b/" stays "a/b/", which runNoBody relies on for a folder URL. An empty
    // path gives one empty segment and an empty result.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string segment = path.substr(start, slash - start);
        // A null result from curl_easy_escape drops that segment's text but keeps its slash.
        if (char* e = curl_easy_escape(easy, segment.c_str(), static_cast<int>(segment.size()))) {
            out += e;
            curl_free(e);
        }
        if (slash < path.size())
            out += '/';
        start = slash + 1;
    }
    return out;
}

// Joins folder names, dropping empty parts and "." and resolving "..".
std::string JoinFolder(const std::string& base, const std::string& folder)
{
    std::vector<std::string> parts;
    auto add = [&](const std::string& text) {
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t slash = text.find('/', start);
            if (slash == std::string::npos)
                slash = text.size();
            const std::string part = text.substr(start, slash - start);
            // At the top, ".." has nothing to pop and is ignored, so the result never climbs above
            // the root.
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            start = slash + 1;
        }
    };
    // A folder starting with "/" replaces base; otherwise it is appended. Example: base "pub/a"
    // and folder "../b/./c" give pub, a, then a is popped and b and c are added, so the result is
    // "pub/b/c". Folder "/x" gives "x", with no leading slash; urlFor adds it.
    if (!folder.starts_with("/"))
        add(base);
    add(folder);
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

// One easy handle in a multi handle of its own: the multi handle keeps the
// control connection between operations, so a login serves every call that
// follows it. Streamed files are pumped block by block through callbacks
// that pause the transfer when the caller falls behind.
class CurlFtpClient : public FtpClient {
public:
    // Global init must come before any easy or multi handle is made; call_once makes later clients
    // skip it.
    CurlFtpClient() { std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); }); }
    ~CurlFtpClient() override { disconnect(); }

    void setTimeouts(const FtpTimeouts& t) override { timeouts_ = t; }

    int connect(const FtpLogin& login) override
    {
        // Any earlier session and open file are closed first, and cwd_ goes back to the login
        // folder.
        disconnect();
        login_ = login;
        cwd_.clear();
        easy_ = curl_easy_init();
        multi_ = curl_multi_init();
        if (!easy_ || !multi_) {
            disconnect();
            return fail(kInternetInternalError);
        }
        // An empty folder makes runNoBody log in at the login folder and transfer nothing. A bad
        // password or host comes back as its mapped code, and both handles are freed.
        const int rc = runNoBody("", {});
        if (rc != 0) {
            disconnect();
            return rc;
        }
        loggedIn_ = true;
        return 0;
    }

    void disconnect() override
    {
        // An open file is removed from the multi handle first, while multi_ is still alive.
        if (fileOpen_)
            abortFile();
        if (multi_)
            curl_multi_cleanup(multi_); // sends QUIT on the cached connection
        if (easy_)
            curl_easy_cleanup(easy_);
        multi_ = nullptr;
        easy_ = nullptr;
        loggedIn_ = false;
    }

    // Reports only the flag set by a successful connect; the connection is not probed.
    bool connected() const override { return loggedIn_; }

    int setCurrentDirectory(const std::string& folder) override
    {
        if (!loggedIn_)
            return fail(kInternetNotConnected);
        // The new folder is visited first with a request that transfers nothing. cwd_ changes only
        // if the server accepted it, so a failed change leaves the old folder in place.
        const std::string target = JoinFolder(cwd_, folder);
        if (const int rc = runNoBody(target, {}))
            return rc;
        cwd_ = target;
        return 0;
    }

    int deleteFile(const std::string& name) override
    {
        if (!loggedIn_)
            return fail(kInternetNotConnected);
        // DELE is sent as a post-quote command after cwd_ is entered; name is passed as given, not
        // escaped.
        return runNoBody(cwd_, {"DELE " + name});
    }

    int openFile(const std::string& name, FtpOpenMode mode) override
    {
        if (!loggedIn_)
            return fail(kInternetNotConnected);
        // Opening while another file is open abandons that transfer and its connection.
        if (fileOpen_)
            abortFile();
        // Every per-transfer flag is reset, so state left by the previous file cannot affect this
        // one.
        writing_ = mode == FtpOpenMode::Write;
        buffer_.clear();
        offset_ = 0;
        eof_ = false;
        paused_ = false;
        started_ = false;
        done_ = false;
        doneCode_ = CURLE_OK;
        // The path is cwd_ plus name; an empty cwd_ means the login folder.
        prepare(urlFor(cwd_.empty() ? name : cwd_ + "/" + name));
        curl_easy_setopt(easy_, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(easy_, CURLOPT_UPLOAD, writing_ ? 1L : 0L);
        if (writing_) {
            curl_easy_setopt(easy_, CURLOPT_READFUNCTION, &CurlFtpClient::onRead);
            curl_easy_setopt(easy_, CURLOPT_READDATA, this);
            // A size of -1 gives libcurl no upload length; the upload ends when onRead returns 0
            // after eof_ is set.
            curl_easy_setopt(easy_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
        } else {
            curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlFtpClient::onWrite);
            curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        }
        // Adding the handle starts RETR or STOR on the cached connection; the handle stays added
        // until finishFile.
        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK)
            return fail(kInternetInternalError);
        fileOpen_ = true;
        // The server's answer to RETR or STOR decides: data flowing (or asked
        // for) means the file is open.
        pump([this] { return started_; });
        // Setting the data connection up may leave words on steps that did not matter.
        errorBuffer_[0] = '\0';
        // A server that refuses RETR or STOR before any data gets the handle removed and the
        // failure reported. A transfer that ended well without data still counts as open, and read
        // then returns 0.
        if (done_ && doneCode_ != CURLE_OK) {
            finishFile();
            return failDone();
        }
        return 0;
    }

    // Returns the count copied, or -1 on failure. It waits until size bytes are buffered, the
    // transfer ends or interruptRequested() holds, so it can return a short count, or 0, before
    // the end.
    long read(void* out, std::size_t size) override
    {
        if (!fileOpen_ || writing_)
            return fail(kInternetInternalError), -1;
        errorBuffer_[0] = '\0';
        // Resuming first lets a write callback that paused at the backlog deliver more data.
        resume();
        pump([&] { return buffer_.size() - offset_ >= size; });
        const std::size_t n = std::min(size, buffer_.size() - offset_);
        if (n == 0 && done_ && doneCode_ != CURLE_OK)
            return failDone(), -1;
        std::memcpy(out, buffer_.data() + offset_, n);
        offset_ += n;
        // A fully drained buffer is reset. Otherwise the consumed prefix is erased only once it
        // reaches kDownloadBacklog, so the move happens at most once per 256 KiB read.
        if (offset_ == buffer_.size()) {
            buffer_.clear();
            offset_ = 0;
        } else if (offset_ >= kDownloadBacklog) {
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(offset_));
            offset_ = 0;
        }
        return static_cast<long>(n);
    }

    // Appends the data to buffer_, then drives the upload until less than kUploadBacklog is left
    // unsent.
    bool write(const void* data, std::size_t size) override
    {
        if (!fileOpen_ || !writing_)
            return fail(kInternetInternalError), false;
        if (done_)
            return failDone(), false;
        buffer_.insert(buffer_.end(), static_cast<const char*>(data), static_cast<const char*>(data) + size);
        errorBuffer_[0] = '\0';
        resume();
        pump([this] { return buffer_.size() - offset_ < kUploadBacklog; });
        // A transfer that has ended fails if libcurl reported an error or unsent bytes remain; the
        // second case gives the cause that the server ended the transfer.
        if (done_ && (doneCode_ != CURLE_OK || buffer_.size() > offset_))
            return failDone(), false;
        // Still over the backlog and not ended means pump returned because of an interrupt
        // request.
        if (!done_ && buffer_.size() - offset_ >= kUploadBacklog)
            return failInterrupted(), false;
        return true;
    }

    int closeFile() override
    {
        if (!fileOpen_)
            return 0;
        // A download closed before its end is abandoned without reading the rest, and its
        // connection is not reused.
        if (!writing_ && !done_) {
            abortFile();
            return 0;
        }
        // For an upload, eof_ lets onRead return 0 once the buffer drains, which ends the STOR.
        // pump with no condition then waits for the server's final answer.
        eof_ = true;
        errorBuffer_[0] = '\0';
        resume();
        pump({});
        // Not done here means pump stopped because of an interrupt request.
        if (!done_) {
            abortFile();
            return failInterrupted();
        }
        const CURLcode code = doneCode_;
        finishFile();
        return code == CURLE_OK ? 0 : failDone();
    }

    std::string lastResponse() const override { return lastResponse_; }
    int lastError() const override { return lastError_; }
    std::string lastErrorCause() const override { return lastCause_; }

private:
    // Unread download bytes at which onWrite pauses libcurl, and also the consumed prefix at which
    // read compacts buffer_.
    static constexpr std::size_t kDownloadBacklog = 256 * 1024;
    // Unsent upload bytes below which write returns to its caller.
    static constexpr std::size_t kUploadBacklog = 64 * 1024;

    // Records code with an empty cause and returns it, so a caller can write "return fail(...)".
    int fail(int code)
    {
        lastError_ = code;
        lastCause_.clear();
        return code;
    }

    int failInterrupted()
    {
        fail(kInternetConnectionAborted);
        lastCause_ = "Interrupted";
        return lastError_;
    }

    // The end of the current transfer as a failure, with libcurl's words for
    // its cause (its error buffer, cleared when each call starts). A transfer
    // that ended well before taking all the data given to it was broken off
    // by the server.
    int failDone()
    {
        if (doneCode_ == CURLE_OK) {
            fail(kInternetConnectionAborted);
            lastCause_ = "The server ended the transfer before all data was sent";
            return lastError_;
        }
        fail(MapCurlCode(doneCode_));
        // libcurl's own message for this request is preferred over the generic text for the code.
        // Trailing line ends are trimmed.
        lastCause_ = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(doneCode_);
        while (!lastCause_.empty() && (lastCause_.back() == '\n' || lastCause_.back() == '\r'))
            lastCause_.pop_back();
        return lastError_;
    }

    std::string urlFor(const std::string& path) const
    {
        std::string host = login_.host;
        // A host with a colon is taken as an IPv6 literal and bracketed so the port can follow:
        // ::1 becomes [::1].
        if (host.find(':') != std::string::npos)
            host = "[" + host + "]";
        return "ftp://" + host + ":" + std::to_string(login_.port) + "/" + EscapePath(easy_, path);
    }

    void prepare(const std::string& url)
    {
        // curl_easy_reset drops every option set for the previous request, so each request sets
        // all its options again here.
        curl_easy_reset(easy_);
        errorBuffer_[0] = '\0';
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_USERNAME, login_.user.c_str());
        curl_easy_setopt(easy_, CURLOPT_PASSWORD, login_.password.c_str());
        curl_easy_setopt(easy_, CURLOPT_USERAGENT, "Corvane");
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_TRANSFERTEXT, 0L);
        // Passive mode leaves FTPPORT unset. Active mode uses "-" (the default local address) and
        // sends PORT instead of EPRT.
        if (login_.passive) {
            curl_easy_setopt(easy_, CURLOPT_FTPPORT, nullptr);
        } else {
            curl_easy_setopt(easy_, CURLOPT_FTPPORT, "-");
            curl_easy_setopt(easy_, CURLOPT_FTP_USE_EPRT, 0L);
        }
        if (timeouts_.connectMs > 0)
            curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connectMs));
        if (timeouts_.receiveMs > 0) {
            // Rounded up to whole seconds with a minimum of one: 1500 ms gives 2 s, and 1 ms gives
            // 1 s.
            const long seconds = std::max(1L, (static_cast<long>(timeouts_.receiveMs) + 999) / 1000);
            curl_easy_setopt(easy_, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
            curl_easy_setopt(easy_, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(timeouts_.receiveMs));
            // A data connection that stalls this long counts as timed out.
            curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, seconds);
        }
        // Every reply line from the server goes to onReply.
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlFtpClient::onReply);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    }

    // Logs in (when needed), enters `folder` and sends `commands` there, without a transfer.
    int runNoBody(const std::string& folder, const std::vector<std::string>& commands)
    {
        // The trailing slash makes libcurl treat the path as a folder to enter. With NOBODY set,
        // nothing is listed or fetched.
        prepare(urlFor(folder.empty() ? std::string() : folder + "/"));
        curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
        curl_slist* list = nullptr;
        for (const auto& c : commands)
            list = curl_slist_append(list, c.c_str());
        if (list)
            curl_easy_setopt(easy_, CURLOPT_POSTQUOTE, list);
        // done_ is reset so pump waits for the end of this request.
        done_ = false;
        doneCode_ = CURLE_OK;
        int rc = 0;
        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
            rc = fail(kInternetInternalError);
        } else {
            // fileOpen_ is set so that finishFile removes the handle afterwards.
            fileOpen_ = true;
            pump({});
            const bool done = done_;
            finishFile();
            // Not done means pump stopped because of an interrupt request; the handle has still
            // been removed.
            if (!done)
                rc = failInterrupted();
            else if (doneCode_ != CURLE_OK)
                rc = failDone();
        }
        // The option is cleared before the list is freed, since the handle still points to the
        // list.
        if (list) {
            curl_easy_setopt(easy_, CURLOPT_POSTQUOTE, nullptr);
            curl_slist_free_all(list);
        }
        return rc;
    }

    // Drives the transfer at least one step, then until `until` holds or it ends.
    void pump(const std::function<bool()>& until)
    {
        while (!done_) {
            int running = 0;
            // Each perform advances the transfer as far as it can without blocking; a finished
            // transfer is then reported through curl_multi_info_read.
            curl_multi_perform(multi_, &running);
            int queued = 0;
            while (CURLMsg* m = curl_multi_info_read(multi_, &queued)) {
                if (m->msg == CURLMSG_DONE && m->easy_handle == easy_) {
                    done_ = true;
                    doneCode_ = m->data.result;
                }
            }
            // An empty until never ends the loop early, so pump({}) runs to the end unless
            // interruptRequested() holds.
            if (done_ || (until && until()) || interruptRequested())
                return;
            // Waits up to 100 ms for socket activity, so a paused transfer or a quiet server does
            // not spin the loop.
            curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
        }
    }

    void resume()
    {
        // Only a paused transfer that has not finished is continued; the callbacks set paused_.
        if (paused_ && !done_) {
            paused_ = false;
            curl_easy_pause(easy_, CURLPAUSE_CONT);
        }
    }

    // Removes the handle only if it was added; the buffer is emptied in either case.
    void finishFile()
    {
        if (fileOpen_)
            curl_multi_remove_handle(multi_, easy_);
        fileOpen_ = false;
        buffer_.clear();
        offset_ = 0;
    }

    // Stops a transfer before its end; the connection it used is not kept.
    void abortFile()
    {
        curl_easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);
        finishFile();
    }

    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* self)
    {
        auto* c = static_cast<CurlFtpClient*>(self);
        const std::size_t n = size * count;
        c->started_ = true;
        // With kDownloadBacklog unread, this block is refused with a pause. libcurl delivers it
        // again after the transfer resumes.
        if (c->buffer_.size() - c->offset_ >= kDownloadBacklog) {
            c->paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        c->buffer_.insert(c->buffer_.end(), data, data + n);
        return n;
    }

    static std::size_t onRead(char* data, std::size_t size, std::size_t count, void* self)
    {
        auto* c = static_cast<CurlFtpClient*>(self);
        // The first call marks the file as open for openFile, even before write has supplied any
        // data.
        c->started_ = true;
        const std::size_t available = c->buffer_.size() - c->offset_;
        // An empty buffer with eof_ set ends the upload. An empty buffer without it pauses until
        // write or closeFile resumes the transfer.
        if (available == 0) {
            if (c->eof_)
                return 0;
            c->paused_ = true;
            return CURL_READFUNC_PAUSE;
        }
        const std::size_t n = std::min(available, size * count);
        std::memcpy(data, c->buffer_.data() + c->offset_, n);
        c->offset_ += n;
        if (c->offset_ == c->buffer_.size()) {
            c->buffer_.clear();
            c->offset_ = 0;
        }
        return n;
    }

    // Keeps the last complete reply ("ddd text", after any "ddd-" lines).
    static std::size_t onReply(char* data, std::size_t size, std::size_t count, void* self)
    {
        auto* c = static_cast<CurlFtpClient*>(self);
        const std::size_t n = size * count;
        const std::string line(data, n);
        c->pendingReply_ += line;
        // Only a line of the form "ddd " ends a reply, so "ddd-" continuation lines wait in
        // pendingReply_. Example: "230-Welcome" then "230 OK" are stored together in
        // lastResponse_.
        if (line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
            std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2])) &&
            line[3] == ' ') {
            c->lastResponse_ = std::move(c->pendingReply_);
            c->pendingReply_.clear();
        }
        return n;
    }

    FtpLogin login_;
    FtpTimeouts timeouts_;
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    bool loggedIn_ = false;
    // Current folder relative to the login folder, with no leading or trailing slash, as
    // JoinFolder builds it.
    std::string cwd_;

    bool fileOpen_ = false;
    bool writing_ = false;
    // Bytes from offset_ to the end are unread download data or unsent upload data; offset_ is the
    // consumed prefix.
    std::vector<char> buffer_;
    std::size_t offset_ = 0;
    bool eof_ = false;
    // Set when a callback paused libcurl; resume clears it.
    bool paused_ = false;
    // Set by the first data callback; openFile waits for it.
    bool started_ = false;
    // Set by pump when libcurl reports this handle finished; doneCode_ holds the result.
    bool done_ = false;
    CURLcode doneCode_ = CURLE_OK;

    std::string lastResponse_;
    // Lines of a multi-line reply that is not yet complete.
    std::string pendingReply_;
    int lastError_ = 0;
    std::string lastCause_;
    // libcurl writes its message here when a request fails. The buffer is cleared before each
    // call, so any text in it comes from that call.
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

} // namespace

// Creates the client; the class is visible only in this file.
std::unique_ptr<FtpClient> MakeCurlFtpClient()
{
    return std::make_unique<CurlFtpClient>();
}

} // namespace corvane
