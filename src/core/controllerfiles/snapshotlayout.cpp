/*
 * Builds the part table once, on first use: the configuration at place 0, then one entry for each
 * registry controller file, numbered by its place so that a SnapshotPart indexes the table
 * directly. Lookups by part, file id and name, the full set and the parsing of a comma list all
 * read that one table.
 */
#include "controllerfiles/snapshotlayout.h"

#include "controllerfiles/registry.h"

#include <vector>

namespace corvane {
namespace {

const std::vector<SnapshotPartInfo>& Parts()
{
    static const std::vector<SnapshotPartInfo> parts = [] {
        // Each part's number is the table's size before it is pushed, so part N sits at index N.
        std::vector<SnapshotPartInfo> all{{SnapshotPart::Config, "config", "config.mlb", std::nullopt}};
        for (const ControllerFileEntry& entry : ControllerFiles())
            all.push_back({static_cast<SnapshotPart>(all.size()), entry.kind.partName, entry.kind.partFile,
                           entry.kind.id});
        return all;
    }();
    return parts;
}

} // namespace

const SnapshotPartInfo* SnapshotPartTable::begin() const { return Parts().data(); }
const SnapshotPartInfo* SnapshotPartTable::end() const { return Parts().data() + Parts().size(); }

// at() throws std::out_of_range for a part beyond the table.
const SnapshotPartInfo& PartInfo(SnapshotPart part) { return Parts().at(static_cast<std::size_t>(part)); }

const SnapshotPartInfo& PartOfFile(ControllerFileId id)
{
    for (const SnapshotPartInfo& info : kSnapshotParts)
        if (info.fileId == id)
            return info;
    // An id that no part has falls back to the configuration's entry.
    return Parts().front();
}

std::optional<SnapshotPart> PartNamed(std::string_view name)
{
    for (const SnapshotPartInfo& info : kSnapshotParts)
        if (name == info.name)
            return info.part;
    return std::nullopt;
}

SnapshotParts SnapshotParts::All()
{
    SnapshotParts parts;
    for (const SnapshotPartInfo& info : kSnapshotParts)
        parts.add(info.part);
    return parts;
}

std::optional<SnapshotParts> ParseSnapshotParts(std::string_view list, std::string& error)
{
    SnapshotParts parts;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view word = list.substr(0, comma);
        const auto part = PartNamed(word);
        if (!part) {
            std::string names;
            for (const SnapshotPartInfo& info : kSnapshotParts)
                names += std::string(names.empty() ? "" : &info == kSnapshotParts.end() - 1 ? " or " : ", ") +
                         info.name;
            error = "\"" + std::string(word) + "\" is not a part of a snapshot: give " + names;
            return std::nullopt;
        }
        parts.add(*part);
        // No comma left means this word was the list's last.
        if (comma == std::string_view::npos)
            return parts;
        list.remove_prefix(comma + 1);
    }
}

} // namespace corvane
