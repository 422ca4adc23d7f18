#pragma once
// What the core asks of the person using the program. Each front end (desktop,
// command line, tests) implements it; the core never knows which one it talks to.

#include <optional>
#include <string>
#include <vector>

namespace corvane {

enum class MessageIcon { None, Information, Warning, Error, Question };

// OkCancelDefaultCancel: OK and Cancel for a step that cannot be undone; Cancel
// is the default, so Enter does not go on.
enum class Buttons { Ok, OkCancel, OkCancelDefaultCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

// One of a few exclusive choices (radio buttons with OK and Cancel).
struct ChoiceRequest {
    std::string title;
    std::vector<std::string> choices;
    int preselect = 0;
};

// A file dialog's question.
struct FileDialogRequest {
    std::string title;
    std::string filter;           // "Text files (*.txt)|*.txt|All files (*.*)|*.*||"
    std::string defaultName;
    std::string defaultExtension; // ".txt"
    bool save = false;            // a save dialog asks before overwriting
};

class Interaction {
public:
    virtual ~Interaction() = default;

    // A plain message box with an OK button.
    virtual void showMessage(const std::string& text, const std::string& caption,
                             MessageIcon icon) = 0;

    // A question; returns the button chosen.
    virtual Answer ask(const std::string& text, const std::string& caption, Buttons buttons,
                       MessageIcon icon) = 0;

    // A file name to open (save == false) or to save; none when cancelled.
    virtual std::optional<std::string> askFileName(const std::string& title,
                                                   const std::string& filter, bool save) = 0;

    // The full form of the file question; by default the short one above.
    virtual std::optional<std::string> askFile(const FileDialogRequest& request)
    {
        return askFileName(request.title, request.filter, request.save);
    }

    // The controller access code; none when cancelled.
    virtual std::optional<std::string> askAccessCode() = 0;

    // The index of the choice made; none when cancelled. By default the
    // preselected one, as where nobody is asked.
    virtual std::optional<int> askChoice(const ChoiceRequest& request) { return request.preselect; }
};

// Answers every question with its first sensible default and shows nothing.
// Used where no person is present and no better policy was given.
class SilentInteraction : public Interaction {
public:
    void showMessage(const std::string&, const std::string&, MessageIcon) override {}
    Answer ask(const std::string&, const std::string&, Buttons buttons, MessageIcon) override;
    std::optional<std::string> askFileName(const std::string&, const std::string&, bool) override
    {
        return std::nullopt;
    }
    std::optional<std::string> askAccessCode() override { return std::nullopt; }
};

// Passes everything on to another interaction and remembers the last text
// shown or asked, so that an operation can return the message the person saw.
class TrackingInteraction : public Interaction {
public:
    explicit TrackingInteraction(Interaction& inner) : inner_(inner) {}

    void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override
    {
        last_ = text;
        inner_.showMessage(text, caption, icon);
    }
    Answer ask(const std::string& text, const std::string& caption, Buttons buttons, MessageIcon icon) override
    {
        last_ = text;
        return inner_.ask(text, caption, buttons, icon);
    }
    std::optional<std::string> askFileName(const std::string& title, const std::string& filter, bool save) override
    {
        return inner_.askFileName(title, filter, save);
    }
    std::optional<std::string> askFile(const FileDialogRequest& request) override { return inner_.askFile(request); }
    std::optional<std::string> askAccessCode() override { return inner_.askAccessCode(); }
    std::optional<int> askChoice(const ChoiceRequest& request) override { return inner_.askChoice(request); }

    const std::string& lastMessage() const { return last_; }
    void forget() { last_.clear(); }

private:
    Interaction& inner_;
    std::string last_;
};

} // namespace corvane
