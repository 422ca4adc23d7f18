/*
 * The Edit Equation Line dialog and the equation set options dialog. CEquationDlg edits its own
 * copy of the line and a copy of the set. Each change by the person goes through validate: a
 * target choice, a typed number or expression, a keypad key or a register from the browser.
 * validate reads the number and expression back into line_, normalises non-comment text, checks it
 * against the set, and shows either the resulting label or the error, plus any redefinition
 * warning. accept validates again and asks before closing over a warning. The options dialog only
 * holds a name and a flag, which the caller reads after exec.
 */
#include "equations/equationdlg.h"

#include "common/cformat.h"
#include "common/dataitemdialog.h"
#include "common/help.h"
#include "common/helptopics.h"
#include "common/interaction.h"
#include "dictionary/dataitemtree.h"
#include "dictionary/dbentry.h"
#include "equations/equationdoc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::app {

using namespace equations;

namespace {

// Targets whose number is typed; the others' number follows the target.
bool NumberIsTyped(int target)
{
    // Every target id from kTempBool through kUserFloat inclusive counts as typed.
    return target >= kTempBool && target <= kUserFloat;
}

int NumberOfTarget(int target)
{
    // The number a target implies. Digital output targets give the target minus 3, timer targets
    // the target minus 10, the user alarm 0 and kNotUsed 10. Any other target, typed ones
    // included, gives 1.
    if (IsDigOutTarget(target))
        return target - 3;
    if (target == kUserAlarm)
        return 0;
    if (IsTimerTarget(target))
        return target - 10;
    if (target == kNotUsed)
        return 10;
    return 1;
}

} // namespace

const std::vector<QString>& CEquationDlg::KeypadCaptions()
{
    // The order is the layout: the first eleven captions (digits and point) fill the 3-wide block,
    // and the rest go into the operator rows. The leading space on operator captions keeps the
    // inserted token apart from the text before it.
    static const std::vector<QString> captions = {
        "7",    "8",    "9",   "4",    "5",   "6",    "1",    "2",    "3",    ".",
        "0",    " +",   " -",  " *",   " /",  " <",   " <=",  " >",   " >=",  " =",
        " !=",  " NOT", " AND", " OR", " XOR", " ABS", " POW", " IF", "ENDIF",
    };
    return captions;
}

CEquationDlg::CEquationDlg(const CEquation& line, std::span<const CEquation> set, int position,
                           Interaction& interaction, QWidget* parent)
    : QDialog(parent), line_(line), set_(set.begin(), set.end()), position_(position), interaction_(interaction)
{
    setObjectName(QStringLiteral("equationDialog"));
    setWindowTitle(QStringLiteral("Edit Equation Line"));
    SetHelpTopic(this, helptopic::EquationLine);

    target_ = new QComboBox(this);
    target_->setObjectName(QStringLiteral("target"));
    for (const TargetInfo& t : kTargets)
        target_->addItem(QString::fromUtf8(t.description.data(), static_cast<qsizetype>(t.description.size())));
    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("number"));
    // The number field accepts 0 to 65535.
    number_->setValidator(new QIntValidator(0, 65535, number_));
    number_->setMaximumWidth(80);
    number_->setMinimumWidth(number_->fontMetrics().horizontalAdvance(QStringLiteral("65535")) +
                             2 * number_->fontMetrics().height());
    expression_ = new QLineEdit(this);
    expression_->setObjectName(QStringLiteral("expression"));
    // The field caps typing at kExpressionLimit; validate also cuts text that arrives longer.
    expression_->setMaxLength(static_cast<int>(kExpressionLimit));
    disable_ = new QCheckBox(QStringLiteral("Disable"), this);
    disable_->setObjectName(QStringLiteral("disable"));
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("result"));
    result_->setFrameShape(QFrame::Panel);
    result_->setFrameShadow(QFrame::Sunken);
    result_->setMinimumWidth(420);
    warning_ = new QLabel(this);
    warning_->setObjectName(QStringLiteral("warning"));
    QPalette warningColours = warning_->palette();
    warningColours.setColor(QPalette::WindowText, QColor(160, 0, 0));
    warning_->setPalette(warningColours);

    auto* keys = new QGridLayout;
    const auto& captions = KeypadCaptions();
    for (std::size_t i = 0; i < captions.size(); ++i) {
        auto* button = new QPushButton(captions[i], this);
        // The name comes from the trimmed caption, e.g. " +" gives "key +".
        button->setObjectName(QStringLiteral("key ") + captions[i].trimmed());
        button->setAutoDefault(false);
        // Keys never take the focus, so the expression field keeps its caret and selection for
        // insertText.
        button->setFocusPolicy(Qt::NoFocus);
        // As narrow as its caption allows rather than the style's usual
        // button width, so that the dialog fits an 800-pixel screen; the
        // keys share whatever width the dialog has.
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(captions[i]) + 2 * button->fontMetrics().height());
        button->setSizePolicy(QSizePolicy::Ignored, button->sizePolicy().verticalPolicy());
        // Digits in a 3-wide block, the operators in rows of six beside them.
        const int index = static_cast<int>(i);
        // Worked positions: index 4 ("5") lands at row 1, column 1; index 11 (" +") at row 0,
        // column 4; index 28 ("ENDIF") at row 2, column 9. Operators fill columns 4 to 9, and
        // column 3 stays an empty gap.
        if (index < 11)
            keys->addWidget(button, index / 3, index % 3);
        else
            keys->addWidget(button, (index - 11) / 6, 4 + (index - 11) % 6);
        // Each key inserts its own caption, copied into the lambda.
        connect(button, &QPushButton::clicked, this, [this, caption = captions[i]] { insertText(caption); });
        keypad_.push_back(button);
    }
    keys->setColumnMinimumWidth(3, 12);
    register_ = new QPushButton(QStringLiteral("@&Register..."), this);
    register_->setObjectName(QStringLiteral("register"));
    register_->setAutoDefault(false);
    // The register button sits under the operators in row 3, spanning columns 4 to 6.
    keys->addWidget(register_, 3, 4, 1, 3);
    connect(register_, &QPushButton::clicked, this, &CEquationDlg::browseRegisters);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    // Help does not become the default button, so Enter keeps meaning OK.
    help->setAutoDefault(false);
    // Routed to the overridden accept, which can keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &CEquationDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (const auto& handler = EditorHelpHandler())
            handler(this, helptopic::EquationLine);
    });

    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(target_, 1);
    targetRow->addWidget(new QLabel(QStringLiteral("Number:"), this));
    targetRow->addWidget(number_);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Target:"), targetRow);
    form->addRow(QStringLiteral("Expression:"), expression_);
    form->addRow(QString(), disable_);
    form->addRow(QStringLiteral("Result:"), result_);
    form->addRow(QString(), warning_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(keys);
    layout->addWidget(buttons);

    // The fields show the line; then the signals follow the person's changes.
    target_->setCurrentIndex(IsValidTarget(line_.target) ? line_.target : kNotUsed);
    number_->setText(QString::number(line_.index));
    number_->setEnabled(NumberIsTyped(line_.target));
    disable_->setChecked(line_.disabled != 0);
    // A comment is edited without its comment prefix; other lines show expression text rebuilt
    // from their parsed fields.
    const std::string text = line_.isComment() ? line_.text : ExpressionText(line_);
    expression_->setText(QString::fromStdString(
        line_.isComment() && text.starts_with(kCommentPrefix) ? text.substr(std::string(kCommentPrefix).size()) : text));
    // Run once so the result label shows the starting line. The handlers are connected only
    // afterwards, so setChecked above does not fire the toggled handler.
    validate();

    // activated and textEdited fire only on the person's actions, not on the setters above.
    connect(target_, &QComboBox::activated, this, &CEquationDlg::targetChosen);
    connect(number_, &QLineEdit::textEdited, this, &CEquationDlg::numberChanged);
    connect(expression_, &QLineEdit::textEdited, this, &CEquationDlg::expressionChanged);
    connect(disable_, &QCheckBox::toggled, this, [this](bool on) { line_.disabled = on ? 1 : 0; });

    // For an existing row the expression is selected, so typing replaces it.
    if (position_ >= 0) {
        expression_->setFocus();
        expression_->selectAll();
    }
}

QPushButton* CEquationDlg::keypadButton(const QString& caption) const
{
    // The exact caption or the trimmed one matches, so "+" and " +" both find the plus key.
    for (QPushButton* button : keypad_)
        if (button->text() == caption || button->text().trimmed() == caption)
            return button;
    return nullptr;
}

void CEquationDlg::targetChosen(int target)
{
    line_.target = target;
    // Comment lines take a typed number as well.
    const bool typed = NumberIsTyped(target) || target == kComment;
    number_->setEnabled(typed);
    // Each choice replaces the number, in the field and in the line, with the one the target
    // implies, dropping what was typed.
    number_->setText(QString::number(NumberOfTarget(target)));
    line_.index = static_cast<std::int16_t>(NumberOfTarget(target));
    validate();
}

void CEquationDlg::numberChanged()
{
    // Empty or partial text converts to 0; validate runs only when the number really changes.
    const auto index = static_cast<std::int16_t>(number_->text().toInt());
    if (index != line_.index) {
        line_.index = index;
        validate();
    }
}

void CEquationDlg::expressionChanged()
{
    validate();
}

void CEquationDlg::insertText(const QString& text)
{
    expression_->setFocus();
    expression_->insert(text);
    validate();
}

void CEquationDlg::insertRegister(const DBEntry& entry, int offset)
{
    // The id is built from the entry and its normalised offset. The format gives at least seven
    // zero-padded digits between spaces, e.g. id 42 inserts " @0000042 ".
    const std::uint32_t id = DataRegisterId(entry, NormalisedOffset(entry, offset));
    insertText(QString::fromStdString(CFormat(" @%.7lu ", static_cast<unsigned long>(id))));
}

void CEquationDlg::browseRegisters()
{
    DataItemRequest request;
    request.excludeTextRegisters = true;
    CDataItemDialog browser(request, interaction_, this);
    // Cancel, or accepting with no entry chosen, inserts nothing.
    if (browser.exec() != QDialog::Accepted || !browser.choice().entry)
        return;
    insertRegister(*browser.choice().entry, browser.choice().offset);
}

bool CEquationDlg::validate()
{
    // The number is read again here so that every path, not only typing, leaves line_.index
    // matching the field.
    line_.index = static_cast<std::int16_t>(number_->text().toInt());
    const std::string typed = expression_->text().left(static_cast<qsizetype>(kExpressionLimit)).toStdString();
    // A comment keeps its text as typed.
    const std::string text = line_.isComment() ? typed : Normalize(typed);
    const Validation result = Validate(line_, text, set_);
    result_->setText(QString::fromStdString(result.ok() ? result.value : result.message));
    // Only a valid line takes the new label; an invalid one keeps its last good text.
    if (result.ok())
        line_.text = result.value;
    // A warning is looked for only on a valid line. position_ tells the check which row is being
    // edited, or -1 for a new line.
    warning_->setText(result.ok() ? QString::fromStdString(RedefinitionWarning(line_, set_, position_)) : QString());
    warning_->setVisible(!warning_->text().isEmpty());
    return result.ok();
}

void CEquationDlg::accept()
{
    // An invalid line keeps the dialog open, with the reason already in the result label.
    if (!validate())
        return;
    if (!warning_->text().isEmpty()) {
        // Defining it again is allowed; No goes back to change the number.
        const std::string name = CFormat("%s%d", std::string(kTargets[static_cast<std::size_t>(line_.target)].name).c_str(),
                                         line_.index);
        const std::string question =
            warning_->text().toStdString() + "\n\nEvery line that uses " + name +
            " reads the first line that defines it. Define " + name + " again?";
        // Any answer but Yes keeps the dialog open, with the number selected for changing.
        if (interaction_.ask(question, "Edit Equation Line", Buttons::YesNo, MessageIcon::Warning) != Answer::Yes) {
            number_->setFocus();
            number_->selectAll();
            return;
        }
    }
    QDialog::accept();
}

CEquationOptionsDlg::CEquationOptionsDlg(const std::string& name, bool disableAll, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("equationOptionsDialog"));
    setWindowTitle(QStringLiteral("Equation Set Options"));
    SetHelpTopic(this, helptopic::EquationEditor);
    // The name is limited to kEquationNameMax characters.
    name_ = new QLineEdit(QString::fromStdString(name), this);
    name_->setObjectName(QStringLiteral("name"));
    name_->setMaxLength(static_cast<int>(kEquationNameMax));
    disableAll_ = new QCheckBox(QStringLiteral("Disable all initially at download"), this);
    disableAll_->setObjectName(QStringLiteral("disableAll"));
    disableAll_->setChecked(disableAll);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Equation Set Name:"), this));
    layout->addWidget(name_);
    layout->addWidget(disableAll_);
    layout->addWidget(buttons);
}

std::string CEquationOptionsDlg::name() const
{
    return name_->text().toStdString();
}

bool CEquationOptionsDlg::disableAll() const
{
    return disableAll_->isChecked();
}

} // namespace corvane::app
