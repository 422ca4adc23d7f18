#pragma once
// The translation of the controller's operator texts: one text per literal of
// the controller literal table, its .LGB file (with the conversion of files of
// earlier revisions), the LANGUAGE.CFG image built for a dump and taken apart
// after a read. Reading and dumping it: translation/translationtransfer.h.
//
// Texts are the bytes the controller shows, in the code page of the
// translation's character set (common/codepage.h); so is the name.

#include "common/checked.h"
#include "common/outcome.h"
#include "common/fileresult.h"
#include "dictionary/literals.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace corvane {

class Interaction;
class Progress;

inline constexpr std::int32_t kTranslationFileTypeId = 31094;
inline constexpr const char* kTranslationFileProduct = "Corvane for Pellion.net";
inline constexpr const char* kTranslationFileNotice = "Pellion.net Translation File";
inline constexpr const char* kNewTranslationName = "New Translation";

// Texts 0 to 1573 translate; 1574 is the end marker and stays empty.
inline constexpr int kTranslationTexts = kLiteralCount;
inline constexpr int kTranslatableTexts = kLastLiteral;

inline constexpr std::size_t kTranslationNameField = 43;
inline constexpr std::size_t kTranslationNameMax = kTranslationNameField - 1;
inline constexpr std::size_t kImageNameField = 30;
inline constexpr std::size_t kImageNameMax = kImageNameField - 1;
inline constexpr std::size_t kImageHeaderSize = kImageNameField + 2;

// The longest text a translation holds; what the editor and the command line
// take, and what a dump sends. The longest image a dump can produce follows
// from it, and a read takes any image up to that length.
inline constexpr std::size_t kMaxTranslationText = 255;
inline constexpr std::size_t kMaxTranslationImage =
    kImageHeaderSize + static_cast<std::size_t>(kTranslatableTexts) * (kMaxTranslationText + 1) + 1 + 4;

// The most a translation document, or a text of translations to import, may
// hold: far more than every text at its longest, with room for comments.
inline constexpr std::size_t kLargestTranslationFile = 8u << 20;

inline constexpr const char* kTranslationEmptyMessage = "No entries defined... nothing to download";
inline constexpr const char* kTranslationRevisionMessage =
    "Translation read/dump requires Corvane and Pellion.net be the same type/revision.";
inline constexpr const char* kTranslationOlderFileMessage = "This file is from a previous revision. It will be updated now.";
inline constexpr const char* kTranslationNoSourceRevisionMessage =
    "Unable to determine source revision... aborting upgrade";
inline constexpr const char* kTranslationBackupMessage = "Original file backed up with extension %s";
inline constexpr const char* kTranslationBackupFailedMessage =
    "Unable to create backup copy.. Select Save As.. to preserve original";
inline constexpr const char* kTranslationBackupExtension = ".LXB";
inline constexpr const char* kTranslationCorruptMessage =
    "Error processing returned translation... data appears corrupt (%d)";
inline constexpr const char* kTranslationCrcMessage = "CRC of returned translation does not match expected value.";
inline constexpr const char* kTranslationReadTitle = "Reading Translation...";
inline constexpr const char* kTranslationDumpTitle = "Dumping Translation...";
inline constexpr const char* kTranslationDumpText = "Building translation image...";
inline constexpr const char* kTranslationTempFileMessage = "Unable to open temporary translation file";

class CTranslation {
public:
    CTranslation();

    const std::string& name() const { return name_; }
    // Keeps at most 42 bytes; marks the document modified when it changes.
    void setName(std::string name);
    std::int32_t characterSet() const { return characterSet_; }
    void setCharacterSet(std::int32_t characterSet);

    // Always 1575 texts; texts()[1574] is empty.
    const std::vector<std::string>& texts() const { return texts_; }
    const std::string& text(int index) const { return texts_[static_cast<std::size_t>(index)]; }
    // Replaces text 0 to 1573; marks the document modified when it differs.
    // Refused (nothing changed) for another index, a text longer than
    // kMaxTranslationText or one holding a zero byte.
    Outcome setText(int index, std::string text);
    // Puts texts in place as they are (loading, decoding): resized to 1575,
    // the end marker's text emptied. Does not mark the document modified.
    void assignTexts(std::vector<std::string> texts);

    // Every text 0 to 1573 becomes its original in capitals. Not a change of the file.
    void ResetToOriginals();

    // How many of the 1574 texts are translated (not empty), and how many are
    // longer than their original (the room the controller keeps for them).
    int translatedCount() const;
    int tooLongCount() const;
    bool isTooLong(int index) const;

    bool isModified() const { return modified_; }
    void setModified(bool modified = true) { modified_ = modified; }

    // Name of the temporary file of the last read.
    std::string temporaryFile;
    // An older file was converted when it was opened; the editor backs up and saves it.
    bool converted = false;

private:
    std::string name_;
    std::int32_t characterSet_ = 0;
    std::vector<std::string> texts_;
    bool modified_ = false;
};

// The room the controller keeps for text `index` (0 to 1573): the length of
// its original. A translation longer than that is too long.
std::size_t TextRoom(int index);

// Refuses a text that cannot be stored: too long, or holding a zero byte.
Checked CheckText(std::string_view text);

// ---- Revisions of the .LGB file.

struct TranslationRevision {
    float version;
    std::span<const int> edits;
};

// Rows 0 to 3: versions 0.00 to 0.03; row 0 carries the edits from 0.00 to 0.01.
std::span<const TranslationRevision> TranslationRevisions();

// Inserts and removes texts as an edit list says (see the .cpp for the walk).
void ApplyEdits(std::vector<std::string>& texts, std::span<const int> edits);

// ---- .LGB file. A file that is not a translation, or is damaged, gives
// "Unexpected file format." and leaves the document new. A file of an earlier
// revision is converted (its messages shown through `ui`) and flagged.

std::vector<std::uint8_t> EncodeTranslationFile(const CTranslation& doc);
FileResult DecodeTranslationFile(std::span<const std::uint8_t> bytes, CTranslation& doc, Interaction& ui);
// Through the atomic writer; a success clears the modified mark.
FileResult SaveTranslationFile(CTranslation& doc, const std::string& path);
FileResult LoadTranslationFile(CTranslation& doc, const std::string& path, Interaction& ui);

// `path` with everything from the last "." of its file name replaced by ".LXB".
std::string BackupPath(const std::string& path);

// The first display of a converted document: the flag cleared, the document
// marked modified, the file moved to its ".LXB" name (never over an existing
// one) and, after the message, saved under its own path. Refused (after the
// message) when the move failed; completed when nothing was to be done.
Outcome BackUpConvertedTranslation(CTranslation& doc, const std::string& path, Interaction& ui);

// ---- LANGUAGE.CFG image.

// Every translatable text is empty: nothing to send.
bool AllTextsEmpty(const CTranslation& doc);

// The image length of the document's texts (CRC included).
std::size_t TranslationImageLength(const CTranslation& doc);

// The whole image, CRC trailer included. Refused with its message when every
// text is empty or a text cannot be sent; cancelled from the progress, which
// shows "Dumping Translation..." / "Building translation image..." with a step
// per text. Nothing is shown through an interaction.
OutcomeWith<std::vector<std::uint8_t>> BuildTranslationImage(const CTranslation& doc, Progress& progress);

// Takes a returned image (CRC trailer included) into `doc`, which is then
// marked modified: the corruption and CRC messages are shown through `ui`
// and leave `doc` as it was.
Outcome ProcessReturnedImage(std::span<const std::uint8_t> image, CTranslation& doc, Interaction& ui,
                             Progress& progress);

} // namespace corvane
