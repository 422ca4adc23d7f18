#pragma once
// The two link panes of a status bar (the connection state and the port),
// shared by the configuration window and the terminal: their texts, a tool
// tip that says whether the controller answers, and a click that opens the
// link's setup.

#include <functional>

class QLabel;

namespace corvane {
class CCorvaneDoc;
class ControllerLink;
} // namespace corvane

namespace corvane::app {

// The state's text (three blanks before the first contact), the port's text
// (three blanks without a link) and the tool tip of both.
void ShowLinkStatus(QLabel& statePane, QLabel& portPane, const ControllerLink& link, const CCorvaneDoc& doc);

// A left click on the pane runs `setUp`.
void SetUpLinkOnClick(QLabel& pane, std::function<void()> setUp);

} // namespace corvane::app
