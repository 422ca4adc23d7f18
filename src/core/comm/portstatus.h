#pragma once
// Status codes of a port's last failure; protocols store their outcome
// (ok, rejected or a protocol error) in the same field after each reply. A
// failure the operating system reported carries its error number beside the
// code (ComStream::systemErrno), never in place of it.

#include <string>

namespace corvane {

enum PortStatus : int {
    StatusOk = 0,
    StatusCannotOpen = 1,
    StatusTransmissionError = 2,
    StatusParityError = 3,
    StatusFramingError = 4,
    StatusOverrunError = 5,
    StatusReceiveError = 6,
    StatusTimeout = 7,
    StatusRejected = 8,
    StatusProtocolError = 9,
    // A TCP connect that failed, or a second exchange on a link still waiting:
    // the system's error number tells which.
    StatusNetworkError = 10,
};

inline constexpr PortStatus kLastPortStatus = StatusNetworkError;

// The text the person sees for a status; a network error names the system's
// error number and its text.
std::string PortStatusText(PortStatus status, int systemErrno = 0);

} // namespace corvane
