#pragma once
// "Select Data Item": picks a register of the data dictionary from a tree of
// the offered categories, with its offset (and arm). "&Search..." searches the
// node texts through the find dialog.

#include "common/finddialog.h"
#include "dictionary/dataitemtree.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace corvane {
class Interaction;
}

namespace corvane::app {

struct DataItemRequest {
    std::optional<std::uint32_t> preselect{}; // register id whose node is selected at first
    int offset = 0;                         // shown for an entry with several instances
    int arms = 1;                           // the arm field shows with more than one
    int arm = 1;
    bool excludeTextRegisters = false;
};

struct DataItemChoice {
    const DBEntry* entry = nullptr; // none when a category node was chosen
    int offset = 0;                 // as typed
    int arm = 1;
    std::uint32_t registerId = 0;   // entry and normalised offset; 0 without an entry
};

class CDataItemDialog : public QDialog, private CFindDialog::Owner {
    Q_OBJECT
public:
    CDataItemDialog(const DataItemRequest& request, Interaction& interaction, QWidget* parent = nullptr);

    // Valid after OK.
    const DataItemChoice& choice() const { return choice_; }
    void accept() override;

    const DataItemTree& dataItems() const { return tree_; }
    QTreeWidget* tree() const { return treeWidget_; }
    QTreeWidgetItem* itemOfNode(int node) const { return items_[static_cast<std::size_t>(node)]; }
    QLabel* offsetLabel() const { return offsetLabel_; }
    QLineEdit* offsetField() const { return offset_; }
    QLabel* armLabel() const { return armLabel_; }
    QLineEdit* armField() const { return arm_; }
    QPushButton* searchButton() const { return search_; }
    // The search dialog, once "&Search..." has opened it.
    CFindDialog* findDialog() const { return findDialog_; }

private:
    void searchRequested(CFindDialog& dialog, SearchMode mode) override;
    void openSearch();
    std::optional<int> currentNode() const;
    const DBEntry* currentEntry() const;
    void showOffsetRule();

    Interaction& interaction_;
    DataItemTree tree_;
    DataItemSearchRows rows_;
    RowSearch rowSearch_{RowSearch::Anchor::CurrentRow};
    DataItemChoice choice_;
    int arms_;
    std::vector<QTreeWidgetItem*> items_;
    QTreeWidget* treeWidget_ = nullptr;
    QLabel* offsetLabel_ = nullptr;
    QLineEdit* offset_ = nullptr;
    QLabel* armLabel_ = nullptr;
    QLineEdit* arm_ = nullptr;
    QPushButton* search_ = nullptr;
    CFindDialog* findDialog_ = nullptr;
};

} // namespace corvane::app
