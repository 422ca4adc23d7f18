#pragma once
// What every designer part has: the frame it serves, its document, the file
// name the document goes by, the read or dump under way and their commands.

#include "common/appservices.h"
#include "common/documentpart.h"
#include "common/printing.h"
#include "controllerfiles/comparewindow.h"
#include "designer/designercompare.h"
#include "designer/parttransfer.h"
#include "device/documentcommands.h"

#include <QFileInfo>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvane::app {

// `Write` writes the document to a file.
template <class Doc, FileResult (*Write)(Doc&, const std::string&)>
class DesignerPart : public DocumentPart {
public:
    Doc& document() { return *doc_; }

    DocumentKind kind() const override { return kind_; }
    int helpTopic() const override { return helpTopic_; }
    FileResult save(const std::string& path) override
    {
        FileResult result = Write(*doc_, path);
        if (result.ok()) {
            path_ = path;
            doc_->setModified(false);
        }
        return result;
    }

    std::string title() const override
    {
        return path_.empty() ? untitled_ : QFileInfo(QString::fromStdString(path_)).fileName().toStdString();
    }
    void setUntitledTitle(const std::string& title) override { untitled_ = title; }
    std::string pathName() const override { return path_; }
    bool isModified() const override { return doc_->isModified(); }
    bool busy() const override { return transfer_.running() || comparing_; }

    // Reads the part's controller file into a new document, shown in a new
    // frame of this kind once read.
    void read()
    {
        transfer_.read(kind(), transferFile(), [](DocumentPart& shown, std::unique_ptr<Doc> doc) {
            static_cast<DesignerPart&>(shown).adopt(std::move(doc));
        });
    }
    // Sends the document to the part's controller file.
    void dump() { transfer_.dump(transferFile(), *doc_); }

    // Takes over a document read from a controller: untitled and modified.
    virtual void adopt(std::unique_ptr<Doc> doc) = 0;

    // "Compare with Controller": the part's controller file (a report asks
    // which, as its read does) of the configuration document chosen, in the
    // review window.
    void compareWithController()
    {
        CCorvaneDoc* target = host_.app().SelectConfigurationDocument();
        if (!target)
            return;
        const FileChoice<Doc> choice = transferFile();
        const ControllerFile<Doc>* file = choice.ask ? choice.ask(host_.interaction()) : choice.file;
        if (!file)
            return;
        DesignerCompareSubject<Doc, Write> subject(
            *file, [this]() -> Doc& { return *doc_; },
            [this](std::unique_ptr<Doc> doc) { replaceContent(std::move(doc)); });
        comparing_ = true;
        CompareWithController(host_.frameWidget(), *target, subject, host_.app().settings(), host_.interaction());
        comparing_ = false;
    }

    // The document's content replaced by `doc`'s: modified, under its own file name.
    void replaceContent(std::unique_ptr<Doc> doc)
    {
        const std::string path = path_;
        adopt(std::move(doc));
        path_ = path;
        host_.partChanged();
    }

protected:
    DesignerPart(DocumentPartHost& host, DocumentKind kind, int helpTopic, std::unique_ptr<Doc> doc)
        : host_(host), doc_(std::move(doc)), transfer_(host), kind_(kind), helpTopic_(helpTopic)
    {
    }

    // A file read: on success the document goes by its name.
    FileResult opened(FileResult result, const std::string& path)
    {
        if (result.ok())
            path_ = path;
        return result;
    }
    // The controller file the part reads and dumps.
    virtual FileChoice<Doc> transferFile() const = 0;

    // A document read from a controller: untitled and modified.
    void takeOver(std::unique_ptr<Doc> doc)
    {
        *doc_ = std::move(*doc);
        path_.clear();
        doc_->setModified();
    }

    // The read, dump and compare commands in the Edit menu, after a
    // separator: they talk to a controller and wait for the one under way.
    void addTransferCommands(PartCommandList& c, const char* readText, const char* dumpText)
    {
        auto idle = [this] { return !busy(); };
        PartCommand& readCommand = c.add(PartCommand::Menu::Edit, readText, {}, [this] { read(); }, idle);
        readCommand.separatorBefore = true;
        readCommand.needsConfiguration = true;
        c.add(PartCommand::Menu::Edit, dumpText, {}, [this] { dump(); }, idle).needsConfiguration = true;
        // The configuration document's command of the same name, its mnemonic
        // moved off the P that "&Paste" takes in the designers' Edit menus.
        c.add(PartCommand::Menu::Edit, "C&ompare with Controller", {}, [this] { compareWithController(); }, idle)
            .needsConfiguration = true;
    }

    // Prints the pages `paint(printer, title)` draws; there is no selection
    // to print.
    template <class Paint>
    bool printTitled(QWidget* parent, PrintAction action, const QString& printerName, Paint paint) const
    {
        const std::string name = title();
        return PrintPages(parent, action, printerName, false,
                          [&](QPrinter& printer, bool) { return paint(printer, name); });
    }

    DocumentPartHost& host_;
    std::unique_ptr<Doc> doc_;
    std::string path_;
    std::string untitled_ = "Untitled";
    PartTransfer transfer_;

private:
    bool comparing_ = false;
    DocumentKind kind_;
    int helpTopic_;
};

} // namespace corvane::app
