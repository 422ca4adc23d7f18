/*
 * Implements the translation dialogs. Shown converts stored code-page bytes to UTF-8 for display
 * through the character set's CodePage. Both accept() overrides convert the typed UTF-8 back with
 * fromUtf8, and on an incomplete conversion they warn and keep the dialog open. CTextEditDlg also
 * passes the converted bytes through CheckText before keeping them.
 */
#include "translation/transdialogs.h"

#include "common/help.h"
#include "common/helptopics.h"
#include "common/interaction.h"
#include "common/codepage.h"
#include "translation/translation.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace corvane::app {
namespace {

QString Shown(const std::string& bytes, std::int32_t characterSet)
{
    // The bytes are decoded by the code page of the given character set, so the same bytes can
    // show different letters under another set.
    return QString::fromStdString(CodePage::ForCharacterSet(characterSet).toUtf8(bytes));
}

} // namespace

QString TranslationFontFace(std::int32_t characterSet)
{
    // Character sets 1 to 4 each name their own face, and 0 or any other value falls back to "HVD
    // Bold".
    switch (characterSet) {
    case 1: return QStringLiteral("HVD 866 Bold (DOS Cyrillic)");
    case 2: return QStringLiteral("HVD 1251 Bold (Cyrillic)");
    case 3: return QStringLiteral("HVD 1250 Bold (Central Europe)");
    case 4: return QStringLiteral("HVD 1253 Bold (Greek)");
    default: return QStringLiteral("HVD Bold");
    }
}

QFont TranslationFont(std::int32_t characterSet)
{
    QFont font;
    // The families are tried in order. The TypeWriter hint and fixed pitch pick the system's
    // fixed-pitch font when neither family is installed.
    font.setFamilies({TranslationFontFace(characterSet), QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

// ---- Edit Text

CTextEditDlg::CTextEditDlg(const std::string& original, const std::string& text, std::int32_t characterSet,
                           Interaction& interaction, QWidget* parent)
    : QDialog(parent), characterSet_(characterSet), interaction_(interaction), text_(text)
{
    setObjectName(QStringLiteral("textEditDialog"));
    setWindowTitle(QStringLiteral("Edit Text"));
    SetHelpTopic(this, helptopic::TranslationText);
    const QFont font = TranslationFont(characterSet);
    original_ = new QLineEdit(Shown(original, characterSet), this);
    original_->setObjectName(QStringLiteral("originalText"));
    original_->setReadOnly(true);
    original_->setFont(font);
    edit_ = new QLineEdit(Shown(text, characterSet), this);
    edit_->setObjectName(QStringLiteral("newText"));
    // The maximum length counts the characters of the shown text, not the code-page bytes they
    // convert to.
    edit_->setMaxLength(static_cast<int>(kMaxTranslationText));
    edit_->setFont(font);
    // Both fields are made wide enough for 48 'M' characters of the translation font.
    const int width = QFontMetrics(font).horizontalAdvance(QLatin1Char('M')) * 48;
    original_->setMinimumWidth(width);
    edit_->setMinimumWidth(width);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Original Text:"), this));
    layout->addWidget(original_);
    layout->addWidget(new QLabel(QStringLiteral("New Text:"), this));
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    edit_->setFocus();
    // The old text starts selected so that typing replaces it.
    edit_->selectAll();
}

void CTextEditDlg::accept()
{
    auto bytes = CodePage::ForCharacterSet(characterSet_).fromUtf8(edit_->text().toStdString());
    // The conversion stops at a character the code page cannot hold, and its own message names the
    // problem. Focus goes back to the field so the text can be corrected.
    if (!bytes.completed()) {
        interaction_.showMessage(bytes.outcome.message, "Edit Text", MessageIcon::Warning);
        edit_->setFocus();
        return;
    }
    // Bytes that did convert must still pass CheckText, and a failure also keeps the dialog open.
    if (const Checked storable = CheckText(bytes.value); !storable.ok()) {
        interaction_.showMessage(storable.message, "Edit Text", MessageIcon::Warning);
        return;
    }
    // text_ changes only here, so Cancel or a failed check leaves the text as given.
    text_ = std::move(bytes.value);
    QDialog::accept();
}

// ---- Translation Options

CTransOptionsDlg::CTransOptionsDlg(const std::string& name, std::int32_t characterSet, Interaction& interaction,
                                   QWidget* parent)
    : QDialog(parent), given_(characterSet), interaction_(interaction), name_(name)
{
    setObjectName(QStringLiteral("translationOptionsDialog"));
    setWindowTitle(QStringLiteral("Translation Options"));
    SetHelpTopic(this, helptopic::TranslationEditor);
    // The name is shown in the code page of the character set it arrived with.
    nameField_ = new QLineEdit(Shown(name, characterSet), this);
    nameField_->setObjectName(QStringLiteral("name"));
    nameField_->setMaxLength(static_cast<int>(kTranslationNameMax));
    characterSets_ = new QComboBox(this);
    characterSets_->setObjectName(QStringLiteral("characterSet"));
    characterSets_->addItem(QStringLiteral("Default  (852 - PC DOS)"));
    characterSets_->addItem(QStringLiteral("Cyrillic (866 - Russian DOS)"));
    // Only sets 0 and 1 have entries. Any other set leaves index -1 with no entry chosen, and
    // characterSet() then returns the given value.
    characterSets_->setCurrentIndex(characterSet == 0 || characterSet == 1 ? characterSet : -1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Translation Name:"), this), 0, 0);
    grid->addWidget(nameField_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Character Set:"), this), 1, 0);
    grid->addWidget(characterSets_, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

std::int32_t CTransOptionsDlg::characterSet() const
{
    const int chosen = characterSets_->currentIndex();
    // Given 3 and left untouched, this returns 3, and picking the second entry returns 1.
    return chosen < 0 ? given_ : chosen;
}

void CTransOptionsDlg::accept()
{
    // The name is encoded with the character set chosen now, which may differ from the one it was
    // shown in.
    auto bytes = CodePage::ForCharacterSet(characterSet()).fromUtf8(nameField_->text().toStdString());
    if (!bytes.completed()) {
        interaction_.showMessage(bytes.outcome.message, "Translation Options", MessageIcon::Warning);
        nameField_->setFocus();
        return;
    }
    name_ = std::move(bytes.value);
    QDialog::accept();
}

} // namespace corvane::app
