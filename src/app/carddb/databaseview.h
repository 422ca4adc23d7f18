#pragma once
// `CDatabaseView`: the card list. One row per card with the columns ID Number,
// HID #, PIN, Field #1, Field #2 and Field #3 (widths as fractions of the
// view), then a blank row for a new card. Double click or Enter edits a row
// (adds on the blank row); Cut, Shift+Del or "." deletes; Find searches the
// records through the search dialog.

#include "common/finddialog.h"
#include "common/textsearch.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <array>
#include <functional>
#include <vector>

namespace corvane {
class CDatabase;
class Interaction;
} // namespace corvane

namespace corvane::app {

// The rows of a database as the view shows them, filled at once from the records.
class CDatabaseModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CDatabaseModel(const CDatabase& db, QObject* parent = nullptr);

    // Fills every row again from the document.
    void refill();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const CDatabase& db_;
    std::vector<std::array<QString, 6>> rows_;
};

class CDatabaseView : public QTableView, public CFindDialog::Owner {
    Q_OBJECT
public:
    CDatabaseView(CDatabase& doc, Interaction& interaction, QWidget* parent = nullptr);
    ~CDatabaseView() override;

    CDatabaseModel& rows() { return model_; }
    // Rebuilds every row, keeping the selected row index.
    void refresh();
    // The selected row (the blank row is Count()); -1 with none.
    int selectedRow() const;
    void selectRow(int row);
    bool recordSelected() const;

    // Edits the selected row, or adds a card on the blank row.
    void editRow(int row);
    void editSelected() { editRow(selectedRow()); }
    // Deletes the selected record; beeps on the blank row.
    void deleteSelected();
    // "&Find...": the search dialog, made once.
    void find();
    CFindDialog* findDialog() const { return findDialog_; }

    // "Card %d of %d" or "%d cards".
    QString positionText() const;
    // "%d bytes".
    QString sizeText() const;

    // Called after every change of the cards or the selection.
    std::function<void()> changed;
    // The short beep of deleting on the blank row (300 Hz, 300 ms where the
    // platform can; the system's beep here).
    std::function<void()> beep;

    void searchRequested(CFindDialog& dialog, SearchMode mode) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyColumnWidths();
    void notify();

    CDatabase& doc_;
    Interaction& interaction_;
    CDatabaseModel model_;
    CFindDialog* findDialog_ = nullptr;
    RowSearch search_;
};

} // namespace corvane::app
