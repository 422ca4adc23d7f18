#include "transfer/controllerfile.h"

#include "common/atomicfile.h"
#include "common/ipv4.h"
#include "common/cformat.h"
#include "common/crc32.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "configdoc/corvanedoc.h"
#include "device/connection.h"
#include "transfer/transfersettings.h"

#include <QDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <span>
#include <unistd.h>

namespace corvane {
namespace {

constexpr std::size_t kImageBlock = 512;

template <class Job>
std::unique_ptr<Job> MakeJob(const ControllerFileTarget& target, const std::string& remoteName,
                             const std::string& localPath)
{
    auto job = std::make_unique<Job>();
    job->server = target.server;
    job->port = target.port;
    job->userName = kFtpUserName;
    job->password = target.accessCode;
    job->remotePath = "CONFIG/" + remoteName;
    job->localPath = localPath;
    job->attempts = 3;
    job->retryDelay = 3;
    job->timeout = 3000;
    return job;
}

} // namespace

std::string TransferStatusText(const ControllerFileWords& words, const std::string& word)
{
    if (words.fileKind.empty())
        return {};
    return CFormat("%s transfer status: %s", words.fileKind.c_str(), word.c_str());
}

Outcome CheckNetworkTarget(const CCorvaneDoc* target, Interaction& ui)
{
    if (!target)
        return Outcome::Refused();
    const ComProtocol* protocol = target->link() ? target->link()->protocol() : nullptr;
    const bool network = protocol ? protocol->IsNetwork() : target->commPort == 0;
    if (!network) {
        const char* text = "Either an Ethernet or a SLIP connection is required for this function";
        ui.showMessage(text, "Cannot perform requested operation", MessageIcon::Warning);
        return Outcome::Refused(text);
    }
    return Outcome::Completed();
}

OutcomeWith<ControllerFileTarget> PrepareControllerFileTransfer(const CCorvaneDoc* target, Interaction& ui,
                                                                const Settings& store)
{
    if (const Outcome checked = CheckNetworkTarget(target, ui); !checked.completed())
        return {checked};
    const auto code = ui.askAccessCode();
    if (!code)
        return {Outcome::Cancelled()};
    return {Outcome::Completed(),
            ControllerFileTarget{DottedQuad(target->controllerAddress), ControllerFtpPort(store), *code}};
}

OutcomeWith<std::string> MakeTemporaryFileName(Interaction& ui)
{
    std::string name = QDir::tempPath().toStdString() + "/corvane-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        const char* text = "Cannot create temporary file";
        ui.showMessage(text, "Corvane", MessageIcon::Error);
        return {Outcome::Failed(text)};
    }
    close(fd);
    return {Outcome::Completed(), name};
}

std::unique_ptr<CDownloadThread> MakeReadJob(const ControllerFileTarget& target, const std::string& remoteName,
                                             const std::string& localPath)
{
    auto job = MakeJob<CDownloadThread>(target, remoteName, localPath);
    job->expectedSize = kReadExpectedSize;
    return job;
}

std::unique_ptr<CUploadThread> MakeDumpJob(const ControllerFileTarget& target, const std::string& remoteName,
                                           const std::string& localPath, std::uint32_t imageLength)
{
    auto job = MakeJob<CUploadThread>(target, remoteName, localPath);
    job->expectedSize = imageLength;
    return job;
}

OutcomeWith<std::unique_ptr<CDownloadThread>> StartControllerFileRead(const ControllerFileTarget& target,
                                                                      const ControllerFileWords& words,
                                                                      const std::string& temporaryPath,
                                                                      TransferOwner* owner, Interaction& ui,
                                                                      Progress& progress)
{
    progress.setTitle(words.readTitle);
    progress.setText("Opening FTP Connection to Pellion ...");
    progress.breathe();
    if (progress.cancelled()) {
        progress.close();
        return {Outcome::Cancelled()};
    }
    auto job = MakeReadJob(target, words.remoteName, temporaryPath);
    job->owner = owner;
    if (owner)
        job->ownerDialogFactory = owner->progressWindow();
    if (!job->Start()) {
        const char* text = "Unable to create thread for read operation";
        ui.showMessage(text, "Error", MessageIcon::Error);
        progress.close();
        return {Outcome::Failed(text)};
    }
    progress.close();
    return {Outcome::Completed(), std::move(job)};
}

std::optional<std::vector<std::uint8_t>> ReadBackImage(const std::string& path, const ControllerFileWords& words,
                                                       Interaction& ui)
{
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(words.readLimit);
    } catch (const std::bad_alloc&) {
        ui.showMessage("Unable to allocate sufficient memory for this operation!", "Corvane", MessageIcon::Error);
        return std::nullopt;
    }
    std::size_t size = 0;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        size = std::fread(buffer.data(), 1, buffer.size(), f);
        std::fclose(f);
    }
    buffer.resize(size);
    if (!verifyCrcTrailer(buffer)) {
        ui.showMessage(words.crcMessage, "Corvane", MessageIcon::Error);
        std::remove(path.c_str());
        return std::nullopt;
    }
    buffer.resize(size - kCrcTrailerSize);
    return buffer;
}

OutcomeWith<std::vector<std::uint8_t>> FinishControllerFileRead(CTransferThread* job,
                                                                const ControllerFileWords& words, Interaction& ui)
{
    const Outcome transfer = job->outcome();
    const std::string path = job->localPath;
    StopAndDispose(job);
    if (transfer.failed()) {
        ui.showMessage(transfer.message, words.readErrorCaption, MessageIcon::Error);
        std::remove(path.c_str());
        return {transfer};
    }
    // A cancelled download left the file short (or empty): the check says so.
    auto image = ReadBackImage(path, words, ui);
    // The caller decodes what it got; the temporary file is not needed again.
    std::remove(path.c_str());
    if (!image)
        return {transfer.cancelled() ? Outcome::Cancelled(words.crcMessage) : Outcome::Failed(words.crcMessage)};
    if (transfer.cancelled())
        return {Outcome::Cancelled(transfer.message)};
    return {Outcome::Completed(), std::move(*image)};
}

Outcome WriteControllerImage(const std::string& path, const std::vector<std::uint8_t>& body, Progress& progress)
{
    AtomicFileWriter out(path);
    progress.setRange(0, static_cast<int>(body.size() + kCrcTrailerSize));
    ImageCrc crc;
    crc.start();
    for (std::size_t start = 0; start < body.size() && out.ok(); start += kImageBlock) {
        const std::size_t end = std::min(body.size(), start + kImageBlock);
        const auto block = std::span(body).subspan(start, end - start);
        (void)out.write(block); // a failure shows at the commit
        crc.add(block);
        for (std::size_t i = start; i < end; ++i)
            progress.stepIt();
        if (end - start == kImageBlock) {
            progress.breathe();
            if (progress.cancelled())
                return Outcome::Cancelled(); // the writer leaves `path` as it was
        }
    }
    const std::uint32_t value = crc.value();
    std::uint8_t trailer[kCrcTrailerSize];
    for (std::size_t i = 0; i < kCrcTrailerSize; ++i) {
        trailer[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
        progress.stepIt();
    }
    (void)out.write(trailer); // a failure shows at the commit
    if (const FileResult written = out.commit(); !written.ok())
        return Outcome::Failed(CFormat("Unable to write %s: %s", path.c_str(), written.detail.c_str()));
    return Outcome::Completed();
}

Outcome WriteDumpImage(const OutcomeWith<std::vector<std::uint8_t>>& image, const std::string& path,
                       Interaction& ui)
{
    if (image.outcome.refused())
        ui.showMessage(image.outcome.message, "Corvane", MessageIcon::Warning);
    if (!image.completed())
        return image.outcome;
    if (const FileResult written = WriteFileAtomic(path, image.value); !written.ok()) {
        const std::string text = CFormat("Unable to write %s: %s", path.c_str(), written.detail.c_str());
        ui.showMessage(text, "Corvane", MessageIcon::Error);
        return Outcome::Failed(text);
    }
    return Outcome::Completed();
}

OutcomeWith<std::unique_ptr<CUploadThread>> StartControllerFileDump(const ControllerFileTarget& target,
                                                                    const ControllerFileWords& words,
                                                                    const std::string& imagePath,
                                                                    TransferOwner* owner, Interaction& ui,
                                                                    Progress& progress)
{
    progress.setText(words.uploadText);
    progress.setPosition(0);
    std::uint32_t length = 0;
    if (std::FILE* f = std::fopen(imagePath.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        length = static_cast<std::uint32_t>(std::ftell(f));
        std::fclose(f);
    }
    auto job = MakeDumpJob(target, words.remoteName, imagePath, length);
    job->owner = owner;
    if (owner)
        job->ownerDialogFactory = owner->progressWindow();
    if (!job->Start()) {
        const char* text = "Unable to create thread for transfer";
        ui.showMessage(text, "Error", MessageIcon::Error);
        return {Outcome::Failed(text)};
    }
    return {Outcome::Completed(), std::move(job)};
}

Outcome FinishControllerFileDump(CTransferThread* job, const ControllerFileWords& words, Interaction& ui)
{
    const Outcome transfer = job->outcome();
    StopAndDispose(job);
    if (transfer.failed()) {
        ui.showMessage(transfer.message, words.sendErrorCaption, MessageIcon::Error);
        return transfer;
    }
    ui.showMessage(words.sendDoneMessage, "Corvane", MessageIcon::Information);
    return {transfer.kind, words.sendDoneMessage};
}

} // namespace corvane
