#pragma once
// The configuration document: one controller's program codes with their values
// and security levels, and the settings that reach the controller.

#include "configdoc/documentlink.h"
#include "dictionary/directorychain.h"
#include "dictionary/valueimages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace corvane {

class CCorvaneDoc;

class CCorvaneDoc {
public:
    CCorvaneDoc();
    ~CCorvaneDoc();
    CCorvaneDoc(const CCorvaneDoc&) = delete;
    CCorvaneDoc& operator=(const CCorvaneDoc&) = delete;

    // A new, empty data file: zero images, no values, port COM1 at address 1.
    bool OnNewDocument();
    // Back to the constructed state: zero images and no values.
    void clearValues();

    // Program codes and their values.
    DirectoryChain& chain() { return chain_; }
    const DirectoryChain& chain() const { return chain_; }
    ValueImages& images() { return images_; }
    const ValueImages& images() const { return images_; }
    DBParam* head(int directory) { return chain_.head(directory); }
    int programCodeCount() const { return chain_.size(); }
    int valueCount() const;

    // The directory shown in the parameter list; -1 for none.
    int currentDirectory() const { return currentDirectory_; }
    void setCurrentDirectory(int directory);

    // Value access for one code.
    std::string valueText(const DBParam& p) const { return p.ValueText(images_); }
    // Stores a value (and a level when the code has one and level > 0) and sets has-value.
    bool setValue(DBParam& p, std::string_view text, int level = 0);
    int securityLevel(const DBParam& p) const { return p.SecurityLevel(images_); }

    // Communication settings: 0 = TCP/IP, n = COMn; address: serial low byte or IPv4.
    std::int32_t commPort = 1;
    std::uint32_t controllerAddress = 1;
    // Carried through the data file unchanged.
    std::int32_t reservedWord = 0;
    // The revision the controller reported at the last contact; -1 when unknown.
    float controllerRevision = -1.0f;
    // The character set of text program codes (the "TextCharSet" setting; the
    // data file does not keep it): their values are bytes in its code page.
    int textCharSet = 0;

    bool isModified() const { return modified_; }
    void setModified(bool modified = true) { modified_ = modified; }

    // The document's path and title ("Untitled" until saved or loaded).
    const std::string& pathName() const { return pathName_; }
    void setPathName(const std::string& path);
    const std::string& title() const { return title_; }
    // The title of a document not yet saved ("Configuration 2").
    void setTitle(const std::string& title) { title_ = title; }

    // The link to the controller, owned by the document; none for a document
    // that stays unconnected (the command line's offline commands, tests).
    void setLink(std::unique_ptr<DocumentLink> link);
    DocumentLink* link() const { return link_.get(); }
    // Takes the link away, for work on the document that must not contact the controller.
    std::unique_ptr<DocumentLink> takeLink() { return std::move(link_); }
    // The state of the link; NoComm without one.
    ConnectionState connectionState() const;
    // Runs the contact routine when a link is installed.
    void runContact();

    // Called after anything that the views show has changed.
    std::function<void()> onViewsChanged;
    void updateAllViews();

private:
    DirectoryChain chain_;
    ValueImages images_;
    int currentDirectory_ = -1;
    bool modified_ = false;
    std::string pathName_;
    std::string title_ = "Untitled";
    std::unique_ptr<DocumentLink> link_;
};

} // namespace corvane
