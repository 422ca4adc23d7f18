#pragma once
// "Compare with Controller": the review window of what differs between a
// document and the controller of a configuration document's link. A row per
// difference, each ticked; the ticked rows are written to the controller or
// taken into the document, and the window compares again.

#include "controllerfiles/controllerreview.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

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

    // Writes the ticked rows to the controller, then compares again.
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
