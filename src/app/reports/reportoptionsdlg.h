#pragma once
// "Report Options" (title, page size with its presets, pages, designer
// character set, form feed) and the display's options (title and character
// set). The dialogs only collect; the part applies what they hold.

#include <QDialog>
#include <QString>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace corvane {
class CReport;
}

namespace corvane::app {

class CReportOptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CReportOptionsDlg(const CReport& doc, QWidget* parent = nullptr);

    QString title() const;
    // As typed; 0 for anything that is not a number (the setters ignore it).
    int columns() const;
    int lines() const;
    int pages() const;
    int charSet() const;
    bool endWithFormFeed() const;

    QLineEdit* titleField() const { return title_; }
    // The presets in order, then "Custom:".
    const std::vector<QRadioButton*>& sizeChoices() const { return sizes_; }
    QLineEdit* columnsField() const { return columns_; }
    QLineEdit* linesField() const { return lines_; }
    QLineEdit* pagesField() const { return pages_; }
    QComboBox* charSetList() const { return charSet_; }
    QCheckBox* formFeedBox() const { return formFeed_; }

private:
    void sizeChosen(int index);

    QLineEdit* title_ = nullptr;
    QButtonGroup* sizeGroup_ = nullptr;
    std::vector<QRadioButton*> sizes_;
    QLineEdit* columns_ = nullptr;
    QLineEdit* lines_ = nullptr;
    QLineEdit* pages_ = nullptr;
    QComboBox* charSet_ = nullptr;
    QCheckBox* formFeed_ = nullptr;
};

class CDisplayOptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDisplayOptionsDlg(const CReport& doc, QWidget* parent = nullptr);

    QString title() const;
    int charSet() const;

    QLineEdit* titleField() const { return title_; }
    QComboBox* charSetList() const { return charSet_; }

private:
    QLineEdit* title_ = nullptr;
    QComboBox* charSet_ = nullptr;
};

} // namespace corvane::app
