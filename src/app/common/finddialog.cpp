/*
 * Builds the modeless search dialog: a text box, the Ignore Case and Find From Cursor checks, a
 * Forward/Backward pair, and the Find, Find Next and Close buttons. A FindControls value decides
 * which controls are enabled. Each edit and each Find press updates that value, and applyControls
 * copies it onto the widgets. Find and Find Next first read the fields into request_ through
 * readFields and then notify the owner, so request() is current whenever the owner is told to
 * search. Close only hides the dialog.
 */
#include "common/finddialog.h"

#include "common/searchbox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvane::app {

CFindDialog::CFindDialog(Owner& owner, QWidget* ownerWindow, SearchFeatures features)
    : QDialog(ownerWindow), owner_(owner)
{
    setWindowTitle(QStringLiteral("Search for Text"));
    setModal(false);

    auto* layout = new QHBoxLayout(this);
    auto* fields = new QVBoxLayout;
    auto* label = new QLabel(QStringLiteral("Text to Find:"), this);
    searchBox_ = new CSearchBox(this);
    searchBox_->setObjectName(QStringLiteral("searchText"));
    label->setBuddy(searchBox_);
    fields->addWidget(label);
    fields->addWidget(searchBox_);

    auto* options = new QHBoxLayout;
    auto* checks = new QVBoxLayout;
    ignoreCase_ = new QCheckBox(QStringLiteral("&Ignore Case"), this);
    fromCursor_ = new QCheckBox(QStringLiteral("&Find From Cursor"), this);
    checks->addWidget(ignoreCase_);
    checks->addWidget(fromCursor_);
    checks->addStretch(1);
    options->addLayout(checks);
    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    auto* directions = new QVBoxLayout(direction);
    forward_ = new QRadioButton(QStringLiteral("Forward"), direction);
    backward_ = new QRadioButton(QStringLiteral("Backward"), direction);
    forward_->setChecked(true);
    directions->addWidget(forward_);
    directions->addWidget(backward_);
    options->addWidget(direction);
    fields->addLayout(options);
    layout->addLayout(fields, 1);

    auto* buttons = new QVBoxLayout;
    find_ = new QPushButton(QStringLiteral("&Find"), this);
    findNext_ = new QPushButton(QStringLiteral("Find &Next"), this);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    find_->setDefault(true);
    buttons->addWidget(find_);
    buttons->addWidget(findNext_);
    buttons->addWidget(close_);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // The enabled state starts from the owner's features and the box's initial text, and it is
    // applied before any signal is connected.
    controls_ = FindControls::Initial(features, searchBox_->text().toStdString());
    applyControls();

    connect(searchBox_, &QComboBox::editTextChanged, this, [this](const QString& text) {
        controls_.textEdited(text.toStdString());
        applyControls();
    });
    connect(find_, &QPushButton::clicked, this, [this] {
        readFields();
        controls_.findPressed();
        applyControls();
        // FindButtonMode picks the mode from the fromCursor flag that readFields has just read, so
        // this call must come after readFields.
        notify(FindButtonMode(request_.fromCursor()));
    });
    connect(findNext_, &QPushButton::clicked, this, [this] {
        readFields();
        // Find Next reads the fields but leaves controls_ and the enabled state unchanged, unlike
        // Find.
        notify(SearchMode::FindNext);
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::hide);

    searchBox_->setFocus();
    // Queued so that the owner hears Created only after the constructor has returned and the
    // dialog is fully built.
    QMetaObject::invokeMethod(this, [this] { notify(SearchMode::Created); }, Qt::QueuedConnection);
}

void CFindDialog::readFields()
{
    // A disabled option counts as off even if its box still shows checked, so a feature the owner
    // lacks never reaches the request.
    request_ = SearchRequest(searchBox_->text().toStdString(), ignoreCase_->isChecked(),
                             fromCursor_->isEnabled() && fromCursor_->isChecked(),
                             backward_->isEnabled() && backward_->isChecked() ? SearchDirection::Backward
                                                                              : SearchDirection::Forward);
}

void CFindDialog::applyControls()
{
    find_->setEnabled(controls_.find);
    findNext_->setEnabled(controls_.findNext);
    fromCursor_->setEnabled(controls_.fromCursor);
    backward_->setEnabled(controls_.backward);
    // When Backward is disabled, the radio pair falls back to Forward, so the checked button
    // agrees with what readFields will report.
    if (!controls_.backward)
        forward_->setChecked(true);
}

void CFindDialog::notify(SearchMode mode) { owner_.searchRequested(*this, mode); }

} // namespace corvane::app
