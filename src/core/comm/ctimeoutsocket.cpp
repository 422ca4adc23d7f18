/*
 * Implements a non-blocking IPv4 TCP socket whose connect, receive and send all wait through
 * waitFor, which polls in slices of at most 20 ms and pumps application events between them. The
 * waiting_ flag is held for the length of each wait, so a Connect, Receive or Send made from
 * inside the pumped events is refused with EINPROGRESS rather than nesting. Receive fills pending_
 * with up to 4096 bytes per recv and hands them out piece by piece. Close drops whatever is still
 * buffered.
 */
#include "comm/ctimeoutsocket.h"

#include "comm/eventpump.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane {
namespace {

// The longest single poll between two event pumps, so the application stays responsive however
// long the whole wait is.
constexpr int kPumpSliceMs = 20;

// Raises the flag for the guard's scope and lowers it on every return from waitFor, error paths
// included.
struct WaitGuard {
    bool& flag;
    explicit WaitGuard(bool& f) : flag(f) { flag = true; }
    ~WaitGuard() { flag = false; }
};

} // namespace

CTimeoutSocket::~CTimeoutSocket() { Close(); }

void CTimeoutSocket::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // With fd_ at -1, isOpen is false and Send and Receive refuse with ENOTCONN; clearing the
    // buffer keeps a new connection from handing out an old one's bytes.
    fd_ = -1;
    pending_.clear();
    pendingPos_ = 0;
}

int CTimeoutSocket::waitFor(short events, int totalMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(totalMs);
    WaitGuard guard(waiting_);
    for (;;) {
        pollfd p{fd_, events, 0};
        // A zero-timeout poll comes first, so a socket that is already ready returns at once
        // without pumping events.
        int r = ::poll(&p, 1, 0);
        if (r == 0) {
            // Rounded up, so 0.3 ms left counts as 1 ms and the last fraction of the wait is not
            // cut off.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return 0;
            PumpEvents();
            p.revents = 0;
            // Waits the smaller of what is left and 20 ms; a zero result loops back to check the
            // deadline and pump again.
            r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kPumpSliceMs)));
        }
        if (r < 0) {
            if (errno == EINTR)
                continue;
            lastError_ = errno;
            return -1;
        }
        if (r > 0)
            return p.revents;
    }
}

int CTimeoutSocket::Connect(const std::string& host, std::uint16_t port)
{
    if (waiting_)
        return lastError_ = EINPROGRESS;
    Close();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Only numeric IPv4 addresses are accepted; a host name fails with EINVAL and no lookup is
    // made.
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return lastError_ = EINVAL;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return lastError_ = errno;
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) {
            lastError_ = errno;
            Close();
            return lastError_;
        }
        // A non-blocking connect completes as writability; it is waited for connectTimeout plus
        // one second, 11000 ms by default.
        int events = waitFor(POLLOUT, connectTimeout + 1000);
        if (events <= 0) {
            if (events == 0)
                lastError_ = ETIMEDOUT;
            Close();
            return lastError_;
        }
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0) {
            lastError_ = error;
            Close();
            return lastError_;
        }
    }
    lastError_ = 0;
    return 0;
}

int CTimeoutSocket::Receive(std::uint8_t* buffer, std::size_t length, std::optional<int> waitMs)
{
    if (waiting_) {
        lastError_ = EINPROGRESS;
        return -1;
    }
    if (fd_ < 0) {
        lastError_ = ENOTCONN;
        return -1;
    }
    // A new recv happens only once every buffered byte has been handed out.
    if (pendingPos_ >= pending_.size()) {
        pending_.resize(4096);
        pendingPos_ = 0;
        for (;;) {
            ssize_t n = ::recv(fd_, pending_.data(), pending_.size(), 0);
            if (n > 0) {
                pending_.resize(static_cast<std::size_t>(n));
                break;
            }
            if (n == 0) {
                pending_.clear();
                // The peer closed the connection: 0, as distinct from -1 for errors and time-outs.
                return 0;
            }
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                lastError_ = errno;
                pending_.clear();
                return -1;
            }
            // Nothing has arrived yet: wait for readability, then try recv again. waitMs replaces
            // the whole default wait of 6000 ms (receiveTimeout 5000 plus 1000).
            int events = waitFor(POLLIN, waitMs.value_or(receiveTimeout + 1000));
            if (events <= 0) {
                if (events == 0)
                    lastError_ = ETIMEDOUT;
                pending_.clear();
                return -1;
            }
        }
    }
    // Hands out what is buffered, never more: a 1-byte read with 10 bytes buffered returns 1 and
    // leaves pendingPos_ at 1.
    const std::size_t n = std::min(length, pending_.size() - pendingPos_);
    std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pendingPos_), n, buffer);
    pendingPos_ += n;
    return static_cast<int>(n);
}

int CTimeoutSocket::Send(const std::uint8_t* data, std::size_t length)
{
    if (waiting_)
        return lastError_ = EINPROGRESS;
    if (fd_ < 0)
        return lastError_ = ENOTCONN;
    std::size_t sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL makes a closed peer show up as an EPIPE error instead of a signal.
        ssize_t n = ::send(fd_, data + sent, length - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (waitFor(POLLOUT, receiveTimeout + 1000) > 0)
                continue;
            return lastError_ = ETIMEDOUT;
        }
        // A send that returns 0 bytes without an error is reported as EPIPE.
        return lastError_ = (n < 0 ? errno : EPIPE);
    }
    return 0;
}

} // namespace corvane
