#pragma once
// The translation in a document frame: its view, its .LGB file (an older one
// backed up and saved at its first display), Find, reading and dumping
// through the configuration document chosen, the options, the printed list,
// and the counts in the status bar.

#include "designer/designerpart.h"
#include "translation/translation.h"

#include <QDateTime>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QPrinter;

namespace corvane::app {

class CTransView;

class CTranslationPart : public DesignerPart<CTranslation, &SaveTranslationFile> {
public:
    explicit CTranslationPart(DocumentPartHost& host);

    CTransView* transView() const { return view_; }

    QWidget* view() override;
    void newDocument() override;
    FileResult load(const std::string& path) override;
    std::vector<PartCommand> commands() override;
    bool print(QWidget* parent, PrintAction action, const QString& printerName) override;

    // "Translation Options"; OK stores the name and a changed character set.
    void editOptions();
    void adopt(std::unique_ptr<CTranslation> doc) override;

    // "12 of 1574 translated, 3 too long", as the status bar shows it.
    QString countsText() const;

private:
    FileChoice<CTranslation> transferFile() const override;
    void changed();
    void updateCounts();

    CTransView* view_ = nullptr;
};

// The printed list: "<title> - <date>", then from four line heights down each
// literal beside its translation ("%-38.38s   %-38.38s"); a new page once the
// position passes 55 line heights.
bool PaintTranslation(QPrinter& printer, const std::string& title, const std::vector<std::pair<QString, QString>>& rows,
                      const QDateTime& when = QDateTime::currentDateTime());

void RegisterTranslationPart(DocumentParts& parts);

} // namespace corvane::app
