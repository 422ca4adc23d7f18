#pragma once
// The answer of a check, an edit or an import: it passed, or it was refused
// with the message to show. An import's refusal names the line it is about
// (from 1; 0 when it is about no line). A check that also produces something
// returns CheckedWith<T>: the value when it passed, the refusal when not.

#include <string>
#include <utility>

namespace corvane {

struct [[nodiscard]] Checked {
    bool refused = false;
    std::string message; // why it was refused; empty when it passed
    int line = 0;        // the line refused, from 1; 0 when not about a line
    int code = 0;        // a number the caller keeps beside the message (an equation's error number)

    bool ok() const { return !refused; }

    static Checked pass() { return {}; }
    static Checked refuse(std::string message, int line = 0, int code = 0)
    {
        return {true, std::move(message), line, code};
    }
};

template <class T>
struct [[nodiscard]] CheckedWith : Checked {
    T value{}; // meaningful when ok()

    static CheckedWith accept(T value) { return {Checked{}, std::move(value)}; }
    static CheckedWith refuse(std::string message, int line = 0, int code = 0)
    {
        return {Checked::refuse(std::move(message), line, code), T{}};
    }
    static CheckedWith refuse(Checked refusal) { return {std::move(refusal), T{}}; }
};

} // namespace corvane
