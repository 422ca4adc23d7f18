// corvane-cli snapshot, compare and apply against pellion-sim: the whole
// controller kept in a folder, compared with what it holds now, and written
// back with only what differs.

#include "common/crc32.h"
#include "device/writeback.h"

#include "support/clifixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

const std::vector<std::string> kImages{"EQUATION.CFG", "TRANSRPT.CFG", "PROVERPT.CFG",
                                       "USERDISP.CFG", "LANGUAGE.CFG", "CARDDATA.CFG"};

// The simulator's sample prove report has a description longer than a
// layout's item holds: a snapshot of it names what its document loses.
const std::string kProveLoss =
    "item 6,1: the image has text \"Prove Meter Factor Flow Rate\", the document text \"Prove Meter Factor Flow\"";
// The exact tail of stderr after "Snapshot written to snap." for a full snapshot of the simulator
// as it starts; it embeds kProveLoss, so a change in that wording shows in both.
const std::string kSampleLosses =
    "1 document(s) cannot hold all of their images; the images are kept, and an edit of such a document loses the "
    "rest:\n  PROVERPT.CFG: prove.rpb does not build back to the image; " + kProveLoss + "\n";

// Each test gets the site files and a simulator that logs its FTP commands to ftp.log in the test
// directory; the helpers read back the manifest, the control requests and that log.
class CliSnapshot : public CliSimFixture {
protected:
    void SetUp() override
    {
        // A failed ASSERT inside writeSiteFiles returns only from it; this stops SetUp as well,
        // before a simulator is started for a test that cannot run.
        ASSERT_NO_FATAL_FAILURE(writeSiteFiles());
        // Without --ftp-log, ftpLog() would have no file to read.
        startSim({"--ftp-log", path("ftp.log")});
    }

    static QJsonObject Json(const std::string& text)
    {
        // Text that is not a JSON object gives an empty object, so a lookup in it is undefined and
        // the expectations on it fail rather than crash.
        return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    }
    QJsonObject manifest(const std::string& folder) const { return Json(bytes(folder + "/manifest.json")); }

    // What the controller was asked to change, in order: "PC", "XC" and "LO" requests.
    std::vector<std::string> writes() const
    {
        std::vector<std::string> out;
        for (const std::string& r : sim.requests())
            if (r.starts_with("PC") || r.starts_with("XC") || r == "LO")
                out.push_back(r);
        return out;
    }
    std::vector<std::string> ftpLog() const { return Lines(bytes("ftp.log")); }

    void copyFolder(const std::string& from, const std::string& to) const
    {
        const QDir source(QString::fromStdString(path(from)));
        // QDir::Files with Subdirectories visits files only, at every depth, so images/ and its
        // contents are reached.
        QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = source.relativeFilePath(it.next());
            const QString target = QString::fromStdString(path(to)) + "/" + relative;
            // The folder the file sits in, such as images/, is made first, since QFile::copy does
            // not create it.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
            // QFile::copy refuses to overwrite, so the target folder must not already hold these
            // files.
            ASSERT_TRUE(QFile::copy(it.filePath(), target)) << relative.toStdString();
        }
    }

    // The controller changed behind the snapshot's back, as a person at its keypad would.
    void change(const std::string& command) const
    {
        // Sent with --tcp alone, like a keypad change, rather than through remote.
        const CliRun r = run({"send", "unit.mlb", command, "--tcp", CFormat("127.0.0.1:%u", sim.tcpPort())});
        ASSERT_EQ(r.exit, 0) << command << ": " << r.err;
    }
    // A new equation set on the controller, sent over FTP: the snapshot's with
    // one line more, kept as "new.eqb".
    void changeEquations(const std::string& snapshot) const
    {
        // The new equation set starts from the snapshot's document, so the only difference is the
        // added TIMER2 line.
        write("new.eqb", bytes(snapshot + "/equations.eqb"));
        ASSERT_EQ(run({"equations", "add", "new.eqb", "TIMER2", "45"}).exit, 0);
        ASSERT_EQ(run({"equations", "build", "new.eqb", "-o", "NEW.CFG"}).exit, 0);
        const CliRun put = remote({"file", "put", "unit.mlb", "NEW.CFG", "EQUATION.CFG"});
        ASSERT_EQ(put.exit, 0) << put.err;
        // The simulator must now serve the built NEW.CFG, so later snapshots and compares see the
        // change.
        ASSERT_EQ(served("EQUATION.CFG"), bytes("NEW.CFG"));
    }
};

TEST_F(CliSnapshot, SnapshotKeepsEveryFileAsTheControllerGaveItInOneLogin)
{
    // With CARDDATA.CFG gone from the simulator's FTP root, the snapshot meets a controller file
    // that is absent.
    ASSERT_TRUE(QFile::remove(ftpRoot.filePath("CONFIG/CARDDATA.CFG")));
    const std::string site = bytes("unit.mlb");
    const CliRun r = remote({"snapshot", "unit.mlb", "snap"});
    // Exit 3 with the snapshot written: the sample prove report loses text (kSampleLosses), yet
    // the images are kept.
    ASSERT_EQ(r.exit, 3) << r.err;
    EXPECT_TRUE(Has(r.out, "cards        CARDDATA.CFG absent")) << r.out;
    EXPECT_EQ(r.err, "Snapshot written to snap.\n" + kSampleLosses);
    // A snapshot reads the site file but does not change it.
    EXPECT_EQ(bytes("unit.mlb"), site);

    // One login, then each file the controller has.
    const auto log = ftpLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "LOGIN Corvane"), 1);
    // Six log lines: the single login and one for each of the five controller files still present.
    EXPECT_EQ(log.size(), 6u);

    const QJsonObject m = manifest("snap");
    EXPECT_EQ(m["firmwareCrc"].toString(), "DF69BBA8");
    EXPECT_FALSE(m["toolRevision"].toString().isEmpty());
    EXPECT_EQ(m["link"].toObject()["port"].toString(), "TCP/IP");
    EXPECT_EQ(m["link"].toObject()["address"].toString(), "127.0.0.1");
    // The link as used, so that the folder goes back over it.
    EXPECT_EQ(m["link"].toObject()["tcpPort"].toInt(), sim.tcpPort());
    EXPECT_EQ(m["link"].toObject()["ftpPort"].toInt(), sim.ftpPort());
    const QJsonArray files = m["files"].toArray();
    // Seven entries: config.mlb first, then one per controller file, the absent CARDDATA.CFG
    // included.
    ASSERT_EQ(files.size(), 7);
    EXPECT_EQ(files[0].toObject()["file"].toString(), "config.mlb");
    for (int i = 1; i < files.size(); ++i) {
        const QJsonObject f = files[i].toObject();
        const std::string name = f["controllerFile"].toString().toStdString();
        SCOPED_TRACE(name);
        // An absent file is recorded as not present, with neither an image nor a document text in
        // the folder.
        if (name == "CARDDATA.CFG") {
            EXPECT_FALSE(f["present"].toBool());
            EXPECT_FALSE(exists("snap/images/CARDDATA.CFG") || exists("snap/cards.txt"));
            continue;
        }
        const std::string image = bytes("snap/images/" + name);
        EXPECT_EQ(image, served(name));
        ImageCrc crc;
        const auto* data = reinterpret_cast<const std::uint8_t*>(image.data());
        // The crc32 field is eight upper-case hex digits of ImageCrc over the image bytes as
        // stored.
        EXPECT_EQ(f["image"].toObject()["crc32"].toString().toStdString(),
                  CFormat("%08X", crc.add({data, image.size()})));
        EXPECT_EQ(f["image"].toObject()["size"].toInteger(), static_cast<qint64>(image.size()));
        // Each present file also has its editable document in the folder, under the name the entry
        // gives.
        EXPECT_TRUE(exists("snap/" + f["file"].toString().toStdString()));
    }
    // The controller compares equal to its fresh snapshot: its clock is left out.
    const CliRun same = remote({"compare", "snap", "controller"});
    EXPECT_EQ(same.exit, 0) << same.out << same.err;
    // An equal compare prints nothing on stdout.
    EXPECT_EQ(same.out, "");

    // --only takes the parts named, and the manifest says which.
    ASSERT_EQ(remote({"snapshot", "unit.mlb", "cards-only", "--only", "config,equations"}).exit, 0);
    EXPECT_TRUE(exists("cards-only/config.mlb") && exists("cards-only/equations.eqb"));
    EXPECT_FALSE(exists("cards-only/prove.rpb"));
    // The manifest lists the parts in the order --only named them.
    EXPECT_EQ(manifest("cards-only")["parts"].toArray(), QJsonArray({"config", "equations"}));
}

TEST_F(CliSnapshot, ASnapshotThatFailsLeavesNoFolder)
{
    // With "wrong.txt" as the second argument of remote, the snapshot fails and exits 1.
    CliRun r = remote({"snapshot", "unit.mlb", "snap"}, "wrong.txt");
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(Has(r.err, "nothing was written to snap")) << r.err;
    // No folder is left in the test directory, hidden ones included, so a failed snapshot leaves
    // neither snap nor any part-written folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    ASSERT_TRUE(QDir(dir.path()).mkdir("full"));
    write("full/keep.txt", "mine");
    r = remote({"snapshot", "unit.mlb", "full"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(Has(r.err, "full already exists")) << r.err;
    // An existing folder is refused and what it holds is left as it was.
    EXPECT_EQ(bytes("full/keep.txt"), "mine");

    // An unknown part, an empty list and a trailing comma are usage errors, exit 2.
    for (const char* only : {"config,nothing", "", "config,"})
        EXPECT_EQ(remote({"snapshot", "unit.mlb", "snap", "--only", only}).exit, 2) << only;
    // A serial link cannot carry the controller files.
    r = run({"snapshot", "unit.mlb", "snap", "--com", "3"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(Has(r.err, "needs a TCP/IP link")) << r.err;
}

TEST_F(CliSnapshot, CompareListsWhatChangedInEachEditorsTerms)
{
    // The baseline, taken before any change; exit 3 because of the sample prove report.
    ASSERT_EQ(remote({"snapshot", "unit.mlb", "snap"}).exit, 3);
    // In turn: a value write, a level write (XC), an identity text and a new equation set.
    change("PC CF 101 1");
    change("XC CF 102 2");
    change("PC SY 121 PUMP7");
    changeEquations("snap");
    ASSERT_EQ(remote({"snapshot", "unit.mlb", "later"}).exit, 3);

    // The snapshot against the live controller, in JSON, so each difference can be checked field
    // by field.
    const CliRun r = remote({"compare", "snap", "controller", "--json"});
    EXPECT_EQ(r.exit, 1) << r.err;
    const QJsonObject result = Json(r.out);
    EXPECT_FALSE(result["equal"].toBool());
    QStringList seen;
    for (const QJsonValue& v : result["differences"].toArray()) {
        const QJsonObject d = v.toObject();
        // A config difference is reduced to "directory code field A -> B", with " identity" for
        // identity codes; any other difference is reduced to its document name.
        if (d["document"] == "config")
            seen << QString("%1 %2 %3 %4 -> %5%6")
                        .arg(d["directory"].toInt())
                        .arg(d["code"].toInt())
                        .arg(d["field"].toString(), d["a"].toString(), d["b"].toString(),
                             d["identity"].toBool() ? " identity" : "");
        else
            seen << d["document"].toString();
    }
    EXPECT_TRUE(seen.contains("1 101 value 0 No -> 1 Yes")) << seen.join("\n").toStdString();
    EXPECT_TRUE(seen.contains("1 102 level 0 -> 2")) << seen.join("\n").toStdString();
    EXPECT_TRUE(seen.contains("5 121 value NORTH RACK BAY 3 -> PUMP7 identity")) << seen.join("\n").toStdString();
    EXPECT_TRUE(seen.contains("equations")) << seen.join("\n").toStdString();
    // 102 had only its level changed, so no value difference may be listed for it.
    EXPECT_FALSE(seen.join(" ").contains(" 102 value")) << "a code not changed";

    // The same between two folders, read-only codes left out; and the text form.
    const CliRun folders = run({"compare", "snap", "later"});
    EXPECT_EQ(folders.exit, 1);
    EXPECT_TRUE(Has(folders.out, "config | 5 General Purpose | 121 Position ID (identity) | value | A: NORTH RACK BAY 3 | B: PUMP7"))
        << folders.out;
    // A folder against itself compares equal.
    EXPECT_EQ(run({"compare", "later", "later"}).exit, 0);
    // Prove was not changed, so narrowing to it compares equal.
    EXPECT_EQ(run({"compare", "snap", "later", "--only", "prove"}).exit, 0);
    // A document file against a folder or an image: only its part, by content.
    EXPECT_EQ(run({"compare", "later/equations.eqb", "snap"}).exit, 1);
    // A document against a folder compares only its own part, by content: new.eqb is what later
    // holds, even against the built image.
    EXPECT_EQ(run({"compare", "new.eqb", "later"}).exit, 0);
    EXPECT_EQ(run({"compare", "new.eqb", "later/images/EQUATION.CFG"}).exit, 0);
    // Trouble is 2: a side that cannot be read, a report layout of no known kind.
    EXPECT_EQ(run({"compare", "snap", "nowhere"}).exit, 2);
    write("layout.rpb", "x");
    EXPECT_EQ(run({"compare", "layout.rpb", "snap"}).exit, 2);
}

TEST_F(CliSnapshot, ApplyWritesOnlyWhatDiffersAndKeepsWhatItReplaced)
{
    // The snapshot will hold level 2 for 102 and level 1 for 104; the changes after it must be
    // undone by the apply.
    change("XC CF 102 2");
    change("XC CF 104 1");
    ASSERT_EQ(remote({"snapshot", "unit.mlb", "snap"}).exit, 3);
    const std::string equations = served("EQUATION.CFG");
    change("PC CF 101 1");
    change("PC CF 104 2500");
    change("XC CF 102 3");
    change("PC SY 121 PUMP7");
    changeEquations("snap");

    // --check writes nothing.
    sim.clearRequests();
    // Only FTP lines after this count are checked, so earlier STORs from changeEquations do not
    // count against --check.
    const std::size_t ftpLines = ftpLog().size();
    CliRun r = remote({"apply", "snap", "--check"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(writes(), std::vector<std::string>{});
    // Four plan lines on stdout, one for each of the three codes and the one file.
    EXPECT_EQ(Lines(r.out).size(), 4u) << r.out;
    EXPECT_TRUE(Has(r.err, "Would write 3 code(s) and 1 file(s)")) << r.err;
    // No STOR may appear in the part of the FTP log that --check added.
    for (std::size_t i = ftpLines; i < ftpLog().size(); ++i)
        EXPECT_FALSE(ftpLog()[i].starts_with("STOR")) << ftpLog()[i];

    // The apply: k value writes, the level that differs, one LO, the file's exact bytes.
    sim.clearRequests();
    r = remote({"apply", "snap", "--backup", "before"});
    EXPECT_EQ(r.exit, 0) << r.err;
    // Value writes come first, then the level, then one LO; the 121 identity change is not among
    // them. 104 gets back the value the snapshot holds, "0000".
    EXPECT_EQ(writes(), (std::vector<std::string>{"PC CF 101 0", "XC CF 102 2", "PC CF 104 0000", "LO"}));
    // The controller's equation file is again the one captured before the changes, byte for byte.
    EXPECT_EQ(served("EQUATION.CFG"), equations);
    EXPECT_TRUE(Has(r.err, "121 Position ID is left as it is")) << r.err;
    EXPECT_TRUE(Has(r.err, "kept in before")) << r.err;
    // The backup holds what the apply replaced: the NEW.CFG the controller served before.
    EXPECT_EQ(bytes("before/images/EQUATION.CFG"), bytes("NEW.CFG"));

    // Again: nothing to write, and no backup.
    sim.clearRequests();
    r = remote({"apply", "snap", "--backup", "again"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(Has(r.err, "Nothing to write: the controller already matches snap.")) << r.err;
    EXPECT_EQ(writes(), std::vector<std::string>{});
    // An apply with nothing to write makes no backup folder.
    EXPECT_FALSE(exists("again"));

    // The backup puts the controller back as it was, over the ports its manifest
    // recorded: the command it names needs no link option.
    r = run({"apply", "before", "--backup", "undo", "--timeout", "300", "--access-code-file", "code.txt"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(served("EQUATION.CFG"), bytes("NEW.CFG"));
    EXPECT_EQ(remote({"compare", "before", "controller"}).exit, 0);

    // Identity codes go only when asked; an edited document is built anew.
    write("snap/equations.eqb", bytes("new.eqb"));
    ASSERT_EQ(run({"equations", "add", "snap/equations.eqb", "TIMER3", "5"}).exit, 0);
    // A name the image does not carry is no difference the controller could take.
    ASSERT_EQ(run({"equations", "options", "snap/equations.eqb", "--name", "Blend B"}).exit, 0);
    sim.clearRequests();
    // With --include-identity the 121 text is written too.
    r = remote({"apply", "snap", "--include-identity", "--backup", "third"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "equations | EQUATION.CFG |")) << r.out;
    EXPECT_TRUE(Has(r.out, "built from the edited document")) << r.out;
    const auto sent = writes();
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const std::string& w) { return w.starts_with("PC SY 121"); }))
        << r.out;
    const CliRun after = remote({"compare", "snap", "controller"});
    // All is equal afterwards, the new name included, since the image does not carry it.
    EXPECT_EQ(after.exit, 0) << after.out << after.err;
}

TEST_F(CliSnapshot, ADamagedSnapshotIsRefusedBeforeAnythingIsSent)
{
    ASSERT_EQ(remote({"snapshot", "unit.mlb", "snap"}).exit, 3);
    // With something to write, a refusal below cannot be mistaken for "nothing to write".
    change("PC CF 101 1"); // so that a sound snapshot would have something to write
    // XOR with 0x08 flips one bit. A failed ASSERT here returns from the lambda only; the loop
    // catches it with ASSERT_NO_FATAL_FAILURE.
    const auto flip = [this](const std::string& name, std::size_t offset) {
        std::string content = bytes(name);
        ASSERT_LT(offset, content.size());
        content[offset] = static_cast<char>(content[offset] ^ 0x08);
        write(name, content);
    };
    const auto image = [this](const std::string& name) { return bytes("bad/images/" + name); };
    // The manifest of "bad" is parsed, edited in place and written back whole.
    const auto editManifest = [this](const std::function<void(QJsonObject&)>& edit) {
        QJsonObject m = manifest("bad");
        edit(m);
        write("bad/manifest.json", QJsonDocument(m).toJson().toStdString());
    };
    const auto setParts = [&](const QJsonValue& parts) { editManifest([&](QJsonObject& m) { m["parts"] = parts; }); };
    // Walking from the end keeps removeAt from shifting entries not yet looked at. The test
    // matches both the "prove" string of parts and an object whose document is "prove" in files.
    const auto withoutProve = [](QJsonArray list) {
        for (qsizetype i = list.size() - 1; i >= 0; --i)
            if (list[i] == "prove" || list[i].toObject()["document"] == "prove")
                list.removeAt(i);
        return list;
    };
    // Taken from the sound snapshot, so the "left out" case differs from it in the prove part
    // only.
    const QJsonArray allParts = manifest("snap")["parts"].toArray();

    struct Damage {
        const char* what;
        std::function<void()> make;
        const char* named; // the file the refusal names
    };
    const Damage damages[] = {
        {"image emptied", [&] { write("bad/images/EQUATION.CFG", ""); }, "bad/images/EQUATION.CFG"},
        {"image cut in half", [&] { write("bad/images/EQUATION.CFG", image("EQUATION.CFG").substr(0, image("EQUATION.CFG").size() / 2)); },
         "bad/images/EQUATION.CFG"},
        {"image all 0xFF", [&] { write("bad/images/EQUATION.CFG", std::string(image("EQUATION.CFG").size(), '\xFF')); },
         "bad/images/EQUATION.CFG"},
        {"image one bit off", [&] { flip("bad/images/CARDDATA.CFG", image("CARDDATA.CFG").size() / 2); },
         "bad/images/CARDDATA.CFG"},
        {"image missing", [&] { ASSERT_TRUE(QFile::remove(QString::fromStdString(path("bad/images/PROVERPT.CFG")))); },
         "images/PROVERPT.CFG"},
        {"config.mlb one bit off", [&] { flip("bad/config.mlb", 40); }, "bad/config.mlb"},
        {"parts empty", [&] { setParts(QJsonArray()); }, "bad/manifest.json"},
        {"parts a string", [&] { setParts("config"); }, "bad/manifest.json"},
        {"parts a number", [&] { setParts(7); }, "bad/manifest.json"},
        {"parts unknown", [&] { setParts(QJsonArray{"config", "reports"}); }, "bad/manifest.json"},
        {"a part left out of parts", [&] { setParts(withoutProve(allParts)); }, "bad/manifest.json"},
        {"a part listed without its entry",
         [&] { editManifest([&](QJsonObject& m) { m["files"] = withoutProve(m["files"].toArray()); }); },
         "bad/manifest.json"},
    };
    // Every damage starts from a fresh copy of the sound snapshot, so no two damages add up.
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        ASSERT_TRUE(QDir(QString::fromStdString(path("bad"))).removeRecursively());
        copyFolder("snap", "bad");
        ASSERT_NO_FATAL_FAILURE(damage.make());
        const std::size_t ftpLines = ftpLog().size();
        sim.clearRequests();
        // Both a real apply and --check must refuse with exit 1 and name the damaged file.
        for (const std::vector<std::string>& apply :
             {std::vector<std::string>{"apply", "bad", "--backup", "kept"}, {"apply", "bad", "--check"}}) {
            const CliRun r = remote(apply);
            EXPECT_EQ(r.exit, 1) << r.err;
            EXPECT_TRUE(Has(r.err, damage.named)) << r.err;
        }
        const CliRun compared = remote({"compare", "bad", "controller"});
        // Compare treats a damaged folder as trouble, exit 2, against the controller and against
        // the sound folder alike.
        EXPECT_EQ(compared.exit, 2) << compared.out << compared.err;
        EXPECT_TRUE(Has(compared.err, damage.named)) << compared.err;
        EXPECT_EQ(run({"compare", "snap", "bad"}).exit, 2);
        // The refusal comes before any contact: no control request, no new FTP line and no backup
        // folder.
        EXPECT_EQ(sim.requests(), std::vector<std::string>{});
        EXPECT_EQ(ftpLog().size(), ftpLines);
        EXPECT_FALSE(exists("kept"));
    }
    // The sound folder is applied.
    EXPECT_EQ(remote({"apply", "snap", "--backup", "kept"}).exit, 0);
    // The sound snapshot only has to undo the 101 change, then log off.
    EXPECT_EQ(writes(), (std::vector<std::string>{"PC CF 101 0", "LO"}));
}

TEST_F(CliSnapshot, ASnapshotNamesADocumentThatCannotHoldItsImage)
{
    // The simulator's sample prove report (kProveLoss).
    CliRun r = remote({"snapshot", "unit.mlb", "snap"});
    EXPECT_EQ(r.exit, 3) << r.err;
    // The size printed is that of the prove image as the simulator serves it.
    EXPECT_TRUE(Has(r.out, "prove        PROVERPT.CFG " + std::to_string(served("PROVERPT.CFG").size()) +
                               " bytes, its document does not build back\n"))
        << r.out;
    for (const QJsonValue& v : manifest("snap")["files"].toArray()) {
        const QJsonObject f = v.toObject();
        if (f["document"] == "config")
            continue;
        SCOPED_TRACE(f["document"].toString().toStdString());
        // The equation set's header counts a comment line its image does not carry: bytes, not content.
        const bool differs = f["document"] == "prove" || f["document"] == "equations";
        EXPECT_EQ(f["buildsBack"].toBool(), !differs);
        EXPECT_EQ(f["buildDifference"].toString().isEmpty(), !differs);
        EXPECT_EQ(f["buildLosesContent"].toBool(), f["document"] == "prove");
    }

    // Unedited it is its image: nothing to write. Edited, the plan says what goes.
    r = remote({"apply", "snap", "--check"});
    // An unedited document is sent as its image, so nothing differs.
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(Has(r.err, "Nothing to write")) << r.err;
    ok({"report", "add", "snap/prove.rpb", "2", "1", "--text", "Edited"});
    r = remote({"apply", "snap", "--check", "--json"});
    EXPECT_EQ(r.exit, 0) << r.err;
    // Once edited, the prove report is built anew and its plan entry carries the loss text in
    // buildLoss.
    EXPECT_EQ(Json(r.out)["writes"].toArray()[0].toObject()["buildLoss"].toString().toStdString(), kProveLoss);
    r = remote({"apply", "snap", "--check"});
    EXPECT_TRUE(Has(r.out, "prove | PROVERPT.CFG | ")) << r.out;
    EXPECT_TRUE(Has(r.out, "built from the edited document; it loses what the document cannot hold: " + kProveLoss))
        << r.out;
}

TEST_F(CliSnapshot, CodesTheControllerRefusesAreNamedAndExitThree)
{
    ASSERT_EQ(remote({"snapshot", "unit.mlb", "snap", "--only", "config"}).exit, 0);
    ASSERT_EQ(run({"set", "snap/config.mlb", "Pulse Outputs", "104", "2500"}).exit, 0);
    ASSERT_EQ(run({"set", "snap/config.mlb", "Pulse Outputs", "101", "1"}).exit, 0);
    // A fresh simulator that refuses writes to CF 104; the snapshot holds changes to 101 and 104.
    sim.stop();
    startSim({"--reject", "CF:104"});
    const CliRun r = remote({"apply", "snap", "--backup", "before"});
    EXPECT_EQ(r.exit, 3) << r.err;
    // Exit 3 names the refused 104 while 101 is still written and reported on stdout.
    EXPECT_TRUE(Has(r.err, "The controller refused or changed 1 write(s):\n  Unable to write 104 Pulse Out 1 Max Frequency"))
        << r.err;
    EXPECT_TRUE(Has(r.out, "101 Pulse Output Function")) << r.out;
}

// A snapshot of the simulator as it starts, edited so that an apply writes
// two codes, "LO", then a larger EQUATION.CFG; the controller's own is kept.
class CliApplyStops : public CliSnapshot {
protected:
    // The controller's EQUATION.CFG as it was at SetUp; restart puts it back, and the tests
    // compare against it.
    std::string equations; // the controller's EQUATION.CFG

    void SetUp() override
    {
        CliSnapshot::SetUp();
        // The snapshot the apply will write back; exit 3 because of the sample prove report.
        ASSERT_EQ(remote({"snapshot", "unit.mlb", "snap"}).exit, 3); // the sample prove report does not build back
        equations = served("EQUATION.CFG");
        // Two codes and one file to write: "writes" in the JSON counts three.
        ASSERT_EQ(run({"set", "snap/config.mlb", "Pulse Outputs", "101", "1"}).exit, 0);
        ASSERT_EQ(run({"set", "snap/config.mlb", "Pulse Outputs", "104", "2500"}).exit, 0);
        ASSERT_EQ(run({"equations", "add", "snap/equations.eqb", "TIMER2", "45"}).exit, 0);
    }

    // A fresh simulator with `extra`; the controller's EQUATION.CFG as it was.
    void restart(std::vector<std::string> extra = {})
    {
        sim.stop();
        // Every case starts from the same controller equation file, whatever the last apply left.
        WriteBytes(ftpRoot.filePath("CONFIG/EQUATION.CFG"), equations);
        // --ftp-log comes first, so each restart keeps logging to the same ftp.log.
        extra.insert(extra.begin(), {"--ftp-log", path("ftp.log")});
        startSim(extra);
    }

    std::size_t count(const std::vector<std::string>& lines, const std::string& line) const
    {
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }

    CliRun applyInterrupted(const std::function<bool()>& when) const
    {
        // The link options are given in full, since RunCli is called directly so that
        // interruptWhen can be passed.
        std::vector<std::string> args{"apply", "snap", "--backup", "before", "--json", "--tcp",
                                      CFormat("127.0.0.1:%u", sim.tcpPort()), "--ftp-port",
                                      std::to_string(sim.ftpPort()), "--timeout", "3000", "--access-code-file",
                                      "code.txt"};
        // Each run starts with no backup left by an earlier case.
        QDir(QString::fromStdString(path("before"))).removeRecursively();
        return RunCli(args, {.workingDirectory = dir.path(), .configHome = dir.path(), .interruptWhen = when});
    }
};

TEST_F(CliApplyStops, WithoutProgramModeAccessNothingIsWrittenOrSent)
{
    // The simulator grants no program-mode access.
    restart({"--refuse-program"});
    const std::size_t stored = count(ftpLog(), "STOR CONFIG/EQUATION.CFG");
    const CliRun r = remote({"apply", "snap", "--backup", "before", "--json"});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_TRUE(Has(r.err, "Pellion.net answers but grants no program-mode access (")) << r.err;
    EXPECT_TRUE(Has(r.err, "); nothing was written.\n")) << r.err;
    EXPECT_FALSE(Has(r.err, "holds part of it")) << r.err;
    // The first write is the test: refused, it is the only one, and no "LO" follows.
    const auto sent = writes();
    // The first write serves as the test of access; at most that one is sent, and no LO follows
    // it.
    EXPECT_LE(sent.size(), 1u) << sent.back();
    EXPECT_EQ(count(ftpLog(), "STOR CONFIG/EQUATION.CFG"), stored);
    EXPECT_EQ(served("EQUATION.CFG"), equations);
    const QJsonObject json = Json(r.out);
    EXPECT_FALSE(json["changed"].toBool()) << r.out;
    EXPECT_TRUE(json["done"].toArray().isEmpty()) << r.out;
    // The plan still lists all three writes while changed is false and done is empty.
    EXPECT_EQ(json["writes"].toArray().size(), 3) << r.out;
}

TEST_F(CliApplyStops, CtrlCStopsAtItsMomentAndSaysWhatWasWritten)
{
    // How many requests the read before the writes takes: the first write comes after them.
    restart();
    // A --check run counts the requests the reads take, so the late replies can be set for the
    // writes that come after them.
    ASSERT_EQ(remote({"apply", "snap", "--check"}).exit, 0);
    const std::size_t reads = sim.requests().size();
    ASSERT_GT(reads, 3u);
    std::vector<std::string> slowWrites; // every write and read back answered late
    // The twenty requests after the reads are answered late, which leaves a window to interrupt
    // between two writes.
    for (std::size_t n = reads + 1; n <= reads + 20; ++n)
        slowWrites.insert(slowWrites.end(), {"--late-reply", CFormat("%zu:300", n)});
    const std::string stored = "STOR CONFIG/EQUATION.CFG";
    const std::string fetched = "RETR CONFIG/EQUATION.CFG";
    enum class Moment { Reading, BeforeLO, AfterLO, Uploading };
    struct Case {
        const char* name;
        Moment moment;
        std::vector<std::string> said; // on stderr, where a message's lines are joined
        std::size_t done;              // entries of "done"
        bool loggedOff;                // the last request is "LO"
    };
    const Case cases[] = {
        {"while it reads", Moment::Reading, {"The apply stopped; nothing was written.\n"}, 0, false},
        {"between the codes, before LO",
         Moment::BeforeLO,
         {"The apply was cancelled. Written: 1 of 2 code(s). Not written: 1 code(s), EQUATION.CFG. ",
          kLeftProgramMode, "The apply stopped before its end; the controller holds part of it.\n"},
         1,
         true},
        {"after LO, before the file",
         Moment::AfterLO,
         {"The apply was cancelled before EQUATION.CFG was sent. Written: 2 code(s). Not written: EQUATION.CFG.\n"},
         2,
         true},
        {"during the upload",
         Moment::Uploading,
         {"\"CONFIG/EQUATION.CFG\" upload cancelled. The upload of EQUATION.CFG was cancelled; the controller's "
          "previous EQUATION.CFG was put back. Written: 2 code(s). Not written: EQUATION.CFG.\n"},
         2,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.moment == Moment::BeforeLO || c.moment == Moment::AfterLO)
            restart(slowWrites);
        else if (c.moment == Moment::Uploading)
            // The controller stops reading the new, larger file part-way; the previous one goes back whole.
            restart({"--ftp-stall-upload-after", std::to_string(equations.size() + 1)});
        else
            restart();
        const std::size_t fetchedBefore = count(ftpLog(), fetched);
        const std::size_t storedBefore = count(ftpLog(), stored);
        QElapsedTimer sinceKept;
        // The predicate is passed to RunCli as interruptWhen; once it returns true, the run is
        // interrupted.
        const CliRun r = applyInterrupted([&] {
            const auto sent = writes();
            switch (c.moment) {
            case Moment::Reading: return sim.requests().size() > 20;
            // Stop as soon as the first PC write is seen; the late replies keep the second one
            // from being sent yet.
            case Moment::BeforeLO: return !sent.empty() && sent.front().starts_with("PC ");
            case Moment::AfterLO: return !sent.empty() && sent.back() == "LO";
            case Moment::Uploading:
                // The previous file was kept (the run's second fetch); the upload stalls after it.
                if (count(ftpLog(), fetched) < fetchedBefore + 2)
                    return false;
                if (!sinceKept.isValid())
                    sinceKept.start();
                // The interrupt comes once the upload has stalled for more than 500 of
                // QElapsedTimer's milliseconds.
                return sinceKept.elapsed() > 500;
            }
            return false;
        });
        EXPECT_EQ(r.exit, 1) << r.err;
        for (const std::string& line : c.said)
            EXPECT_TRUE(Has(r.err, line)) << line << "\n---\n" << r.err;
        // However the run stops, the controller ends with its original equation file.
        EXPECT_EQ(served("EQUATION.CFG"), equations);
        // Only the previous file went back.
        EXPECT_EQ(count(ftpLog(), stored), storedBefore + (c.moment == Moment::Uploading ? 1 : 0));
        const auto sent = writes();
        // The last request is LO in each case but the one stopped while reading.
        EXPECT_EQ(!sent.empty() && sent.back() == "LO", c.loggedOff);
        if (c.moment != Moment::Reading) {
            const QJsonObject json = Json(r.out);
            // done counts the writes made; changed is true because at least one went, and written
            // is false because the apply did not finish.
            EXPECT_EQ(json["done"].toArray().size(), static_cast<qsizetype>(c.done)) << r.out;
            EXPECT_TRUE(json["changed"].toBool()) << r.out;
            EXPECT_FALSE(json["written"].toBool());
            EXPECT_EQ(json["writes"].toArray().size(), 3) << r.out;
        }
    }
}

TEST_F(CliSnapshot, ReadAndSnapshotStartFromANewDataFileWithCreate)
{
    const std::vector<std::string> link{"--tcp", CFormat("127.0.0.1:%u", sim.tcpPort())};
    std::vector<std::string> args{"read", "fresh.mlb"};
    args.insert(args.end(), link.begin(), link.end());
    // Without --create a data file that does not exist is refused with exit 1.
    EXPECT_EQ(run(args).exit, 1) << "no such file without --create";
    args.push_back("--create");
    const CliRun r = run(args);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(exists("fresh.mlb"));
    // The read filled fresh.mlb, but the --tcp link it used is not stored: the file shows port
    // COM1.
    EXPECT_TRUE(Has(ok({"info", "fresh.mlb"}), "port: COM1")) << "the link options are not stored";

    args = {"snapshot", "other.mlb", "snap", "--only", "config", "--create"};
    args.insert(args.end(), link.begin(), link.end());
    EXPECT_EQ(run(args).exit, 0);
    EXPECT_TRUE(exists("snap/config.mlb"));
    // --create lets the snapshot start without other.mlb, and no such file is left behind.
    EXPECT_FALSE(exists("other.mlb"));
}

TEST_F(CliSnapshot, ConfigurationOverAPseudoTerminal)
{
    SimProcess line;
    // A second simulator on a pseudo-terminal; the link options name its device path with terminal
    // mode and the line settings.
    ASSERT_TRUE(line.start({"--pty"})) << line.error();
    const std::vector<std::string> link{"--device", line.devicePath(), "--terminal", "--line", "38400,N,8,1"};
    const auto over = [&](std::vector<std::string> args) {
        args.insert(args.end(), link.begin(), link.end());
        return run(args);
    };
    CliRun r = over({"snapshot", "unit.mlb", "snap", "--only", "config"});
    ASSERT_EQ(r.exit, 0) << r.err;
    ASSERT_EQ(over({"send", "unit.mlb", "PC CF 101 1"}).exit, 0);
    EXPECT_EQ(over({"compare", "snap", "controller"}).exit, 1);
    line.clearRequests();
    r = over({"apply", "snap", "--backup", "before"});
    EXPECT_EQ(r.exit, 0) << r.err;
    std::vector<std::string> sent;
    // Only PC and LO requests are kept, so the apply over the serial line must send just the 101
    // reset and then log off.
    for (const std::string& q : line.requests())
        if (q.starts_with("PC") || q == "LO")
            sent.push_back(q);
    EXPECT_EQ(sent, (std::vector<std::string>{"PC CF 101 0", "LO"}));
    EXPECT_EQ(over({"compare", "snap", "controller"}).exit, 0);
}

} // namespace
} // namespace corvane::testing
