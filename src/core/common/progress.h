#pragma once
// A progress window as the core sees it: a title, one text line, a range and a
// position, and whether the person pressed Cancel.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvane {

class Progress {
public:
    virtual ~Progress() = default;

    virtual void setTitle(const std::string& title) = 0;
    virtual void setText(const std::string& text) = 0;
    virtual void setRange(int lower, int upper) = 0;
    virtual void setStep(int step) = 0;
    virtual void setPosition(int position) = 0;
    virtual void stepIt() = 0;
    virtual bool cancelled() const = 0;
    // Lets the window repaint and take input between steps.
    virtual void breathe() = 0;
    // The end of the work: shows the text, turns Cancel into "&Close", beeps
    // and waits until the person closes the window.
    virtual void finish(const std::string& text) { setText(text); }
    // Closes the window without waiting.
    virtual void close() {}

    // Between steps of long work: lets the window breathe, then tells whether
    // Cancel was pressed.
    bool cancelRequested()
    {
        breathe();
        return cancelled();
    }
};

// Appends bytes to an image being built, a progress step each.
inline void AppendStepped(std::vector<std::uint8_t>& image, std::span<const std::uint8_t> bytes, Progress& progress)
{
    image.insert(image.end(), bytes.begin(), bytes.end());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        progress.stepIt();
}

// Passes every call on to another progress window; a step of a larger piece
// of work overrides what it must not pass on (the title, or the end).
class ForwardingProgress : public Progress {
public:
    explicit ForwardingProgress(Progress& window) : window_(window) {}
    void setTitle(const std::string& title) override { window_.setTitle(title); }
    void setText(const std::string& text) override { window_.setText(text); }
    void setRange(int lower, int upper) override { window_.setRange(lower, upper); }
    void setStep(int step) override { window_.setStep(step); }
    void setPosition(int position) override { window_.setPosition(position); }
    void stepIt() override { window_.stepIt(); }
    bool cancelled() const override { return window_.cancelled(); }
    void breathe() override { window_.breathe(); }
    void finish(const std::string& text) override { window_.finish(text); }
    void close() override { window_.close(); }

protected:
    Progress& window_;
};

// Shows nothing and is never cancelled.
class NullProgress : public Progress {
public:
    void setTitle(const std::string&) override {}
    void setText(const std::string&) override {}
    void setRange(int, int) override {}
    void setStep(int) override {}
    void setPosition(int) override {}
    void stepIt() override {}
    bool cancelled() const override { return false; }
    void breathe() override {}
};

} // namespace corvane
