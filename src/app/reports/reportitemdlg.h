#pragma once
// "Edit Report Item" and, for a display item, "Edit Display Item": line,
// column, item type, data register, value, format, and "Advanced..." (report
// items) or font and reverse video (display items). The dialog edits a copy;
// OK checks the copy and only then writes it into the item, whose new place
// the caller takes from line() and column().

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {
class CReport;
class Interaction;
class ReportItem;
} // namespace corvane

namespace corvane::app {

class CReportItemDlg : public QDialog {
    Q_OBJECT
public:
    // `target`: an item of `doc`, or a new one not yet in it.
    CReportItemDlg(const CReport& doc, ReportItem& target, Interaction& interaction, QWidget* parent = nullptr);
    ~CReportItemDlg() override;

    // The item as edited so far.
    const ReportItem& working() const { return *working_; }
    // The place typed, 0-based; valid once accepted.
    int line() const { return line_; }
    int column() const { return column_; }

    void accept() override;

    // The register chosen in "Select Data Item": the offset normalised, the
    // sample refreshed (the format reset when the register itself changed).
    void chooseRegister(std::uint32_t registerId);
    // "Advanced...".
    void openAdvanced();

    QLineEdit* lineField() const { return lineField_; }
    QLineEdit* columnField() const { return columnField_; }
    QComboBox* typeList() const { return type_; }
    QLabel* registerLabel() const { return register_; }
    QPushButton* changeButton() const { return change_; }
    QLineEdit* valueField() const { return value_; }
    // Under the value: that it is full, and how far the item runs past the
    // right edge at the typed column; empty when neither.
    QLabel* valueNote() const { return valueNote_; }
    QLineEdit* formatField() const { return format_; }
    QPushButton* advancedButton() const { return advanced_; }
    // Display items only; null for report items.
    QComboBox* fontList() const { return font_; }
    QCheckBox* reverseBox() const { return reverse_; }

private:
    void typeChosen(int index);
    void browseRegisters();
    void formatEdited();
    // Typed line, column, type, value (and format, font, reverse for a display) into the copy.
    void takeFields();
    // The copy into the fields and the enabling rules.
    void showItem();
    QString shown(const std::string& bytes) const;
    void showValueNote();

    const CReport& doc_;
    ReportItem& target_;
    Interaction& interaction_;
    std::unique_ptr<ReportItem> working_;
    std::string userText_;
    int line_ = 0;
    int column_ = 0;
    QLineEdit* lineField_ = nullptr;
    QLineEdit* columnField_ = nullptr;
    QComboBox* type_ = nullptr;
    QLabel* register_ = nullptr;
    QPushButton* change_ = nullptr;
    QLineEdit* value_ = nullptr;
    QLabel* valueNote_ = nullptr;
    QLineEdit* format_ = nullptr;
    QPushButton* advanced_ = nullptr;
    QComboBox* font_ = nullptr;
    QCheckBox* reverse_ = nullptr;
};

// "Advanced Item Options": the reference register, the offset choice, the
// print condition and the alternate print format of an item. It edits its own
// copy; chosen() holds the choices once OK passed the checks.
class CAdvancedItemDlg : public QDialog {
    Q_OBJECT
public:
    CAdvancedItemDlg(const ReportItem& item, Interaction& interaction, QWidget* parent = nullptr);
    ~CAdvancedItemDlg() override;

    const ReportItem& chosen() const { return *probe_; }
    void accept() override;

    // The reference chosen in "Select Data Item", offset normalised.
    void chooseReference(std::uint32_t registerId);

    QLabel* referenceLabel() const { return reference_; }
    QPushButton* changeButton() const { return change_; }
    QCheckBox* offsetBox() const { return offset_; }
    QComboBox* restrictionList() const { return restrictions_; }
    QLineEdit* formatField() const { return format_; }

private:
    void browseReference();
    void takeFields();
    void showReference();

    Interaction& interaction_;
    std::unique_ptr<ReportItem> probe_;
    QLabel* reference_ = nullptr;
    QPushButton* change_ = nullptr;
    QCheckBox* offset_ = nullptr;
    QComboBox* restrictions_ = nullptr;
    QLineEdit* format_ = nullptr;
};

} // namespace corvane::app
