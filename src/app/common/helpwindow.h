#pragma once
// The user manual in a window of the program's own: contents, Back and
// Forward, a search over every page, and "Open in Browser".

#include <QMainWindow>
#include <QTextBrowser>

class QAction;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTreeWidget;

namespace corvane {
class Shell;
}

namespace corvane::app {

// Shows the manual's pages; a page that is not there says so in its place.
class ManualBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl& name) override;
};

class CHelpWindow : public QMainWindow {
    Q_OBJECT
public:
    CHelpWindow(Shell& shell, const QString& manualFolder, QWidget* parent = nullptr);

    // "page.html#anchor", relative to the manual's folder.
    void showPage(const QString& page);
    void showTopic(int topic);
    // The page shown, as showPage takes it.
    QString currentPage() const;

    // Lists the pages that hold every word, shows the first and marks the
    // word there; false when no page holds them (the status bar says so).
    bool search(const QString& words);
    // The next place of the searched word, on this page or the next found one.
    void findNext();

    ManualBrowser* browser() const { return browser_; }
    QTreeWidget* contents() const { return contents_; }
    QLineEdit* searchField() const { return searchField_; }
    QListWidget* searchResults() const { return results_; }
    QAction* action(const QString& name) const;

private:
    void buildContents();
    void markInContents(const QUrl& shown);
    void openInBrowser();
    void showResult(int row);

    Shell& shell_;
    QString folder_;
    ManualBrowser* browser_;
    QTabWidget* tabs_;
    QTreeWidget* contents_;
    QLineEdit* searchField_;
    QListWidget* results_;
    QString searched_;
};

} // namespace corvane::app
