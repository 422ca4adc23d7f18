/*
 * Shows the manual in a window, with a contents tree and a word search beside a text browser.
 * Pages are named as "file.html#anchor" relative to the manual folder. showPage turns such a name
 * into a local URL and loads it, and the browser's sourceChanged signal feeds back into
 * markInContents and the window title. search fills the results list from SearchManual and opens
 * the first hit. findNext then steps through the hits on the page and on to the next listed page.
 * ManualBrowser replaces a missing page with an explanation and puts separators between the pages'
 * top-bar links.
 */
#include "common/helpwindow.h"

#include "common/appicon.h"
#include "common/helptopics.h"
#include "common/manualindex.h"
#include "common/shell.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace corvane::app {

namespace {

// The item data slot that holds each entry's page name, used by both the contents tree and the
// results list.
constexpr int kPageRole = Qt::UserRole;

// "page.html#anchor" of an address in the manual's folder.
QString PageOf(const QString& folder, const QUrl& url)
{
    QString page = QDir(folder).relativeFilePath(url.toLocalFile());
    if (url.hasFragment())
        page += QLatin1Char('#') + url.fragment();
    return page;
}

} // namespace

QVariant ManualBrowser::loadResource(int type, const QUrl& name)
{
    // Only a local HTML page that does not exist is replaced; images and other resources fall
    // through to the base loader.
    if (type == QTextDocument::HtmlResource && name.isLocalFile() && !QFileInfo::exists(name.toLocalFile())) {
        const QFileInfo missing(name.toLocalFile());
        // The file name and folder are HTML-escaped because they are placed inside the page's
        // markup.
        return QStringLiteral("<h1>Page not found</h1><p>The manual has no page <b>%1</b> in %2.</p>"
                              "<p>Choose a page from the contents, or reinstall Corvane to restore the manual.</p>")
            .arg(missing.fileName().toHtmlEscaped(), QDir::toNativeSeparators(missing.absolutePath()).toHtmlEscaped());
    }
    QVariant loaded = QTextBrowser::loadResource(type, name);
    // Only raw page bytes are rewritten; anything the base loader has already decoded passes
    // through unchanged.
    if (type != QTextDocument::HtmlResource || loaded.typeId() != QMetaType::QByteArray)
        return loaded;
    // The pages' style sheet spaces the links of their top bar; this browser does not apply it.
    return QString::fromUtf8(loaded.toByteArray())
        .replace(QStringLiteral("</a><a "), QStringLiteral("</a>&nbsp;&nbsp;|&nbsp;&nbsp;<a "));
}

CHelpWindow::CHelpWindow(Shell& shell, const QString& manualFolder, QWidget* parent)
    : QMainWindow(parent), shell_(shell), folder_(manualFolder)
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Corvane Help"));

    browser_ = new ManualBrowser(this);
    browser_->setObjectName(QStringLiteral("helpPage"));
    browser_->setOpenExternalLinks(true);
    // Relative links in the pages resolve against the manual folder.
    browser_->setSearchPaths({folder_});

    contents_ = new QTreeWidget(this);
    contents_->setObjectName(QStringLiteral("helpContents"));
    contents_->setHeaderHidden(true);
    // Both activation (Enter or double-click) and a single click open the entry's page.
    connect(contents_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { showPage(item->data(0, kPageRole).toString()); });
    connect(contents_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { showPage(item->data(0, kPageRole).toString()); });

    searchField_ = new QLineEdit(this);
    searchField_->setObjectName(QStringLiteral("helpSearch"));
    searchField_->setPlaceholderText(QStringLiteral("Words to find"));
    searchField_->setClearButtonEnabled(true);
    auto* find = new QPushButton(QStringLiteral("&Search"), this);
    results_ = new QListWidget(this);
    results_->setObjectName(QStringLiteral("helpResults"));
    connect(searchField_, &QLineEdit::returnPressed, this, [this] {
        // Enter on an unchanged search that has results steps to the next hit; changed text, or no
        // results, runs a new search.
        if (searchField_->text() == searched_ && results_->count() > 0)
            findNext();
        else
            search(searchField_->text());
    });
    connect(find, &QPushButton::clicked, this, [this] { search(searchField_->text()); });
    connect(results_, &QListWidget::itemActivated, this, [this] { showResult(results_->currentRow()); });
    connect(results_, &QListWidget::itemClicked, this, [this] { showResult(results_->currentRow()); });

    auto* searchPane = new QWidget(this);
    auto* searchLayout = new QVBoxLayout(searchPane);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchField_, 1);
    searchRow->addWidget(find);
    searchLayout->addLayout(searchRow);
    searchLayout->addWidget(results_, 1);

    tabs_ = new QTabWidget(this);
    QTabWidget* tabs = tabs_;
    tabs->setObjectName(QStringLiteral("helpTabs"));
    tabs->addTab(contents_, QStringLiteral("&Contents"));
    tabs->addTab(searchPane, QStringLiteral("Sea&rch"));

    auto* splitter = new QSplitter(this);
    splitter->addWidget(tabs);
    splitter->addWidget(browser_);
    splitter->setStretchFactor(1, 1);
    // Starting widths; the browser's stretch factor gives it all extra width.
    splitter->setSizes({260, 740});
    setCentralWidget(splitter);

    QToolBar* bar = addToolBar(QStringLiteral("Help"));
    bar->setObjectName(QStringLiteral("helpToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto add = [&](const QString& text, const QString& name, const char* icon, QStyle::StandardPixmap fallback,
                   const QKeySequence& key) {
        QAction* a = bar->addAction(AppIcon(icon, fallback), text);
        a->setObjectName(name);
        a->setShortcut(key);
        return a;
    };
    QAction* back =
        add(QStringLiteral("&Back"), QStringLiteral("Back"), "back", QStyle::SP_ArrowBack, QKeySequence::Back);
    QAction* forward =
        add(QStringLiteral("&Forward"), QStringLiteral("Forward"), "forward", QStyle::SP_ArrowForward,
            QKeySequence::Forward);
    QAction* home = add(QStringLiteral("&Home"), QStringLiteral("Home"), "contents", QStyle::SP_DirHomeIcon, {});
    QAction* next = add(QStringLiteral("Find &Next"), QStringLiteral("Find Next"), "find",
                        QStyle::SP_FileDialogContentsView, QKeySequence::FindNext);
    bar->addSeparator();
    QAction* external = add(QStringLiteral("&Open in Browser"), QStringLiteral("Open in Browser"), "browser",
                            QStyle::SP_DesktopIcon, {});
    // Back and Forward start disabled and then follow the browser's history signals.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(home, &QAction::triggered, this, [this] { showPage(QStringLiteral("index.html")); });
    connect(next, &QAction::triggered, this, &CHelpWindow::findNext);
    connect(external, &QAction::triggered, this, &CHelpWindow::openInBrowser);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        markInContents(url);
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Corvane Help") : QStringLiteral("Corvane Help - ") + title);
    });

    // Creates the status bar now, so it is part of the first layout.
    statusBar();
    buildContents();
    resize(1000, 700);
}

QAction* CHelpWindow::action(const QString& name) const
{
    // Looks an action up by object name, such as "Find Next", and returns null when none matches.
    for (QAction* a : findChildren<QAction*>())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

void CHelpWindow::buildContents()
{
    for (const ManualPage& page : ManualContents(folder_.toStdString())) {
        auto* item = new QTreeWidgetItem(contents_, {QString::fromStdString(page.title)});
        const QString file = QString::fromStdString(page.file);
        item->setData(0, kPageRole, file);
        for (const ManualHeading& heading : page.headings) {
            auto* child = new QTreeWidgetItem(item, {QString::fromStdString(heading.title)});
            child->setData(0, kPageRole, file + QLatin1Char('#') + QString::fromStdString(heading.anchor));
        }
    }
    // With an empty or missing manual, the tree shows one placeholder item with no page; showPage
    // ignores it because its page name is empty.
    if (contents_->topLevelItemCount() == 0)
        new QTreeWidgetItem(contents_, {QStringLiteral("No manual in %1").arg(QDir::toNativeSeparators(folder_))});
}

void CHelpWindow::markInContents(const QUrl& shown)
{
    // The heading shown, else its page.
    const QString page = PageOf(folder_, shown);
    // The file part before '#' finds the page item, and that item's children are then searched for
    // the exact anchor.
    const QString file = page.section(QLatin1Char('#'), 0, 0);
    QTreeWidgetItem* mark = nullptr;
    // Stops at the first page item whose file matches.
    for (int i = 0; i < contents_->topLevelItemCount() && !mark; ++i) {
        QTreeWidgetItem* item = contents_->topLevelItem(i);
        if (item->data(0, kPageRole).toString() != file)
            continue;
        mark = item;
        for (int j = 0; j < item->childCount(); ++j)
            if (item->child(j)->data(0, kPageRole).toString() == page)
                mark = item->child(j);
    }
    // A page that is not in the contents leaves the selection as it was.
    if (!mark)
        return;
    // Signals are blocked, so moving the selection here emits nothing back into the window.
    const QSignalBlocker quiet(contents_);
    contents_->setCurrentItem(mark);
    contents_->scrollToItem(mark);
}

void CHelpWindow::showPage(const QString& page)
{
    if (page.isEmpty())
        return;
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    // Example: "terminal.html#cmd-PV" loads terminal.html from the folder with fragment cmd-PV,
    // while a name without '#' loads the whole file.
    QUrl url = QUrl::fromLocalFile(folder_ + QLatin1Char('/') + page.left(hash < 0 ? page.size() : hash));
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    // When the page is already shown, it is reloaded before setSource is called.
    if (url == browser_->source())
        browser_->reload();
    browser_->setSource(url);
    if (hash >= 0)
        browser_->scrollToAnchor(url.fragment());
    // A new page clears any earlier search or browser message from the status bar.
    statusBar()->clearMessage();
}

void CHelpWindow::showTopic(int topic)
{
    // A topic number maps to a page through HelpPage and then loads like any other page.
    showPage(QString::fromStdString(HelpPage(topic)));
}

QString CHelpWindow::currentPage() const
{
    return PageOf(folder_, browser_->source());
}

bool CHelpWindow::search(const QString& words)
{
    results_->clear();
    searched_ = words;
    // Keeps the field in step when the search comes from code rather than from typing.
    if (searchField_->text() != words)
        searchField_->setText(words);
    const std::vector<ManualMatch> matches = SearchManual(folder_.toStdString(), words.toStdString());
    for (const ManualMatch& m : matches) {
        auto* item = new QListWidgetItem(
            QStringLiteral("%1 (%2)").arg(QString::fromStdString(m.title)).arg(m.count), results_);
        item->setData(kPageRole, QString::fromStdString(m.file));
    }
    if (matches.empty()) {
        statusBar()->showMessage(QStringLiteral("No page of the manual holds \"%1\".").arg(words.simplified()));
        return false;
    }
    statusBar()->showMessage(QStringLiteral("%1 page(s) found.").arg(matches.size()));
    // A hit switches to the Search tab (index 1) and opens the first result; with no hit, the tab
    // and the shown page stay as they were.
    tabs_->setCurrentIndex(1);
    results_->setCurrentRow(0);
    showResult(0);
    return true;
}

void CHelpWindow::showResult(int row)
{
    QListWidgetItem* item = results_->item(row);
    if (!item)
        return;
    showPage(item->data(kPageRole).toString());
    // Starts from the top of the new page, so findNext marks the first occurrence.
    browser_->moveCursor(QTextCursor::Start);
    findNext();
}

void CHelpWindow::findNext()
{
    // The words as typed where the page has them so, else the first word.
    QString word = searched_.simplified();
    // Example: for "serial port", a page that holds "serial" but not the whole phrase highlights
    // "serial" instead.
    if (!browser_->toPlainText().contains(word, Qt::CaseInsensitive))
        word = word.section(QLatin1Char(' '), 0, 0);
    // An empty search does nothing, and a found occurrence is selected and ends the step.
    if (word.isEmpty() || browser_->find(word))
        return;
    // Past the last place on this page: the next page found, else from the top again.
    const int next = results_->currentRow() + 1;
    // On the last result, the same page wraps to its top and finds the first occurrence again.
    if (next < results_->count()) {
        results_->setCurrentRow(next);
        showResult(next);
        return;
    }
    browser_->moveCursor(QTextCursor::Start);
    browser_->find(word);
}

void CHelpWindow::openInBrowser()
{
    const QString address = browser_->source().toString();
    // The page's file URL goes to the shell; when that fails, the window says so in the status bar
    // and keeps showing the page.
    if (!shell_.open(address.toStdString()))
        statusBar()->showMessage(QStringLiteral("No web browser opened %1; the manual stays here.").arg(address));
}

} // namespace corvane::app
