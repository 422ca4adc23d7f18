/*
 * Keeps a TCP connection to the controller on a socket with timeouts: the constructor connects at
 * once, Write sends a whole buffer, and Read takes either one receive or bytes up to a terminator.
 * openState is 1 once connected, 2 once a reply has been read, and lost() sets it to 0. Failures
 * set status and systemErrno. A closed or reset connection keeps its reason in connectError_,
 * which OpenFailure reports. When waitLimit is set, each receive waits at most what is left before
 * it.
 */
#include "comm/tcpport.h"

#include "comm/portstatus.h"
#include "common/cformat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace corvane {

TCPPort::TCPPort(const std::string& host, std::uint16_t tcpPort, int connectTimeoutMs)
    : socket_(std::make_unique<CTimeoutSocket>()), host_(host)
{
    portNumber = tcpPort;
    socket_->connectTimeout = connectTimeoutMs;
    int error = socket_->Connect(host, tcpPort);
    if (error != 0) {
        status = StatusNetworkError;
        systemErrno = error;
        // Only a connect timeout gets its own message; every other error shows the system's text.
        connectError_ = error == ETIMEDOUT ? std::string("No answer from the controller within the connect time")
                                           : std::string(std::strerror(error));
        return;
    }
    openState = 1;
}

int TCPPort::Write(const std::uint8_t* data, std::size_t length)
{
    if (openState < 1)
        return 0;
    if (socket_->isWaiting()) { // one exchange at a time
        status = StatusNetworkError;
        systemErrno = EINPROGRESS;
        return 0;
    }
    int error = socket_->Send(data, length);
    if (error != 0) {
        setSystemError(error);
        status = StatusReceiveError;
        // A send timeout leaves the connection open; any other error counts it as lost.
        if (error != ETIMEDOUT)
            lost(std::strerror(error));
        return 0;
    }
    return static_cast<int>(length);
}

int TCPPort::Read(std::uint8_t* buffer, std::size_t length, int terminator)
{
    if (openState < 1)
        return 0;
    if (socket_->isWaiting()) {
        status = StatusNetworkError;
        systemErrno = EINPROGRESS;
        return 0;
    }
    // A terminator outside 0..255 means none: one receive returns whatever arrived, up to `length`
    // bytes.
    if (terminator < 0 || terminator > 255) {
        // No data before the deadline, a socket error or a closed connection.
        int n = socket_->Receive(buffer, length, receiveWaitMs());
        if (n <= 0) {
            status = StatusTimeout;
            lostOnReceive(n);
            return 0;
        }
        openState = 2;
        return n;
    }
    // One byte per receive, so nothing after the terminator is taken; with terminator 10,
    // "05OK\r\n" returns 6.
    std::size_t stored = 0;
    while (stored < length) {
        int n = socket_->Receive(buffer + stored, 1, receiveWaitMs());
        if (n <= 0) {
            status = StatusTimeout;
            lostOnReceive(n);
            return 0;
        }
        if (buffer[stored++] == terminator) {
            status = StatusOk;
            openState = 2;
            return static_cast<int>(stored);
        }
    }
    // The buffer filled without the terminator; the bytes read are dropped.
    status = StatusProtocolError;
    return 0;
}

std::optional<int> TCPPort::receiveWaitMs() const
{
    if (!waitLimit)
        return std::nullopt;
    // Rounded up so that 0.3 ms left still waits 1 ms; a passed limit gives 0, and a far one at
    // most ReplyWaitMs(), e.g. 6000 for a receiveTimeout of 5000.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*waitLimit - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, ReplyWaitMs()));
}

void TCPPort::lost(std::string reason)
{
    // The controller closed or reset the connection (a restart, a cable pulled):
    // the port counts as closed, so the next contact connects afresh.
    openState = 0;
    connectError_ = std::move(reason);
}

void TCPPort::lostOnReceive(int n)
{
    // A timeout or EINPROGRESS leaves the connection open.
    if (n == 0)
        lost("Connection closed by the controller");
    else if (const int error = socket_->lastError(); error != ETIMEDOUT && error != EINPROGRESS)
        lost(std::strerror(error));
}

std::string TCPPort::StatusText(int) const
{
    if (openState < 1)
        return "Comm Not Enabled";
    return CFormat("TCP/IP: %s : %u", host_.c_str(), static_cast<unsigned>(portNumber));
}

} // namespace corvane
