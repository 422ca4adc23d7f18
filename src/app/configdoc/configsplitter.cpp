#include "configdoc/configsplitter.h"

#include "configdoc/corvanedoc.h"

#include <QScrollBar>

namespace corvane::app {

CConfigSplitter::CConfigSplitter(CCorvaneDoc& doc, ControllerLink& link, Settings& settings, Interaction& interaction,
                                 QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), doc_(doc), tree_(new CDirectoryTreeView(doc, this)),
      list_(new CParamListView(doc, link, settings, interaction, this))
{
    setObjectName(QStringLiteral("configSplitter"));
    addWidget(tree_);
    addWidget(list_);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    setChildrenCollapsible(false);
    tree_->resize(170, 60);
    list_->resize(400, 80);
    setSizes({170, 400});

    connect(tree_, &CDirectoryTreeView::tabPressed, list_, &CParamListView::focusList);
    connect(list_, &CParamListView::tabPressed, tree_, [this] { tree_->setFocus(Qt::TabFocusReason); });
    // A directory change refills the list even when nothing else passes the document's update on.
    // Choosing a directory while filtering ends the filter.
    connect(tree_, &CDirectoryTreeView::directoryChanged, this, [this](int directory) {
        if (list_->isFiltering())
            list_->clearFilter();
        else if (list_->model()->directory() != directory)
            refresh();
    });
    // Without a frame of its own the window follows the document itself.
    if (!doc_.onViewsChanged) {
        doc_.onViewsChanged = [this] { refresh(); };
        ownsViewsHook_ = true;
    }
}

CConfigSplitter::~CConfigSplitter()
{
    if (ownsViewsHook_)
        doc_.onViewsChanged = nullptr;
}

void CConfigSplitter::refresh()
{
    if (refreshing_)
        return;
    refreshing_ = true;
    // The first update builds the tree, whose first selection sets the current directory.
    if (!tree_->isBuilt())
        tree_->build();
    else if (doc_.currentDirectory() < 0)
        tree_->selectDirectory(kFirstSelectedDirectory); // a new document starts where a new tree does
    list_->refresh();
    refreshing_ = false;
}

void CConfigSplitter::setListViewMode(ListViewMode mode)
{
    list_->setViewMode(mode);
}

void CConfigSplitter::arrange()
{
    list_->arrange();
}

void CConfigSplitter::showEvent(QShowEvent* event)
{
    QSplitter::showEvent(event);
    if (!tree_->isBuilt())
        refresh();
    if (!widthsFitted_) {
        // The folder names show whole from the start.
        widthsFitted_ = true;
        const QList<int> shown = sizes();
        const int fit = static_cast<const QAbstractItemView*>(tree_)->sizeHintForColumn(0) + 2 * tree_->frameWidth() +
                        tree_->verticalScrollBar()->sizeHint().width();
        if (shown.size() == 2 && shown[0] < fit && shown[0] + shown[1] > 2 * fit)
            setSizes({fit, shown[0] + shown[1] - fit});
    }
}

} // namespace corvane::app
