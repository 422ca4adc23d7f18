#pragma once
// The equation set in a document frame: its view, its .EQB file, the line
// commands, reading and dumping through the configuration document chosen,
// the options and the printed list.

#include "designer/designerpart.h"
#include "equations/equationdoc.h"

#include <QDateTime>

#include <memory>
#include <string>
#include <vector>

class QPrinter;

namespace corvane::app {

class CEquationView;

class CEquationPart : public DesignerPart<CEquationDoc, &SaveEquationFile> {
public:
    explicit CEquationPart(DocumentPartHost& host);

    CEquationView* equationView() const { return view_; }

    QWidget* view() override;
    void newDocument() override;
    FileResult load(const std::string& path) override;
    std::vector<PartCommand> commands() override;
    bool print(QWidget* parent, PrintAction action, const QString& printerName) override;

    // The options dialog; OK stores the name and the flag.
    void editOptions();
    void adopt(std::unique_ptr<CEquationDoc> doc) override;

private:
    FileChoice<CEquationDoc> transferFile() const override;
    CEquationView* view_ = nullptr;
};

// The printed list: "<title> - Printed <date>", then from four line heights
// down every row's text; a new page once the position passes 55 line heights.
bool PaintEquations(QPrinter& printer, const std::string& title, const std::vector<std::string>& rows,
                    const QDateTime& when = QDateTime::currentDateTime());

void RegisterEquationPart(DocumentParts& parts);

} // namespace corvane::app
