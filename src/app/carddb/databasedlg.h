#pragma once
// The card editor's dialogs: "Edit Database Record" (raw card data, PIN and
// three fields, checked on OK) and "HID Card Data Encoding" (facility code
// and card number turned into raw card data).

#include "carddb/carddatabase.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace corvane {
class Interaction;
}

namespace corvane::app {

class CDatabaseRecordDlg : public QDialog {
    Q_OBJECT
public:
    CDatabaseRecordDlg(const CardEntry& entry, Interaction& interaction, QWidget* parent = nullptr);

    // The texts as they stand.
    CardEntry entry() const;

    QLineEdit* rawDataField() const { return raw_; }
    QLineEdit* pinField() const { return pin_; }
    QLineEdit* field(int n) const { return fields_[n - 1]; }
    QPushButton* hidButton() const { return hid_; }

    // "< Enter in HID Format...": the HID dialog filled from the raw card data.
    void enterHid();
    // OK: the checks in order; the first refusal is shown and the dialog stays.
    void accept() override;

private:
    Interaction& interaction_;
    QLineEdit* raw_;
    QLineEdit* pin_;
    QLineEdit* fields_[3];
    QPushButton* hid_;
};

class CHidDlg : public QDialog {
    Q_OBJECT
public:
    // Filled from raw card data as DecodeHid reads it ("002070000" when empty).
    CHidDlg(const std::string& rawData, Interaction& interaction, QWidget* parent = nullptr);

    // The raw card data of the numbers typed (always the 26-bit encoding).
    std::string rawData() const;

    QLineEdit* extendedField() const { return extended_; }
    QLineEdit* facilityField() const { return facility_; }
    QLineEdit* cardField() const { return card_; }
    QRadioButton* standardButton() const { return standard_; }
    QRadioButton* longButton() const { return long_; }

    // OK: each number in its range, else the standard message and the dialog stays.
    void accept() override;

private:
    Interaction& interaction_;
    QLineEdit* extended_;
    QLineEdit* facility_;
    QLineEdit* card_;
    QRadioButton* standard_;
    QRadioButton* long_;
};

} // namespace corvane::app
