#pragma once
// What the line met during one controller command (linefigures.h): carried
// in the command's JSON result when it prints one, else one line on stderr
// when anything but exchanges was counted.

#include "comm/linefigures.h"

#include <QJsonObject>

namespace corvane {
class ControllerLink;
} // namespace corvane

namespace corvane::cli {

// {"exchanges", "retries", "timeouts", "droppedFrames", "brokenFrames"}
QJsonObject LineFiguresJson(const LineFigures& figures);

// Made right after the command's link: counts from then on, and says so
// when it goes unless the JSON result took the figures.
class LineReport {
public:
    explicit LineReport(const ControllerLink& link);
    ~LineReport();
    LineReport(const LineReport&) = delete;
    LineReport& operator=(const LineReport&) = delete;

    LineFigures figures() const;
    // The figures so far as the JSON result's "line"; the result carries them.
    [[nodiscard]] QJsonObject json();

private:
    const ControllerLink& link_;
    LineFigures start_;
    bool carried_ = false;
};

} // namespace corvane::cli
