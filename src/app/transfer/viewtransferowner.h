#pragma once
// The owner of a controller-file view's transfer jobs: every status word goes
// to the status bar of the main window in the view's words, the done
// notification to the view.

#include "transfer/controllerfile.h"
#include "transfer/transferthread.h"

#include <functional>

class QWidget;

namespace corvane::app {

class AppServices;

class ViewTransferOwner : public TransferOwner {
public:
    using DoneHandler = std::function<void(CTransferThread& job, int message, int parameter)>;

    // `window`: the frame above which the job's progress window stands.
    ViewTransferOwner(AppServices& app, const ControllerFileKind& kind, DoneHandler done, QWidget* window = nullptr)
        : app_(app), kind_(kind), done_(std::move(done)), window_(window)
    {
    }

    void transferStatus(CTransferThread& job, const std::string& word) override;
    void transferDone(CTransferThread& job, int message, int parameter) override;
    TransferDialogFactory progressWindow() const override;

private:
    AppServices& app_;
    const ControllerFileKind& kind_;
    DoneHandler done_;
    QWidget* window_;
};

} // namespace corvane::app
