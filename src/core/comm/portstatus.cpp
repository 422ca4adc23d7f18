/*
 * Maps a port status code to the message shown to the person.
 */
#include "comm/portstatus.h"

#include "common/cformat.h"

#include <array>
#include <cstring>

namespace corvane {

std::string PortStatusText(PortStatus status, int systemErrno)
{
    static constexpr std::array<const char*, 10> texts = {
        "Communications status OK",
        "Cannot open Communications Port",
        "Error In Transmission of Data",
        "Parity Error detected in response",
        "Framing Error detected in response",
        "Overrrun Error detected in response",
        "Error receiving response",
        "Timeout waiting for response",
        "Transmitted Command was rejected",
        "Protocol error in response",
    };
    // Codes 0 to 9 index the table directly. StatusNetworkError and any code outside the table
    // fall through to a text that names systemErrno together with strerror's description of it.
    const auto index = static_cast<std::size_t>(status);
    if (status >= StatusOk && index < texts.size())
        return texts[index];
    return CFormat("Network error %d: %s", systemErrno, std::strerror(systemErrno));
}

} // namespace corvane
