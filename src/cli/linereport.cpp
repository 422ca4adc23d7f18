/*
 * Measures the line figures during one command: a LineReport snapshots the link's counters when
 * built, its figures are the difference from then, and on destruction it prints that difference
 * when troubled, unless json() has already carried it into the command's JSON.
 */
#include "linereport.h"

#include "linkoptions.h"

#include "device/connection.h"

namespace corvane::cli {

QJsonObject LineFiguresJson(const LineFigures& f)
{
    // The unsigned counts are converted to qint64, because QJsonValue takes signed 64-bit numbers.
    const auto n = [](std::uint64_t v) { return static_cast<qint64>(v); };
    return {{"exchanges", n(f.exchanges)},
            {"retries", n(f.retries)},
            {"timeouts", n(f.timeouts)},
            {"droppedFrames", n(f.droppedFrames)},
            {"brokenFrames", n(f.brokenFrames)}};
}

// The start snapshot means only exchanges made after construction count.
LineReport::LineReport(const ControllerLink& link) : link_(link), start_(link.figures()) {}

LineReport::~LineReport()
{
    // Nothing is printed when the figures went into JSON or when they show no trouble.
    if (const LineFigures f = figures(); !carried_ && f.troubled())
        PrintMessage(LineFiguresText(f));
}

LineFigures LineReport::figures() const { return link_.figures() - start_; }

QJsonObject LineReport::json()
{
    // Once called, the destructor stays silent, so the figures are not also printed as text.
    carried_ = true;
    return LineFiguresJson(figures());
}

} // namespace corvane::cli
