#pragma once
// "Compare with Controller": the review window of what differs between a
// document and the controller of a configuration document's link. A row per
// difference; the ticked rows are written to the controller or taken into the
// document, and the window compares again. A row starts ticked unless it is
// an identity code or cannot be written; the person's ticks and unticks stay
// on the rows still there after each comparison.

#include "controllerfiles/controllerreview.h"

#include <QDialog>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace corvane::app {

class CCompareWindow : public QDialog {
    Q_OBJECT
public:
    // `target`: the configuration document whose link reaches the controller.
    CCompareWindow(CCorvaneDoc& target, CompareSubject& subject, Settings& settings, Interaction& ui,
                   std::optional<std::string> accessCode, QWidget* parent = nullptr);
    ~CCompareWindow() override;

    // Reads the controller (when `readController`, or when it was not read
    // yet), makes the document's side anew and compares; false when a side
    // could not be had (its message was shown).
    bool compare(bool readController);

    // Asks once, then writes the ticked rows to the controller and compares again.
    void writeSelected();
    // Takes the ticked rows into the document, then compares again.
    void takeSelected();

    QTreeWidget* rows() const { return rows_; }
    QPushButton* writeButton() const { return write_; }
    QPushButton* takeButton() const { return take_; }
    QString countText() const;
    QString statusText() const;
    const Comparison& comparison() const { return comparison_; }

private:
    void fill();
    void showCount();
    // A tick or an untick by the person, remembered for the row's later comparisons.
    void remember(QTreeWidgetItem* item, int column);
    std::vector<Difference> ticked() const;
    void say(const std::string& text, bool warning);
    // The outcome of the last write or take, below the count.
    void showStatus(const std::string& text);

    CCorvaneDoc& target_;
    CompareSubject& subject_;
    Settings& settings_;
    Interaction& ui_;
    std::optional<std::string> accessCode_;
    std::optional<Snapshot> controller_;
    std::optional<Snapshot> document_;
    Comparison comparison_;
    std::vector<std::string> notRead_; // codes the controller did not give at the last read
    std::map<std::string, bool> choices_; // the person's ticks by RowIdentity, of the rows shown
    bool filling_ = false;

    QLabel* count_;
    QLabel* status_;
    QTreeWidget* rows_;
    QPushButton* write_;
    QPushButton* take_;
};

// Reads the controller of `target`'s link and, when that worked, shows the
// review window of `subject` above `parent` until it is closed. The access
// code is asked first when a controller file is compared.
void CompareWithController(QWidget* parent, CCorvaneDoc& target, CompareSubject& subject, Settings& settings,
                           Interaction& ui);

} // namespace corvane::app
