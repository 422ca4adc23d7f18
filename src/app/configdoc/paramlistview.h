#pragma once
// The parameter list of a configuration window: the program codes of the
// document's current directory with their values, in one of four view modes.
// Double click or Enter edits the code of a row. A filter box above it finds
// codes across all directories instead, each shown with its directory.

#include "configdoc/configview.h"
#include "configdoc/paramfilter.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QIcon>
#include <QWidget>

#include <array>
#include <vector>

class QAbstractItemView;
class QAction;
class QLineEdit;
class QListView;
class QStackedWidget;
class QTreeView;

namespace corvane {
class CCorvaneDoc;
class ControllerLink;
class DBParam;
class Interaction;
class Settings;
} // namespace corvane

namespace corvane::app {

enum class ListViewMode { LargeIcons, SmallIcons, List, Details };

// The rows of the list as a table model; shared by the details and icon views.
class ParamListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ParamListModel(CCorvaneDoc& doc, QObject* parent = nullptr);

    // Refills for the directory; the "Sec. Lvl" column only when asked for.
    void fill(int directory, bool showSecurityLevel, int charSet);
    // Refills with the codes of every directory that pass the filter, with a
    // last column naming each one's directory.
    void fillFiltered(const ParamFilter& filter, bool showSecurityLevel, int charSet);
    void updateRow(int row);
    // Each row shows its directory's image (the icon modes) or none (details).
    void setIconsShown(bool shown);

    DBParam* param(int row) const;
    // The directory listed; -1 while the rows are a filter's.
    int directory() const { return directory_; }
    bool filtered() const { return filtered_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString valueText(const ParamRow& row) const;

    CCorvaneDoc& doc_;
    std::vector<ParamRow> rows_;
    void setCharSet(int charSet);

    int directory_ = -1;
    bool filtered_ = false;
    bool showLevel_ = false;
    int charSet_ = 0;
    QFont textFont_;
    bool iconsShown_ = false;
};

class CParamListView : public QWidget {
    Q_OBJECT
public:
    CParamListView(CCorvaneDoc& doc, ControllerLink& link, Settings& settings, Interaction& interaction,
                   QWidget* parent = nullptr);

    // Refills the list for the document's current directory.
    void refresh();

    void setViewMode(ListViewMode mode);
    ListViewMode viewMode() const { return mode_; }
    // Lays the icons out on their grid again.
    void arrange();

    ParamListModel* model() const { return model_; }
    QTreeView* detailsView() const { return details_; }
    QListView* iconView() const { return icons_; }
    QAbstractItemView* activeView() const;

    int rowCount() const { return model_->rowCount(); }
    int currentRow() const;
    void setCurrentRow(int row);
    int columnWidth(int column) const;
    // The text shown in a cell.
    QString cellText(int row, int column) const;
    bool showsSecurityLevel() const { return model_->columnCount() > kSecurityLevelColumn; }

    // Edits the code of a row; true when it changed.
    bool editRow(int row);

    // Gives the keyboard focus to the list.
    void focusList();

    // The filter box, and what it and "Changed from a new file" ask for.
    QLineEdit* filterBox() const { return filter_; }
    ParamFilter filter() const;
    bool isFiltering() const { return filter().active(); }
    // Empties the filter box and unchecks "Changed from a new file": the list
    // shows the current directory again.
    void clearFilter();
    // Ctrl+F: the focus to the filter box, its text selected.
    QAction* findAction() const { return findAction_; }
    // "Changed from a new file", checkable.
    QAction* changedOnlyAction() const { return changedOnly_; }

signals:
    // Tab or Shift+Tab pressed in the list.
    void tabPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColumnWidths();
    void fitLastColumn();
    void updateIcon();

    CCorvaneDoc& doc_;
    ControllerLink& link_;
    Settings& settings_;
    Interaction& interaction_;
    ParamListModel* model_;
    QStackedWidget* stack_;
    QTreeView* details_;
    QListView* icons_;
    ListViewMode mode_ = ListViewMode::Details;
    QLineEdit* filter_;
    QAction* findAction_;
    QAction* changedOnly_;
    static constexpr std::size_t kColumns = kParamListColumns.size() + 1; // and "Directory"
    std::array<int, kColumns> widths_{};  // what the person sized them to
    std::array<bool, kColumns> chosen_{}; // sized by the person
    bool applyingWidths_ = false;
};

} // namespace corvane::app
