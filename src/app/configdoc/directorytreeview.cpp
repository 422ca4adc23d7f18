/*
 * Builds and drives the configuration window's directory tree. The tree is built once from the
 * DirectoryTreeItems table, with icons loaded from embedded SVGs and cached for both tree and list
 * sizes. Selecting an item sets the document's current directory when it differs and always emits
 * directoryChanged. Tab and Backtab are turned into tabPressed instead of moving focus.
 */
#include "configdoc/directorytreeview.h"

#include "configdoc/configview.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/paneselection.h"

#include <QImageReader>
#include <QKeyEvent>

#include <array>

// Resources of a static library are registered by hand.
static void InitTreeResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this helper sits at global
    // scope.
    Q_INIT_RESOURCE(tree);
}

namespace corvane::app {

namespace {

// Listed in image-index order; index i is loaded from ":/tree/<name>.svg".
constexpr std::array<const char*, kTreeImageCount> kTreeImageFiles = {
    "folder", "general", "meter", "blend", "arm", "product",
    "alarm", "comm", "recipe", "display", "report", "equation",
};

} // namespace

QIcon TreeImage(int index)
{
    // An out-of-range index gives a null icon.
    if (index < 0 || index >= kTreeImageCount)
        return {};
    // Filled on the first valid call and kept for the rest of the program.
    static std::array<QIcon, kTreeImageCount> icons;
    static bool loaded = false;
    if (!loaded) {
        InitTreeResources();
        for (int i = 0; i < kTreeImageCount; ++i) {
            const QString path = QStringLiteral(":/tree/%1.svg").arg(QLatin1String(kTreeImageFiles[i]));
            // Drawn at 16 x 16 for the tree and at 32 x 32 for the list's large icons.
            QIcon icon;
            // Two pixmaps let the icon pick the nearer size for a 16 x 16 tree or 32 x 32 large
            // icons.
            for (int size : {16, 32}) {
                QImageReader reader(path);
                reader.setScaledSize(QSize(size, size));
                const QImage image = reader.read();
                // A file that cannot be read leaves that size out; with neither size loaded the
                // icon is null.
                if (!image.isNull())
                    icon.addPixmap(QPixmap::fromImage(image));
            }
            icons[static_cast<std::size_t>(i)] = icon;
        }
        loaded = true;
    }
    return icons[static_cast<std::size_t>(index)];
}

int TreeImageOfDirectory(int directory)
{
    // A linear search through the table; -1 when no entry has that directory.
    for (const TreeItemInfo& info : DirectoryTreeItems())
        if (info.directory == directory)
            return info.image;
    return -1;
}

CDirectoryTreeView::CDirectoryTreeView(CCorvaneDoc& doc, QWidget* parent) : QTreeWidget(parent), doc_(doc)
{
    setObjectName(QStringLiteral("directoryTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    QFont font(QStringLiteral("MS Sans Serif"));
    // The style hint lets a sans-serif font take over where that family is not installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(9);
    setFont(font);
    GreySelectionWithoutFocus(*this);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CDirectoryTreeView::onSelectionChanged);
}

void CDirectoryTreeView::build()
{
    if (isBuilt())
        return;
    {
        // No selection signal fires while items are made, so the document is not changed midway
        // through the build.
        const QSignalBlocker blocker(this);
        // Indexed by directory number: each parent must come earlier in the table than its
        // children, and every directory number must be below 24.
        std::array<QTreeWidgetItem*, 24> byDirectory{};
        for (const TreeItemInfo& info : DirectoryTreeItems()) {
            QTreeWidgetItem* item = info.parentDirectory < 0
                                        ? new QTreeWidgetItem(this)
                                        : new QTreeWidgetItem(byDirectory[static_cast<std::size_t>(info.parentDirectory)]);
            item->setText(0, QString::fromStdString(info.text));
            item->setData(0, Qt::UserRole, info.directory);
            item->setIcon(0, TreeImage(info.image));
            byDirectory[static_cast<std::size_t>(info.directory)] = item;
        }
        // Directory 0's item must be in the table; it starts expanded.
        byDirectory[0]->setExpanded(true);
    }
    const int current = doc_.currentDirectory();
    // This runs after the blocker has ended, so the selection is reported and sets the document's
    // directory.
    selectDirectory(current >= 0 ? current : kFirstSelectedDirectory);
}

QTreeWidgetItem* CDirectoryTreeView::itemOfDirectory(int directory) const
{
    // The iterator needs a non-const tree. It walks every item in order and returns the first
    // match.
    QTreeWidgetItemIterator it(const_cast<CDirectoryTreeView*>(this));
    for (; *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == directory)
            return *it;
    return nullptr;
}

void CDirectoryTreeView::selectDirectory(int directory)
{
    QTreeWidgetItem* item = itemOfDirectory(directory);
    if (!item)
        return;
    // Selecting an item that is already current changes nothing and emits no signal, so the
    // handler is called directly to still announce the directory.
    if (currentItem() == item && item->isSelected()) {
        onSelectionChanged();
        return;
    }
    setCurrentItem(item);
}

void CDirectoryTreeView::onSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    const int directory = selected.front()->data(0, Qt::UserRole).toInt();
    // The document is written only when the value differs, but listeners are told either way.
    if (directory != doc_.currentDirectory())
        doc_.setCurrentDirectory(directory);
    emit directoryChanged(directory);
}

// Tab is handled here because QWidget::event uses it for focus moves before keyPressEvent would
// see it.
bool CDirectoryTreeView::event(QEvent* event)
{
    // Tab goes to the list, not along the window's focus chain.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            emit tabPressed();
            return true;
        }
    }
    return QTreeWidget::event(event);
}

} // namespace corvane::app
