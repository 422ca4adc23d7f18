/*
 * Implements the document's state changes: clearing values, counting codes that hold values,
 * storing a typed value, deriving the title from the path, and forwarding to the optional
 * controller link. updateAllViews calls the views callback and does nothing while it is unset.
 */
#include "configdoc/corvanedoc.h"

namespace corvane {

CCorvaneDoc::CCorvaneDoc() = default;

CCorvaneDoc::~CCorvaneDoc() = default;

bool CCorvaneDoc::OnNewDocument()
{
    // Order: values and settings are reset first and the views refreshed, and only then is the
    // link's contact run, so it sees the fresh state.
    clearValues();
    currentDirectory_ = -1;
    commPort = 1;
    controllerAddress = 1;
    updateAllViews();
    runContact();
    return true;
}

void CCorvaneDoc::clearValues()
{
    images_.clear();
    // The has-value flags are cleared together with the images, so valueCount drops to 0.
    for (DBParam& p : chain_.all())
        p.clearHasValue();
}

int CCorvaneDoc::valueCount() const
{
    int n = 0;
    for (const DBParam& p : chain_.all())
        n += p.hasValue() ? 1 : 0;
    return n;
}

void CCorvaneDoc::setCurrentDirectory(int directory)
{
    currentDirectory_ = directory;
    updateAllViews();
}

bool CCorvaneDoc::setValue(DBParam& p, std::string_view text, int level)
{
    // A rejected text leaves the value, the level and has-value as they were. The level is written
    // only once the value has parsed.
    if (!p.SetValueFromText(images_, text))
        return false;
    if (level > 0 && p.hasSecurityLevel())
        p.SetSecurityLevel(images_, level);
    p.setHasValue();
    return true;
}

void CCorvaneDoc::setPathName(const std::string& path)
{
    pathName_ = path;
    // The title is the part after the last '/'. "dir/plant.cfg" gives "plant.cfg", and a path
    // ending in '/' gives "Untitled".
    auto slash = path.find_last_of('/');
    title_ = slash == std::string::npos ? path : path.substr(slash + 1);
    if (title_.empty())
        title_ = "Untitled";
}

void CCorvaneDoc::setLink(std::unique_ptr<DocumentLink> link) { link_ = std::move(link); }

ConnectionState CCorvaneDoc::connectionState() const
{
    return link_ ? link_->state() : ConnectionState::NoComm;
}

void CCorvaneDoc::runContact()
{
    if (link_)
        link_->contact(*this);
}

void CCorvaneDoc::updateAllViews()
{
    if (onViewsChanged)
        onViewsChanged();
}

} // namespace corvane
