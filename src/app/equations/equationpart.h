#pragma once
// The equation set in a document frame: its view, its .EQB file, the line
// commands, reading and dumping through the configuration document chosen,
// the options and the printed list.

#include "common/documentpart.h"
#include "equations/equationdoc.h"

#include <QDateTime>

#include <memory>
#include <string>
#include <vector>

class QPrinter;

namespace corvane::app {

class CEquationView;
class ViewTransferOwner;

class CEquationPart : public DocumentPart {
public:
    explicit CEquationPart(DocumentPartHost& host);
    ~CEquationPart() override;

    CEquationDoc& document() { return *doc_; }
    CEquationView* equationView() const { return view_; }

    DocumentKind kind() const override { return DocumentKind::EquationSet; }
    QWidget* view() override;
    void newDocument() override;
    FileResult load(const std::string& path) override;
    FileResult save(const std::string& path) override;
    std::string title() const override;
    std::string pathName() const override { return path_; }
    bool isModified() const override { return doc_->isModified(); }
    std::vector<PartCommand> commands() override;
    bool print(QWidget* parent, PrintAction action, const QString& printerName) override;
    int helpTopic() const override;
    bool busy() const override { return transfer_ != nullptr; }

    // "&Read Equations from Pellion.net": into a new document, shown once read.
    void read();
    // "&Dump Equations to Pellion.net".
    void dump();
    // The options dialog; OK stores the name and the flag.
    void editOptions();
    // Takes over a document read from a controller: untitled and modified.
    void adopt(CEquationDoc&& doc);

private:
    // The controller a read or dump talks to, with the transfer begun; none
    // while one runs or when the person chose none.
    CCorvaneDoc* beginTransfer();
    struct Transfer;
    void endTransfer();

    DocumentPartHost& host_;
    std::unique_ptr<CEquationDoc> doc_;
    std::string path_;
    CEquationView* view_ = nullptr;
    std::unique_ptr<Transfer> transfer_;
};

// The printed list: "<title> - Printed <date>", then from four line heights
// down every row's text; a new page once the position passes 55 line heights.
bool PaintEquations(QPrinter& printer, const std::string& title, const std::vector<std::string>& rows,
                    const QDateTime& when = QDateTime::currentDateTime());

void RegisterEquationPart(DocumentParts& parts);

} // namespace corvane::app
