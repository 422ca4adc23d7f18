/*
 * Gives SilentInteraction's answer from the buttons offered alone, ignoring text, caption and
 * icon.
 */
#include "common/interaction.h"

namespace corvane {

Answer SilentInteraction::ask(const std::string&, const std::string&, Buttons buttons, MessageIcon)
{
    switch (buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel: return Answer::Ok;
    // Where Cancel is the default, the silent answer declines the step.
    case Buttons::OkCancelDefaultCancel: return Answer::Cancel;
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return Answer::Yes;
    case Buttons::RetryCancel: return Answer::Cancel;
    case Buttons::AbortRetryIgnore: return Answer::Abort;
    }
    return Answer::Cancel;
}

} // namespace corvane
