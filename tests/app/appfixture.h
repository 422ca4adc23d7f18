#pragma once
// An application with a private settings store, scripted answers and a shell
// that records what it was asked to open.

#include "common/documentwindow.h"
#include "common/settings.h"
#include "common/shell.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "configdoc/mainframe.h"
#include "corvaneapp.h"
#include "designer/partframe.h"
#include "support/fakeinteraction.h"
#include "support/ftpserver.h"
#include "support/testfiles.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane::app::apptest {

inline constexpr std::uint32_t kLoopback = 0x7F000001u;

class RecordingShell : public Shell {
public:
    std::vector<std::string> opened;
    std::optional<std::string> applicationFor(const std::string&) override { return std::nullopt; }
    bool open(const std::string& what) override
    {
        opened.push_back(what);
        return true;
    }
};

// Lets events run until the condition holds or the time is up.
// Answers the next modal dialog with `act` once it is shown.
inline void WhenModal(std::function<void(QDialog&)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(*dialog);
        }
    });
    timer->start();
}

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Deletes the frames that closed.
inline void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Waits until the last message shown through `ui` is `text`; on failure says
// which one was last.
inline ::testing::AssertionResult LastMessageBecomes(const testing::FakeInteraction& ui, const std::string& text,
                                                     int timeoutMs = 30000)
{
    if (WaitFor([&] { return !ui.messages.empty() && ui.messages.back().text == text; }, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (ui.messages.empty() ? "" : ui.messages.back().text);
}

using corvane::testing::CurrentFolder;

// How many pages `paint` puts into a PDF file at `path`.
inline int PrintedPages(const QString& path, const std::function<bool(QPrinter&)>& paint)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    EXPECT_TRUE(paint(printer));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return static_cast<int>(file.readAll().count("/Type /Page\n"));
}

// The PNG file a screenshot called `name` goes to, in <build>/screenshots.
inline QString ScreenshotPath(const char* name)
{
    const QString folder = QStringLiteral(CORVANE_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
}

// Shows a window, lets it settle and saves it as the screenshot `name`.
inline bool SaveShown(QWidget& window, const char* name)
{
    window.show();
    WaitFor([] { return false; }, 200);
    return window.grab().save(ScreenshotPath(name));
}

// Saves a window as the screenshot `name` at the size it has (the size it
// opened with), then as `name`-1600x1000 at that size, as on a large screen.
inline bool SaveAtOpenedAndLargeSize(QWidget& window, const char* name)
{
    WaitFor([] { return false; }, 200);
    bool saved = window.grab().save(ScreenshotPath(name));
    const QSize opened = window.size();
    window.resize(1600, 1000);
    WaitFor([] { return false; }, 200);
    saved = window.grab().save(ScreenshotPath((std::string(name) + "-1600x1000").c_str())) && saved;
    window.resize(opened);
    return saved;
}

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<Settings>(ini.toStdString());
        // COM1 of a new document leads nowhere, at once.
        settings->setDevicePath(1, dir.filePath(QStringLiteral("no-such-tty")).toStdString());
        settings->sync();
    }

    void TearDown() override
    {
        workingFolder.reset();
        controllerFtp.reset();
        controllerRoot.reset();
        app.reset();
        FlushDeletes();
    }

    bool start(const QStringList& extra = {})
    {
        app = std::make_unique<CCorvaneApp>(*settings, &ui, &shell);
        return app->InitInstance(QStringList{QStringLiteral("--settings"), ini} + extra);
    }

    // A data file with the given link settings.
    QString dataFile(const QString& name, int commPort = 2, std::uint32_t address = 7)
    {
        CCorvaneDoc doc;
        doc.OnNewDocument();
        doc.commPort = commPort;
        doc.controllerAddress = address;
        const QString path = dir.filePath(name);
        EXPECT_TRUE(SaveDataFile(doc, path.toStdString()).ok());
        return path;
    }

    QString pane(CMainFrame* frame, int index) { return frame->statusPane(index)->text(); }

    // Runs the real program as a second start and lets this instance serve it:
    // its exit code; -1 when it did not start, -2 when it did not end in time
    // (it is ended), -3 when it crashed.
    int secondStart(const QStringList& args, const QString& workingDirectory = {})
    {
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(env);
        if (!workingDirectory.isEmpty())
            second.setWorkingDirectory(workingDirectory);
        second.start(QStringLiteral(CORVANE_APP), QStringList{QStringLiteral("--settings"), ini} + args);
        if (!second.waitForStarted(5000))
            return -1;
        if (!WaitFor([&] { return second.state() == QProcess::NotRunning; }, 15000)) {
            second.kill();
            second.waitForFinished();
            return -2;
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -3;
    }

    // A second start given the file `path` ends with success and this instance
    // opens it as its third document, of `kind`.
    void expectHandedOver(const QString& path, DocumentKind kind)
    {
        EXPECT_EQ(secondStart({path}), 0);
        ASSERT_TRUE(WaitFor([&] { return app->OpenDocumentCount() == 3; }));
        CDocumentWindow* handed = app->documentFrames()[2];
        EXPECT_EQ(handed->kind(), kind);
        EXPECT_EQ(QString::fromStdString(handed->documentPath()), path);
    }

    // Closes the configuration frame and opens a data file on TCP/IP to
    // loopback instead: the document read and dump talk to.
    void openTcpDocument()
    {
        app->frames().front()->close();
        ASSERT_TRUE(app->openDocument(dataFile(QStringLiteral("tcp.mlb"), 0, kLoopback)));
    }

    // An FTP server on loopback in the controller's place ("CONFIG/" below
    // controllerRoot, access code 4711) behind openTcpDocument(), and the
    // test's folder as the working folder, where images are written, until
    // the test ends.
    void serveControllerFiles()
    {
        controllerRoot = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(QDir(controllerRoot->path()).mkdir(QStringLiteral("CONFIG")));
        controllerFtp = std::make_unique<testing::FtpServerProcess>();
        ASSERT_TRUE(controllerFtp->start(controllerRoot->path().toStdString(), "4711")) << controllerFtp->error();
        settings->setValue(settings::ControllerFtpPort, controllerFtp->port());
        ASSERT_NO_FATAL_FAILURE(openTcpDocument());
        workingFolder.emplace(dir.path());
    }

    // A file the controller's FTP side holds in "CONFIG/".
    QString controllerFile(const char* name) const
    {
        return controllerRoot->filePath(QStringLiteral("CONFIG/") + QLatin1String(name));
    }

    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("corvane.ini"));
    std::unique_ptr<Settings> settings;
    testing::FakeInteraction ui;
    RecordingShell shell;
    std::unique_ptr<CCorvaneApp> app;
    std::unique_ptr<QTemporaryDir> controllerRoot;
    std::unique_ptr<testing::FtpServerProcess> controllerFtp;
    std::optional<CurrentFolder> workingFolder;
};

// A frame of a document whose part is `Part`, opened by the fixture deriving
// from this one.
template <class Part>
class PartFrameFixture : public AppFixture {
protected:
    Part& part() { return static_cast<Part&>(frame->part()); }
    auto& doc() { return part().document(); }

    // A new document of `kind` in `frame`.
    void openNew(DocumentKind kind)
    {
        frame = qobject_cast<CPartFrame*>(app->newDocument(kind));
        ASSERT_TRUE(frame);
    }

    // Runs a command of the frame's menus, named by its words.
    void trigger(const char* name)
    {
        QAction* a = frame->action(QString::fromLatin1(name));
        ASSERT_TRUE(a) << name;
        frame->updateStatus();
        a->trigger();
    }

    // The frame a read opened as document number `count`, once it is there.
    CPartFrame* openedFrame(int count)
    {
        if (!WaitFor([&] { return app->OpenDocumentCount() == count; }, 30000)) {
            ADD_FAILURE() << "no document number " << count;
            return nullptr;
        }
        return qobject_cast<CPartFrame*>(app->documentFrames()[static_cast<std::size_t>(count - 1)]);
    }

    CPartFrame* frame = nullptr;
};

} // namespace corvane::app::apptest
