#pragma once
// What a snapshot folder holds, part by part: the configuration and the
// controller files of the registry (controllerfiles/registry.h), each under
// the name `--only` gives it, with its document file and, for a controller
// file, its image under images/.

#include "transfer/controllerfilekind.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// A part by its place: the configuration first, then the controller files in
// the registry's order.
enum class SnapshotPart : std::size_t { Config = 0 };

struct SnapshotPartInfo {
    SnapshotPart part;
    const char* name;                       // "equations": the --only word and the JSON "document"
    const char* documentFile;               // "equations.eqb"
    std::optional<ControllerFileId> fileId; // none for the configuration
};

// Every part in order, as a range.
struct SnapshotPartTable {
    const SnapshotPartInfo* begin() const;
    const SnapshotPartInfo* end() const;
    std::size_t size() const { return static_cast<std::size_t>(end() - begin()); }
};
inline constexpr SnapshotPartTable kSnapshotParts{};

inline constexpr const char* kSnapshotManifest = "manifest.json";
inline constexpr const char* kSnapshotImages = "images";

const SnapshotPartInfo& PartInfo(SnapshotPart part);
const SnapshotPartInfo& PartOfFile(ControllerFileId id);
std::optional<SnapshotPart> PartNamed(std::string_view name);

// A set of parts; all of them by default.
class SnapshotParts {
public:
    static SnapshotParts All();
    static SnapshotParts None() { return {}; }
    bool has(SnapshotPart part) const { return (bits_ & Bit(part)) != 0; }
    void add(SnapshotPart part) { bits_ |= Bit(part); }
    bool empty() const { return bits_ == 0; }
    bool anyFile() const { return (bits_ & ~Bit(SnapshotPart::Config)) != 0; } // any part but the configuration
    bool operator==(const SnapshotParts&) const = default;

private:
    static std::uint32_t Bit(SnapshotPart part) { return std::uint32_t{1} << static_cast<std::size_t>(part); }
    std::uint32_t bits_ = 0;
};

// "config,equations,cards": each word one of the parts' names; none (and
// `error`) when a word is not.
std::optional<SnapshotParts> ParseSnapshotParts(std::string_view list, std::string& error);

} // namespace corvane
