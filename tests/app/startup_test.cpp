// Start-up of the application: the command line, the first frame, the
// hand-over from a second start (the real program) to a running instance.

#include "app/appfixture.h"
#include "common/recentfiles.h"
#include "configdoc/configsplitter.h"
#include "device/connection.h"
#include "support/simprocess.h"

#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace corvane::app::apptest {
namespace {

using testing::SimProcess;

// One call to the print function: the document's path, the printer name, and whether its frame was
// visible during the print.
struct Printed {
    QString path;
    QString printer;
    bool frameVisible;
};

class Startup : public AppFixture {
protected:
    std::vector<Printed> printed;

    // Replaces the application's print function with a recorder that always reports success. It
    // uses app, so it must be called after the application object exists.
    void recordPrints()
    {
        app->setPrintFunction([this](QWidget* frame, CCorvaneDoc& doc, const QString& printer) {
            printed.push_back({QString::fromStdString(doc.pathName()), printer, frame->isVisible()});
            return true;
        });
    }
};

TEST_F(Startup, BuildsOneFrameWithANewDocument)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(app->frames().size(), 1u);
    EXPECT_EQ(app->OpenDocumentCount(), 1);
    CMainFrame* frame = app->frames().front();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(app->mainFrame(), frame);
    EXPECT_EQ(frame->document().title(), "Configuration 1");
    EXPECT_FALSE(frame->document().isModified());
    EXPECT_EQ(frame->document().commPort, 1);
    // COM1 leads nowhere here: offline, and the port is not enabled.
    EXPECT_EQ(pane(frame, CMainFrame::DocumentPane), QStringLiteral(" Offline  "));
    EXPECT_EQ(pane(frame, CMainFrame::PortPane), QStringLiteral("Comm Not Enabled"));
    EXPECT_EQ(pane(frame, CMainFrame::MessagePane), QStringLiteral("Ready"));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Startup, NewTcpDocumentReachesTheSimulatorOnline)
{
    // Port 0 lets the simulator pick a free port, and tcpPort reports the one it chose. That port
    // goes into the settings before start, so the new TCP document connects to it.
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--tcp", "0"})) << sim.error();
    settings->setValue(settings::ControllerTcpPort, sim.tcpPort());
    ASSERT_TRUE(start({QStringLiteral("--new-tcp"), QStringLiteral("127.0.0.1")}));
    ASSERT_EQ(app->frames().size(), 1u);
    CMainFrame* frame = app->frames().front();
    // A TCP document has commPort 0.
    EXPECT_EQ(frame->document().commPort, 0);
    EXPECT_EQ(pane(frame, CMainFrame::DocumentPane), QStringLiteral(" *ONLINE* "));
    EXPECT_EQ(pane(frame, CMainFrame::PortPane), QStringLiteral("TCP/IP: 127.0.0.1 : %1").arg(sim.tcpPort()));
    // Contacted once, at its own address: no COM1 attempt first.
    const auto requests = sim.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), "PV SY 111");
}

TEST_F(Startup, OpensTheFileNamedAndAddsItToTheRecentFiles)
{
    // The second argument given to dataFile shows up as the opened document's commPort.
    const QString path = dataFile(QStringLiteral("site.mlb"), 2, 7);
    ASSERT_TRUE(start({path}));
    ASSERT_EQ(app->frames().size(), 1u);
    CMainFrame* frame = app->frames().front();
    EXPECT_EQ(QString::fromStdString(frame->document().pathName()), path);
    EXPECT_EQ(frame->document().commPort, 2);
    // "[*]" is Qt's placeholder for the modified marker in a window title.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("site.mlb[*] - Corvane"));
    ASSERT_FALSE(app->recentFiles().files().empty());
    EXPECT_EQ(QString::fromStdString(app->recentFiles().files().front()), path);
}

TEST_F(Startup, EndsWithoutAWindowWhenAskedOrWhenItCannot)
{
    const QString bad = QStringLiteral(CORVANE_FIXTURES "/datafile/wrong-type-id.mlb");
    struct Case {
        QStringList args;
        int exitCode;
        const char* message; // shown, or null for none
    };
    // Each case gives the arguments, the expected exit code, and the message, if any, that must
    // appear before the application ends.
    const Case cases[] = {
        {{bad}, 1, kUnexpectedFileFormat},
        {{dir.filePath(QStringLiteral("missing.mlb"))}, 1, kFailedToOpenDocument},
        {{QStringLiteral("--bogus")}, 2, nullptr},
        {{QStringLiteral("--help")}, 0, nullptr},
        {{QStringLiteral("--version")}, 0, nullptr},
    };
    for (const Case& c : cases) {
        ui.messages.clear();
        // In every case start fails and no frame is left.
        EXPECT_FALSE(start(c.args)) << c.args.join(' ').toStdString();
        EXPECT_EQ(app->exitCode(), c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(app->frames().empty());
        if (c.message) {
            // The exact message, then the file on a line of its own.
            ASSERT_EQ(ui.messages.size(), 1u);
            const std::string& text = ui.messages[0].text;
            // The first line must be the fixed message, and the text must continue with a newline
            // and the file exactly as given.
            EXPECT_EQ(text.substr(0, text.find('\n')), c.message);
            EXPECT_TRUE(text.starts_with(std::string(c.message) + "\n" + c.args.front().toStdString())) << text;
        } else {
            EXPECT_TRUE(ui.messages.empty());
        }
        // Each case gets a new application object, and the old one is dropped before the next
        // start.
        app.reset();
        FlushDeletes();
    }
}

TEST_F(Startup, EveryKindOfDocumentThatFailsToLoadNamesItsFile)
{
    ASSERT_TRUE(start());
    // One bad file for each document extension the application opens.
    for (const char* name : {"junk.mlb", "junk.RPB", "junk.EQB", "junk.LGB", "junk.DPB"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content is long enough to be read, but it is no document, so each load must fail
        // with the same format message.
        file.write("not a document at all, but long enough to be read as one");
        file.close();
        ui.messages.clear();
        EXPECT_EQ(app->openDocument(path), nullptr) << name;
        ASSERT_EQ(ui.messages.size(), 1u) << name;
        EXPECT_EQ(ui.messages[0].text, std::string(kUnexpectedFileFormat) + "\n" + path.toStdString());
    }
}

// Runs the built program with every display variable removed, so --help and --version must answer
// without a window system.
TEST(StartupWithoutADisplay, HelpAndVersionAnswerWithoutOne)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    struct Case {
        const char* argument;
        int exitCode;
        const char* begins; // what stdout begins with
    };
    // An empty prefix matches any output, so for --bogus only the exit code 2 is checked.
    const Case cases[] = {{"--help", 0, "Usage: corvane "}, {"--version", 0, "corvane 0.03\n"}, {"--bogus", 2, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(CORVANE_APP), {QString::fromLatin1(c.argument)});
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.exitCode) << program.readAllStandardError().toStdString();
        EXPECT_TRUE(program.readAllStandardOutput().startsWith(c.begins));
    }
}

TEST_F(Startup, PrintOnlyPrintsAndEnds)
{
    const QString path = dataFile(QStringLiteral("print.mlb"));
    // The application is built by hand instead of through start, so the print recorder is in place
    // before InitInstance runs.
    app = std::make_unique<CCorvaneApp>(*settings, &ui, &shell);
    recordPrints();
    // InitInstance returning false means the program ends after printing, here with exit code 0
    // and no frame ever shown.
    EXPECT_FALSE(app->InitInstance({QStringLiteral("--settings"), ini, QStringLiteral("--print-to"), path,
                                    QStringLiteral("Office Laser")}));
    EXPECT_EQ(app->exitCode(), 0);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].path, path);
    EXPECT_EQ(printed[0].printer, QStringLiteral("Office Laser"));
    EXPECT_FALSE(printed[0].frameVisible);
    EXPECT_TRUE(app->frames().empty());
}

TEST_F(Startup, NewTcpWithSaveAsWritesADocumentThatOpensOnline)
{
    const QString path = dir.filePath(QStringLiteral("demo.mlb"));
    // --save-as writes the new TCP document and ends without opening a frame.
    EXPECT_FALSE(start({QStringLiteral("--new-tcp"), QStringLiteral("127.0.0.1"), QStringLiteral("--save-as"), path}));
    EXPECT_EQ(app->exitCode(), 0);
    EXPECT_TRUE(app->frames().empty());
    {
        CCorvaneDoc doc;
        ASSERT_TRUE(LoadDataFile(doc, path.toStdString(), ui).ok());
        EXPECT_EQ(doc.commPort, 0);
        EXPECT_EQ(doc.controllerAddress, kLoopback);
        EXPECT_EQ(doc.valueCount(), 0);
    }
    // The first application object is dropped before the file is opened again under a fresh start.
    app.reset();

    // What the run script does next: open it with the simulator's port in the settings.
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--tcp", "0"})) << sim.error();
    settings->setValue(settings::ControllerTcpPort, sim.tcpPort());
    ASSERT_TRUE(start({path}));
    ASSERT_EQ(app->frames().size(), 1u);
    EXPECT_EQ(pane(app->frames().front(), CMainFrame::DocumentPane), QStringLiteral(" *ONLINE* "));
    EXPECT_FALSE(app->frames().front()->document().isModified());
}

TEST_F(Startup, ASecondStartHandsItsRequestToTheRunningInstance)
{
    ASSERT_TRUE(start());
    recordPrints();
    const QString a = dataFile(QStringLiteral("a.mlb"));
    const QString b = dataFile(QStringLiteral("b.mlb"));

    // A file: opened here, and the second start ends with success.
    EXPECT_EQ(secondStart({a}), 0);
    ASSERT_TRUE(WaitFor([&] { return app->frames().size() == 2; }));
    EXPECT_EQ(QString::fromStdString(app->frames()[1]->document().pathName()), a);
    // The frame opened last becomes the main frame.
    EXPECT_EQ(app->mainFrame(), app->frames()[1]);

    // No file: a new, empty configuration document.
    EXPECT_EQ(secondStart({}), 0);
    ASSERT_TRUE(WaitFor([&] { return app->frames().size() == 3; }));
    EXPECT_EQ(app->frames()[2]->document().title(), "Configuration 2");
    EXPECT_FALSE(app->frames()[2]->document().isModified());

    // A file given by a relative name is found from the second start's folder.
    EXPECT_EQ(secondStart({QStringLiteral("b.mlb")}, dir.path()), 0);
    ASSERT_TRUE(WaitFor([&] { return app->frames().size() == 4; }));
    EXPECT_EQ(QString::fromStdString(app->frames()[3]->document().pathName()), b);

    // Printing a file that is open prints it and leaves it open; one that is
    // not is opened for the print and closed again.
    const QString c = dataFile(QStringLiteral("c.mlb"));
    EXPECT_EQ(secondStart({QStringLiteral("--print"), a}), 0);
    EXPECT_EQ(secondStart({QStringLiteral("--print-to"), c, QStringLiteral("Laser")}), 0);
    ASSERT_TRUE(WaitFor([&] { return printed.size() == 2; }));
    EXPECT_EQ(printed[0].path, a);
    EXPECT_TRUE(printed[0].frameVisible);
    EXPECT_EQ(printed[1].path, c);
    EXPECT_EQ(printed[1].printer, QStringLiteral("Laser"));
    EXPECT_FALSE(printed[1].frameVisible);
    // Still four documents: c was opened for its print and then closed.
    EXPECT_EQ(app->OpenDocumentCount(), 4);

    // The same file again only brings its frame to the front.
    EXPECT_EQ(secondStart({a}), 0);
    // The predicate never holds, so this only waits 300 ms for any late request to be handled
    // before the count is checked.
    WaitFor([&] { return false; }, 300);
    EXPECT_EQ(app->OpenDocumentCount(), 4);
}

// A different settings file means no hand-over, so the second process keeps running. It is still
// running after 1.5 s and is then ended by the test.
TEST_F(Startup, APrivateStoreIsAnInstanceOfItsOwn)
{
    ASSERT_TRUE(start());
    // Another settings file: the second start runs by itself (it is ended here).
    QTemporaryDir other;
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(CORVANE_APP), {QStringLiteral("--settings"), other.filePath(QStringLiteral("x.ini"))});
    ASSERT_TRUE(second.waitForStarted(5000));
    EXPECT_FALSE(second.waitForFinished(1500)) << "it ended instead of running";
    second.terminate();
    second.waitForFinished(5000);
    EXPECT_EQ(app->frames().size(), 1u);
}

TEST_F(Startup, ControllerFontIsLoadedWhenFoundAndTheProgramRunsWithoutIt)
{
    // A folder without the font file gives -1.
    EXPECT_EQ(LoadControllerFont({dir.path()}), -1);

    // Any font file under the controller font's name stands in for it here.
    QString sample;
    // Takes the first .ttf found in the standard font folders or under /usr/share/fonts. The test
    // is skipped when there is none.
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::FontsLocation) +
                                     QStringList{QStringLiteral("/usr/share/fonts")}) {
        QDirIterator it(folder, {QStringLiteral("*.ttf")}, QDir::Files, QDirIterator::Subdirectories);
        if (it.hasNext()) {
            sample = it.next();
            break;
        }
    }
    if (sample.isEmpty())
        GTEST_SKIP() << "no font file on this system";
    // The sample is copied under the file name that the loader searches for.
    ASSERT_TRUE(QFile::copy(sample, dir.filePath(QStringLiteral("HVDFONT.FON"))));
    // A folder that does not exist comes first and must be passed over.
    const int id = LoadControllerFont({dir.filePath(QStringLiteral("nothing-here")), dir.path()});
    ASSERT_GE(id, 0);
    EXPECT_FALSE(QFontDatabase::applicationFontFamilies(id).isEmpty());
    // The font is removed again so that it does not stay registered for later tests.
    EXPECT_TRUE(QFontDatabase::removeApplicationFont(id));
}

} // namespace
} // namespace corvane::app::apptest
