#pragma once
// The equation set document: up to 50 lines with a name and the
// "disable all" option; its .EQB file; the EQUATION.CFG image built for a
// dump and decoded after a read. Reading and dumping it: equationtransfer.h.

#include "common/outcome.h"
#include "common/fileresult.h"
#include "equations/equation.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace corvane {

class Interaction;
class Progress;

inline constexpr std::int32_t kEquationFileTypeId = 31054;
inline constexpr const char* kEquationFileProduct = "Corvane for Pellion.net";
inline constexpr const char* kEquationFileNotice = "Pellion.net Equation File";
inline constexpr int kMaxEquationLines = 50;
// The most an equation document or an equation text to import may hold: far
// more than the largest set of kMaxEquationLines lines.
inline constexpr std::size_t kLargestEquationFile = 1u << 20;
// Insert New or Paste on a full set.
inline constexpr const char* kEquationSetFullMessage = "Cannot add any more equation lines... maximum reached";
inline constexpr std::size_t kEquationNameField = 43;
inline constexpr std::size_t kEquationNameMax = kEquationNameField - 1;

inline constexpr std::size_t kEquationImageHeaderSize = 30;
inline constexpr std::size_t kMaxConstantBlock = 1000;
inline constexpr std::size_t kMaxEquationImage = 12000;

inline constexpr const char* kNoEntriesMessage = "No Entries Defined. Nothing to download.";
inline constexpr const char* kAllCommentsMessage = "All lines contain comments. Nothing to download.";
inline constexpr const char* kConstantsTooLargeMessage =
    "Constant data exceeds allowable size... reduce number of constants";
inline constexpr const char* kImageTooLargeMessage =
    "Equation set too large for destination buffer - reduce size/simplify";
inline constexpr const char* kEquationReadTitle = "Reading Equations...";
inline constexpr const char* kEquationDumpTitle = "Downloading Equation...";
inline constexpr const char* kEquationDumpText = "Sending...";
inline constexpr const char* kEquationCrcMessage = "CRC of returned equation set does not match expected value.";

class CEquationDoc {
public:
    const std::vector<CEquation>& lines() const { return lines_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }

    const std::string& name() const { return name_; }
    // Keeps at most 42 characters.
    void setName(std::string name);
    bool disableAll() const { return disableAll_ != 0; }
    void setDisableAll(bool disable);

    bool isModified() const { return modified_; }
    void setModified(bool modified = true) { modified_ = modified; }

    // Name of the temporary file of the last read.
    std::string temporaryFile;

    // Line list operations; each marks the document modified when it changes
    // it, and returns false (changing nothing) for a position outside the
    // list or an insert into a full set. Position -1 inserts at the start.
    bool insertAfter(int position, CEquation line);
    bool remove(int position);
    bool moveUp(int position);
    bool moveDown(int position);
    bool replace(int position, CEquation line);
    // Appends without marking the document modified (loading, decoding).
    bool append(CEquation line);
    void clear();

    // Every line's text becomes what the view lists: its label, or "?" when
    // the line does not validate.
    void refreshTexts();

private:
    std::vector<CEquation> lines_;
    std::string name_;
    std::int32_t disableAll_ = 0;
    bool modified_ = false;
};

// ---- .EQB file. A file that is not an equation set, or is damaged, gives
// "Unexpected file format." and leaves the document empty.

std::vector<std::uint8_t> EncodeEquationFile(const CEquationDoc& doc);
FileResult DecodeEquationFile(std::span<const std::uint8_t> bytes, CEquationDoc& doc);
// Through the atomic writer; a success clears the modified mark.
FileResult SaveEquationFile(CEquationDoc& doc, const std::string& path);
FileResult LoadEquationFile(CEquationDoc& doc, const std::string& path);

// ---- EQUATION.CFG image.

struct EquationImageSize {
    int records = 0;  // non-comment lines
    std::size_t constantBlock = 0;
    std::size_t length = 0; // bytes 22-23: the image without its CRC
};

// The size checks of a dump, in order: no lines, only comments, constant
// block over 1000 bytes, image over 12000 bytes. Refused with the message.
OutcomeWith<EquationImageSize> CheckEquationImageSize(const CEquationDoc& doc);

// Compiles the set into the whole image, CRC trailer included. The progress
// shows "Downloading Equation..." / "Sending..." over the image length, a
// step per byte; Cancel is honoured after the header, each record, the
// terminator and the constant block. Refused (with the size message) or
// cancelled; nothing is shown.
OutcomeWith<std::vector<std::uint8_t>> BuildEquationImage(const CEquationDoc& doc, Progress& progress);

// Decodes an image body (without its CRC trailer) into `doc`, an empty
// document, which is then marked modified; unknown registers are reported
// through `ui`. An operand whose pool index or temporary position lies
// outside the image's tables or the set becomes an invalid register, so its
// line lists as "?". Cancelled from the progress ("Reading Equations..." /
// "Processing equations ...").
Outcome DecodeEquationImage(std::span<const std::uint8_t> body, CEquationDoc& doc, Interaction& ui,
                            Progress& progress);

} // namespace corvane
