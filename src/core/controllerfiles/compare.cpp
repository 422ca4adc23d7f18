#include "controllerfiles/compare.h"

#include "common/cformat.h"
#include "common/progress.h"
#include "common/visibletext.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/valuerecords.h"
#include "controllerfiles/registry.h"
#include "dictionary/dbparam.h"
#include "dictionary/directories.h"

#include <algorithm>
#include <map>

namespace corvane {
namespace {

// Directory class and code number of each identity code.
struct CodeOfClass {
    int directoryClass;
    int code;
};
constexpr CodeOfClass kIdentityCodes[] = {
    {1, 121}, // Position ID
    {1, 721}, // IP Address
    {1, 722}, // Netmask
    {1, 723}, // Gateway
};

std::string ValueSide(const DBParam& p, const CCorvaneDoc& doc)
{
    return p.hasValue() ? ExportValueText(p, doc) : std::string("(no value)");
}

void CompareConfig(const CCorvaneDoc& a, const CCorvaneDoc& b, const CompareOptions& options, Comparison& result)
{
    const auto codesA = a.chain().all();
    const auto codesB = b.chain().all();
    for (std::size_t i = 0; i < codesA.size() && i < codesB.size(); ++i) {
        const DBParam& pa = codesA[i];
        const DBParam& pb = codesB[i];
        if ((IsStateCode(pa) && !options.includeReadOnly) || (!pa.hasValue() && !pb.hasValue()))
            continue;
        Difference d;
        d.directory = pa.directory();
        d.code = pa.CommandCode();
        d.description = ShownDescription(pa);
        d.identity = IsIdentityCode(pa);
        bool same = true;
        if (pa.hasValue() != pb.hasValue() ||
            (pa.hasValue() && ExactValueText(pa, a.images()) != ExactValueText(pb, b.images()))) {
            d.field = "value";
            d.a = ValueSide(pa, a);
            d.b = ValueSide(pb, b);
            result.differences.push_back(d);
            same = false;
        }
        // Later instances share the first one's level.
        if (pa.hasValue() && pb.hasValue() && pa.hasSecurityLevel() && pa.instance() <= 1 &&
            pa.SecurityLevel(a.images()) != pb.SecurityLevel(b.images())) {
            d.field = "level";
            d.a = ExactLevelText(pa.SecurityLevel(a.images()));
            d.b = ExactLevelText(pb.SecurityLevel(b.images()));
            result.differences.push_back(d);
            same = false;
        }
        if (same)
            ++result.equalCount;
    }
}

void CompareFile(const SnapshotFile& a, const SnapshotFile& b, Interaction& ui, Comparison& result)
{
    const SnapshotPart part = PartOfFile(a.id).part;
    if (!a.present && !b.present) {
        ++result.equalCount;
        return;
    }
    if (a.present != b.present) {
        Difference d;
        d.document = part;
        d.key = d.field = "file";
        d.a = a.present ? "(present)" : "(absent)";
        d.b = b.present ? "(present)" : "(absent)";
        result.differences.push_back(std::move(d));
        return;
    }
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
    for (const auto* side : {&left, &right})
        if (!side->completed()) {
            result.problems.push_back(std::string(name) + ": " + side->outcome.message);
            return;
        }
    std::map<std::string, const std::string*> rightByKey;
    for (const ContentLine& line : right.value)
        rightByKey.emplace(line.key, &line.text);
    const auto differ = [&](const std::string& key, std::string av, std::string bv) {
        Difference d;
        d.document = part;
        d.key = key;
        d.field = "line";
        d.a = std::move(av);
        d.b = std::move(bv);
        result.differences.push_back(std::move(d));
    };
    bool same = true;
    std::map<std::string, bool> seen;
    for (const ContentLine& line : left.value) {
        seen[line.key] = true;
        const auto other = rightByKey.find(line.key);
        if (other == rightByKey.end()) {
            differ(line.key, line.text, "(none)");
            same = false;
        } else if (*other->second != line.text) {
            differ(line.key, line.text, *other->second);
            same = false;
        }
    }
    for (const ContentLine& line : right.value)
        if (!seen.count(line.key)) {
            differ(line.key, "(none)", line.text);
            same = false;
        }
    if (same)
        ++result.equalCount;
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
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

Comparison CompareFiles(const SnapshotFile& a, const SnapshotFile& b, Interaction& ui)
{
    Comparison result;
    CompareFile(a, b, ui, result);
    return result;
}

OutcomeWith<DocumentContent> ContentOfSnapshotFile(const SnapshotFile& file, bool asImage, Interaction& ui)
{
    if (!file.fromDocument())
        return ContentOfImage(file.id, file.image, ui);
    if (!asImage)
        return ContentOfDocument(file.id, file.documentPath, ui);
    NullProgress quiet;
    auto built = ControllerFileOf(file.id).buildFromDocument(file.documentPath, ui, quiet);
    if (!built.completed())
        return {built.outcome};
    return ContentOfImage(file.id, built.value, ui);
}

Comparison CompareSnapshots(const Snapshot& a, const Snapshot& b, const CompareOptions& options, Interaction& ui)
{
    Comparison result;
    if (a.config && b.config)
        CompareConfig(*a.config, *b.config, options, result);
    for (const SnapshotFile& left : a.files)
        if (const SnapshotFile* right = b.file(left.id))
            CompareFile(left, *right, ui, result);
    return result;
}

std::string DifferenceLine(const Difference& d)
{
    const char* document = PartInfo(d.document).name;
    if (d.document == SnapshotPart::Config)
        return CFormat("%s | %d %s | %s%s | %s | A: %s | B: %s", document, d.directory,
                       std::string(DirectoryName(d.directory)).c_str(), d.description.c_str(),
                       d.identity ? " (identity)" : "", d.field.c_str(), VisibleText(d.a).c_str(),
                       VisibleText(d.b).c_str());
    return CFormat("%s | %s | A: %s | B: %s", document, d.key.c_str(), d.a.c_str(), d.b.c_str());
}

} // namespace corvane
