// --json: every command that prints results prints one JSON document on
// stdout with the fields the manual names, the same bytes on every run, and
// nothing on stdout when it fails.

#include "support/clifixture.h"
#include "support/ftpserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// CORVANE_FIXTURES is set at build time, and the controller files used below sit in subfolders of
// this path.
const std::string kFixtures = std::string(CORVANE_FIXTURES) + "/controllerfiles/";

// Non-ASCII expectations are written as UTF-8 literals, and this turns them into QStrings that
// compare with parsed JSON strings.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// stdout as one JSON object; a failure names what was printed.
QJsonObject Parsed(const std::string& out)
{
    QJsonParseError error;
    // EXPECT rather than ASSERT, so a bad document is reported and an empty object comes back,
    // which also fails the caller's key check.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << ": " << out;
    EXPECT_TRUE(doc.isObject()) << out;
    // Exactly one line ending in a newline: no second document and no human text on stdout.
    EXPECT_TRUE(out.ends_with("\n") && Lines(out).size() == 1u) << "one line: " << out;
    return doc.object();
}

void ExpectKeys(const QJsonObject& object, const std::vector<const char*>& keys)
{
    QStringList wanted;
    for (const char* key : keys)
        wanted << Q(key);
    // QJsonObject::keys() returns keys sorted, so sorting the wanted list makes this an exact
    // match that fails on a missing or an extra field.
    wanted.sort();
    EXPECT_EQ(object.keys(), wanted) << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The fields of a code record: list's codes and get.
const std::vector<const char*> kCodeKeys = {"code", "description", "directory", "directoryName", "level", "value"};
// Fields of translation get, and of each entry in translation list's texts.
const std::vector<const char*> kTextKeys = {"index", "lengthLimit", "original", "tooLong", "translation"};

class CliJson : public CliFixture {};

TEST_F(CliJson, EveryResultCommandPrintsOneStableDocumentWithItsFields)
{
    // a.mlb gets two values, code 131 with level 2 and text code 121, while b.mlb gets none, so
    // diff and get have set and unset codes to compare.
    ok({"new", "a.mlb"});
    ok({"set", "a.mlb", "5", "131", "12", "--level", "2"});
    ok({"set", "a.mlb", "5", "121", "Z\u00fcrich"}); // a text code, kept in code page 852
    ok({"new", "b.mlb"});
    ok({"translation", "new", "t.lgb"});
    // Text 0 gets a translation longer than its limit, so tooLong comes out true.
    ok({"translation", "set", "t.lgb", "0", "far longer than pellion"});

    // keys are the exact top-level fields. check is optional and skipped when empty. exit defaults
    // to 0.
    struct Case {
        std::vector<std::string> args;
        std::vector<const char*> keys;
        std::function<void(const QJsonObject&)> check;
        int exit = 0;
    };
    const Case cases[] = {
        {{"info", "a.mlb"},
         {"fileTypeId", "link", "notice", "product", "recordsConverted", "recordsDropped", "recordsSkipped",
          "revision", "valueCount", "valuesOutOfRange"},
         [](const QJsonObject& o) {
             EXPECT_EQ(o["revision"].toDouble(), 0.03);
             // valueCount is 2, matching the two codes set above.
             EXPECT_EQ(o["valueCount"].toInt(), 2);
             EXPECT_EQ(o["link"].toObject(), (QJsonObject{{"port", "COM1"}, {"address", "1"}}));
         }},
        {{"link", "a.mlb"}, {"address", "port"}, {}},
        {{"get", "a.mlb", "5", "121"}, kCodeKeys,
         [](const QJsonObject& o) {
             EXPECT_EQ(o["value"].toString(), Q("Z\u00fcrich")); // UTF-8, not padded to the code's width
             EXPECT_EQ(o["directoryName"].toString(), Q("General Purpose"));
             EXPECT_EQ(o["code"].toInt(), 121);
         }},
        {{"get", "a.mlb", "5", "131", "--level"}, kCodeKeys,
         [](const QJsonObject& o) {
             EXPECT_EQ(o["value"].toString(), Q("12"));
             EXPECT_EQ(o["level"].toInt(), 2);
         }},
        {{"get", "b.mlb", "5", "131"}, kCodeKeys, [](const QJsonObject& o) { EXPECT_TRUE(o["value"].isNull()); }},
        {{"list", "a.mlb", "--dir", "5", "--min-level", "1"}, {"codes"},
         [](const QJsonObject& o) {
             // Only 131 has a level above 1.
             const QJsonArray codes = o["codes"].toArray();
             ASSERT_EQ(codes.size(), 1);
             ExpectKeys(codes[0].toObject(), kCodeKeys);
             EXPECT_EQ(codes[0]["code"].toInt(), 131);
             EXPECT_EQ(codes[0]["level"].toInt(), 2);
         }},
        {{"list", "a.mlb"}, {"codes"},
         [](const QJsonObject& o) {
             // Every code is listed, but only 121 and 131 have values in a.mlb.
             int withValue = 0;
             for (const QJsonValue& code : o["codes"].toArray())
                 withValue += code["value"].isNull() ? 0 : 1;
             EXPECT_EQ(withValue, 2);
             EXPECT_GT(o["codes"].toArray().size(), 300);
         }},
        {{"diff", "a.mlb", "b.mlb"}, {"differences", "equal"},
         [](const QJsonObject& o) {
             // The 1 after this check is diff's exit code when the files differ.
             EXPECT_FALSE(o["equal"].toBool());
             const QJsonArray d = o["differences"].toArray();
             ASSERT_EQ(d.size(), 3); // 121's value, 131's value and 131's level
             EXPECT_EQ(d[1].toObject(), (QJsonObject{{"document", "config"},
                                                     {"directory", 5},
                                                     {"code", 131},
                                                     {"description", "131 Dynamic Display Timeout"},
                                                     {"field", "value"},
                                                     {"a", "12"},
                                                     {"b", QJsonValue()}}));
             // A missing value prints as null, but a missing level prints as "N/A".
             EXPECT_EQ(d[2]["field"].toString(), Q("level"));
             EXPECT_EQ(d[2]["a"].toString(), Q("2"));
             EXPECT_EQ(d[2]["b"].toString(), Q("N/A"));
         },
         1},
        {{"registers", "--search", "Gross Volume (GV)"}, {"categories"},
         [](const QJsonObject& o) {
             const QJsonArray categories = o["categories"].toArray();
             ASSERT_FALSE(categories.isEmpty());
             ExpectKeys(categories[0].toObject(), {"name", "registers"});
             const QJsonObject first = categories[0]["registers"][0].toObject();
             ExpectKeys(first, {"description", "instances", "registerId"});
             EXPECT_TRUE(first["description"].toString().contains(Q("Gross Volume (GV)")));
             EXPECT_TRUE(first["registerId"].isDouble());
         }},
        {{"equations", "list", kFixtures + "EQUATION/document.eqb"}, {"lines"},
         [](const QJsonObject& o) {
             const QJsonArray lines = o["lines"].toArray();
             ASSERT_EQ(lines.size(), 8);
             ExpectKeys(lines[7].toObject(), {"disabled", "line", "text", "valid"});
             EXPECT_EQ(lines[7]["line"].toInt(), 8);
             EXPECT_TRUE(lines[7]["disabled"].toBool());
             EXPECT_EQ(lines[2]["text"].toString(), Q("TEMPFLOAT1 = USERFLOAT1 * PI"));
         }},
        {{"report", "list", kFixtures + "TRANSRPT/document.rpb"}, {"items"},
         [](const QJsonObject& o) {
             const QJsonObject first = o["items"][0].toObject();
             ExpectKeys(first, {"column", "format", "itemType", "line", "registerId", "text"});
             EXPECT_EQ(first["text"].toString(), Q("Lieferschein \u00dc")); // code page 852 shown in UTF-8
         }},
        {{"display", "list", kFixtures + "USERDISP/document.dpb"}, {"items"},
         [](const QJsonObject& o) {
             const QJsonObject first = o["items"][0].toObject();
             ExpectKeys(first, {"attribute", "column", "font", "format", "itemType", "line", "registerId", "text"});
             EXPECT_EQ(first["attribute"].toInt(), 48);
         }},
        {{"translation", "list", kFixtures + "LANGUAGE/document.lgb"}, {"texts"},
         [](const QJsonObject& o) {
             const QJsonArray texts = o["texts"].toArray();
             // Every text is listed, the same 1574 rows the plain list prints.
             ASSERT_EQ(texts.size(), 1574);
             ExpectKeys(texts[3].toObject(), kTextKeys);
             EXPECT_EQ(texts[3].toObject(), (QJsonObject{{"index", 3},
                                                         {"original", "Press SET key"},
                                                         {"translation", Q("\u041d\u0430\u0436\u043c\u0438\u0442\u0435 SET")},
                                                         {"lengthLimit", 13},
                                                         {"tooLong", false}}));
         }},
        {{"translation", "get", "t.lgb", "0"}, kTextKeys,
         [](const QJsonObject& o) {
             // The limit, 7, is the length of text 0's original, and the 23-character translation
             // goes past it.
             EXPECT_EQ(o["lengthLimit"].toInt(), 7); // "pellion"
             EXPECT_TRUE(o["tooLong"].toBool());
         }},
        {{"cards", "list", kFixtures + "CARDDATA/document.crd"}, {"bytes", "cards", "count"},
         [](const QJsonObject& o) {
             EXPECT_EQ(o["count"].toInt(), 4);
             // "bytes" is a separate count from the 4 cards; ids and hid come back as strings,
             // keeping the leading zero in "0030703E9".
             EXPECT_EQ(o["bytes"].toInt(), 116);
             const QJsonObject second = o["cards"][1].toObject();
             ExpectKeys(second, {"field1", "field2", "field3", "hid", "id", "pin", "row"});
             EXPECT_EQ(second["row"].toInt(), 2);
             EXPECT_EQ(second["id"].toString(), Q("0030703E9"));
             EXPECT_EQ(second["hid"].toString(), Q("1001"));
             EXPECT_EQ(second["field1"].toString(), Q("Driver A"));
         }},
    };
    // --json is appended after each case's own arguments. Each case runs twice and its stdout is
    // compared byte for byte, which catches fields whose order or value changes between runs.
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        SCOPED_TRACE(args[0] + " " + args[1]);
        const CliRun first = run(args);
        EXPECT_EQ(first.exit, c.exit) << first.err;
        const QJsonObject object = Parsed(first.out);
        ExpectKeys(object, c.keys);
        if (c.check)
            c.check(object);
        EXPECT_EQ(run(args).out, first.out); // stable across runs
    }

    // A row of list is what get prints for that text.
    const QJsonObject listed = Parsed(ok({"translation", "list", "t.lgb", "--json"}));
    EXPECT_EQ(listed["texts"][0].toObject(), Parsed(ok({"translation", "get", "t.lgb", "0", "--json"})));
    // Identical files give exit 0 and compact JSON with keys in sorted order.
    EXPECT_EQ(ok({"diff", "a.mlb", "a.mlb", "--json"}), "{\"differences\":[],\"equal\":true}\n");
}

TEST_F(CliJson, AFailedCommandPrintsNoJson)
{
    ok({"new", "a.mlb"});
    // Each fails on a missing file, the unknown code 999, or a search that matches nothing.
    const std::vector<std::vector<std::string>> failing = {
        {"info", "missing.mlb"},
        {"list", "missing.mlb"},
        {"get", "a.mlb", "5", "999"},
        {"diff", "a.mlb", "missing.mlb"},
        {"registers", "--search", "no register is called this"},
        {"equations", "list", "missing.eqb"},
        {"report", "list", "missing.rpb"},
        {"display", "list", "missing.dpb"},
        {"translation", "list", "missing.lgb"},
        {"translation", "get", "missing.lgb", "1"},
        {"cards", "list", "missing"},
    };
    for (std::vector<std::string> args : failing) {
        args.push_back("--json");
        SCOPED_TRACE(args[0] + " " + args[1]);
        const CliRun r = run(args);
        // A failure gives a nonzero exit, nothing on stdout and a one-line message on stderr.
        EXPECT_NE(r.exit, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    }
}

TEST_F(CliJson, TranslationListShowsEveryTextWithItsLimit)
{
    ok({"translation", "new", "t.lgb"});
    ok({"translation", "set", "t.lgb", "2", "Bereit"});
    ok({"translation", "set", "t.lgb", "3", "Taste SET dr\u00fccken, bitte"});
    ok({"translation", "set", "t.lgb", "4", "A\tB"}); // a tab stays inside its field
    // There is no header row, so rows[i] is text i, with index, original, translation, limit and
    // tooLong.
    const std::vector<std::string> rows = Lines(ok({"translation", "list", "t.lgb"}));
    ASSERT_EQ(rows.size(), 1574u);
    EXPECT_EQ(rows[1], "1\tpellion\t\t7\tno");
    EXPECT_EQ(rows[2], "2\tpellion Ready\tBereit\t13\tno");
    // The translation is 24 characters, over the limit of 13, so the last field is yes, while
    // "Bereit" with 6 gives no.
    EXPECT_EQ(rows[3], "3\tPress SET key\tTaste SET dr\u00fccken, bitte\t13\tyes");
    // The tab is written as \x09, so the row still splits into exactly five fields.
    EXPECT_EQ(rows[4], "4\tPrinting\tA\\x09B\t8\tno");
}

// contact and logs against pellion-sim.
class CliJsonSim : public CliSimFixture {
protected:
    void SetUp() override
    {
        // If writing the site files fails, SetUp stops before the sim starts. --events 4 gives the
        // sim four log entries for the logs test to count.
        ASSERT_NO_FATAL_FAILURE(writeSiteFiles());
        startSim({"--events", "4"});
    }
    // Built from the sim's port at call time, so it must be taken before sim.stop() if it is
    // needed afterwards.
    std::vector<std::string> tcp() const { return {"--tcp", CFormat("127.0.0.1:%u", sim.tcpPort())}; }
    CliRun runTcp(std::vector<std::string> args) const
    {
        for (const std::string& a : tcp())
            args.push_back(a);
        return run(args);
    }
};

TEST_F(CliJsonSim, ContactAndLogsPrintTheirSummary)
{
    CliRun r = runTcp({"contact", "unit.mlb", "--json"});
    EXPECT_EQ(r.exit, 0) << r.err;
    // A successful contact takes 3 exchanges, with no retries, timeouts or bad frames.
    EXPECT_EQ(r.out, CFormat("{\"line\":{\"brokenFrames\":0,\"droppedFrames\":0,\"exchanges\":3,\"retries\":0,"
                             "\"timeouts\":0},\"link\":\"TCP/IP: 127.0.0.1 : %u\",\"revision\":0.03,"
                             "\"state\":\"online\",\"stateText\":\"*ONLINE*\"}\n",
                             sim.tcpPort()));
    EXPECT_EQ(r.err, "");

    r = runTcp({"logs", "event", "unit.mlb", "-o", "events.txt", "--json"});
    EXPECT_EQ(r.exit, 0) << r.err;
    // entries equals the 4 events the sim was started with, and this run counts 7 exchanges in
    // all.
    EXPECT_EQ(r.out, "{\"entries\":4,\"file\":\"events.txt\",\"line\":{\"brokenFrames\":0,\"droppedFrames\":0,"
                     "\"exchanges\":7,\"retries\":0,\"timeouts\":0},\"outcome\":\"completed\"}\n");
    EXPECT_EQ(Lines(bytes("events.txt")).size(), 4u);
    EXPECT_EQ(r.err, "4 log entries written to events.txt\n"); // the message for people stays

    // A controller that does not answer: contact's state is still its result; logs prints nothing.
    const auto dead = tcp();
    sim.stop();
    // contact still prints its full document with exit 1: no revision, zero exchanges, state
    // offline.
    r = run({"contact", "unit.mlb", "--json", dead[0], dead[1]});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "{\"line\":{\"brokenFrames\":0,\"droppedFrames\":0,\"exchanges\":0,\"retries\":0,\"timeouts\":0},"
                     "\"link\":\"Comm Not Enabled\",\"revision\":null,\"state\":\"offline\","
                     "\"stateText\":\"Offline\"}\n");
    // logs prints no JSON on failure, only its message on stderr.
    r = run({"logs", "event", "unit.mlb", "-o", "again.txt", "--json", dead[0], dead[1]});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.err.empty());
}

TEST_F(CliJson, CheckUpdateNamesBothRevisionsAndTheInstaller)
{
    // A local FTP server serves root, where Corvane/REV.TXT holds the release revision followed by
    // CRLF.
    FtpServerProcess updates;
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir("Corvane"));
    WriteBytes(root.filePath("Corvane/REV.TXT"), "0.04\r\n");
    ASSERT_TRUE(updates.start(root.path().toStdString(), "unused", true)) << updates.error();
    const std::string server = CFormat("127.0.0.1:%u", updates.port());
    // With release 0.04 against current 0.03, newer is true and the installer address is filled
    // in.
    const std::string newer = "{\"current\":0.03,\"installer\":\"http://127.0.0.1\\\\Corvane\\\\dist\\\\Corvane for "
                              "Pellion.net.msi\",\"newer\":true,\"release\":0.04}\n";
    CliRun r = run({"check-update", "--server", server, "--json"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, newer);
    // With --yes the address is in the document only.
    r = run({"check-update", "--server", server, "--json", "--yes"});
    EXPECT_EQ(r.out, newer);

    // When the release equals the current revision, newer is false, the installer is null and the
    // exit is still 0.
    WriteBytes(root.filePath("Corvane/REV.TXT"), "0.03\r\n");
    r = run({"check-update", "--server", server, "--json"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "{\"current\":0.03,\"installer\":null,\"newer\":false,\"release\":0.03}\n");

    updates.stop();
    // With the server stopped, the check fails with exit 1 and nothing on stdout.
    r = run({"check-update", "--server", server, "--json"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
}

} // namespace
} // namespace corvane::testing
