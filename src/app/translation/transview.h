#pragma once
// `CTransView`: the list of the 1574 controller literals, each beside its
// translation, in the font of the translation's character set. A translation
// longer than its original is marked. Editing one text, the search through
// the "Search for Text" dialog and the reset text are handled here.

#include "common/finddialog.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QTreeView>

#include <functional>
#include <optional>

namespace corvane {
class CTranslation;
class Interaction;
} // namespace corvane

namespace corvane::app {

// The rows as the view shows them, read from the document on demand.
class CTransModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CTransModel(const CTranslation& doc, QObject* parent = nullptr) : QAbstractTableModel(parent), doc_(doc) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Every row read again (a read, a reset, another character set).
    void reload();
    void rowChanged(int row);

private:
    const CTranslation& doc_;
};

class CTransView : public QTreeView, public CFindDialog::Owner {
    Q_OBJECT
public:
    CTransView(CTranslation& doc, Interaction& interaction, QWidget* parent = nullptr);
    ~CTransView() override;

    // Rebuilds every row and takes the font of the document's character set.
    void refresh();
    int selectedRow() const;
    void selectRow(int row);

    // "Edit Text" on a row; true when the translation changed.
    bool editText(int row);
    // "&Find...": the search dialog, made on first use.
    void find();
    CFindDialog* findDialog() const { return findDialog_; }

    void searchRequested(CFindDialog& dialog, SearchMode mode) override;

    // Called after every change of the texts.
    std::function<void()> changed;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The originals fit, up to half the view; the translations take the rest.
    void fitColumns();
    CTranslation& doc_;
    Interaction& interaction_;
    CTransModel* model_;
    QPointer<CFindDialog> findDialog_;
    RowSearch rowSearch_;
};

} // namespace corvane::app
