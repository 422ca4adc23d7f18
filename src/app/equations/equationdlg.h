#pragma once
// "Edit Equation Line": edits a copy of one line (target, number, expression,
// disabled flag) with a keypad and the data item browser, and shows live
// whether the line is valid. OK leaves only with a valid line, and asks
// before a temporary another line already defines is defined again.

#include "equations/equation.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {
class Interaction;
struct DBEntry;
} // namespace corvane

namespace corvane::app {

class CEquationDlg : public QDialog {
    Q_OBJECT
public:
    // The captions of the keypad, in button order.
    static const std::vector<QString>& KeypadCaptions();

    // `set`: the document's lines, for the temporaries a line may use and
    // those already defined. `position`: the row of `set` being edited (the
    // expression takes the focus), or -1 for a new line.
    CEquationDlg(const CEquation& line, std::span<const CEquation> set, int position, Interaction& interaction,
                 QWidget* parent = nullptr);

    // The edited line; its text is the label once OK was accepted.
    const CEquation& line() const { return line_; }
    void accept() override;

    QComboBox* targetList() const { return target_; }
    QLineEdit* numberField() const { return number_; }
    QLineEdit* expressionField() const { return expression_; }
    QCheckBox* disableBox() const { return disable_; }
    QLabel* resultLabel() const { return result_; }
    // The warning of a temporary defined twice; empty otherwise.
    QLabel* warningLabel() const { return warning_; }
    QPushButton* keypadButton(const QString& caption) const;
    QPushButton* registerButton() const { return register_; }

    // Inserts a register token for the entry and offset chosen in the browser.
    void insertRegister(const DBEntry& entry, int offset);

private:
    void targetChosen(int target);
    void numberChanged();
    void expressionChanged();
    void insertText(const QString& text);
    void browseRegisters();
    // Takes the fields over, normalises and validates; the result shows the label.
    bool validate();

    CEquation line_;
    std::vector<CEquation> set_;
    int position_;
    Interaction& interaction_;
    QComboBox* target_ = nullptr;
    QLineEdit* number_ = nullptr;
    QLineEdit* expression_ = nullptr;
    QCheckBox* disable_ = nullptr;
    QLabel* result_ = nullptr;
    QLabel* warning_ = nullptr;
    QPushButton* register_ = nullptr;
    std::vector<QPushButton*> keypad_;
};

// "Equation Set Options": the set's name and "Disable all initially at download".
class CEquationOptionsDlg : public QDialog {
    Q_OBJECT
public:
    CEquationOptionsDlg(const std::string& name, bool disableAll, QWidget* parent = nullptr);
    std::string name() const;
    bool disableAll() const;
    QLineEdit* nameField() const { return name_; }
    QCheckBox* disableAllBox() const { return disableAll_; }

private:
    QLineEdit* name_;
    QCheckBox* disableAll_;
};

} // namespace corvane::app
