/*
 * Builds the report and display option dialogs from a document and hands back what the user
 * entered. Each dialog fills its fields from the document when it is constructed. After an
 * accepted exec() the caller reads the getters: text fields are parsed to integers, and list
 * choices come back as raw indexes. In the report dialog, the page-size radio buttons share one
 * button group whose ids are the preset indexes, and "Custom:" takes the id one past the last
 * preset. Choosing a preset writes its numbers into the columns and lines fields and locks them;
 * choosing Custom unlocks them.
 */
#include "reports/reportoptionsdlg.h"

#include "common/help.h"
#include "common/helptopics.h"
#include "common/numbertext.h"
#include "configdoc/editprogramcode.h"
#include "reports/report.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvane::app {

namespace {

QString FromView(std::string_view text)
{
    // The length is passed explicitly because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int TypedInteger(const QLineEdit* field)
{
    // Any text IntegerIn rejects becomes 0: "80" gives 80, while "abc" or an empty field gives 0.
    return IntegerIn(field->text().toStdString(), INT_MIN, INT_MAX).value_or(0);
}

QComboBox* CharSetList(QWidget* parent, int charSet)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QStringLiteral("charSet"));
    // Names are added in index order, so a list index is the character set number itself.
    for (int i = 0; i < kOfferedCharSets; ++i)
        list->addItem(FromView(CharSetName(i)));
    // A document value outside the offered range leaves nothing selected, so charSet() then
    // returns -1.
    list->setCurrentIndex(charSet >= 0 && charSet < kOfferedCharSets ? charSet : -1);
    return list;
}

QLineEdit* TitleField(QWidget* parent, const std::string& title)
{
    auto* field = new QLineEdit(QString::fromStdString(title), parent);
    field->setObjectName(QStringLiteral("title"));
    // The field refuses typing past kReportTitleMax characters.
    field->setMaxLength(static_cast<int>(kReportTitleMax));
    return field;
}

} // namespace

CReportOptionsDlg::CReportOptionsDlg(const CReport& doc, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("reportOptionsDialog"));
    setWindowTitle(QStringLiteral("Report Options"));
    SetHelpTopic(this, helptopic::ReportOptions);

    title_ = TitleField(this, doc.title);

    auto* sizeBox = new QGroupBox(QStringLiteral("Report Page Size:"), this);
    auto* sizeLayout = new QGridLayout(sizeBox);
    sizeGroup_ = new QButtonGroup(this);
    const auto presets = PageSizePresets();
    // Starting at presets.size(), the Custom id, makes a document whose size matches no preset
    // open with Custom selected.
    int chosen = static_cast<int>(presets.size());
    for (std::size_t i = 0; i < presets.size(); ++i) {
        auto* choice = new QRadioButton(QString::fromLatin1(presets[i].text), sizeBox);
        // The button id is the preset index, which idClicked passes on to sizeChosen.
        sizeGroup_->addButton(choice, static_cast<int>(i));
        sizeLayout->addWidget(choice, static_cast<int>(i), 0, 1, 5);
        sizes_.push_back(choice);
        // Only the first matching preset is taken, because once chosen has moved off
        // presets.size() the last test fails.
        if (presets[i].columns == doc.columns() && presets[i].lines == doc.linesPerPage() &&
            chosen == static_cast<int>(presets.size()))
            chosen = static_cast<int>(i);
    }
    auto* custom = new QRadioButton(QString::fromLatin1(kCustomPageSizeText), sizeBox);
    // Custom gets the id presets.size(); sizeChosen treats any id at or past that as custom.
    sizeGroup_->addButton(custom, static_cast<int>(presets.size()));
    sizes_.push_back(custom);
    columns_ = new QLineEdit(QString::number(doc.columns()), sizeBox);
    columns_->setObjectName(QStringLiteral("columns"));
    columns_->setMaximumWidth(60);
    lines_ = new QLineEdit(QString::number(doc.linesPerPage()), sizeBox);
    lines_->setObjectName(QStringLiteral("lines"));
    lines_->setMaximumWidth(60);
    const int customRow = static_cast<int>(presets.size());
    sizeLayout->addWidget(custom, customRow, 0);
    sizeLayout->addWidget(columns_, customRow, 1);
    sizeLayout->addWidget(new QLabel(QStringLiteral("columns by"), sizeBox), customRow, 2);
    sizeLayout->addWidget(lines_, customRow, 3);
    sizeLayout->addWidget(new QLabel(QStringLiteral("lines"), sizeBox), customRow, 4);
    sizeLayout->setColumnStretch(5, 1);
    // Calling setChecked from code does not emit idClicked, so the check below leaves the
    // document's own numbers in the fields.
    connect(sizeGroup_, &QButtonGroup::idClicked, this, &CReportOptionsDlg::sizeChosen);
    // sizes_ holds presets.size() + 1 buttons, so chosen always indexes a real button.
    sizes_[static_cast<std::size_t>(chosen)]->setChecked(true);
    const bool isCustom = chosen == customRow;
    columns_->setEnabled(isCustom);
    lines_->setEnabled(isCustom);

    pages_ = new QLineEdit(QString::number(doc.pages()), this);
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->setMaximumWidth(60);
    charSet_ = CharSetList(this, doc.charSet);
    formFeed_ = new QCheckBox(this);
    formFeed_->setObjectName(QStringLiteral("formFeed"));
    // The document stores the flag as an int; any nonzero value shows as checked.
    formFeed_->setChecked(doc.endWithFormFeed != 0);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Report Title:"), title_);
    form->addRow(sizeBox);
    form->addRow(QStringLiteral("Number of Pages in Report:"), pages_);
    form->addRow(QStringLiteral("Character Set to use in Report Editor:"), charSet_);
    form->addRow(QStringLiteral("End with Form Feed:"), formFeed_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancelHelpButtons(this, helptopic::ReportOptions));
}

void CReportOptionsDlg::sizeChosen(int index)
{
    const auto presets = PageSizePresets();
    // With three presets, ids 0 to 2 are presets and id 3 is Custom.
    const bool isCustom = index >= static_cast<int>(presets.size());
    // A preset overwrites the fields so columns() and lines() read its numbers back. Custom keeps
    // the last numbers as a starting point for typing.
    if (!isCustom) {
        columns_->setText(QString::number(presets[static_cast<std::size_t>(index)].columns));
        lines_->setText(QString::number(presets[static_cast<std::size_t>(index)].lines));
    }
    columns_->setEnabled(isCustom);
    lines_->setEnabled(isCustom);
}

QString CReportOptionsDlg::title() const
{
    return title_->text();
}

int CReportOptionsDlg::columns() const
{
    return TypedInteger(columns_);
}

int CReportOptionsDlg::lines() const
{
    return TypedInteger(lines_);
}

int CReportOptionsDlg::pages() const
{
    return TypedInteger(pages_);
}

int CReportOptionsDlg::charSet() const
{
    // -1 when nothing is selected; the caller skips negative values.
    return charSet_->currentIndex();
}

bool CReportOptionsDlg::endWithFormFeed() const
{
    return formFeed_->isChecked();
}

// Uses the same title and character-set helpers as the report dialog, without the page settings.
CDisplayOptionsDlg::CDisplayOptionsDlg(const CReport& doc, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("displayOptionsDialog"));
    setWindowTitle(QStringLiteral("Display Options"));
    SetHelpTopic(this, helptopic::DisplayOptions);
    title_ = TitleField(this, doc.title);
    charSet_ = CharSetList(this, doc.charSet);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Display Title:"), title_);
    form->addRow(QStringLiteral("Character Set to use in Report Editor:"), charSet_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancelHelpButtons(this, helptopic::DisplayOptions));
}

QString CDisplayOptionsDlg::title() const
{
    return title_->text();
}

int CDisplayOptionsDlg::charSet() const
{
    return charSet_->currentIndex();
}

} // namespace corvane::app
