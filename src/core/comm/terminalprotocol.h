#pragma once
// The terminal framing: "*", two address digits, the command, CR LF. Used on
// serial lines in terminal mode and on every TCP/IP link.
//
// An exchange is one Send and one Receive. Receive takes only a reply that
// belongs to the command sent: a frame that does not repeat the command (a
// late reply to an earlier one, the request echoed back by a two-wire line,
// noise that looks like a frame) is dropped and counted, and the wait goes
// on until the exchange's deadline. After an exchange that ended without its
// reply, the next Send first waits until the line has been quiet for a
// settle time, so that a late reply is not taken for the next answer.

#include "comm/comprotocol.h"
#include "comm/linesettings.h"

#include <chrono>
#include <optional>

namespace corvane {

class TerminalProtocol : public HalvardProtocol {
public:
    // Over a serial line.
    TerminalProtocol(int comNumber, const LineSettings& line, const std::string& devicePath);
    // Over TCP/IP.
    TerminalProtocol(const std::string& host, std::uint16_t tcpPort);
    // Over a port made elsewhere.
    TerminalProtocol(std::unique_ptr<ComStream> port, int protocolIndex);

    [[nodiscard]] bool Send(std::string_view command) override;
    [[nodiscard]] PortStatus Receive(std::string& reply) override;

    // The bytes Send writes for a command (without the checksum bytes of the
    // minicomputer framing).
    std::string Frame(std::string_view command) const;

    // How long the line must stay quiet before a command that follows an
    // exchange without its reply, in milliseconds; by default half the
    // port's reply wait, from 50 ms to 1 s.
    int settleMs() const;
    void setSettleMs(int ms) { settleMs_ = ms; }

protected:
    // Writes the frame of a command; false when the port refused.
    virtual bool writeFrame(std::string_view command);
    // Reads one frame and takes its text out (without start byte, address
    // digits and end): 0, 9 for a frame that breaks the framing, or the
    // port's failure.
    virtual PortStatus readText(std::string& text);

    // Skips bytes up to the start byte; 0 when found, else the port's status.
    PortStatus skipToStart();
    // Reads one reply frame from after its start byte up to and including its
    // end byte into `frame`; 0, or the status that ended the read.
    PortStatus readFrame(std::string& frame);

    std::string prefix = "*";
    std::string trailer = "\r\n";
    std::uint8_t replyEnd = 10;

private:
    // Reads and discards what arrives until the line has been quiet for the settle time.
    void drain();
    // Ends the exchange under way; `answered` when its reply (or rejection) came.
    void endExchange(bool answered);

    struct Exchange {
        std::string command;
        bool echoSkipped = false;
    };
    std::optional<Exchange> exchange_; // the command waiting for its reply
    std::string lastCommand_;
    bool lastAnswered_ = true;
    bool lineEchoes_ = false; // the line has sent a request back (two-wire)
    std::optional<int> settleMs_;
};

} // namespace corvane
