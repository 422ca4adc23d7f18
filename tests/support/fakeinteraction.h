#pragma once
// An interaction that records every message and answers from a script.

#include "common/interaction.h"

#include <deque>
#include <string>
#include <vector>

namespace corvane::testing {

class FakeInteraction : public Interaction {
public:
    struct Shown {
        std::string text;
        std::string caption;
        MessageIcon icon;
    };

    std::vector<Shown> messages;  // showMessage and ask, in order
    std::deque<Answer> answers;   // consumed by ask(); Cancel when empty
    std::deque<std::string> fileNames;
    std::vector<FileDialogRequest> fileRequests; // every file question, in order
    std::deque<std::string> accessCodes;

    // The texts of the messages, in order.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const Shown& m : messages)
            out.push_back(m.text);
        return out;
    }

    void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override
    {
        messages.push_back({text, caption, icon});
    }

    Answer ask(const std::string& text, const std::string& caption, Buttons, MessageIcon icon) override
    {
        messages.push_back({text, caption, icon});
        if (answers.empty())
            return Answer::Cancel;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }

    std::optional<std::string> askFileName(const std::string&, const std::string&, bool) override
    {
        return Pop(fileNames);
    }

    std::optional<std::string> askFile(const FileDialogRequest& request) override
    {
        fileRequests.push_back(request);
        return Interaction::askFile(request);
    }

    std::optional<std::string> askAccessCode() override { return Pop(accessCodes); }

private:
    static std::optional<std::string> Pop(std::deque<std::string>& q)
    {
        if (q.empty())
            return std::nullopt;
        std::string s = q.front();
        q.pop_front();
        return s;
    }
};

} // namespace corvane::testing
