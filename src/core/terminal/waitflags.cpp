/*
 * Finds a wait flag whose name starts with the same two letters, ignoring case, and tests a flag's
 * mask bits in a reply.
 */
#include "terminal/waitflags.h"

#include "common/asciitext.h"

namespace corvane {

const WaitFlag* FindWaitFlag(std::string_view letters)
{
    if (letters.size() < 2)
        return nullptr;
    for (const WaitFlag& flag : kWaitFlags)
        if (EqualsIgnoringCase(letters.substr(0, 2), flag.name.substr(0, 2)))
            return &flag;
    return nullptr;
}

bool WaitFlagSet(const WaitFlag& flag, std::string_view reply)
{
    if (static_cast<std::size_t>(flag.position) >= reply.size())
        return false;
    const int code = static_cast<unsigned char>(reply[static_cast<std::size_t>(flag.position)]);
    // Every mask bit must be set: mask 0x06 against byte 0x04 gives false.
    return (code & flag.mask) == flag.mask;
}

} // namespace corvane
