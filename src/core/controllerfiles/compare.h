#pragma once
// The differences between two snapshots, per document and in the terms of
// each editor: configuration codes by directory and code, and the lines of
// the controller files' content (content.h) by key.

#include "controllerfiles/content.h"
#include "controllerfiles/snapshot.h"

#include <string>
#include <vector>

namespace corvane {

class DBParam;
class Interaction;

// Codes that identify one controller rather than describe its configuration:
// compare marks them, apply leaves them alone unless asked.
bool IsIdentityCode(const DBParam& param);

// Codes that tell the controller's state (its clock, its MAC address) and
// change by themselves: compare leaves them out unless asked, apply never writes them.
bool IsStateCode(const DBParam& param);

// A code's description as lists show it, without the blank a marker leaves at its end.
std::string ShownDescription(const DBParam& param);

struct Difference {
    SnapshotPart document = SnapshotPart::Config;
    // The configuration: the code, and whether its "value" or its "level" differs.
    int directory = -1;
    int code = -1;
    std::string description;
    bool identity = false;
    // A controller file: the content line's key ("line 3", "item 2,10"), or
    // "file" when one side has the file and the other not.
    std::string key;
    std::string field; // "value", "level", "line" or "file"
    std::string a, b;  // each side's text; "(no value)", "(none)", "(absent)"
};

struct CompareOptions {
    bool includeReadOnly = false;
};

struct [[nodiscard]] Comparison {
    std::vector<Difference> differences;
    int equalCount = 0; // codes, lines and files found the same
    // Documents that could not be compared ("TRANSRPT.CFG: reason"): the comparison is not whole.
    std::vector<std::string> problems;

    bool equal() const { return differences.empty() && problems.empty(); }
};

// Compares the parts both snapshots hold. Two controller files are the same
// when their images are the same bytes, or else when their content lines are
// the same (a document against an image, or images that differ in bytes a
// decode does not keep).
Comparison CompareSnapshots(const Snapshot& a, const Snapshot& b, const CompareOptions& options, Interaction& ui);

// One controller file of each side (the same kind).
Comparison CompareFiles(const SnapshotFile& a, const SnapshotFile& b, Interaction& ui);

// The content of one side's file: its image's, or its document's when that
// stands for it; with `asImage` the document's as the image it builds to.
[[nodiscard]] OutcomeWith<DocumentContent> ContentOfSnapshotFile(const SnapshotFile& file, bool asImage,
                                                                 Interaction& ui);

// A difference as one line for people:
// "config | 3 System | 121 Position ID | value | A: ... | B: ..." or
// "equations | line 3 | A: ... | B: ...".
std::string DifferenceLine(const Difference& d);

} // namespace corvane
