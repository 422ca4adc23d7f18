// Read All over a serial line at its own speed: pellion-sim on a pseudo
// terminal paces its bytes at the line's byte time (--baud) and answers after
// a 20 ms turnaround (--delay-ms). The floor of a run is what the line itself
// needs: for each exchange, its request and reply bytes at 10 bits a byte,
// plus the turnaround. Targets: a clean read within 1.05 times the floor; with
// 1 % of the replies lost and every time-out retried, within 1.3 times; the
// read-back after a dump costing no more than the floor of its own reads.
//
//   build/bench/linespeed_bench --benchmark_repetitions=3

#include "comm/terminalprotocol.h"
#include "common/cformat.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "common/settings.h"
#include "configdoc/corvanedoc.h"
#include "device/connection.h"
#include "device/readdump.h"

#include "benchsimulator.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvane {
namespace {

constexpr int kTurnaroundMs = 20;
constexpr int kCom = 230;
// The reply wait of the serial link: ten times the turnaround.
constexpr int kReplyWaitMs = 200;

// One simulator per line setting and fault, for the whole run.
BenchSimulator& Simulator(int baud, const std::string& dropReply)
{
    static std::map<std::pair<int, std::string>, std::unique_ptr<BenchSimulator>> sims;
    auto& sim = sims[{baud, dropReply}];
    if (!sim) {
        std::vector<std::string> args{"--pty",   "--line",     CFormat("%d,N,8,1", baud),
                                      "--baud",  std::to_string(baud), "--delay-ms",
                                      std::to_string(kTurnaroundMs)};
        if (!dropReply.empty())
            args.insert(args.end(), {"--drop-reply", dropReply, "--seed", "28"});
        sim = std::make_unique<BenchSimulator>(args, 1);
    }
    return *sim;
}

// Answers every abort/retry/ignore question with Retry.
class RetryingInteraction : public SilentInteraction {
public:
    Answer ask(const std::string& text, const std::string& caption, Buttons buttons, MessageIcon icon) override
    {
        if (buttons == Buttons::AbortRetryIgnore)
            return Answer::Retry;
        return SilentInteraction::ask(text, caption, buttons, icon);
    }
};

// A serial link that counts the bytes of every request and reply on the wire.
class CountingProtocol : public TerminalProtocol {
public:
    using TerminalProtocol::TerminalProtocol;
    bool Send(std::string_view command) override
    {
        bytes += Frame(command).size();
        return TerminalProtocol::Send(command);
    }
    PortStatus Receive(std::string& reply) override
    {
        const PortStatus status = TerminalProtocol::Receive(reply);
        if (status == StatusOk)
            bytes += 5 + reply.size();
        else if (status == StatusRejected)
            bytes += 5 + CFormat("NO%02d", replyCode).size();
        return status;
    }
    std::size_t bytes = 0;
};

struct SerialLink {
    Settings settings{"/dev/null"};
    RetryingInteraction ui;
    CCorvaneDoc doc;
    ControllerLink& link = InstallLink(doc, settings, ui);
    NullProgress progress;

    SerialLink(const std::string& device, int baud)
    {
        doc.commPort = kCom;
        doc.controllerAddress = 1;
        link.overrides.devicePath = device;
        link.overrides.lineSettings = CFormat("%d,N,8,1", baud);
        link.overrides.protocol = 0;
        link.serialReadDeadlineMs = kReplyWaitMs;
        if (!link.Contact(doc, false).completed()) {
            std::fprintf(stderr, "no contact with pellion-sim on %s\n", device.c_str());
            std::abort();
        }
    }
};

// The bytes and exchanges of one clean Read All at a speed (the same for every run).
struct Wire {
    std::size_t bytes = 0;
    std::uint64_t exchanges = 0;
};
const Wire& CleanReadAll(int baud)
{
    static std::map<int, Wire> wires;
    auto found = wires.find(baud);
    if (found != wires.end())
        return found->second;
    SerialLink serial(Simulator(baud, {}).devicePath(), baud);
    const LineSettings line = LineSettingsOrDefault(CFormat("%d,N,8,1", baud));
    auto counting = std::make_unique<CountingProtocol>(kCom, line, Simulator(baud, {}).devicePath());
    CountingProtocol* counter = counting.get();
    serial.link.UseProtocol(std::move(counting));
    const LineFigures before = serial.link.figures();
    if (!ReadAll(serial.doc, serial.link, serial.progress).completed())
        std::abort();
    // The contact at the start of the read is part of it.
    return wires[baud] = Wire{counter->bytes, (serial.link.figures() - before).exchanges};
}

double FloorSeconds(const Wire& wire, int baud)
{
    return static_cast<double>(wire.bytes) * 10.0 / baud + static_cast<double>(wire.exchanges) * kTurnaroundMs / 1000.0;
}

void ReadAllOnLine(benchmark::State& state, const std::string& dropReply)
{
    const int baud = static_cast<int>(state.range(0));
    const Wire& wire = CleanReadAll(baud);
    SerialLink serial(Simulator(baud, dropReply).devicePath(), baud);
    LineFigures figures;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const LineFigures before = serial.link.figures();
        const Outcome read = ReadAll(serial.doc, serial.link, serial.progress);
        if (!read.completed())
            state.SkipWithError("Read All did not complete");
        figures += serial.link.figures() - before;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double runs = static_cast<double>(state.iterations());
    const double floor = FloorSeconds(wire, baud);
    state.counters["exchanges"] = static_cast<double>(wire.exchanges);
    state.counters["floor_s"] = floor;
    state.counters["x_floor"] = seconds / runs / floor;
    state.counters["timeouts"] = static_cast<double>(figures.timeouts) / runs;
    state.counters["retries"] = static_cast<double>(figures.retries) / runs;
}

void BM_ReadAllClean(benchmark::State& state) { ReadAllOnLine(state, {}); }
BENCHMARK(BM_ReadAllClean)->Arg(9600)->Arg(38400)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ReadAllOnePercentDropped(benchmark::State& state) { ReadAllOnLine(state, "0.01"); }
BENCHMARK(BM_ReadAllOnePercentDropped)->Arg(9600)->Arg(38400)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A dump of every value the controller holds, without and then with its
// read-back; the difference is what the read-back costs, held against the
// floor of the exchanges it added.
void BM_DumpAllReadBack(benchmark::State& state)
{
    const int baud = static_cast<int>(state.range(0));
    const std::string device = Simulator(baud, {}).devicePath();
    SerialLink serial(device, baud);
    if (!ReadAll(serial.doc, serial.link, serial.progress).completed())
        std::abort();
    auto counting = std::make_unique<CountingProtocol>(kCom, LineSettingsOrDefault(CFormat("%d,N,8,1", baud)), device);
    CountingProtocol* counter = counting.get();
    serial.link.UseProtocol(std::move(counting));
    struct Run {
        double seconds = 0;
        Wire wire;
    };
    const auto dump = [&](bool verify) {
        counter->bytes = 0;
        const LineFigures before = serial.link.figures();
        const auto start = std::chrono::steady_clock::now();
        const ValueTransfer done = DumpAll(serial.doc, serial.link, serial.progress, DumpOptions{verify});
        // Read-only codes are refused (exceptions), in both runs alike.
        if (!done.completed())
            state.SkipWithError("the dump did not complete");
        return Run{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                   Wire{counter->bytes, (serial.link.figures() - before).exchanges}};
    };
    Run plain, verified;
    for (auto _ : state) {
        plain = dump(false);
        verified = dump(true);
    }
    const Wire added{verified.wire.bytes - plain.wire.bytes, verified.wire.exchanges - plain.wire.exchanges};
    state.counters["dump_x_floor"] = plain.seconds / FloorSeconds(plain.wire, baud);
    state.counters["readback_exchanges"] = static_cast<double>(added.exchanges);
    state.counters["readback_s"] = verified.seconds - plain.seconds;
    state.counters["readback_x_floor"] = (verified.seconds - plain.seconds) / FloorSeconds(added, baud);
}
BENCHMARK(BM_DumpAllReadBack)->Arg(9600)->Arg(38400)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace corvane
