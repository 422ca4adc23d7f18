// A reply is taken only for the command it answers: late replies, a line's
// echo of the request and stray frames are dropped and counted.

#include "comm/miniprotocol.h"
#include "comm/portstatus.h"
#include "comm/replyecho.h"
#include "comm/serialport.h"
#include "comm/tcpport.h"
#include "comm/terminalprotocol.h"
#include "comm/testlines.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::MiniReply;
using testing::TestPty;

constexpr int kCom = 211;

TEST(ReplyEcho, RepliesRepeatTheirCommand)
{
    struct Case {
        const char* command;
        const char* reply;
        bool belongs;
    } cases[] = {
        {"PV SY 111", "PV SY 111 5", true},
        {"PV SY 111", "PV SY 111 ", true}, // an empty value
        {"PV SY 111", "PV SY 111", false}, // the request itself
        {"PV SY 111", "PV SY 112 5", false},
        {"PV SY 111", "XV SY 111 2", false},
        {"PV SY 111", "PV SY 1112 5", false},
        {"PV SY 111", " PV SY 111 5", false},
        {"XV P2 301", "XV P2 301 3", true},
        {"PC SY 122 OK", "PC SY 122 OK", true},
        {"PC SY 122 OK", "PC SY 122 OKAY", false},
        {"PC SY 122 OK", "PC SY 121 OK", false},
        {"XC SY 111 3", "XC SY 111 2", false},
        {"LO", "LO", true},
        {"LO", "GP DF69BBA8", false},
        {"PT 003", "PT", true},
        {"PT 003", "PV SY 111 5", false},
        {"GP", "GP DF69BBA8", true},
        {"GP", "GP", false},
        {"ER 3", "ER 003 Event 3: power up", true},
        {"ER 3", "ER 002 Event 2: left", false},
        {"TR 3", "TR 0000000003 Transaction 3", true},
        {"TB 1 3", "TB 1 00000003 Batch 1", true},
        {"TB 1 3", "TB 2 00000003 Batch 2", false},
        {"EQ", "@@@@@@", true}, // no echo known: any reply
        {"ZZ 1", "whatever", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RepeatsCommand(c.command, c.reply), c.belongs) << c.command << " <- " << c.reply;
}

class ReplyMatchOnPty : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pty.ok()); }

    template <class Protocol>
    std::unique_ptr<Protocol> open()
    {
        auto port = std::make_unique<SerialPort>(kCom, LineSettings{}, pty.path);
        port->setReadDeadlineMs(300);
        if constexpr (std::is_same_v<Protocol, MiniProtocol>)
            return std::make_unique<MiniProtocol>(std::move(port));
        else
            return std::make_unique<TerminalProtocol>(std::move(port), 0);
    }
    // Sends a command and waits until its frame is on the other side, so that
    // what the test writes next arrives after the send's purge.
    template <class Protocol>
    void send(Protocol& link, const std::string& command)
    {
        ASSERT_TRUE(link.Send(command));
        const std::size_t size = link.Frame(command).size() + (link.protocolIndex() == 1 ? 3 : 0);
        ASSERT_EQ(pty.receive(size).size(), size);
    }

    TestPty pty;
};

TEST_F(ReplyMatchOnPty, StrayFramesAreDroppedAndTheWaitGoesOn)
{
    auto link = open<TerminalProtocol>();
    send(*link, "PV SY 112");
    // A late reply to the command before, noise shaped like a frame, then the answer.
    pty.send("*01PV SY 111 5\r\n*01zz\r\n*01PV SY 112 7\r\n");
    std::string reply;
    ASSERT_EQ(link->Receive(reply), StatusOk);
    EXPECT_EQ(reply, "PV SY 112 7");
    EXPECT_EQ(link->figures().droppedFrames, 2u);
    EXPECT_EQ(link->figures().exchanges, 1u);

    // Only stray frames until the deadline: a time-out, not a wrong answer.
    send(*link, "PV SY 113");
    pty.send("*01PV SY 112 7\r\n");
    EXPECT_EQ(link->Receive(reply), StatusTimeout);
    EXPECT_EQ(reply, "PV SY 112 7");
    EXPECT_EQ(link->figures().timeouts, 1u);
}

TEST_F(ReplyMatchOnPty, ATwoWireEchoIsNeverTakenForTheReply)
{
    // The line sends every request back before the controller's reply.
    auto link = open<MiniProtocol>();
    send(*link, "PV SY 111");
    pty.send(MiniReply("01PV SY 111") + MiniReply("01PV SY 111 5"));
    std::string reply;
    ASSERT_EQ(link->Receive(reply), StatusOk);
    EXPECT_EQ(reply, "PV SY 111 5");

    // A write's reply repeats the request whole: the line's copy comes first.
    send(*link, "PC SY 111 5");
    pty.send(MiniReply("01PC SY 111 5") + MiniReply("01NO06"));
    EXPECT_EQ(link->Receive(reply), StatusRejected);
    EXPECT_EQ(link->replyCode, 6);
    send(*link, "PC SY 111 5");
    pty.send(MiniReply("01PC SY 111 5") + MiniReply("01PC SY 111 5"));
    EXPECT_EQ(link->Receive(reply), StatusOk);
    EXPECT_EQ(link->figures().droppedFrames, 3u);
}

TEST_F(ReplyMatchOnPty, AWrongLrcIsABrokenFrame)
{
    auto link = open<MiniProtocol>();
    send(*link, "GP");
    std::string bad = MiniReply("01GP DF69BBA8");
    bad[bad.size() - 2] ^= 0x21;
    pty.send(bad);
    std::string reply;
    EXPECT_EQ(link->Receive(reply), StatusProtocolError);
    EXPECT_EQ(link->figures().brokenFrames, 1u);
}

TEST(ReplyMatchTcp, ALateRejectionIsDrainedBeforeTheNextCommand)
{
    testing::TestListener listener;
    auto port = std::make_unique<TCPPort>("127.0.0.1", listener.port, 1000);
    port->socket().receiveTimeout = 0; // a reply wait of one second
    TerminalProtocol link(std::move(port), 0);
    link.setSettleMs(150);
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);
    std::string reply;

    ASSERT_TRUE(link.Send("PV SY 111"));
    ASSERT_EQ(testing::ReadFd(peer, 14), "*01PV SY 111\r\n");
    EXPECT_EQ(link.Receive(reply), StatusTimeout);
    // Its rejection arrives after the time-out; TCP keeps it for the next read.
    testing::WriteFd(peer, "*01NO14\r\n");

    ASSERT_TRUE(link.Send("PV SY 111"));
    ASSERT_EQ(testing::ReadFd(peer, 14), "*01PV SY 111\r\n");
    testing::WriteFd(peer, "*01PV SY 111 5\r\n");
    ASSERT_EQ(link.Receive(reply), StatusOk);
    EXPECT_EQ(reply, "PV SY 111 5");
    const LineFigures f = link.figures();
    EXPECT_EQ(f.exchanges, 2u);
    EXPECT_EQ(f.retries, 1u);
    EXPECT_EQ(f.timeouts, 1u);
    EXPECT_EQ(f.droppedFrames, 1u);
    ::close(peer);
}

TEST(ReplyMatchCommands, ControlCharactersAreRefusedBeforeSending)
{
    testing::TestListener listener;
    TerminalProtocol link("127.0.0.1", listener.port);
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);
    const std::string commands[] = {"PC SY 122 OK\n*01XC SY 111 3", std::string("PC SY 122 A\0B", 13),
                                    "PC SY 122 \x1b[2J", "PC SY 122 \x7f"};
    for (const std::string& command : commands) {
        EXPECT_FALSE(link.Send(command));
        EXPECT_NE(link.refusal().find("Nothing was sent"), std::string::npos) << link.refusal();
    }
    EXPECT_EQ(testing::ReadFd(peer, 1, 100), "");
    EXPECT_EQ(link.figures().exchanges, 0u);
    ::close(peer);
}

} // namespace
} // namespace corvane
