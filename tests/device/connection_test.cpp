/*
 * Tests how ControllerLink contacts a simulated controller over TCP or a pseudo-terminal and which
 * ConnectionState it settles in. The SimLinkTest fixture supplies the link, the document, the
 * simulator, recorded status lines and message boxes. A full contact sends three requests in
 * order: the read "PV SY 111", the revision query "GP", and the write-back "PC SY 111 0" that
 * tests for program access. These requests and the status lines are checked against the resulting
 * state. Later tests cover the commands that rebuild or lower the link, document new, load and
 * save, and how the link tracks whether the controller last answered.
 */
#include "device/connection.h"

#include "common/ipv4.h"
#include "configdoc/datafile.h"
#include "device/devicefixture.h"
#include "support/contactstate.h"

#include <gmock/gmock.h>

#include <QFileInfo>

namespace corvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Whole expected text of the information box for an unrecognised revision; ui.texts() is compared
// exactly, so any change to the wording breaks these tests.
constexpr const char* kUnknownRevision =
    "Corvane does not recognize the Pellion.net revision. \nVerify Corvane is the correct version (Check Help|About)";
// Whole expected text of the box shown for revision 0.01 firmware, which the simulator reports
// when started with that checksum.
constexpr const char* kOlderRevision01 =
    "The Pellion.net online is an older revision (Rev 0.01). \nNot all Rev 0.03 program codes may be supported.";

TEST(ConnectionTables, StateTextsAndFirmwareRevisions)
{
    EXPECT_EQ(ConnectionStateText(ConnectionState::NoComm), " ? Comm ");
    EXPECT_EQ(ConnectionStateText(ConnectionState::Offline), " Offline  ");
    EXPECT_EQ(ConnectionStateText(ConnectionState::ReadAccess), " *READ ONLY* ");
    EXPECT_EQ(ConnectionStateText(ConnectionState::ProgramAccess), " *ONLINE* ");

    const std::pair<std::uint32_t, float> known[] = {
        {0x34A6D277u, 0.00f}, {0xBB1C1A88u, 0.01f}, {0xEB85BEA3u, 0.02f}, {0xDF69BBA8u, 0.03f}};
    for (auto [crc, revision] : known) {
        // The presence check comes before the dereference, so a missing entry fails without
        // dereferencing an empty optional.
        ASSERT_TRUE(RevisionForCrc(crc)) << std::hex << crc;
        EXPECT_FLOAT_EQ(*RevisionForCrc(crc), revision);
    }
    EXPECT_FALSE(RevisionForCrc(0));
    // One above a known checksum is not found, so the match is exact, not nearest.
    EXPECT_FALSE(RevisionForCrc(0xDF69BBA9u));
    EXPECT_EQ(DottedQuad(0xC0A80A05u), "192.168.10.5");
}

using ConnectionContact = SimLinkTest;

// Each phase adds a waiting line and then a "Ready" line. A full success shows no box and leaves
// both read and dump allowed.
TEST_F(ConnectionContact, ControllerGrantingProgramModeGivesOnline)
{
    startTcp();
    EXPECT_EQ(ContactState(link, doc, false), ConnectionState::ProgramAccess);
    EXPECT_EQ(link.state(), ConnectionState::ProgramAccess);
    EXPECT_FLOAT_EQ(doc.controllerRevision, 0.03f);
    // The access test writes back the value just read (SY 111 holds 0).
    EXPECT_THAT(sim.requests(), ElementsAre("PV SY 111", "GP", "PC SY 111 0"));
    EXPECT_THAT(statusLines, ElementsAre("Attempting to contact Pellion.net...",
                                         "Attempting to contact Pellion.net - waiting for reply...", "Ready",
                                         "Testing for Program mode access...", "Ready"));
    EXPECT_THAT(ui.messages, IsEmpty());
    EXPECT_EQ(link.protocol()->address(), 1);
    EXPECT_TRUE(ControllerLink::CanRead(doc));
    EXPECT_TRUE(ControllerLink::CanDump(doc));
}

// Passing true skips the write-back, so contact stops at read access and the "Testing for Program
// mode access" status pair never appears.
TEST_F(ConnectionContact, SkippingTheAccessTestSendsNoWrite)
{
    startTcp();
    EXPECT_EQ(ContactState(link, doc, true), ConnectionState::ReadAccess);
    EXPECT_THAT(sim.requests(), ElementsAre("PV SY 111", "GP"));
    EXPECT_THAT(statusLines, ElementsAre("Attempting to contact Pellion.net...",
                                         "Attempting to contact Pellion.net - waiting for reply...", "Ready"));
}

// A refused write-back lowers the result to read access without a box; reading stays allowed but
// dumping needs program access.
TEST_F(ConnectionContact, RefusedProgramWriteLeavesReadOnlySilently)
{
    startTcp({"--refuse-program"});
    EXPECT_EQ(ContactState(link, doc, false), ConnectionState::ReadAccess);
    EXPECT_THAT(ui.messages, IsEmpty());
    EXPECT_TRUE(ControllerLink::CanRead(doc));
    EXPECT_FALSE(ControllerLink::CanDump(doc));
    EXPECT_EQ(ConnectionStateText(link.state()), " *READ ONLY* ");
}

// The older-revision box is raised at contact, with the information icon. A second Contact while
// already at program access skips the revision query, so no box follows. RetryCommunications
// passes through Offline first, so the query and the box repeat.
TEST_F(ConnectionContact, OlderFirmwareIsNamedOnceOnTheWayToReadAccess)
{
    startTcp({"--crc", "BB1C1A88"});
    EXPECT_EQ(ContactState(link, doc, false), ConnectionState::ProgramAccess);
    EXPECT_FLOAT_EQ(doc.controllerRevision, 0.01f);
    ASSERT_THAT(ui.texts(), ElementsAre(kOlderRevision01));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Information);

    // Already online: no second revision check, no second box.
    sim.clearRequests();
    (void)link.Contact(doc, false);
    EXPECT_THAT(sim.requests(), ElementsAre("PV SY 111", "PC SY 111 0"));
    EXPECT_EQ(ui.messages.size(), 1u);

    // Retry goes through Offline, so the revision is checked and named again.
    (void)link.RetryCommunications(doc);
    EXPECT_EQ(link.state(), ConnectionState::ProgramAccess);
    EXPECT_THAT(ui.texts(), ElementsAre(kOlderRevision01, kOlderRevision01));
}

// An unrecognised checksum shows the box but keeps the revision stored beforehand (0.02) rather
// than overwriting it. Access is still tested and granted.
TEST_F(ConnectionContact, UnknownFirmwareKeepsTheStoredRevision)
{
    startTcp({"--crc", "12345678"});
    doc.controllerRevision = 0.02f;
    EXPECT_EQ(ContactState(link, doc, false), ConnectionState::ProgramAccess);
    EXPECT_THAT(ui.texts(), ElementsAre(kUnknownRevision));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Information);
    EXPECT_FLOAT_EQ(doc.controllerRevision, 0.02f);
}

// With every "GP" rejected, the failed query is treated like an unknown checksum. QueryRevision
// then returns -1, and the stored 0.02 stays.
TEST_F(ConnectionContact, FailedRevisionExchangeCountsAsUnknown)
{
    startTcp({"--reject", "GP:*"});
    doc.controllerRevision = 0.02f;
    EXPECT_EQ(ContactState(link, doc, true), ConnectionState::ReadAccess);
    EXPECT_THAT(ui.texts(), ElementsAre(kUnknownRevision));
    EXPECT_FLOAT_EQ(link.QueryRevision(doc), -1.0f);
    EXPECT_FLOAT_EQ(doc.controllerRevision, 0.02f);
}

// DeadPort has no listener, so the port never opens and no "waiting for reply" line is shown. The
// error is returned only in the Outcome, never as a box.
TEST_F(ConnectionContact, NoListenerGivesOfflineWithoutMessage)
{
    useTcp(DeadPort());
    // Before any contact the state text is three spaces.
    EXPECT_EQ(ConnectionStateText(std::nullopt), "   "); // not yet contacted
    const Outcome contacted = link.Contact(doc, false);
    EXPECT_TRUE(contacted.failed());
    EXPECT_THAT(contacted.message, ::testing::AllOf(::testing::HasSubstr("Cannot open Communications Port (127.0.0.1:"),
                                                    ::testing::HasSubstr("Connection refused")));
    EXPECT_EQ(link.state(), ConnectionState::Offline);
    EXPECT_THAT(ui.messages, IsEmpty());
    EXPECT_THAT(statusLines, ElementsAre("Attempting to contact Pellion.net...", "Ready"));
    EXPECT_FALSE(ControllerLink::CanRead(doc));
    EXPECT_EQ(ConnectionStateText(link.state()), " Offline  ");
}

// Two faults that stop the contact at the first request: silence from request 0, and rejection of
// "SY 111". Each pass gets a fresh simulator.
TEST_F(ConnectionContact, SilentOrRejectingControllerGivesOffline)
{
    for (const char* fault : {"--silent-after", "--reject"}) {
        SCOPED_TRACE(fault);
        // "--reject" takes a command pattern, while "--silent-after" takes a count of answered
        // requests.
        startTcp({fault, std::string(fault) == "--reject" ? "SY:111" : "0"});
        // The protocol and the remembered contact are dropped so the new simulator is reached by a
        // rebuilt link from no contact. Status lines are cleared so only this pass is checked.
        link.releaseProtocol();
        link.ForgetContact();
        statusLines.clear();
        EXPECT_EQ(ContactState(link, doc, false), ConnectionState::Offline);
        EXPECT_THAT(sim.requests(), ElementsAre("PV SY 111"));
        EXPECT_THAT(statusLines, ElementsAre("Attempting to contact Pellion.net...",
                                             "Attempting to contact Pellion.net - waiting for reply...", "Ready"));
        EXPECT_THAT(ui.messages, IsEmpty());
    }
}

// After the simulator stops, the next Contact fails and lowers an online document to Offline. The
// drop reason depends on timing, hence the three alternatives in the regex.
TEST_F(ConnectionContact, FailedExchangeLowersAnOnlineDocument)
{
    startTcp();
    connect();
    sim.stop();
    const Outcome contacted = link.Contact(doc, false);
    EXPECT_EQ(link.state(), ConnectionState::Offline);
    EXPECT_FALSE(ControllerLink::CanRead(doc));
    // The connection opened and then dropped: the reason is the drop, never empty.
    EXPECT_THAT(contacted.message, ::testing::MatchesRegex(R"(Cannot open Communications Port \(127\.0\.0\.1:[0-9]+: )"
                                                           R"((Connection closed by the controller|Connection reset by peer|Broken pipe)\))"));
}

// Framing index 2 for comm port 3 is refused: no protocol is built, the state is NoComm, and
// nothing opens, so there is no waiting line.
TEST_F(ConnectionContact, UnknownFramingForTheComPortGivesNoComm)
{
    doc.commPort = 3;
    settings.setProtocol(3, 2);
    EXPECT_TRUE(link.Contact(doc, false).refused());
    EXPECT_EQ(link.state(), ConnectionState::NoComm);
    EXPECT_EQ(link.protocol(), nullptr);
    EXPECT_THAT(statusLines, ElementsAre("Attempting to contact Pellion.net...", "Ready"));
    EXPECT_EQ(ConnectionStateText(link.state()), " ? Comm ");
}

// The serial link frames only the low byte of the address: 0x1207 & 0xFF = 7, which matches the
// simulator started with address 7. Protocol index 1 is the pseudo-terminal framing.
TEST_F(ConnectionContact, SerialLinkFramesTheLowByteOfTheAddress)
{
    startPty({"--address", "7"});
    doc.controllerAddress = 0x1207;
    EXPECT_EQ(ContactState(link, doc, false), ConnectionState::ProgramAccess);
    EXPECT_EQ(link.protocol()->address(), 7);
    EXPECT_EQ(link.protocol()->protocolIndex(), 1);
    EXPECT_THAT(sim.requests(), ElementsAre("PV SY 111", "GP", "PC SY 111 0"));
}

// Already online after connect(), LogOff contacts without the revision query and then sends "LO".
// In the second half the controller rejects "LO", so LogOff is not completed even though "LO" was
// the last request sent.
TEST_F(ConnectionContact, LogOffContactsThenSendsLO)
{
    startTcp();
    connect();
    EXPECT_TRUE(link.LogOff(doc).completed());
    EXPECT_THAT(sim.requests(), ElementsAre("PV SY 111", "PC SY 111 0", "LO"));

    startTcp({"--reject", "LO:*"});
    // Released so the link is rebuilt and reaches the newly started simulator.
    link.releaseProtocol();
    EXPECT_FALSE(link.LogOff(doc).completed());
    EXPECT_EQ(sim.requests().back(), "LO");
}

using ConnectionCommands = SimLinkTest;

// GoOffline keeps the same protocol object and sends nothing. Retry reuses that object and runs
// the full three-request contact.
TEST_F(ConnectionCommands, GoOfflineKeepsTheLinkAndRetryRestoresIt)
{
    startTcp();
    connect();
    const ComProtocol* built = link.protocol();
    link.GoOffline(doc);
    EXPECT_EQ(link.state(), ConnectionState::Offline);
    EXPECT_EQ(link.protocol(), built);
    EXPECT_FALSE(ControllerLink::CanRead(doc));
    EXPECT_THAT(sim.requests(), IsEmpty());

    (void)link.RetryCommunications(doc);
    EXPECT_EQ(link.state(), ConnectionState::ProgramAccess);
    EXPECT_EQ(link.protocol(), built);
    EXPECT_THAT(sim.requests(), ElementsAre("PV SY 111", "GP", "PC SY 111 0"));
}

// ChangeOptions rebuilds the link, so only the refusing simulator sees requests. It skips the
// revision query because the state is already program access, and the refused write-back does not
// lower that state.
TEST_F(ConnectionCommands, NewOptionsRebuildTheLinkKeepTheStateAndMarkModified)
{
    startTcp();
    connect();
    SimProcess refusing;
    ASSERT_TRUE(refusing.start({"--tcp", "0", "--refuse-program"})) << refusing.error();
    // The override steers the rebuilt link's TCP port to the second simulator.
    link.overrides.tcpPort = refusing.tcpPort();

    (void)link.ChangeOptions(doc, 0, kLoopback);
    EXPECT_TRUE(doc.isModified());
    EXPECT_THAT(refusing.requests(), ElementsAre("PV SY 111", "PC SY 111 0"));
    EXPECT_THAT(sim.requests(), IsEmpty());
    // A successful contact never lowers the state...
    EXPECT_EQ(link.state(), ConnectionState::ProgramAccess);
    // ...but a retry starts from Offline.
    (void)link.RetryCommunications(doc);
    EXPECT_EQ(link.state(), ConnectionState::ReadAccess);
}

// The link starts Offline at a dead TCP port. ChangeOptions to comm port 1, address 1 reaches the
// pseudo-terminal simulator and stores both values in the document.
TEST_F(ConnectionCommands, NewOptionsToAnotherComPort)
{
    startPty();
    doc.commPort = 0;
    doc.controllerAddress = kLoopback;
    link.overrides.tcpPort = DeadPort();
    connect(ConnectionState::Offline);

    (void)link.ChangeOptions(doc, 1, 1);
    EXPECT_EQ(doc.commPort, 1);
    EXPECT_EQ(doc.controllerAddress, 1u);
    EXPECT_EQ(link.state(), ConnectionState::ProgramAccess);
    EXPECT_TRUE(doc.isModified());
}

using ConnectionDocumentLife = SimLinkTest;

// OnNewDocument replaces the preset port 0 and address 99 with port 1 and address 1, then runs a
// full contact.
TEST_F(ConnectionDocumentLife, NewDocumentContactsComOne)
{
    startPty();
    doc.commPort = 0;
    doc.controllerAddress = 99;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.commPort, 1);
    EXPECT_EQ(doc.controllerAddress, 1u);
    EXPECT_EQ(link.state(), ConnectionState::ProgramAccess);
    EXPECT_THAT(sim.requests(), ElementsAre("PV SY 111", "GP", "PC SY 111 0"));
}

// The file is saved from a separate document, so loading it replaces the settings of doc. The old
// link is still open; requests go only to the second simulator, which shows the load rebuilt the
// link. The revision query is skipped because the state was already program access, and the load
// leaves doc unmodified.
TEST_F(ConnectionDocumentLife, LoadRebuildsTheLinkFromTheFileAndContacts)
{
    startTcp();
    CCorvaneDoc stored;
    stored.commPort = 0;
    stored.controllerAddress = kLoopback;
    ASSERT_TRUE(SaveDataFile(stored, path("site.mlb")).ok());

    connect();
    SimProcess other;
    ASSERT_TRUE(other.start({"--tcp", "0", "--crc", "BB1C1A88"})) << other.error();
    link.overrides.tcpPort = other.tcpPort();

    ASSERT_TRUE(LoadDataFile(doc, path("site.mlb"), ui).ok());
    // The old link was still open; only a rebuilt one reaches the other controller.
    EXPECT_THAT(sim.requests(), IsEmpty());
    EXPECT_THAT(other.requests(), ElementsAre("PV SY 111", "PC SY 111 0"));
    EXPECT_EQ(link.state(), ConnectionState::ProgramAccess);
    EXPECT_FALSE(doc.isModified());
}

TEST_F(ConnectionDocumentLife, SaveInProgramModeLogsOffAfterWriting)
{
    startTcp();
    connect();
    bool writtenFirst = false;
    // Each status line overwrites writtenFirst, so a true result means the file already existed
    // when the last log-off status line was shown.
    link.statusLine = [&](const std::string&) { writtenFirst = QFileInfo::exists(dir.filePath("a.mlb")); };
    ASSERT_TRUE(SaveDataFile(doc, path("a.mlb")).ok());
    EXPECT_TRUE(writtenFirst);
    EXPECT_THAT(sim.requests(), ElementsAre("PV SY 111", "PC SY 111 0", "LO"));
}

// At read access, saving sends no log-off or any other request.
TEST_F(ConnectionDocumentLife, SaveInReadAccessSendsNothing)
{
    startTcp({"--refuse-program"});
    connect(ConnectionState::ReadAccess);
    ASSERT_TRUE(SaveDataFile(doc, path("a.mlb")).ok());
    EXPECT_THAT(sim.requests(), IsEmpty());
}

} // namespace
} // namespace corvane::testing

namespace corvane::testing {
namespace {

// A command sent over the document's link as the terminal sends it; true when answered.
bool Exchange(ControllerLink& link, CCorvaneDoc& doc, const char* command)
{
    // Reopening a port lost by an earlier failure comes first, as the terminal does. The && chain
    // sends nothing without a protocol, and only StatusOk counts as answered.
    link.reopenLostPort(doc);
    std::string reply;
    return link.protocol() && link.protocol()->Send(command) && link.protocol()->Receive(reply) == StatusOk;
}

// The answer starts as NotContacted. A failed exchange sets NotResponding and Offline, firing
// onAnswerChanged once; a repeat failure does not fire again. An answer at the same port restores
// the access found before and fires once more, and a rejection still counts as an answer.
TEST_F(ConnectionContact, TheStateFollowsTheLastExchangeAndComesBackWithTheNextAnswer)
{
    startTcp();
    int changes = 0;
    link.onAnswerChanged = [&] { ++changes; };
    EXPECT_EQ(link.answer(), LinkAnswer::NotContacted);
    EXPECT_EQ(link.AnswerLine(doc), "The controller has not been contacted yet.");
    ASSERT_EQ(ContactState(link, doc, false), ConnectionState::ProgramAccess);
    EXPECT_EQ(link.answer(), LinkAnswer::Answered);

    // Kept so the restarted simulator listens where the link still points.
    const std::uint16_t port = sim.tcpPort();
    sim.stop();
    changes = 0;
    EXPECT_FALSE(Exchange(link, doc, "GD"));
    EXPECT_EQ(link.answer(), LinkAnswer::NotResponding);
    EXPECT_EQ(link.state(), ConnectionState::Offline);
    EXPECT_FALSE(ControllerLink::CanRead(doc));
    EXPECT_EQ(changes, 1);
    EXPECT_THAT(link.AnswerLine(doc), ::testing::StartsWith("The controller is not responding: Cannot open "
                                                            "Communications Port (127.0.0.1:"));
    EXPECT_FALSE(Exchange(link, doc, "GD")); // still nobody there: nothing new to show
    EXPECT_EQ(changes, 1);

    // Back at the same place: the next command reconnects, and the access found before counts again.
    ASSERT_TRUE(sim.start({"--tcp", std::to_string(port)})) << sim.error();
    EXPECT_TRUE(Exchange(link, doc, "GD"));
    EXPECT_EQ(link.answer(), LinkAnswer::Answered);
    EXPECT_EQ(link.state(), ConnectionState::ProgramAccess);
    EXPECT_TRUE(ControllerLink::CanDump(doc));
    EXPECT_EQ(changes, 2);
    EXPECT_THAT(sim.requests(), ElementsAre("GD"));

    // A rejection is an answer.
    startTcp({"--reject", "GD:*"});
    // A fresh contact moves the link to the rejecting simulator before the exchange is tested.
    ASSERT_EQ(ContactState(link, doc, false), ConnectionState::ProgramAccess);
    EXPECT_FALSE(Exchange(link, doc, "GD"));
    EXPECT_EQ(link.answer(), LinkAnswer::Answered);
    EXPECT_EQ(link.state(), ConnectionState::ProgramAccess);
}

// Silence during contact is judged by the contact and still gives read access, though the answer
// reads NotResponding. Silence in a later exchange lowers the state to Offline, and GoOffline from
// Offline stays there.
TEST_F(ConnectionContact, SilenceDuringTheContactIsTheContactsToJudge)
{
    // The controller answers the read and the revision query, then falls
    // silent at the access test: read access, as a refused test gives.
    startTcp({"--silent-after", "2"});
    EXPECT_EQ(ContactState(link, doc, false), ConnectionState::ReadAccess);
    EXPECT_EQ(link.answer(), LinkAnswer::NotResponding);
    EXPECT_TRUE(ControllerLink::CanRead(doc));
    // The next silence is the link's own.
    EXPECT_FALSE(Exchange(link, doc, "GD"));
    EXPECT_EQ(link.state(), ConnectionState::Offline);
    // Go Offline and Retry keep their meaning.
    link.GoOffline(doc);
    EXPECT_EQ(link.state(), ConnectionState::Offline);
}

TEST_F(ConnectionContact, ARestartedControllerIsReachedAgainByRetry)
{
    startTcp();
    ASSERT_EQ(ContactState(link, doc, false), ConnectionState::ProgramAccess);
    const std::uint16_t port = sim.tcpPort();
    sim.stop(); // the controller restarts: its end of the connection closes
    EXPECT_EQ(ContactState(link, doc, false), ConnectionState::Offline);
    // The protocol survives the failure but closed, so dereferencing it here is sound. Retry
    // reopens it and starts again with the read.
    EXPECT_FALSE(link.protocol()->IsOpen());

    ASSERT_TRUE(sim.start({"--tcp", std::to_string(port)})) << sim.error();
    (void)link.RetryCommunications(doc);
    EXPECT_EQ(link.state(), ConnectionState::ProgramAccess);
    EXPECT_EQ(sim.requests().front(), "PV SY 111");
}

} // namespace
} // namespace corvane::testing
