/*
 * Edits one report or display item in a modal dialog and leaves the item untouched until OK. The
 * constructor clones the target into working_, and every control reads and writes that copy
 * through takeFields and showItem. accept checks the placement, copies the fields back and records
 * the chosen line and column zero-based. The register browser, the type list, the format field and
 * the Advanced dialog each pull the current fields into working_ first, so that the edits made so
 * far are kept, then refresh the sample and redraw. CAdvancedItemDlg works the same way on its own
 * clone, probe_, and openAdvanced reads its result back field by field.
 */
#include "reports/reportitemdlg.h"

#include "common/dataitemdialog.h"
#include "common/help.h"
#include "common/helptopics.h"
#include "common/numbertext.h"
#include "common/interaction.h"
#include "configdoc/configview.h"
#include "configdoc/editprogramcode.h"
#include "dictionary/dataitemtree.h"
#include "dictionary/dictionary.h"
#include "reports/report.h"
#include "reports/reportclipboard.h"
#include "reports/reportfonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::app {

namespace {

QString FromView(std::string_view text)
{
    // The view's explicit length is used, so a view without a terminating null is read correctly.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Formats are plain ASCII; other characters stay single bytes.
QString FormatText(const std::string& format)
{
    // Latin-1 maps each byte to one character, so FormatBytes returns the same bytes for any
    // format read this way.
    return QString::fromLatin1(format.data(), static_cast<qsizetype>(format.size()));
}

std::string FormatBytes(const QString& text)
{
    return text.toLatin1().toStdString();
}

// Every field but the place; a display item's font and attribute too.
void CopyFields(ReportItem& to, const ReportItem& from)
{
    // The place is saved first because the whole-item assignment below overwrites it.
    const int line = to.line;
    const int column = to.column;
    // Assigning through DisplayItem copies the font and attribute as well; when either side is a
    // plain item, only the ReportItem part is copied.
    if (to.isDisplayItem() && from.isDisplayItem())
        static_cast<DisplayItem&>(to) = static_cast<const DisplayItem&>(from);
    else
        to = from;
    to.line = line;
    to.column = column;
}

// The typed integer; 0 for anything else, which the range check refuses.
int TypedInteger(const QLineEdit* field)
{
    // Line and column are typed one-based; accept subtracts one only after the placement check
    // passes.
    return IntegerIn(field->text().toStdString(), INT_MIN, INT_MAX).value_or(0);
}

QLabel* RegisterNameLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(300);
    return label;
}

// The id of a register chosen in the browser with its offset normalised; 0
// when it names nothing.
std::uint32_t ChosenRegister(std::uint32_t registerId)
{
    const DBEntry* entry = FindEntry(registerId);
    // The offset taken from the browsed id is passed back in. Callers treat 0 as no choice and
    // leave the item as it was.
    return entry ? DataRegisterId(*entry, RegisterOffset(registerId)) : 0;
}

std::optional<std::uint32_t> BrowseRegister(std::uint32_t current, Interaction& interaction, QWidget* parent)
{
    DataItemRequest request;
    // Only an id that still names an entry is preselected, but its offset is carried over either
    // way.
    if (current != 0 && FindEntry(current))
        request.preselect = current;
    request.offset = RegisterOffset(current);
    CDataItemDialog browser(request, interaction, parent);
    // Cancel, or OK with no entry chosen, gives none, so the caller changes nothing.
    if (browser.exec() != QDialog::Accepted || !browser.choice().entry)
        return std::nullopt;
    return browser.choice().registerId;
}

} // namespace

CReportItemDlg::CReportItemDlg(const CReport& doc, ReportItem& target, Interaction& interaction, QWidget* parent)
    : QDialog(parent), doc_(doc), target_(target), interaction_(interaction), working_(target.clone())
{
    const bool display = target.isDisplayItem();
    setObjectName(QStringLiteral("reportItemDialog"));
    setWindowTitle(display ? QStringLiteral("Edit Display Item") : QStringLiteral("Edit Report Item"));
    SetHelpTopic(this, display ? helptopic::DisplayItem : helptopic::ReportItem);

    // Line and column are shown one-based, while the item stores them zero-based.
    lineField_ = new QLineEdit(QString::number(target.line + 1), this);
    lineField_->setObjectName(QStringLiteral("line"));
    lineField_->setMaximumWidth(70);
    columnField_ = new QLineEdit(QString::number(target.column + 1), this);
    columnField_->setObjectName(QStringLiteral("column"));
    columnField_->setMaximumWidth(70);

    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("itemType"));
    for (int i = 0; i < kChosenItemTypes; ++i)
        type_->addItem(FromView(ItemTypeText(static_cast<ItemType>(i))));
    // activated fires only on a user's choice and not on the setCurrentIndex in showItem, so
    // redrawing the item does not run typeChosen again.
    connect(type_, &QComboBox::activated, this, &CReportItemDlg::typeChosen);

    register_ = RegisterNameLabel(this, "register");
    change_ = new QPushButton(QStringLiteral("Change..."), this);
    change_->setObjectName(QStringLiteral("changeRegister"));
    // Without auto-default, Enter pressed while this button has focus goes to the dialog's default
    // button and does not open the browser.
    change_->setAutoDefault(false);
    connect(change_, &QPushButton::clicked, this, &CReportItemDlg::browseRegisters);

    value_ = new QLineEdit(this);
    value_->setObjectName(QStringLiteral("value"));
    // showValueNote warns as soon as the field holds this many characters.
    value_->setMaxLength(static_cast<int>(kItemTextMax));
    // The field uses the bold face chosen for the document's character set.
    value_->setFont(ItemValueFont(doc.charSet).font);
    valueNote_ = new QLabel(this);
    valueNote_->setObjectName(QStringLiteral("valueNote"));
    valueNote_->setWordWrap(true);
    QPalette noteColours = valueNote_->palette();
    noteColours.setColor(QPalette::WindowText, QColor(160, 0, 0));
    valueNote_->setPalette(noteColours);

    format_ = new QLineEdit(this);
    format_->setObjectName(QStringLiteral("format"));
    // Only a display item's format is typed here; formatEdited ignores the field for a report
    // item.
    format_->setReadOnly(!display);
    if (!display) {
        // A report item's format is changed in "Advanced...": the field looks as read-only as it is.
        QPalette readOnly = format_->palette();
        readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Window));
        format_->setPalette(readOnly);
        // Click focus keeps the field out of the Tab order while its text can still be selected.
        format_->setFocusPolicy(Qt::ClickFocus);
        format_->setToolTip(QStringLiteral("Change the format with Advanced..."));
    }
    connect(format_, &QLineEdit::editingFinished, this, &CReportItemDlg::formatEdited);
    advanced_ = new QPushButton(QStringLiteral("Advanced..."), this);
    advanced_->setObjectName(QStringLiteral("advanced"));
    advanced_->setAutoDefault(false);
    // The button is disabled for display items, so they get no advanced options in this dialog.
    advanced_->setEnabled(!display);
    connect(advanced_, &QPushButton::clicked, this, &CReportItemDlg::openAdvanced);

    auto* place = new QHBoxLayout;
    place->addWidget(lineField_);
    place->addSpacing(16);
    place->addWidget(new QLabel(QStringLiteral("Column:"), this));
    place->addWidget(columnField_);
    place->addStretch(1);
    auto* registerRow = new QHBoxLayout;
    registerRow->addWidget(register_, 1);
    registerRow->addWidget(change_);
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(format_, 1);
    formatRow->addWidget(advanced_);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Line:"), place);
    form->addRow(QStringLiteral("Item Type:"), type_);
    form->addRow(QStringLiteral("Data Register:"), registerRow);
    form->addRow(QStringLiteral("Item Value:"), value_);
    form->addRow(QString(), valueNote_);
    form->addRow(QStringLiteral("Format:"), formatRow);
    if (display) {
        const auto& item = static_cast<const DisplayItem&>(target);
        font_ = new QComboBox(this);
        font_->setObjectName(QStringLiteral("font"));
        for (int i = 0; i < kDisplayFontCount; ++i)
            font_->addItem(FromView(DisplayFontName(i)));
        // An out-of-range stored font shows as font 1, the same fallback that DisplayFontIndex
        // uses.
        font_->setCurrentIndex(item.font >= 0 && item.font < kDisplayFontCount ? item.font : 1);
        reverse_ = new QCheckBox(QStringLiteral("Display in Reverse Video"), this);
        reverse_->setObjectName(QStringLiteral("reverse"));
        reverse_->setChecked(item.reverseVideo());
        form->addRow(QStringLiteral("Font:"), font_);
        form->addRow(QString(), reverse_);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancelHelpButtons(this, display ? helptopic::DisplayItem : helptopic::ReportItem));

    // userText_ keeps the text so typeChosen can put it back after the user looks at another type.
    if (target.itemType == ItemType::UserText)
        userText_ = target.text;
    // The clone's sample is refreshed before the first showItem, which reads the clone.
    working_->refreshSample(false);
    showItem();
    // These are connected only now: showItem has already shown the note once, and from here
    // typing, a new column or a new font updates it.
    connect(value_, &QLineEdit::textChanged, this, &CReportItemDlg::showValueNote);
    connect(columnField_, &QLineEdit::textChanged, this, &CReportItemDlg::showValueNote);
    if (font_)
        connect(font_, &QComboBox::currentIndexChanged, this, &CReportItemDlg::showValueNote);
    lineField_->setFocus();
    lineField_->selectAll();
}

CReportItemDlg::~CReportItemDlg() = default;

QString CReportItemDlg::shown(const std::string& bytes) const
{
    // Controller bytes are converted by the document's character set for display;
    // Utf8ToControllerText converts the other way when the fields are taken.
    return QString::fromStdString(ControllerTextToUtf8(bytes, doc_.charSet));
}

void CReportItemDlg::showItem()
{
    const ReportItem& item = *working_;
    const bool userText = item.itemType == ItemType::UserText;
    // DataValueText shows as entry 0; every other type shows at its own index.
    type_->setCurrentIndex(item.itemType == ItemType::DataValueText ? 0 : static_cast<int>(item.itemType));
    // A user text item names no register, so its register row and Change button are blank and
    // disabled, and only then is the value field editable.
    register_->setText(userText ? QString() : QString::fromStdString(item.registerName()));
    register_->setEnabled(!userText);
    change_->setEnabled(!userText);
    value_->setText(shown(item.text));
    value_->setEnabled(userText);
    format_->setText(FormatText(item.format));
    showValueNote();
}

void CReportItemDlg::showValueNote()
{
    QStringList notes;
    // The field cannot take more than maxLength, so the warning appears exactly when the limit is
    // reached.
    if (value_->isEnabled() && value_->text().size() >= value_->maxLength())
        notes << QStringLiteral("An item value holds at most %1 characters.").arg(value_->maxLength());
    // The item as it would be placed: the typed text and font at the typed column.
    const std::unique_ptr<ReportItem> probe = working_->clone();
    if (probe->itemType == ItemType::UserText)
        probe->text = Utf8ToControllerText(value_->text().toStdString(), doc_.charSet);
    // font_ exists only for a display item, so the cast holds whenever it runs.
    if (font_)
        static_cast<DisplayItem&>(*probe).font = font_->currentIndex();
    // Example: with 40 columns, a typed "41" or "x" gives no edge note.
    if (const auto column = IntegerIn(columnField_->text().toStdString(), 1, doc_.columns()))
        if (const std::string past = PastEdgeWarning(doc_, *probe, *column - 1); !past.empty())
            notes << QString::fromStdString(past);
    valueNote_->setText(notes.join(QLatin1Char('\n')));
    // The label is hidden when it is empty so that it takes no room in the form.
    valueNote_->setVisible(!notes.isEmpty());
}

void CReportItemDlg::takeFields()
{
    ReportItem& item = *working_;
    const int index = type_->currentIndex();
    // An index outside the offered types leaves the type unchanged.
    if (index >= 0 && index < kChosenItemTypes)
        item.itemType = static_cast<ItemType>(index);
    if (item.itemType == ItemType::UserText)
        item.text = Utf8ToControllerText(value_->text().toStdString(), doc_.charSet);
    // font_ and reverse_ exist here because the constructor built them for a display target, and
    // working_ is that target's clone.
    if (item.isDisplayItem()) {
        auto& displayItem = static_cast<DisplayItem&>(item);
        displayItem.format = FormatBytes(format_->text());
        displayItem.font = font_->currentIndex();
        displayItem.attribute = reverse_->isChecked() ? kReverseAttribute : kNormalAttribute;
    }
}

void CReportItemDlg::typeChosen(int)
{
    // A user text survives a look at the other types.
    const bool wasUserText = working_->itemType == ItemType::UserText;
    // The typed text is captured while the item is still user text, before takeFields reads the
    // new type.
    if (wasUserText)
        userText_ = Utf8ToControllerText(value_->text().toStdString(), doc_.charSet);
    takeFields();
    // When the type changes back to user text, the saved text replaces the sample; an empty saved
    // text leaves the sample in place.
    if (working_->itemType == ItemType::UserText && !wasUserText && !userText_.empty())
        working_->text = userText_;
    working_->refreshSample(true);
    showItem();
}

void CReportItemDlg::chooseRegister(std::uint32_t registerId)
{
    const std::uint32_t id = ChosenRegister(registerId);
    if (id == 0)
        return;
    takeFields();
    // Entries are compared rather than ids, so choosing another offset of the same register does
    // not count as a register change.
    const bool registerChanged = FindEntry(id) != working_->entry();
    working_->registerId = id;
    working_->refreshSample(registerChanged);
    showItem();
}

void CReportItemDlg::browseRegisters()
{
    if (const auto chosen = BrowseRegister(working_->registerId, interaction_, this))
        chooseRegister(*chosen);
}

void CReportItemDlg::formatEdited()
{
    // A report item's format field is read-only, and an unchanged format needs no new sample.
    if (!working_->isDisplayItem() || FormatBytes(format_->text()) == working_->format)
        return;
    takeFields();
    working_->refreshSample(false);
    showItem();
}

void CReportItemDlg::openAdvanced()
{
    // Fields are taken first so that the Advanced dialog clones the item with everything typed so
    // far.
    takeFields();
    CAdvancedItemDlg advanced(*working_, interaction_, this);
    if (advanced.exec() == QDialog::Accepted) {
        const ReportItem& chosen = advanced.chosen();
        working_->referenceId = chosen.referenceId;
        working_->printCondition = chosen.printCondition;
        working_->offsetFromReference = chosen.offsetFromReference;
        working_->format = chosen.format;
        working_->refreshSample(false);
    } else {
        working_->referenceId = target_.referenceId;
        working_->printCondition = target_.printCondition;
        working_->offsetFromReference = target_.offsetFromReference;
    }
    showItem();
}

void CReportItemDlg::accept()
{
    takeFields();
    const int line = TypedInteger(lineField_);
    const int column = TypedInteger(columnField_);
    // The checks see the edited fields in the item itself, so that its own
    // cell does not count as taken; the item is put back until they pass.
    const std::unique_ptr<ReportItem> before = target_.clone();
    CopyFields(target_, *working_);
    const Checked placed = CheckItemPlacement(doc_, target_, line, column);
    // The target is restored whether or not the check passed, so a refused OK leaves it as it was.
    CopyFields(target_, *before);
    if (!placed.ok()) {
        interaction_.showMessage(placed.message, "", MessageIcon::Warning);
        return;
    }
    // The sample is refreshed and the type mapped to its stored form on the working copy, just
    // before the copy into the target.
    working_->refreshSample(false);
    working_->itemType = StoredItemType(*working_);
    CopyFields(target_, *working_);
    // CopyFields keeps the target's old place, so the new place is recorded only here, zero-based.
    line_ = line - 1;
    column_ = column - 1;
    QDialog::accept();
}

CAdvancedItemDlg::CAdvancedItemDlg(const ReportItem& item, Interaction& interaction, QWidget* parent)
    : QDialog(parent), interaction_(interaction), probe_(item.clone())
{
    setObjectName(QStringLiteral("advancedItemDialog"));
    setWindowTitle(QStringLiteral("Advanced Item Options"));
    SetHelpTopic(this, helptopic::AdvancedItem);

    auto* group = new QGroupBox(QStringLiteral("Reference Register"), this);
    reference_ = RegisterNameLabel(group, "reference");
    change_ = new QPushButton(QStringLiteral("Change..."), group);
    change_->setObjectName(QStringLiteral("changeReference"));
    change_->setAutoDefault(false);
    connect(change_, &QPushButton::clicked, this, &CAdvancedItemDlg::browseReference);
    offset_ = new QCheckBox(QStringLiteral("Use reference register's value as the offset for this item"), group);
    offset_->setObjectName(QStringLiteral("offsetFromReference"));
    // Any nonzero stored value counts as checked.
    offset_->setChecked(item.offsetFromReference != 0);
    auto* row = new QHBoxLayout;
    row->addWidget(reference_, 1);
    row->addWidget(change_);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(row);
    groupLayout->addWidget(offset_);

    restrictions_ = new QComboBox(this);
    restrictions_->setObjectName(QStringLiteral("restrictions"));
    for (int i = 0; i < kPrintConditionCount; ++i)
        restrictions_->addItem(FromView(PrintConditionText(i)));
    // An out-of-range stored condition shows as the first entry.
    restrictions_->setCurrentIndex(item.printCondition >= 0 && item.printCondition < kPrintConditionCount
                                       ? item.printCondition
                                       : 0);

    format_ = new QLineEdit(FormatText(item.format), this);
    format_->setObjectName(QStringLiteral("alternateFormat"));
    // User text has no alternate format, so the field is disabled and takeFields leaves the format
    // unchanged.
    format_->setEnabled(item.itemType != ItemType::UserText);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Restrictions:"), restrictions_);
    form->addRow(QStringLiteral("Use alternate print format :"), format_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(form);
    layout->addWidget(OkCancelHelpButtons(this, helptopic::AdvancedItem));
    showReference();
}

CAdvancedItemDlg::~CAdvancedItemDlg() = default;

void CAdvancedItemDlg::showReference()
{
    reference_->setText(QString::fromStdString(ReferenceRegisterName(*probe_)));
    const bool allowed = probe_->offsetChoiceAllowed();
    offset_->setEnabled(allowed);
    // The box is unchecked only when a reference is set and an offset is not allowed; with no
    // reference it keeps its state while disabled.
    if (!allowed && probe_->referenceId != 0)
        offset_->setChecked(false);
}

void CAdvancedItemDlg::takeFields()
{
    // The offset is stored as 1 or 0.
    probe_->offsetFromReference = offset_->isChecked() ? 1 : 0;
    probe_->printCondition = restrictions_->currentIndex();
    if (format_->isEnabled())
        probe_->format = FormatBytes(format_->text());
}

void CAdvancedItemDlg::chooseReference(std::uint32_t registerId)
{
    const std::uint32_t id = ChosenRegister(registerId);
    if (id == 0)
        return;
    // Only the reference changes here; the other fields are read from the controls at accept.
    probe_->referenceId = id;
    showReference();
}

void CAdvancedItemDlg::browseReference()
{
    if (const auto chosen = BrowseRegister(probe_->referenceId, interaction_, this))
        chooseReference(*chosen);
}

void CAdvancedItemDlg::accept()
{
    takeFields();
    // The format is checked before the reference settings; the first failure shows its message and
    // keeps the dialog open.
    const FormatCheck check = probe_->checkFormat();
    if (check != FormatCheck::Ok) {
        interaction_.showMessage(InvalidFormatMessage(check), "", MessageIcon::Warning);
        return;
    }
    if (const Checked advanced = probe_->validateAdvanced(); !advanced.ok()) {
        interaction_.showMessage(advanced.message, "", MessageIcon::Warning);
        return;
    }
    QDialog::accept();
}

} // namespace corvane::app
