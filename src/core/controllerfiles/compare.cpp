/*
 * Compares two snapshots part by part into one Comparison. Configuration codes are walked pairwise
 * along both chains. Controller files are checked for presence, then for identical image bytes,
 * and otherwise decoded into content lines aligned with the dtl diff library. Each difference row
 * knows which side is the source, so it records whether apply could write it. Codes and lines
 * found the same are tallied in equalCount and equalUnits, which CountUnits and DifferenceLine
 * read back for summaries and printed lines.
 */
#include "controllerfiles/compare.h"

#include "common/cformat.h"
#include "common/progress.h"
#include "configdoc/configview.h"
#include "common/visibletext.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/valuerecords.h"
#include "controllerfiles/registry.h"
#include "dictionary/dbparam.h"
#include "dictionary/directories.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <map>
#include <memory>

namespace corvane {
namespace {

// Directory class and code number of each identity code.
struct CodeOfClass {
    int directoryClass;
    int code;
};
// IsIdentityCode matches these by directory class and code number, not by directory number, so
// each entry covers that code in any directory of the class.
constexpr CodeOfClass kIdentityCodes[] = {
    {1, 121}, // Position ID
    {1, 721}, // IP Address
    {1, 722}, // Netmask
    {1, 723}, // Gateway
};

// Bounds of the levels "XC" can set; CompareConfig checks the source side's level against them.
constexpr int kLowestSettableLevel = 1;
constexpr int kHighestSettableLevel = 3;

// The characters a controller holds after a dump of a text code holding
// `text`: the dump sends the code's ValueText, which pads it with blanks to
// the code's width, and the controller keeps them.
std::string DumpedText(const DBParam& param, const std::string& text)
{
    // The scratch images hold this one code's value alone, so neither compared document is touched
    // by the round trip.
    auto scratch = std::make_unique<ValueImages>();
    (void)param.SetValueFromText(*scratch, text);
    // Reading the padded text back gives what the controller stores after receiving it;
    // ExactValueText then returns those characters, padding included.
    const std::string sent = param.ValueText(*scratch);
    (void)param.SetValueFromText(*scratch, sent);
    return ExactValueText(param, *scratch);
}

// Either side of a value row: "(no value)" when that document holds none, else what HeldValueText
// shows.
std::string ValueSide(const DBParam& p, const CCorvaneDoc& doc)
{
    return p.hasValue() ? HeldValueText(p, doc) : std::string("(no value)");
}

void CompareConfig(const CCorvaneDoc& a, const CCorvaneDoc& b, const CompareOptions& options, Comparison& result)
{
    // The chains are paired by index up to the shorter one's length, so codes match by their place
    // rather than by directory and code; chainIndex keeps that place for apply and CountUnits.
    const auto codesA = a.chain().all();
    const auto codesB = b.chain().all();
    for (std::size_t i = 0; i < codesA.size() && i < codesB.size(); ++i) {
        const DBParam& pa = codesA[i];
        const DBParam& pb = codesB[i];
        // A code neither side holds a value of makes no row and is not counted as equal either.
        if ((IsStateCode(pa) && !options.includeReadOnly) || (!pa.hasValue() && !pb.hasValue()))
            continue;
        // The source side only decides writability; the a and b texts always stay A's and B's.
        const DBParam& source = options.sourceIsB ? pb : pa;
        const CCorvaneDoc& sourceDoc = options.sourceIsB ? b : a;
        Difference d;
        d.directory = pa.directory();
        d.code = pa.CommandCode();
        d.description = ShownDescription(pa);
        d.identity = IsIdentityCode(pa);
        d.chainIndex = i;
        const auto notWritable = [&](Writability why, std::string reason) {
            d.writability = why;
            d.notWritable = std::move(reason);
        };
        // A code can give two rows, one for its value and one for its level: d is copied at each
        // push, so the level row reuses the code's fields and overwrites only the row-specific
        // ones.
        bool same = true;
        if (pa.hasValue() != pb.hasValue() ||
            (pa.hasValue() && !SameValue(pa, a.images(), pb, b.images(), ValueMatch::Held))) {
            d.field = "value";
            // "added" when only B holds a value, "removed" when only A does.
            d.change = !pa.hasValue() ? "added" : !pb.hasValue() ? "removed" : "changed";
            d.a = ValueSide(pa, a);
            d.b = ValueSide(pb, b);
            if (IsStateCode(pa))
                notWritable(Writability::Impossible, "it is read-only: the controller keeps it itself");
            else if (!source.hasValue())
                notWritable(Writability::NotAsked, "the source holds no value of it");
            result.differences.push_back(d);
            same = false;
        }
        // Later instances share the first one's level.
        if (pa.hasSecurityLevel() && pa.instance() <= 1 &&
            pa.SecurityLevel(a.images()) != pb.SecurityLevel(b.images())) {
            // The level asked for is the source side's: a source level of 0 or 4 falls outside
            // kLowestSettableLevel..kHighestSettableLevel and makes the row Impossible, so the
            // controller keeps its own level.
            const int level = source.SecurityLevel(sourceDoc.images());
            d.field = "level";
            d.change = "changed";
            d.a = CFormat("%d", pa.SecurityLevel(a.images()));
            d.b = CFormat("%d", pb.SecurityLevel(b.images()));
            // Reset because the value row may already have set a writability on this same d.
            d.writability = Writability::Writable;
            d.notWritable.clear();
            if (IsStateCode(pa))
                notWritable(Writability::Impossible, "it is read-only: the controller keeps it itself");
            else if (!source.hasValue())
                notWritable(Writability::NotAsked, "the source holds no value of it");
            else if (level < kLowestSettableLevel || level > kHighestSettableLevel)
                notWritable(Writability::Impossible, "the controller sets levels 1-3 only");
            result.differences.push_back(d);
            same = false;
        }
        // Only a code with neither a value row nor a level row counts as equal, both in equalCount
        // and in the configuration's equalUnits.
        if (same) {
            ++result.equalCount;
            ++result.equalUnits[SnapshotPart::Config];
        }
    }
}

// One content line in an alignment: lines keyed by their place match by
// text, the others by key and text.
struct AlignedLine {
    const ContentLine* line = nullptr;

    // dtl uses this as element equality. A placed line never equals a keyed one; two placed lines
    // match on text alone, so an equation line that shifts place still matches, while keyed lines
    // must also share the key.
    bool operator==(const AlignedLine& other) const
    {
        if (line->placed != other.line->placed || line->text != other.line->text)
            return false;
        return line->placed || line->key == other.line->key;
    }
};

// The lines of A that no row names: those B has the same (in its order, or
// a keyed line elsewhere in it).
int SameLines(const DocumentContent& a, const std::vector<Difference>& rows)
{
    // Rows with keyA are the removed and changed ones, each naming one line of A; added rows name
    // only B's lines. Example: A has 10 lines and the rows are 2 changed, 1 removed and 3 added,
    // so 7 lines count as the same.
    const auto named = std::count_if(rows.begin(), rows.end(), [](const Difference& d) { return !d.keyA.empty(); });
    return static_cast<int>(a.size()) - static_cast<int>(named);
}

void CompareFile(const SnapshotFile& a, const SnapshotFile& b, const CompareOptions& options, Interaction& ui,
                 Comparison& result)
{
    const SnapshotPart part = PartOfFile(a.id).part;
    // A file neither side holds counts once in equalCount but adds nothing to equalUnits.
    if (!a.present && !b.present) {
        ++result.equalCount;
        return;
    }
    if (a.present != b.present) {
        Difference d;
        d.document = part;
        d.key = d.field = "file";
        d.change = a.present ? "removed" : "added";
        d.a = a.present ? "(present)" : "(absent)";
        d.b = b.present ? "(present)" : "(absent)";
        // Only a file missing from the source is NotAsked; a file the source has and the
        // controller lacks stays Writable.
        if (!(options.sourceIsB ? b : a).present) {
            d.writability = Writability::NotAsked;
            d.notWritable = "the source has no such file, and apply removes none";
        }
        result.differences.push_back(std::move(d));
        return;
    }
    // Identical image bytes are equal without decoding; a document side always goes through
    // content, since its image has to be built.
    if (!a.fromDocument() && !b.fromDocument() && a.image == b.image) {
        ++result.equalCount;
        return;
    }
    const char* name = ControllerFileOf(a.id).kind.remoteName;
    // Two documents compare as documents; against an image, a document counts
    // as the image it builds to, since that is all a controller can hold.
    const bool asImages = !(a.fromDocument() && b.fromDocument());
    auto left = ContentOfSnapshotFile(a, asImages, ui);
    auto right = ContentOfSnapshotFile(b, asImages, ui);
    // If either side fails to decode or build, the file becomes a problem and adds no rows and no
    // counts at all.
    for (const auto* side : {&left, &right})
        if (!side->completed()) {
            result.problems.push_back(std::string(name) + ": " + side->outcome.message);
            result.filesNotCompared.push_back(a.id);
            return;
        }
    std::vector<Difference> rows = AlignContent(part, left.value, right.value);
    // The file counts once in equalCount when no line differs; equalUnits gets the number of A's
    // lines that the rows leave unnamed.
    if (rows.empty())
        ++result.equalCount;
    result.equalUnits[part] += SameLines(left.value, rows);
    for (Difference& d : rows)
        result.differences.push_back(std::move(d));
}

// What a snapshot holds of a part.
bool Holds(const Snapshot& s, const SnapshotPartInfo& part)
{
    // A part without a fileId is the configuration.
    return part.fileId ? s.file(*part.fileId) != nullptr : s.config != nullptr;
}

} // namespace

bool IsIdentityCode(const DBParam& param)
{
    return std::any_of(std::begin(kIdentityCodes), std::end(kIdentityCodes), [&](const CodeOfClass& c) {
        return c.directoryClass == param.DirectoryClass() && c.code == param.CommandCode();
    });
}

bool IsStateCode(const DBParam& param) { return param.isReadOnly(); }

std::string ShownDescription(const DBParam& param)
{
    std::string text(param.description());
    // Only trailing blanks go; leading and inner blanks stay.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

bool SameValue(const DBParam& a, const ValueImages& imagesA, const DBParam& b, const ValueImages& imagesB,
               ValueMatch match)
{
    // Identical stored text matches under both modes; Stored accepts nothing else.
    const std::string textA = ExactValueText(a, imagesA);
    const std::string textB = ExactValueText(b, imagesB);
    if (textA == textB)
        return true;
    if (match == ValueMatch::Stored)
        return false;
    // A text code matches when either side, padded as a dump would pad it, equals the other's
    // stored text, so a document's short text matches a controller's copy padded with blanks to
    // the code's width.
    if (a.entry().type == ValueType::Text)
        return DumpedText(a, textA) == textB || DumpedText(b, textB) == textA;
    // Other codes match when their ValueText, the text "PC" sends, is the same, even when the
    // stored values differ beyond the code's precision.
    return a.ValueText(imagesA) == b.ValueText(imagesB);
}

std::string HeldValueText(const DBParam& param, const CCorvaneDoc& doc)
{
    // A text code shows its exact stored characters, padding included; every result is converted
    // from the document's textCharSet.
    if (param.entry().type == ValueType::Text)
        return ControllerTextToUtf8(ExactValueText(param, doc.images()), doc.textCharSet);
    std::string text = param.ValueText(doc.images());
    if (param.entry().hasOptions())
        text += " " + std::string(param.OptionText(doc.images()));
    return ControllerTextToUtf8(text, doc.textCharSet);
}

std::vector<Difference> AlignContent(SnapshotPart document, const DocumentContent& a, const DocumentContent& b)
{
    // The AlignedLine entries point into a and b, and so do the ses entries and the rows' sources,
    // so both contents must outlive this call.
    std::vector<AlignedLine> left, right;
    for (const ContentLine& line : a)
        left.push_back({&line});
    for (const ContentLine& line : b)
        right.push_back({&line});
    dtl::Diff<AlignedLine> diff(left, right);
    diff.compose();
    // Each ses entry pairs a line with its edit type: SES_DELETE lines come from a, SES_ADD lines
    // from b, SES_COMMON lines are in both.
    const auto ses = diff.getSes().getSequence();

    // A line only A has and one only B has are one line changed: keyed lines
    // of the same key wherever they are, lines keyed by their place in the
    // order they come within a run of changes.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // partner links a deleted entry and an added entry that make one changed line, stored in both
    // directions.
    std::vector<std::size_t> partner(ses.size(), kNone);
    std::multimap<std::string, std::size_t> addedByKey;
    // Keyed added lines are indexed by key, and each is erased once paired, so an added line pairs
    // with at most one deleted line even when keys repeat.
    for (std::size_t i = 0; i < ses.size(); ++i)
        if (ses[i].second.type == dtl::SES_ADD && !ses[i].first.line->placed)
            addedByKey.emplace(ses[i].first.line->key, i);
    for (std::size_t i = 0; i < ses.size(); ++i) {
        const ContentLine& line = *ses[i].first.line;
        if (ses[i].second.type != dtl::SES_DELETE || line.placed)
            continue;
        if (const auto match = addedByKey.find(line.key); match != addedByKey.end()) {
            partner[i] = match->second;
            partner[match->second] = i;
            addedByKey.erase(match);
        }
    }
    // Placed lines still unpaired pair up within each run of consecutive non-common entries, the
    // k-th removed with the k-th added. Example: deletes at 4 and 5 and an add at 6 give 4 changed
    // to 6, and 5 removed.
    for (std::size_t start = 0; start < ses.size();) {
        if (ses[start].second.type == dtl::SES_COMMON) {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < ses.size() && ses[end].second.type != dtl::SES_COMMON)
            ++end;
        std::vector<std::size_t> removed, added;
        for (std::size_t i = start; i < end; ++i)
            if (ses[i].first.line->placed && partner[i] == kNone)
                (ses[i].second.type == dtl::SES_DELETE ? removed : added).push_back(i);
        for (std::size_t k = 0; k < removed.size() && k < added.size(); ++k) {
            partner[removed[k]] = added[k];
            partner[added[k]] = removed[k];
        }
        start = end;
    }

    std::vector<Difference> rows;
    for (std::size_t i = 0; i < ses.size(); ++i) {
        const int type = ses[i].second.type;
        // A paired added line is shown only through its deleted partner's row, so each pair gives
        // one row.
        if (type == dtl::SES_COMMON || (type == dtl::SES_ADD && partner[i] != kNone))
            continue;
        const ContentLine& line = *ses[i].first.line;
        Difference d;
        d.document = document;
        d.field = "line";
        if (type == dtl::SES_ADD) {
            d.change = "added";
            d.key = d.keyB = line.key;
            d.a = "(none)";
            d.b = line.text;
        } else if (partner[i] == kNone) {
            d.change = "removed";
            d.key = d.keyA = line.key;
            d.a = line.text;
            d.b = "(none)";
        } else {
            // The partner may come before or after this entry in ses; keyA is this line's key and
            // keyB the added line's, which can differ for placed lines.
            const ContentLine& other = *ses[partner[i]].first.line;
            // The same keyed line elsewhere in the order is no change.
            if (other.text == line.text)
                continue;
            d.key = d.keyA = line.key;
            d.keyB = other.key;
            d.a = line.text;
            d.b = other.text;
        }
        rows.push_back(std::move(d));
    }
    return rows;
}

Comparison CompareFiles(const SnapshotFile& a, const SnapshotFile& b, Interaction& ui)
{
    Comparison result;
    // Default options make A the source and compare every part.
    CompareFile(a, b, {}, ui, result);
    return result;
}

OutcomeWith<DocumentContent> ContentOfSnapshotFile(const SnapshotFile& file, bool asImage, Interaction& ui)
{
    // An image is decoded as it is; a document is read as its own content unless asImage asks for
    // the image it builds to.
    if (!file.fromDocument())
        return ContentOfImage(file.id, file.image, ui);
    if (!asImage)
        return ContentOfDocument(file.id, file.documentPath, ui);
    // The build shows no progress, and a failed build's outcome is returned as the content's.
    NullProgress quiet;
    auto built = ControllerFileOf(file.id).buildFromDocument(file.documentPath, ui, quiet);
    if (!built.completed())
        return {built.outcome};
    return ContentOfImage(file.id, built.value, ui);
}

Comparison CompareSnapshots(const Snapshot& a, const Snapshot& b, const CompareOptions& options, Interaction& ui)
{
    Comparison result;
    for (const SnapshotPartInfo& part : kSnapshotParts) {
        // A part outside options.parts is skipped; a part neither snapshot holds adds nothing, not
        // even to equalCount.
        if (!options.parts.has(part.part))
            continue;
        const bool inA = Holds(a, part);
        if (inA != Holds(b, part)) {
            result.problems.push_back(CFormat("%s: only in %s", part.name, inA ? "A" : "B"));
            continue;
        }
        if (!inA)
            continue;
        if (part.fileId)
            CompareFile(*a.file(*part.fileId), *b.file(*part.fileId), options, ui, result);
        else
            CompareConfig(*a.config, *b.config, options, result);
    }
    return result;
}

UnitCount CountUnits(const Comparison& comparison, SnapshotPart part)
{
    UnitCount count;
    // A part with no entry in equalUnits counts zero equal units.
    if (const auto equal = comparison.equalUnits.find(part); equal != comparison.equalUnits.end())
        count.equal = equal->second;
    std::vector<std::size_t> codes;
    for (const Difference& d : comparison.differences) {
        if (d.document != part)
            continue;
        // Configuration rows count once per distinct chainIndex, so a code whose value and level
        // both differ is one: rows at indices 7, 7 and 12 give differ 2. A "file" row only sets
        // wholeFile, and any other row is one line.
        if (part == SnapshotPart::Config)
            codes.push_back(d.chainIndex);
        else if (d.field == "file")
            count.wholeFile = true;
        else
            ++count.differ;
    }
    std::sort(codes.begin(), codes.end());
    count.differ += static_cast<int>(std::unique(codes.begin(), codes.end()) - codes.begin());
    return count;
}

std::string DifferenceLine(const Difference& d)
{
    const char* document = PartInfo(d.document).name;
    std::string line;
    if (d.document == SnapshotPart::Config) {
        line = CFormat("%s | %d %s | %s%s | %s | A: %s | B: %s", document, d.directory,
                       std::string(DirectoryName(d.directory)).c_str(), d.description.c_str(),
                       d.identity ? " (identity)" : "", d.field.c_str(), VisibleText(d.a).c_str(),
                       VisibleText(d.b).c_str());
    } else {
        // A changed line that moved shows both its keys.
        const std::string key = !d.keyA.empty() && !d.keyB.empty() && d.keyA != d.keyB ? d.keyA + " -> " + d.keyB
                                                                                      : d.key;
        // Content lines come with their escapes already.
        line = CFormat("%s | %s | %s | A: %s | B: %s", document, key.c_str(), d.change.c_str(), d.a.c_str(),
                       d.b.c_str());
    }
    // Only Impossible rows give a reason; NotAsked rows print without one.
    if (d.writability == Writability::Impossible)
        line += " | not written: " + d.notWritable;
    return line;
}

} // namespace corvane
