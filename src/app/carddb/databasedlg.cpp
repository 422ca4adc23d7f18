/*
 * Builds the card editor's two dialogs. CDatabaseRecordDlg shows a CardEntry's raw card data, PIN
 * and three extra fields; entry() reads the current texts back, and accept() keeps the dialog open
 * while CheckCardEntry refuses them. Its HID button opens CHidDlg on the raw text as it stands,
 * and when that dialog is accepted, its rawData() replaces the raw field. CHidDlg decodes raw data
 * into extended, facility and card numbers, checks each against its maximum on OK, and encodes
 * only the facility code and card number back.
 */
#include "carddb/databasedlg.h"

#include "common/help.h"
#include "common/helptopics.h"
#include "common/interaction.h"
#include "common/numbertext.h"
#include "configdoc/editprogramcode.h"
#include "dictionary/dataitemtree.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvane::app {

namespace {

// A narrow line edit carrying the given object name; the caller fills its text.
QLineEdit* NumberField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setMaximumWidth(100);
    return field;
}

// The field's text as IntegerIn reads it within 0..highest; an empty result means the text was
// refused.
std::optional<int> ParseField(const QLineEdit* field, int highest)
{
    return IntegerIn(field->text().toStdString(), 0, highest);
}

} // namespace

CDatabaseRecordDlg::CDatabaseRecordDlg(const CardEntry& entry, Interaction& interaction, QWidget* parent)
    : QDialog(parent), interaction_(interaction)
{
    setObjectName(QStringLiteral("databaseRecordDialog"));
    setWindowTitle(QStringLiteral("Edit Database Record"));
    SetHelpTopic(this, helptopic::CardRecord);

    raw_ = new QLineEdit(QString::fromStdString(entry.rawData), this);
    raw_->setObjectName(QStringLiteral("rawData"));
    QFont listFont(QStringLiteral("HVD Bold"));
    listFont.setBold(true);
    raw_->setFont(listFont);
    hid_ = new QPushButton(QStringLiteral("< Enter in HID Format..."), this);
    hid_->setObjectName(QStringLiteral("hidButton"));
    // Keeps this button from becoming the dialog's default, so Enter in a field presses OK instead
    // of opening the HID dialog.
    hid_->setAutoDefault(false);
    connect(hid_, &QPushButton::clicked, this, &CDatabaseRecordDlg::enterHid);
    pin_ = new QLineEdit(QString::fromStdString(entry.pin), this);
    pin_->setObjectName(QStringLiteral("pin"));
    pin_->setMaximumWidth(100);

    auto* rawRow = new QHBoxLayout;
    rawRow->addWidget(raw_, 1);
    rawRow->addWidget(hid_);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Raw Card Data:"), rawRow);
    form->addRow(QStringLiteral("PIN #:"), pin_);

    auto* group = new QGroupBox(QStringLiteral("Additional data fields associated with this card"), this);
    auto* groupForm = new QFormLayout(group);
    // Pointers keep the entry's three fields in order, so the loop gives field N the object name
    // fieldN and the label "Field N:".
    const std::string* texts[] = {&entry.field1, &entry.field2, &entry.field3};
    for (int i = 0; i < 3; ++i) {
        fields_[i] = new QLineEdit(QString::fromStdString(*texts[i]), group);
        fields_[i]->setObjectName(QStringLiteral("field%1").arg(i + 1));
        groupForm->addRow(QStringLiteral("Field %1:").arg(i + 1), fields_[i]);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addWidget(OkCancelHelpButtons(this, helptopic::CardRecord));
    // The width is set to 460 while the height follows the layout's size hint.
    resize(460, sizeHint().height());
    raw_->setFocus();
}

CardEntry CDatabaseRecordDlg::entry() const
{
    // Built in CardEntry's order, matching what the constructor read: raw data, PIN, then fields 1
    // to 3, with no checking here.
    return {raw_->text().toStdString(), pin_->text().toStdString(), fields_[0]->text().toStdString(),
            fields_[1]->text().toStdString(), fields_[2]->text().toStdString()};
}

void CDatabaseRecordDlg::enterHid()
{
    // Starts from the raw text as typed now, not as it was when this dialog opened; on Cancel the
    // raw field is left as it was.
    CHidDlg dialog(raw_->text().toStdString(), interaction_, this);
    if (dialog.exec() == QDialog::Accepted)
        raw_->setText(QString::fromStdString(dialog.rawData()));
}

void CDatabaseRecordDlg::accept()
{
    // Checks the current texts; returning before QDialog::accept keeps the dialog open with every
    // edit in place.
    if (const Checked checked = CheckCardEntry(entry()); !checked.ok()) {
        interaction_.showMessage(checked.message, "Corvane", MessageIcon::Warning);
        return;
    }
    QDialog::accept();
}

CHidDlg::CHidDlg(const std::string& rawData, Interaction& interaction, QWidget* parent)
    : QDialog(parent), interaction_(interaction)
{
    setObjectName(QStringLiteral("hidDialog"));
    setWindowTitle(QStringLiteral("HID Card Data Encoding"));
    SetHelpTopic(this, helptopic::HidEncoding);

    // Empty raw data decodes kDefaultHidData instead, so the three fields always open on numbers.
    const HidCard hid = DecodeHid(rawData.empty() ? std::string(kDefaultHidData) : rawData);
    extended_ = NumberField(this, "extendedCode");
    extended_->setText(QString::number(hid.parity));
    facility_ = NumberField(this, "facilityCode");
    facility_->setText(QString::number(hid.facility));
    card_ = NumberField(this, "cardNumber");
    card_->setText(QString::number(hid.card));
    standard_ = new QRadioButton(QStringLiteral("26-bit (standard)"), this);
    standard_->setObjectName(QStringLiteral("standard"));
    // The 26-bit button starts checked; neither radio button changes what rawData() produces.
    standard_->setChecked(true);
    long_ = new QRadioButton(QStringLiteral("37-bit"), this);
    long_->setObjectName(QStringLiteral("long"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Extended Code: (0-%1)").arg(kMaxHidExtended), extended_);
    form->addRow(QStringLiteral("Facility Code: (0-%1)").arg(kMaxHidFacility), facility_);
    form->addRow(QStringLiteral("Card #: (0-%1)").arg(kMaxHidCard), card_);
    auto* formats = new QHBoxLayout;
    formats->addWidget(standard_);
    formats->addWidget(long_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(formats);
    layout->addWidget(OkCancelHelpButtons(this, helptopic::HidEncoding));
}

// A field that does not parse counts as 0; after accept() has passed, both fields parse within
// these same limits.
std::string CHidDlg::rawData() const
{
    // The extended code typed is replaced by the parity code, and 37-bit
    // cards are encoded as 26-bit ones: no other encoding is known.
    return EncodeHid(ParseField(facility_, kMaxHidFacility).value_or(0), ParseField(card_, kMaxHidCard).value_or(0));
}

void CHidDlg::accept()
{
    // Checked in on-screen order: the first field out of range gets the warning, the focus and its
    // text selected, and the fields after it are not checked.
    const std::pair<QLineEdit*, int> fields[] = {
        {extended_, kMaxHidExtended}, {facility_, kMaxHidFacility}, {card_, kMaxHidCard}};
    for (const auto& [field, highest] : fields) {
        if (!ParseField(field, highest)) {
            interaction_.showMessage(IntegerRangeMessage(0, highest), "Corvane", MessageIcon::Warning);
            field->setFocus();
            field->selectAll();
            return;
        }
    }
    QDialog::accept();
}

} // namespace corvane::app
