#pragma once
// The one comparison of two snapshots, per document and in the terms of each
// editor: configuration codes by directory and code, compared as the
// controller holds them, and the lines of the controller files' content
// (content.h) aligned as a text diff aligns lines. Compare prints it, apply
// plans its writes from it, the review window ticks its rows.

#include "controllerfiles/content.h"
#include "controllerfiles/snapshot.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace corvane {

class CCorvaneDoc;
class DBParam;
class Interaction;
struct ValueImages;

// Codes that identify one controller rather than describe its configuration:
// compare marks them, apply leaves them alone unless asked.
bool IsIdentityCode(const DBParam& param);

// Codes that tell the controller's state (its clock, its MAC address) and
// change by themselves: compare leaves them out unless asked, apply never writes them.
bool IsStateCode(const DBParam& param);

// A code's description as lists show it, without the blank a marker leaves at its end.
std::string ShownDescription(const DBParam& param);

// How two values of one code are matched.
enum class ValueMatch {
    // The bytes a data file stores: two files with the same values.
    Stored,
    // What the controller holds: a text without the blanks a dump pads it
    // with to the code's width, a number at the code's own precision (the
    // text "PC" sends).
    Held,
};

// Whether the same code of two documents holds the same value (both must hold one).
[[nodiscard]] bool SameValue(const DBParam& a, const ValueImages& imagesA, const DBParam& b,
                             const ValueImages& imagesB, ValueMatch match);

// A value as compare and apply show it, in UTF-8: a text's stored characters,
// a number as "PC" sends it, a list code's number, a blank and its option text.
[[nodiscard]] std::string HeldValueText(const DBParam& param, const CCorvaneDoc& doc);

// Whether apply can make the controller hold the source's side of a difference.
enum class Writability {
    Writable,
    // The source holds nothing there (a code without a value, a file it has
    // not): nothing asks for a write, and apply leaves it as it is.
    NotAsked,
    // The source asks for what the controller cannot take: apply names it and
    // ends with exceptions.
    Impossible,
};

struct Difference {
    SnapshotPart document = SnapshotPart::Config;
    // The configuration: the code, and whether its "value" or its "level" differs.
    int directory = -1;
    int code = -1;
    std::string description;
    bool identity = false;
    std::size_t chainIndex = 0; // the code's place in the configuration chain
    // A controller file: the content line's key ("line 3", "item 2,10"), or
    // "file" when one side has the file and the other not. For a line only
    // one side has, that side's key.
    std::string key;
    std::string keyA, keyB; // each side's key of the line; empty on the side without it
    std::string field;      // "value", "level", "line" or "file"
    // "changed", or "added" (only B has it) or "removed" (only A has it).
    std::string change = "changed";
    std::string a, b; // each side's text; "(no value)", "(none)", "(absent)"
    Writability writability = Writability::Writable;
    std::string notWritable; // why, when it is not Writable

    bool writable() const { return writability == Writability::Writable; }
};

struct CompareOptions {
    bool includeReadOnly = false;
    // The parts compared; a part either side holds outside these is left out.
    SnapshotParts parts = SnapshotParts::All();
    // The side apply would write to the controller, for each difference's
    // writability: A unless this says B.
    bool sourceIsB = false;
};

struct [[nodiscard]] Comparison {
    std::vector<Difference> differences;
    int equalCount = 0; // codes, and files found the same
    // Per part, the codes (the configuration) or the content lines (a file
    // compared line by line) found the same.
    std::map<SnapshotPart, int> equalUnits;
    // What could not be compared ("TRANSRPT.CFG: reason", "display: only in A"):
    // the comparison is not whole.
    std::vector<std::string> problems;
    // The controller files among the problems: each side holds one, but they could not be compared.
    std::vector<ControllerFileId> filesNotCompared;

    bool equal() const { return differences.empty() && problems.empty(); }
};

// Compares the parts of `options.parts` both snapshots hold; a part only one
// holds is a problem. Two controller files are the same when their images
// are the same bytes, or else when their content lines are the same (a
// document against an image, or images that differ in bytes a decode does
// not keep).
Comparison CompareSnapshots(const Snapshot& a, const Snapshot& b, const CompareOptions& options, Interaction& ui);

// One controller file of each side (the same kind).
Comparison CompareFiles(const SnapshotFile& a, const SnapshotFile& b, Interaction& ui);

// The differences of two contents of one kind's file: lines that are the
// same are passed over, a line inserted is one "added" row, a line left out
// one "removed" row, and a line that changed in place one "changed" row.
// Lines whose key is their place (equation lines) are matched by text, the
// others by key and text.
std::vector<Difference> AlignContent(SnapshotPart document, const DocumentContent& a, const DocumentContent& b);

// The content of one side's file: its image's, or its document's when that
// stands for it; with `asImage` the document's as the image it builds to.
[[nodiscard]] OutcomeWith<DocumentContent> ContentOfSnapshotFile(const SnapshotFile& file, bool asImage,
                                                                 Interaction& ui);

// One part's differences and sameness in one unit: codes for the
// configuration (a code whose value and level both differ is one), content
// lines for a controller file (a line changed in place is one). A file only
// one side holds has no lines compared: `wholeFile` says so.
struct UnitCount {
    int differ = 0;
    int equal = 0;
    bool wholeFile = false;
};
[[nodiscard]] UnitCount CountUnits(const Comparison& comparison, SnapshotPart part);

// A difference as one line for people:
// "config | 3 System | 121 Position ID | value | A: ... | B: ..." or
// "equations | line 3 | changed | A: ... | B: ...", with "| not written: REASON"
// after a difference apply cannot write.
std::string DifferenceLine(const Difference& d);

} // namespace corvane
