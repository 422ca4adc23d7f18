/*
 * Turns a port's current status into an error box. A receive error shows the system's error text,
 * or the status text when that is empty, and always aborts. Any other status asks the person with
 * the caller's buttons.
 */
#include "comm/comstream.h"

#include "comm/portstatus.h"
#include "common/cformat.h"

#include <cstring>

namespace corvane {

void ComStream::setSystemError(int error) { systemError_ = std::strerror(error); }

Answer ComStream::ReportError(Interaction& interaction, const std::optional<std::string>& caption,
                              Buttons buttons) const
{
    if (status == StatusReceiveError) {
        interaction.showMessage(systemError_.empty() ? StatusMessage() : systemError_, "Communications Error",
                                MessageIcon::Information);
        return Answer::Abort;
    }
    // Without a caption the heading names the port: port 3 gives "Error on serial device at port
    // 3:".
    const std::string heading =
        caption ? *caption : CFormat("Error on %s%d:", "serial device at port ", portNumber);
    return interaction.ask(heading + " - " + StatusMessage(), "Corvane", buttons, MessageIcon::Warning);
}

} // namespace corvane
