#include "transfer/updatecheck.h"

#include "common/cformat.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "common/revision.h"
#include "common/shell.h"
#include "transfer/internetsession.h"
#include "transfer/transfersettings.h"

#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace corvane {
namespace {

constexpr const char* kServerCaption = "Pellion.net Upgrade Wizard";
constexpr const char* kUpgradeCaption = "Corvane for Pellion.net Upgrade Wizard";

// TOOL_REVISION as the decimal it stands for (the float 0.03 lies below 0.03).
double ToolRevision() { return std::round(static_cast<double>(TOOL_REVISION) * 1000.0) / 1000.0; }

// A release counts as newer when it is more than 0.001 above this tool. In
// binary 0.031 - 0.03 comes out a hair above 0.001; the margin keeps a
// difference of exactly 0.001 in decimal on the "latest" side.
bool Newer(double release) { return release - ToolRevision() > 0.001 + 1e-9; }

} // namespace

std::optional<double> ReadReleaseRevision(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::nullopt;
    char text[8] = {};
    const std::size_t n = std::fread(text, 1, 7, f);
    std::fclose(f);
    if (n == 0)
        return std::nullopt;
    return std::strtod(text, nullptr);
}

std::string InstallerAddress(const std::string& host)
{
    return "http://" + host + "\\Corvane\\dist\\Corvane for Pellion.net.msi";
}

OutcomeWith<UpdateCheckEnd> UpdateCheck::run()
{
    progress.setTitle("Check for Updates"); // this is no firmware upgrade: its window says what it is
    // REV.TXT comes into a folder of its own: files of that name in the
    // working folder are the person's and stay as they are.
    const QTemporaryDir scratch;
    const std::string local = scratch.filePath(QStringLiteral("REV.TXT")).toStdString();

    const std::string host = StringValue(store, settings::UpdateServerHost);
    const int port = store.value(settings::UpdateServerPort);
    auto ftp = internet.openFtp();
    const FtpLogin login{host, static_cast<std::uint16_t>(port > 0 && port <= 65535 ? port : 21), "anonymous",
                         StringValue(store, settings::UpdateServerPassword), false};
    std::string shown;
    auto show = [&](std::string text, const char* caption, MessageIcon icon) {
        ui.showMessage(text, caption, icon);
        shown = std::move(text);
    };
    if (ftp->connect(login) != 0) {
        show("Unable to open FTP connection to server via Internet", kServerCaption, MessageIcon::Error);
    } else {
        progress.setText("Getting latest release information...");
        progress.breathe();
        if (ftp->setCurrentDirectory("Corvane") == 0) {
            if (ftp->getFile("REV.TXT", local) == 0)
                progress.setText("Image information retrieved, processing image data...");
            else
                show("Error retrieving revision information... aborting", kServerCaption, MessageIcon::Error);
        }
        ftp->disconnect();
    }

    OutcomeWith<UpdateCheckEnd> end{Outcome::Failed(shown), UpdateCheckEnd::NoInformation};
    release = ReadReleaseRevision(local);
    if (release) {
        if (Newer(*release)) {
            const std::string offer =
                CFormat("A newer revision of Corvane (revision %05.2f) is now available. Upgrade now?", *release);
            end = {Outcome::Completed(offer), UpdateCheckEnd::Declined};
            if (ui.ask(offer, kUpgradeCaption, Buttons::OkCancel, MessageIcon::Question) == Answer::Ok) {
                shell.open(InstallerAddress(host));
                end.value = UpdateCheckEnd::Installing;
                if (quit)
                    quit();
            }
        } else {
            show("You are currently running the latest revision of Corvane for Pellion.net.", kUpgradeCaption,
                 MessageIcon::Information);
            end = {Outcome::Completed(shown), UpdateCheckEnd::Latest};
        }
    }
    progress.close();
    return end;
}

} // namespace corvane
