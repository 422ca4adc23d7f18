/*
 * Routes a view's transfer job events: status words become text in the view's wording on the main
 * window's status bar, done notifications go to the view's handler, and progress windows stand
 * over the view's frame or else the main window.
 */
#include "transfer/viewtransferowner.h"

#include "common/documentwindow.h"
#include "common/appservices.h"
#include "transfer/progressdlg.h"

namespace corvane::app {

void ViewTransferOwner::transferStatus(CTransferThread&, const std::string& word)
{
    const std::string text = TransferStatusText(kind_, word);
    if (CDocumentWindow* frame = app_.mainFrame())
        frame->showMessage(QString::fromStdString(text));
}

void ViewTransferOwner::transferDone(CTransferThread& job, int message, int parameter)
{
    // An empty handler drops the notification.
    if (done_)
        done_(job, message, parameter);
}

TransferDialogFactory ViewTransferOwner::progressWindow() const
{
    QWidget* parent = window_;
    if (!parent)
        parent = app_.mainFrame();
    return ProgressDlgFactory(parent);
}

} // namespace corvane::app
