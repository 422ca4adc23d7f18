#pragma once
// What a snapshot folder holds, part by part: the configuration and the six
// controller files, each under the name `--only` gives it, with its document
// file and, for a controller file, its image under images/.

#include "common/controllerfilekind.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

enum class SnapshotPart { Config, Equations, Transaction, Prove, Display, Translation, Cards };

struct SnapshotPartInfo {
    SnapshotPart part;
    const char* name;                       // "equations": the --only word and the JSON "document"
    const char* documentFile;               // "equations.eqb"
    std::optional<ControllerFileId> fileId; // none for the configuration
};

inline constexpr SnapshotPartInfo kSnapshotParts[] = {
    {SnapshotPart::Config, "config", "config.mlb", std::nullopt},
    {SnapshotPart::Equations, "equations", "equations.eqb", ControllerFileId::Equation},
    {SnapshotPart::Transaction, "transaction", "transaction.rpb", ControllerFileId::TransactionReport},
    {SnapshotPart::Prove, "prove", "prove.rpb", ControllerFileId::ProveReport},
    {SnapshotPart::Display, "display", "display.dpb", ControllerFileId::UserDisplay},
    {SnapshotPart::Translation, "translation", "translation.lgb", ControllerFileId::Language},
    {SnapshotPart::Cards, "cards", "cards.txt", ControllerFileId::CardData},
};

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
    bool has(SnapshotPart part) const { return bits_[static_cast<std::size_t>(part)]; }
    void add(SnapshotPart part) { bits_[static_cast<std::size_t>(part)] = true; }
    bool empty() const;
    bool anyFile() const; // any part but the configuration
    bool operator==(const SnapshotParts&) const = default;

private:
    std::array<bool, std::size(kSnapshotParts)> bits_{};
};

// "config,equations,cards": each word one of the parts' names; none (and
// `error`) when a word is not.
std::optional<SnapshotParts> ParseSnapshotParts(std::string_view list, std::string& error);

} // namespace corvane
