/*
 * Keeps the part factories, at most one per document kind, in registration order. It keeps each
 * kind's availability flag in step: the flag is set when a factory is added and cleared when the
 * factory is removed or the registry is destroyed.
 */
#include "common/documentpart.h"

#include <algorithm>

namespace corvane::app {

DocumentParts::~DocumentParts()
{
    for (const auto& [kind, factory] : factories_)
        SetDocumentTypeAvailable(kind, false);
}

void DocumentParts::add(DocumentKind kind, DocumentPartFactory factory)
{
    // Removing first makes a second add replace the earlier factory instead of leaving two entries
    // for one kind.
    remove(kind);
    factories_.emplace_back(kind, std::move(factory));
    SetDocumentTypeAvailable(kind, true);
}

void DocumentParts::remove(DocumentKind kind)
{
    auto it = std::find_if(factories_.begin(), factories_.end(), [kind](const auto& f) { return f.first == kind; });
    if (it == factories_.end())
        return;
    factories_.erase(it);
    SetDocumentTypeAvailable(kind, false);
}

bool DocumentParts::has(DocumentKind kind) const
{
    return std::any_of(factories_.begin(), factories_.end(), [kind](const auto& f) { return f.first == kind; });
}

std::unique_ptr<DocumentPart> DocumentParts::create(DocumentKind kind, DocumentPartHost& host) const
{
    // The first factory registered for the kind builds the part. When none matches, the result is
    // null.
    for (const auto& [k, factory] : factories_)
        if (k == kind)
            return factory(host);
    return nullptr;
}

} // namespace corvane::app
