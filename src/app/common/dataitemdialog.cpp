/*
 * Presents the data dictionary's DataItemTree as a two-level tree widget and returns the chosen
 * entry, offset, arm and register id. The tree's nodes are read in order: each category node opens
 * a top-level item and the entry nodes after it become its children, with items_ indexed by node
 * number. Moving the current item re-applies the offset field's label, enabled state and text from
 * the entry. accept() checks the typed offset and arm before filling the choice. The search dialog
 * searches node texts through DataItemSearchRows, starting from the current node.
 */
#include "common/dataitemdialog.h"

#include "common/interaction.h"
#include "common/numbertext.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace corvane::app {

namespace {

// Each item stores its node index under this role, which maps a clicked item back to
// tree_.nodes().
constexpr int kNodeRole = Qt::UserRole;

} // namespace

CDataItemDialog::CDataItemDialog(const DataItemRequest& request, Interaction& interaction, QWidget* parent)
    : QDialog(parent), interaction_(interaction), tree_(DataItemTree::Build(request.excludeTextRegisters)),
      rows_(tree_), arms_(request.arms)
{
    setWindowTitle(QStringLiteral("Select Data Item"));
    auto* layout = new QVBoxLayout(this);

    treeWidget_ = new QTreeWidget(this);
    treeWidget_->setObjectName(QStringLiteral("dataItems"));
    treeWidget_->setHeaderHidden(true);
    treeWidget_->setColumnCount(1);
    treeWidget_->setSelectionMode(QAbstractItemView::SingleSelection);
    treeWidget_->setMinimumSize(360, 320);
    QTreeWidgetItem* parentItem = nullptr;
    for (std::size_t i = 0; i < tree_.nodes().size(); ++i) {
        const DataItemTree::Node& node = tree_.nodes()[i];
        const QString text = QString::fromStdString(tree_.nodeText(node));
        // A node with entry below 0 is a category and becomes the parent for the entry nodes that
        // follow it.
        QTreeWidgetItem* item = node.entry < 0 ? (parentItem = new QTreeWidgetItem(treeWidget_, {text}))
                                               : new QTreeWidgetItem(parentItem, {text});
        item->setData(0, kNodeRole, static_cast<int>(i));
        items_.push_back(item);
    }
    layout->addWidget(treeWidget_, 1);

    auto* fields = new QGridLayout;
    offsetLabel_ = new QLabel(this);
    offsetLabel_->setObjectName(QStringLiteral("offsetLabel"));
    offset_ = new QLineEdit(QString::number(request.offset), this);
    offset_->setObjectName(QStringLiteral("offset"));
    offsetLabel_->setBuddy(offset_);
    fields->addWidget(offsetLabel_, 0, 0);
    fields->addWidget(offset_, 0, 1);
    armLabel_ = new QLabel(QStringLiteral("Arm:"), this);
    arm_ = new QLineEdit(QString::number(request.arm), this);
    arm_->setObjectName(QStringLiteral("arm"));
    armLabel_->setBuddy(arm_);
    fields->addWidget(armLabel_, 1, 0);
    fields->addWidget(arm_, 1, 1);
    // The arm row is shown only when there are at least two arms.
    armLabel_->setVisible(arms_ > 1);
    arm_->setVisible(arms_ > 1);
    offset_->setMaximumWidth(80);
    arm_->setMaximumWidth(80);
    fields->setColumnStretch(2, 1);
    layout->addLayout(fields);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    search_ = buttons->addButton(QStringLiteral("&Search..."), QDialogButtonBox::ActionRole);
    search_->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDataItemDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(search_, &QPushButton::clicked, this, &CDataItemDialog::openSearch);
    layout->addWidget(buttons);

    connect(treeWidget_, &QTreeWidget::currentItemChanged, this, [this] { showOffsetRule(); });
    std::optional<int> preselected;
    if (request.preselect)
        preselected = tree_.nodeOf(*request.preselect);
    // Setting the current item emits currentItemChanged, which fills the offset field; without a
    // preselected node it must be called by hand.
    if (preselected) {
        QTreeWidgetItem* item = itemOfNode(*preselected);
        treeWidget_->setCurrentItem(item);
        treeWidget_->scrollToItem(item);
    } else {
        showOffsetRule();
    }
    treeWidget_->setFocus();
}

std::optional<int> CDataItemDialog::currentNode() const
{
    const QTreeWidgetItem* item = treeWidget_->currentItem();
    // An item that is current but not selected counts as no choice.
    if (!item || !item->isSelected())
        return std::nullopt;
    return item->data(0, kNodeRole).toInt();
}

const DBEntry* CDataItemDialog::currentEntry() const
{
    const std::optional<int> node = currentNode();
    // Null when nothing is chosen or a category node is, giving a choice without an entry.
    return node ? tree_.entryAt(tree_.nodes()[static_cast<std::size_t>(*node)]) : nullptr;
}

void CDataItemDialog::showOffsetRule()
{
    const OffsetField field = OffsetFieldFor(currentEntry());
    offsetLabel_->setText(QString::fromStdString(field.label));
    offset_->setEnabled(field.enabled);
    // The text is replaced only when the rule supplies one; otherwise what was typed stays.
    if (field.text)
        offset_->setText(QString::fromStdString(*field.text));
}

void CDataItemDialog::accept()
{
    const DBEntry* entry = currentEntry();
    const std::string typedOffset = offset_->text().toStdString();
    // The offset is checked first, then the arm; the first failure shows its message and selects
    // that field for retyping.
    if (const Checked offset = CheckOffset(entry, typedOffset); !offset.ok()) {
        interaction_.showMessage(offset.message, "Corvane", MessageIcon::Warning);
        offset_->setFocus();
        offset_->selectAll();
        return;
    }
    const std::string typedArm = arm_->text().toStdString();
    if (const Checked arm = CheckArm(typedArm, arms_); !arm.ok()) {
        interaction_.showMessage(arm.message, "Corvane", MessageIcon::Warning);
        arm_->setFocus();
        arm_->selectAll();
        return;
    }
    choice_ = {};
    choice_.entry = entry;
    choice_.offset =
        entry && entry->instanceCount > 0 ? IntegerIn(typedOffset, 0, entry->instanceCount).value_or(0) : 0;
    // With a single arm the typed arm is ignored and the choice is arm 1.
    choice_.arm = arms_ > 1 ? IntegerIn(typedArm, 1, arms_).value_or(1) : 1;
    // The register id comes from the entry and the parsed offset, and is 0 without an entry.
    choice_.registerId = entry ? DataRegisterId(*entry, choice_.offset) : 0;
    QDialog::accept();
}

void CDataItemDialog::openSearch()
{
    // Made once, without the from-cursor and backward options.
    if (!findDialog_)
        findDialog_ = new CFindDialog(*this, this, SearchFeatures{.fromCursor = false, .backward = false});
    findDialog_->show();
    findDialog_->raise();
    findDialog_->activateWindow();
}

void CDataItemDialog::searchRequested(CFindDialog& dialog, SearchMode mode)
{
    if (mode == SearchMode::Created)
        return;
    // The search starts from the node current now, since the person may have moved since the last
    // search.
    rows_.current = currentNode();
    const std::optional<int> found = rowSearch_.run(rows_, dialog.request(), mode);
    if (!found) {
        interaction_.showMessage(std::string(kTextNotFound), "Corvane", MessageIcon::Information);
        return;
    }
    QTreeWidgetItem* item = itemOfNode(*found);
    treeWidget_->setCurrentItem(item);
    treeWidget_->scrollToItem(item);
}

} // namespace corvane::app
