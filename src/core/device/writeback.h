#pragma once
// Writing program codes to a controller and reading back what was written.
// A run hands its codes to a CodeWriter one at a time: it sends the value
// ("PC") and the level ("XC") and keeps the writes the controller accepted;
// at the end it reads each of them back ("PV", "XV") and compares them by the
// code's own formatting. Dumps and apply share it; what each shows, asks and
// keeps when an exchange fails is its WriteRules.

#include "comm/portstatus.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class CCorvaneDoc;
class ComProtocol;
class ControllerLink;
class DBParam;
class Progress;
struct ValueImages;

// Where a "PV"/"XV" reply carries the value or the level digit: after the
// command, the mnemonic, the code number and their blanks.
inline constexpr std::size_t kReplyValuePosition = 10;

// "PV CF 104": a command of one code.
std::string CodeCommand(const char* verb, const DBParam& param);

// One code of a run and what is sent for it.
struct CodeToWrite {
    const DBParam* param = nullptr;
    std::optional<std::string> value; // the text "PC" sends; none: the value is not written
    int level = 0;                    // the level "XC" sends; 0: the level is not written
    std::string name;                 // how the read-back texts name the code
};

enum class WriteExchange { Value, Level, ReadBackValue, ReadBackLevel };

// An exchange of a run that did not succeed.
struct WriteFailure {
    WriteExchange exchange = WriteExchange::Value;
    const CodeToWrite& code;
    bool sent = true;             // false: the command could not be sent
    PortStatus status = StatusOk; // the reply's status once sent
};

// How a run goes on after a failed exchange.
enum class WriteStep {
    Next,      // the code's next exchange (its level after its value), or the next code
    SkipLevel, // after a value: the code's level is not written
    Retry,     // the exchange again (a write: the whole code)
    Stop,      // the run ends after a failure
    Cancel,    // the run ends: the person declined
};

class WriteRules {
public:
    virtual ~WriteRules() = default;
    // Shows and asks what the run does, adds the exceptions it keeps for a
    // write, and says how the run goes on. A read back that goes on is kept
    // as "Could not read back ..." by the writer.
    [[nodiscard]] virtual WriteStep failed(const WriteFailure& failure, std::vector<std::string>& exceptions) = 0;
};

class CodeWriter {
public:
    CodeWriter(ComProtocol& protocol, WriteRules& rules);
    ~CodeWriter();
    CodeWriter(const CodeWriter&) = delete;
    CodeWriter& operator=(const CodeWriter&) = delete;

    // Sends the code's value, then its level: Next when the run goes on, Stop or Cancel when it ends.
    [[nodiscard]] WriteStep write(const CodeToWrite& code);
    // Reads back every accepted write under the progress window (its own text
    // and range): a value or level that comes back other than written, or
    // cannot be read, is an exception. Next when all were read; Stop or Cancel
    // (the window's Cancel too) when the run ends on the way.
    [[nodiscard]] WriteStep readBack(Progress& progress);

    // A "PC" or "XC" went out: the controller is in program mode.
    bool sentAny() const { return sentAny_; }
    // Values the controller accepted.
    int valuesWritten() const { return valuesWritten_; }
    // What the controller took of the code last written.
    struct Taken {
        bool value = false;
        bool level = false;
    };
    Taken lastTaken() const { return lastTaken_; }
    std::vector<std::string>& exceptions() { return exceptions_; }

private:
    struct Accepted {
        CodeToWrite code;
        bool value = false;
        bool level = false;
    };
    struct Exchanged {
        WriteStep step = WriteStep::Next;
        bool ok = false;
        std::string reply;
    };

    WriteStep writeOnce(const CodeToWrite& code);
    WriteStep readBackCode(const Accepted& written);
    // One read of a read back, with the rules' retries.
    Exchanged readBackExchange(WriteExchange exchange, const CodeToWrite& code);
    // The code's value as it shows `text` once stored.
    std::string formatted(const DBParam& param, const std::string& text);

    ComProtocol& protocol_;
    WriteRules& rules_;
    std::vector<Accepted> written_;
    std::vector<std::string> exceptions_;
    std::unique_ptr<ValueImages> scratch_; // read-back values go here, never into a document
    bool sentAny_ = false;
    int valuesWritten_ = 0;
    Taken lastTaken_;
};

// After a run that stopped in program mode: "LO" when the line still answers.
// Returns the sentence that says what became of program mode.
[[nodiscard]] std::string LeaveProgramMode(CCorvaneDoc& doc, ControllerLink& link);
inline constexpr const char* kLeftProgramMode = "Stopped; the controller was told to leave program mode (LO).";
inline constexpr const char* kStaysInProgramMode =
    "Stopped; LO could not be sent, so the controller stays in program mode.";

// `message`, then `note` on a line of its own.
std::string WithNote(const std::string& message, const std::string& note);

} // namespace corvane
