/*
 * Describes the card database as a controller file and converts between a database and its image.
 * CardFile fills in a single shared description, once, with the names, messages, limits and
 * functions that the transfer pipeline calls. Before a dump, CheckCardDump refuses an empty or
 * oversized database, and BuildCardImage writes each record followed by a zero byte, then one more
 * zero byte and a CRC trailer. ParseImageBytes reads records back up to that extra zero byte, and
 * any failure goes through Refuse, which shows the message and returns a failed outcome.
 */
#include "carddb/cardtransfer.h"

#include "carddb/cardcontent.h"

#include "common/cformat.h"
#include "common/crc32.h"
#include "common/interaction.h"
#include "common/progress.h"

#include <cstring>

namespace corvane {

namespace {

constexpr const char* kCaption = "Corvane";

Outcome Refuse(Interaction& ui, const std::string& text)
{
    ui.showMessage(text, kCaption, MessageIcon::Error);
    return Outcome::Failed(text);
}

} // namespace

const ControllerFile<CDatabase>& CardFile()
{
    // A function-local static is built on the first call only; every later call returns the same
    // object.
    static const ControllerFile<CDatabase> file = [] {
        ControllerFile<CDatabase> f;
        f.id = ControllerFileId::CardData;
        f.remoteName = "CARDDATA.CFG";
        f.localName = "CARDDATA.CFG";
        f.documentName = "Card Database";
        f.documentExtension = "crd";
        f.contentName = "cards";
        f.partName = "cards";
        f.partFile = "cards.txt";
        f.readsAs = IsCardFile;
        f.words = {
            .readTitle = kCardReadTitle,
            .readErrorCaption = "Error retrieving database",
            .crcMessage = nullptr, // the image's CRC is not checked
            .temporaryFileError = kCardTemporaryFileMessage,
            .emptyMessage = kNoCardsMessage,
            .dumpTitle = kCardDumpTitle,
            .dumpText = kCardDumpText,
            .sendErrorCaption = "Error sending database",
            .sendDoneMessage = "Database transfer to Pellion.net complete.",
            .statusName = "database file",
        };
        f.readLimit = kLargestCardImage;
        f.check = ImageCheck::None;
        f.make = [] { return std::make_unique<CDatabase>(); };
        f.isEmpty = [](const CDatabase& db) { return db.TotalBytes() == 0; };
        f.checkDump = CheckCardDump;
        f.build = [](const CDatabase& db, Progress& progress) { return BuildCardImage(db, progress); };
        f.decode = ParseImageBytes;
        f.temporaryFile = &CDatabase::transient;
        f.load = [](CDatabase& db, const std::string& path, Interaction&) { return LoadCardFile(db, path); };
        f.save = SaveCardFile;
        f.content = CardContent;
        return f;
    }();
    return file;
}

Checked CheckCardDump(const CDatabase& db)
{
    // Emptiness is checked first, so an empty database gets the "nothing to download" message
    // rather than a limit message.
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
    NullProgress progress;
    // The progress is a NullProgress, and only the image is returned; the outcome is dropped.
    return BuildCardImage(db, progress).value;
}

OutcomeWith<std::vector<std::uint8_t>> BuildCardImage(const CDatabase& db, Progress& progress)
{
    progress.setTitle(kCardDumpTitle);
    progress.setText(kCardDumpText);
    progress.setRange(0, db.Count());
    progress.setStep(1);
    progress.setPosition(0);
    std::vector<std::uint8_t> image;
    image.reserve(static_cast<std::size_t>(db.TotalBytes()) + 1 + kCrcTrailerSize);
    for (const std::string& record : db.records()) {
        image.insert(image.end(), record.begin(), record.end());
        image.push_back(0);
        progress.stepIt();
        // Cancel is looked at after each record. Cancelling returns no image at all, not a partial
        // one.
        if (progress.cancelRequested())
            return {Outcome::Cancelled()};
    }
    // This extra zero byte makes an empty string, which is what ParseImageBytes stops at.
    image.push_back(0);
    appendCrcTrailer(image);
    return {Outcome::Completed(), std::move(image)};
}

Outcome ParseImageBytes(std::span<const std::uint8_t> image, CDatabase& db, Interaction& ui, Progress& progress)
{
    // `db` is emptied before any check, so every refusal or cancel leaves it empty.
    db.clear();
    progress.setTitle(kCardReadTitle);
    progress.setText("Processing database ...");
    // The range is clamped to the size limit, so the int cast stays in range even for an oversized
    // image.
    progress.setRange(0, static_cast<int>(std::min(image.size(), kLargestCardImage)));
    progress.setStep(1);
    progress.setPosition(0);
    if (progress.cancelRequested())
        return Outcome::Cancelled();
    if (image.size() > kLargestCardImage)
        return Refuse(ui, kCardImageTooLargeMessage);

    // Records go into a separate database and reach `db` only after the end byte is found.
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
        // An empty string is the end byte; anything after it, such as the CRC trailer, is not
        // read. For example, "A\0B\0\0" followed by the trailer gives records A and B.
        if (length == 0)
            break; // the end byte
        ++number;
        const std::string_view record(reinterpret_cast<const char*>(start), length);
        // A record longer than kMaxCardFileLine, or one holding CR or LF, fails the whole parse.
        // Nothing already read is kept.
        if (length > kMaxCardFileLine || record.find_first_of("\r\n") != std::string_view::npos)
            return Refuse(ui, CFormat("Database image damaged... record %d cannot be kept in a card file "
                                      "(a line break, or more than %zu characters)",
                                      number, kMaxCardFileLine));
        read.InsertRecord(std::string(record));
        at += length + 1;
        progress.setPosition(static_cast<int>(at));
        // Cancel is looked at only every 64 records, while the position is updated for each one.
        if (number % 64 == 0) {
            if (progress.cancelRequested())
                return Outcome::Cancelled();
        }
    }
    read.setModified(true);
    db = std::move(read);
    return Outcome::Completed();
}

} // namespace corvane
