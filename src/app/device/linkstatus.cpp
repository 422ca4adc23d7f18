/*
 * Fills the two status-bar link panes from a ControllerLink. It also makes a pane clickable
 * through an event filter that the pane itself owns.
 */
#include "device/linkstatus.h"

#include "device/connection.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace corvane::app {
namespace {

class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void()> onClick) : QObject(parent), onClick_(std::move(onClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a left-button release counts, and it is consumed; every other event is passed on.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            onClick_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onClick_;
};

constexpr const char* kSetUpHint = "Click here to set up the link (Communications > Options for this Pellion...).";

} // namespace

void ShowLinkStatus(QLabel& statePane, QLabel& portPane, const ControllerLink& link, const CCorvaneDoc& doc)
{
    const QString blank = QStringLiteral("   ");
    statePane.setText(link.contacted() ? QString::fromLatin1(link.stateText()) : blank);
    const std::string port = link.protocol() ? link.protocol()->LinkText() : std::string();
    portPane.setText(port.empty() ? blank : QString::fromStdString(port));
    // Both panes share one tip: the link's answer line for this document, then the setup hint.
    const QString tip = QString::fromStdString(link.AnswerLine(doc)) + QLatin1Char('\n') + QLatin1String(kSetUpHint);
    statePane.setToolTip(tip);
    portPane.setToolTip(tip);
}

void SetUpLinkOnClick(QLabel& pane, std::function<void()> setUp)
{
    pane.setCursor(Qt::PointingHandCursor);
    // The filter is parented to the pane, so it and its callback are deleted with the pane.
    pane.installEventFilter(new ClickFilter(&pane, std::move(setUp)));
}

} // namespace corvane::app
