#pragma once
// The card database in a document frame: its list, its card file, the Edit
// commands (edit, cut, find, import, read and dump through the configuration
// document chosen), the status panes and the printed listing.

#include "carddb/carddatabase.h"
#include "designer/designerpart.h"

#include <QDateTime>

#include <memory>
#include <string>
#include <vector>

class QPrinter;

namespace corvane::app {

class CDatabaseView;

class CDatabasePart : public DesignerPart<CDatabase, &SaveCardFile> {
public:
    explicit CDatabasePart(DocumentPartHost& host);
    ~CDatabasePart() override;

    CDatabaseView* databaseView() const { return view_; }

    QWidget* view() override;
    void newDocument() override;
    FileResult load(const std::string& path) override;
    std::vector<PartCommand> commands() override;
    bool print(QWidget* parent, PrintAction action, const QString& printerName) override;

    // "&Import Cards...": a CSV file, all its cards or none.
    void importCards();
    void adopt(std::unique_ptr<CDatabase> doc) override;
    // The status panes: "Card %d of %d" / "%d cards" and "%d bytes".
    void showPanes();

private:
    FileChoice<CDatabase> transferFile() const override;
    void changed();

    CDatabaseView* view_ = nullptr;
};

// The listing: "<title> - <time>" at the top, then from four lines down one
// line per card (raw card data, fields 1 to 3 at characters 0, 14, 28 and
// 42); a new page after 55 lines.
bool PaintCardListing(QPrinter& printer, const std::string& title, const std::vector<std::string>& records,
                      const QDateTime& when = QDateTime::currentDateTime());

void RegisterCardDatabasePart(DocumentParts& parts);

} // namespace corvane::app
