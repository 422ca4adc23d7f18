// The two reply framings over a port that serves the input: the first byte
// picks the framing and the address, the rest is what the controller sends
// back to a run of commands.

#include "support.h"

#include "comm/comprotocol.h"
#include "comm/miniprotocol.h"
#include "comm/terminalprotocol.h"
#include "common/interaction.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t selector = data[0];
    auto stream = std::make_unique<fuzz::FuzzStream>(data + 1, size - 1);
    fuzz::FuzzStream& port = *stream;
    std::unique_ptr<ComProtocol> protocol;
    if (selector & 1)
        protocol = std::make_unique<MiniProtocol>(std::move(stream));
    else
        protocol = std::make_unique<TerminalProtocol>(std::move(stream), 0);
    protocol->SetAddress(selector >> 1); // 0-127: some cannot be framed

    // Commands whose replies repeat them in each way, and ones with no known layout.
    static const std::array<const char*, 7> kCommands = {"PV SY 111", "PC SY 122 OK", "ER 3", "RV", "EQ", "PT", "RC 101"};
    SilentInteraction ui;
    for (int i = 0; i < 16 && !port.exhausted(); ++i) {
        if (!protocol->Send(kCommands[static_cast<std::size_t>(i) % kCommands.size()])) {
            if (protocol->refusal().empty()) {
                std::fprintf(stderr, "a refused send gives no reason\n");
                std::abort();
            }
            (void)protocol->ReportError(ui, std::nullopt, Buttons::AbortRetryIgnore);
            return 0;
        }
        std::string reply;
        const PortStatus status = protocol->Receive(reply);
        if (status == StatusOk && reply.size() > kMaxReplyLength) {
            std::fprintf(stderr, "a reply longer than a frame\n");
            std::abort();
        }
        if (status != StatusOk)
            (void)protocol->ReportError(ui, std::string("Reading"), Buttons::AbortRetryIgnore);
        (void)protocol->LastStatusText();
    }
    return 0;
}
