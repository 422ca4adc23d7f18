#include "carddb/cardtransfer.h"

#include "common/atomicfile.h"
#include "common/cformat.h"
#include "common/crc32.h"
#include "common/interaction.h"
#include "common/ipv4.h"
#include "common/progress.h"
#include "configdoc/corvanedoc.h"
#include "transfer/transfersettings.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace corvane {

namespace {

constexpr const char* kCaption = "Corvane";

Outcome Refuse(Interaction& ui, const std::string& text)
{
    ui.showMessage(text, kCaption, MessageIcon::Error);
    return Outcome::Failed(text);
}

} // namespace

const ControllerFileWords& CardFileWords()
{
    static const ControllerFileWords words = [] {
        ControllerFileWords w{
            "CARDDATA.CFG",
            "Reading Database...",
            "Error retrieving database",
            {}, // the image's CRC is not checked
            kNoCardsMessage,
            "Downloading Database...",
            "Sending...",
            "Error sending database",
            "Database transfer to Pellion.net complete.",
            "database file",
        };
        w.readLimit = kLargestCardImage;
        return w;
    }();
    return words;
}

Checked CheckCardDump(const CDatabase& db)
{
    if (db.TotalBytes() == 0)
        return Checked::refuse(kNoCardsMessage);
    if (db.Count() > kMaxCards)
        return Checked::refuse(
            CFormat("The database holds %d cards... the controller takes at most %d", db.Count(), kMaxCards));
    if (db.TotalBytes() > kLargestTotalBytes)
        return Checked::refuse(
            CFormat("The database holds %d bytes... maximum database size allowed (65535 bytes) is exceeded",
                    static_cast<int>(db.TotalBytes())));
    return Checked::pass();
}

std::vector<std::uint8_t> BuildCardImage(const CDatabase& db)
{
    std::vector<std::uint8_t> image;
    image.reserve(static_cast<std::size_t>(db.TotalBytes()) + 1 + kCrcTrailerSize);
    for (const std::string& record : db.records()) {
        image.insert(image.end(), record.begin(), record.end());
        image.push_back(0);
    }
    image.push_back(0);
    appendCrcTrailer(image);
    return image;
}

Outcome WriteCardImage(const CDatabase& db, const std::string& path, Progress& progress)
{
    const ControllerFileWords& words = CardFileWords();
    progress.setTitle(words.dumpTitle);
    progress.setText(words.dumpText);
    progress.setRange(0, db.Count());
    progress.setStep(1);
    progress.setPosition(0);
    AtomicFileWriter out(path);
    ImageCrc crc;
    crc.start();
    auto put = [&](std::span<const std::uint8_t> bytes) {
        (void)out.write(bytes); // a failure shows at the commit
        crc.add(bytes);
    };
    for (const std::string& record : db.records()) {
        put({reinterpret_cast<const std::uint8_t*>(record.c_str()), record.size() + 1});
        progress.stepIt();
        progress.breathe();
        if (progress.cancelled())
            return Outcome::Cancelled(); // the writer leaves `path` as it was
    }
    const std::uint8_t end = 0;
    put({&end, 1});
    const std::uint32_t value = crc.value();
    const std::uint8_t trailer[kCrcTrailerSize] = {static_cast<std::uint8_t>(value >> 24),
                                                   static_cast<std::uint8_t>(value >> 16),
                                                   static_cast<std::uint8_t>(value >> 8),
                                                   static_cast<std::uint8_t>(value)};
    (void)out.write(trailer);
    if (const FileResult written = out.commit(); !written.ok())
        return Outcome::Failed(CFormat("Unable to write %s: %s", path.c_str(), written.detail.c_str()));
    return Outcome::Completed();
}

Outcome ParseImageBytes(std::span<const std::uint8_t> image, CDatabase& db, Interaction& ui, Progress& progress)
{
    db.clear();
    progress.setTitle(CardFileWords().readTitle);
    progress.setText("Processing database ...");
    progress.setRange(0, static_cast<int>(std::min(image.size(), kLargestCardImage)));
    progress.setStep(1);
    progress.setPosition(0);
    progress.breathe();
    if (progress.cancelled())
        return Outcome::Cancelled();
    if (image.size() > kLargestCardImage)
        return Refuse(ui, kCardImageTooLargeMessage);

    CDatabase read;
    std::size_t at = 0;
    int number = 0;
    while (true) {
        if (at >= image.size())
            return Refuse(ui, kCardImageNoEndMessage);
        const auto* start = image.data() + at;
        const auto* nul = static_cast<const std::uint8_t*>(std::memchr(start, 0, image.size() - at));
        if (!nul)
            return Refuse(ui, kCardImageNoEndMessage);
        const std::size_t length = static_cast<std::size_t>(nul - start);
        if (length == 0)
            break; // the end byte
        ++number;
        const std::string_view record(reinterpret_cast<const char*>(start), length);
        if (length > kMaxCardFileLine || record.find_first_of("\r\n") != std::string_view::npos)
            return Refuse(ui, CFormat("Database image damaged... record %d cannot be kept in a card file "
                                      "(a line break, or more than %zu characters)",
                                      number, kMaxCardFileLine));
        read.InsertRecord(std::string(record));
        at += length + 1;
        progress.setPosition(static_cast<int>(at));
        if (number % 64 == 0) {
            progress.breathe();
            if (progress.cancelled())
                return Outcome::Cancelled();
        }
    }
    read.setModified(true);
    db = std::move(read);
    return Outcome::Completed();
}

Outcome ParseImage(const std::string& path, CDatabase& db, Interaction& ui, Progress& progress)
{
    struct Remove {
        const std::string& path;
        ~Remove() { std::remove(path.c_str()); }
    } removeAfterwards{path};

    progress.setTitle(CardFileWords().readTitle);
    progress.breathe();
    if (progress.cancelled())
        return Outcome::Cancelled();
    std::vector<std::uint8_t> buffer;
    try {
        // One byte more than an image may have: a longer one is refused, not cut.
        buffer.resize(kLargestCardImage + 1);
    } catch (const std::bad_alloc&) {
        return Refuse(ui, kCardMemoryMessage);
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return Refuse(ui, kCardTemporaryFileMessage);
    const std::size_t size = std::fread(buffer.data(), 1, buffer.size(), f);
    std::fclose(f);
    buffer.resize(size);
    return ParseImageBytes(buffer, db, ui, progress);
}

OutcomeWith<std::unique_ptr<CDownloadThread>> StartCardRead(CDatabase& doc, const CCorvaneDoc* target,
                                                            TransferOwner* owner, Interaction& ui,
                                                            Progress& progress, const Settings& store)
{
    if (const Outcome checked = CheckNetworkTarget(target, ui); !checked.completed())
        return {checked};
    auto temporary = MakeTemporaryFileName(ui);
    if (!temporary.completed())
        return {temporary.outcome};
    doc.transient = temporary.value;
    const auto code = ui.askAccessCode();
    if (!code) {
        std::remove(doc.transient.c_str());
        return {Outcome::Cancelled()};
    }
    const ControllerFileTarget where{DottedQuad(target->controllerAddress), ControllerFtpPort(store), *code};
    auto started = StartControllerFileRead(where, CardFileWords(), doc.transient, owner, ui, progress);
    if (!started.completed())
        std::remove(doc.transient.c_str());
    return started;
}

Outcome FinishCardRead(CTransferThread* job, CDatabase& doc, Interaction& ui, Progress& progress)
{
    const Outcome transfer = job->outcome();
    const std::string path = job->localPath;
    StopAndDispose(job);
    if (transfer.failed()) {
        ui.showMessage(transfer.message, CardFileWords().readErrorCaption, MessageIcon::Error);
        std::remove(path.c_str());
        return transfer;
    }
    if (transfer.cancelled()) {
        std::remove(path.c_str());
        return transfer;
    }
    return ParseImage(path, doc, ui, progress);
}

OutcomeWith<std::unique_ptr<CUploadThread>> StartCardDump(const CDatabase& doc, const CCorvaneDoc* target,
                                                          TransferOwner* owner, Interaction& ui, Progress& progress,
                                                          const Settings& store, const std::string& imagePath)
{
    if (const Checked dumpable = CheckCardDump(doc); !dumpable.ok()) {
        ui.showMessage(dumpable.message, kCaption,
                       doc.TotalBytes() == 0 ? MessageIcon::Information : MessageIcon::Warning);
        return {Outcome::Refused(dumpable.message)};
    }
    const auto prepared = PrepareControllerFileTransfer(target, ui, store);
    if (!prepared.completed())
        return {prepared.outcome};
    const Outcome written = WriteCardImage(doc, imagePath, progress);
    if (written.failed())
        ui.showMessage(written.message, kCaption, MessageIcon::Error);
    if (!written.completed()) {
        progress.close();
        return {written};
    }
    return StartControllerFileDump(prepared.value, CardFileWords(), imagePath, owner, ui, progress);
}

Outcome FinishCardDump(CTransferThread* job, Interaction& ui)
{
    return FinishControllerFileDump(job, CardFileWords(), ui);
}

} // namespace corvane
