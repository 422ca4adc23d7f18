#include "controllerfiles/snapshotlayout.h"

#include <algorithm>

namespace corvane {

const SnapshotPartInfo& PartInfo(SnapshotPart part) { return kSnapshotParts[static_cast<std::size_t>(part)]; }

const SnapshotPartInfo& PartOfFile(ControllerFileId id)
{
    for (const SnapshotPartInfo& info : kSnapshotParts)
        if (info.fileId == id)
            return info;
    return kSnapshotParts[0];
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
    parts.bits_.fill(true);
    return parts;
}

bool SnapshotParts::empty() const { return std::none_of(bits_.begin(), bits_.end(), [](bool b) { return b; }); }

bool SnapshotParts::anyFile() const { return std::any_of(bits_.begin() + 1, bits_.end(), [](bool b) { return b; }); }

std::optional<SnapshotParts> ParseSnapshotParts(std::string_view list, std::string& error)
{
    SnapshotParts parts;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view word = list.substr(0, comma);
        const auto part = PartNamed(word);
        if (!part) {
            error = "\"" + std::string(word) +
                    "\" is not a part of a snapshot: give config, equations, transaction, prove, display, "
                    "translation or cards";
            return std::nullopt;
        }
        parts.add(*part);
        if (comma == std::string_view::npos)
            return parts;
        list.remove_prefix(comma + 1);
    }
}

} // namespace corvane
