// corvane: the desktop application.

#include "common/commandline.h"
#include "common/revision.h"
#include "common/settings.h"
#include "corvaneapp.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// --help, --version and a malformed command line are answered before a
// display is opened, so they work on a machine without one. None when the
// program is to run.
std::optional<int> AnswerWithoutDisplay(int argc, char** argv)
{
    const corvane::CommandLineResult parsed = corvane::ParseCommandLine({argv + 1, argv + argc});
    if (!parsed.ok()) {
        std::fprintf(stderr, "corvane: %s\n%s", parsed.error.c_str(), corvane::CommandLineUsage().c_str());
        return 2;
    }
    switch (parsed.commandLine.action) {
    case corvane::CommandLine::Action::Help: std::fputs(corvane::CommandLineUsage().c_str(), stdout); return 0;
    case corvane::CommandLine::Action::Version: std::printf("corvane %s\n", corvane::kToolVersion); return 0;
    default: return std::nullopt;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto answered = AnswerWithoutDisplay(argc, argv))
        return *answered;
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Halvard Meter"));
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    // No display name: the platform would add it to every dialog's title
    // (a second "- Corvane" in another dash); document windows name the program themselves.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/corvane.svg")));
    // Frames end the program themselves: the last one closed does.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = app.arguments().mid(1);
    std::vector<std::string> args;
    for (const QString& a : arguments)
        args.push_back(a.toStdString());
    const corvane::CommandLineResult parsed = corvane::ParseCommandLine(args);

    std::unique_ptr<corvane::Settings> settings =
        parsed.ok() && !parsed.commandLine.settingsFile.empty()
            ? std::make_unique<corvane::Settings>(parsed.commandLine.settingsFile)
            : std::make_unique<corvane::Settings>();

    corvane::app::CCorvaneApp corvane(*settings);
    QObject::connect(&corvane, &corvane::app::CCorvaneApp::lastFrameClosed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    if (!corvane.InitInstance(arguments))
        return corvane.exitCode();
    const int status = app.exec();
    corvane.ExitInstance();
    settings->sync();
    return status;
}
