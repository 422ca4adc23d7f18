#pragma once
// `CFindDialog` ("Search for Text"): the one search dialog. It is modeless and
// belongs to the window that opened it; it only collects the search text and
// options and tells its owner when to search. The owner runs the search over
// its own rows with the core's RowSearch and the dialog's request().

#include "common/textsearch.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace corvane::app {

class CSearchBox;

class CFindDialog : public QDialog {
    Q_OBJECT
public:
    // Told when to search. Created comes once, after the constructor, through
    // the event loop; the other modes as the buttons are pressed.
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual void searchRequested(CFindDialog& dialog, SearchMode mode) = 0;
    };

    // An owner that offers no "Find From Cursor" or no "Backward" says so in
    // `features`; those controls are then disabled.
    CFindDialog(Owner& owner, QWidget* ownerWindow, SearchFeatures features = {});

    // The fields as read when "&Find" or "Find &Next" was last pressed.
    const SearchRequest& request() const { return request_; }
    bool Match(std::string_view candidate) const { return request_.Match(candidate); }
    SearchDirection direction() const { return request_.direction(); }

    CSearchBox* searchBox() const { return searchBox_; }
    QCheckBox* ignoreCaseBox() const { return ignoreCase_; }
    QCheckBox* fromCursorBox() const { return fromCursor_; }
    QRadioButton* forwardButton() const { return forward_; }
    QRadioButton* backwardButton() const { return backward_; }
    QPushButton* findButton() const { return find_; }
    QPushButton* findNextButton() const { return findNext_; }
    QPushButton* closeButton() const { return close_; }

private:
    void readFields();
    void applyControls();
    void notify(SearchMode mode);

    Owner& owner_;
    FindControls controls_;
    SearchRequest request_;
    CSearchBox* searchBox_ = nullptr;
    QCheckBox* ignoreCase_ = nullptr;
    QCheckBox* fromCursor_ = nullptr;
    QRadioButton* forward_ = nullptr;
    QRadioButton* backward_ = nullptr;
    QPushButton* find_ = nullptr;
    QPushButton* findNext_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace corvane::app
