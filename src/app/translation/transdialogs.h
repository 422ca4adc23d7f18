#pragma once
// The translation editor's dialogs: "Edit Text" for one translation and
// "Translation Options". Both take typed text through the translation's code
// page and keep their window open, with a message naming the character, when
// it cannot hold what was typed.

#include <QDialog>
#include <QFont>

#include <cstdint>
#include <string>

class QComboBox;
class QLineEdit;

namespace corvane {
class Interaction;
}

namespace corvane::app {

// The font of a character set's texts: the controller's face ("HVD Bold",
// "HVD 866 Bold (DOS Cyrillic)", ...) where installed, else DejaVu Sans Mono,
// which shows every letter of the five code pages, else the system's
// fixed-pitch font.
QFont TranslationFont(std::int32_t characterSet);
// The controller face named for a character set.
QString TranslationFontFace(std::int32_t characterSet);

class CTextEditDlg : public QDialog {
    Q_OBJECT
public:
    // `original` and `text` are code-page bytes.
    CTextEditDlg(const std::string& original, const std::string& text, std::int32_t characterSet,
                 Interaction& interaction, QWidget* parent = nullptr);

    // The new text's bytes: what was typed after OK, the text as given otherwise.
    const std::string& text() const { return text_; }
    QLineEdit* originalField() const { return original_; }
    QLineEdit* textField() const { return edit_; }

    void accept() override;

private:
    std::int32_t characterSet_;
    Interaction& interaction_;
    std::string text_;
    QLineEdit* original_;
    QLineEdit* edit_;
};

class CTransOptionsDlg : public QDialog {
    Q_OBJECT
public:
    CTransOptionsDlg(const std::string& name, std::int32_t characterSet, Interaction& interaction,
                     QWidget* parent = nullptr);

    // After OK: the name's bytes in the chosen character set's code page.
    const std::string& name() const { return name_; }
    // The character set chosen; the one given when none was chosen (2 to 4
    // arrive only from a controller and are not offered).
    std::int32_t characterSet() const;

    QLineEdit* nameField() const { return nameField_; }
    QComboBox* characterSetList() const { return characterSets_; }

    void accept() override;

private:
    std::int32_t given_;
    Interaction& interaction_;
    std::string name_;
    QLineEdit* nameField_;
    QComboBox* characterSets_;
};

} // namespace corvane::app
