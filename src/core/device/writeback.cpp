/*
 * Sends each program code's value and then its security level, keeps the writes the controller
 * accepted, and at the end reads them back to compare. write repeats writeOnce while the rules
 * answer Retry. writeOnce records each accepted code in written_, which readBack walks in order
 * through readBackCode and readBackExchange. Every failed exchange goes to the WriteRules, whose
 * answer makes the run go on, skip the level, retry or end. exceptions_ gathers texts from both
 * the rules and the read back.
 */
#include "device/writeback.h"

#include "comm/comprotocol.h"
#include "common/cformat.h"
#include "common/progress.h"
#include "device/connection.h"
#include "dictionary/dbparam.h"

namespace corvane {
namespace {

constexpr int kGeneralPurposeDirectory = 5;
constexpr int kDateCode = 101;
constexpr int kTimeCode = 102;

// The controller's clock has moved on by the time it is read back.
bool ChangesByItself(const DBParam& p)
{
    // Directory 5 codes 101 and 102 hold the controller's clock, so readBackCode skips comparing
    // their value; their level is still read back.
    return p.directory() == kGeneralPurposeDirectory && (p.CommandCode() == kDateCode || p.CommandCode() == kTimeCode);
}

// A value as the texts show it: without the blanks of its field width.
std::string Shown(const std::string& text)
{
    // Trims leading and trailing blanks, so "  12.5 " gives "12.5"; an empty or all-blank text
    // gives an empty string.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string ReplyValue(const std::string& reply)
{
    // The reply text from position 10 on; a reply of 10 characters or fewer gives an empty value.
    return reply.size() > kReplyValuePosition ? reply.substr(kReplyValuePosition) : std::string();
}

} // namespace

std::string CodeCommand(const char* verb, const DBParam& param)
{
    // The verb, the directory mnemonic, and the code number padded with zeros to three digits:
    // verb "PV", mnemonic "CF" and code 4 give "PV CF 004".
    return CFormat("%s %s %03d", verb, std::string(param.DirectoryMnemonic()).c_str(), param.CommandCode());
}

CodeWriter::CodeWriter(ComProtocol& protocol, WriteRules& rules)
    : protocol_(protocol), rules_(rules), scratch_(std::make_unique<ValueImages>())
{
}

CodeWriter::~CodeWriter() = default;

WriteStep CodeWriter::write(const CodeToWrite& code)
{
    WriteStep step;
    do {
        // Cleared on each attempt, so that after a retry lastTaken shows only the final attempt.
        lastTaken_ = {};
        step = writeOnce(code);
    } while (step == WriteStep::Retry);
    return step;
}

WriteStep CodeWriter::writeOnce(const CodeToWrite& code)
{
    const DBParam& p = *code.param;
    // Starts as a copy of the code. Its level is set to 0 when the rules answer SkipLevel, so that
    // the level exchange below is not sent.
    Accepted accepted{code, false, false};
    // Sends a write; Next when the controller took it.
    const auto send = [&](WriteExchange exchange, const std::string& command, bool& taken) {
        std::string reply;
        const bool sent = protocol_.Send(command);
        // Once any write has gone out, this stays true even if later sends fail.
        sentAny_ = sentAny_ || sent;
        // A command that could not be sent is passed to the rules with StatusCannotOpen as its
        // status.
        const PortStatus status = sent ? protocol_.Receive(reply) : StatusCannotOpen;
        taken = sent && status == StatusOk;
        (exchange == WriteExchange::Value ? lastTaken_.value : lastTaken_.level) = taken;
        // The rules may add exceptions and choose how the run goes on.
        return taken ? WriteStep::Next : rules_.failed({exchange, code, sent, status}, exceptions_);
    };
    if (code.value) {
        const WriteStep step = send(WriteExchange::Value, CodeCommand("PC", p) + " " + *code.value, accepted.value);
        if (step == WriteStep::SkipLevel)
            accepted.code.level = 0;
        else if (step != WriteStep::Next)
            return step;
    }
    // Also skipped when the code carries no level, that is level 0.
    if (accepted.code.level != 0) {
        const WriteStep step = send(WriteExchange::Level, CFormat("%s %d", CodeCommand("XC", p).c_str(), code.level),
                                    accepted.level);
        if (step != WriteStep::Next && step != WriteStep::SkipLevel) {
            // A retry sends the value again; a stop leaves it written.
            if (step != WriteStep::Retry && accepted.value)
                ++valuesWritten_;
            return step;
        }
    }
    // A Retry of the level returns above without counting, so a value that is sent again is
    // counted once. A SkipLevel after the level falls through to here.
    valuesWritten_ += accepted.value ? 1 : 0;
    // Only codes with at least one accepted exchange are read back later.
    if (accepted.value || accepted.level)
        written_.push_back(std::move(accepted));
    return WriteStep::Next;
}

WriteStep CodeWriter::readBack(Progress& progress)
{
    progress.setText("Reading back what was written");
    // One step per accepted code. Cancel is checked after each code, so a code's read back always
    // finishes before Cancel takes effect.
    progress.setRange(0, static_cast<int>(written_.size()));
    progress.setStep(1);
    progress.setPosition(0);
    for (const Accepted& written : written_) {
        if (const WriteStep step = readBackCode(written); step != WriteStep::Next)
            return step;
        progress.stepIt();
        if (progress.cancelRequested())
            return WriteStep::Cancel;
    }
    return WriteStep::Next;
}

WriteStep CodeWriter::readBackCode(const Accepted& written)
{
    const CodeToWrite& code = written.code;
    const DBParam& p = *code.param;
    if (written.value && !ChangesByItself(p)) {
        const Exchanged read = readBackExchange(WriteExchange::ReadBackValue, code);
        if (read.step != WriteStep::Next)
            return read.step;
        if (!read.ok) {
            exceptions_.push_back("Could not read back " + Shown(code.name));
        } else {
            // Both texts go through the code's own formatting, so spellings that this formatting
            // makes alike are not reported as mismatches.
            const std::string wrote = formatted(p, *code.value);
            const std::string got = formatted(p, ReplyValue(read.reply));
            if (got != wrote)
                exceptions_.push_back(CFormat("Read back %s: %s, written %s", Shown(code.name).c_str(),
                                              Shown(got).c_str(), Shown(wrote).c_str()));
        }
    }
    if (written.level) {
        const Exchanged read = readBackExchange(WriteExchange::ReadBackLevel, code);
        if (read.step != WriteStep::Next)
            return read.step;
        if (!read.ok) {
            exceptions_.push_back("Could not read back the security level of " + Shown(code.name));
        } else {
            // The level is the single character at the value position. A shorter reply reads as
            // "none", which never equals a number and so is kept as a mismatch.
            const std::string got = read.reply.size() > kReplyValuePosition
                                        ? std::string(1, read.reply[kReplyValuePosition])
                                        : std::string("none");
            if (got != std::to_string(code.level))
                exceptions_.push_back(CFormat("Read back %s: security level %s, written %d",
                                              Shown(code.name).c_str(), got.c_str(), code.level));
        }
    }
    return WriteStep::Next;
}

CodeWriter::Exchanged CodeWriter::readBackExchange(WriteExchange exchange, const CodeToWrite& code)
{
    // "PV" reads back a value and "XV" reads back a level.
    const std::string command = CodeCommand(exchange == WriteExchange::ReadBackValue ? "PV" : "XV", *code.param);
    for (;;) {
        Exchanged read;
        const bool sent = protocol_.Send(command);
        const PortStatus status = sent ? protocol_.Receive(read.reply) : StatusCannotOpen;
        if (sent && status == StatusOk) {
            read.ok = true;
            return read;
        }
        read.step = rules_.failed({exchange, code, sent, status}, exceptions_);
        if (read.step == WriteStep::Retry)
            continue;
        // For a read back, SkipLevel means giving up on this read and going on. ok stays false, so
        // readBackCode keeps a "Could not read back ..." exception.
        if (read.step == WriteStep::SkipLevel)
            read.step = WriteStep::Next;
        return read;
    }
}

std::string CodeWriter::formatted(const DBParam& param, const std::string& text)
{
    (void)param.SetValueFromText(*scratch_, text);
    return param.ValueText(*scratch_);
}

std::string LeaveProgramMode(CCorvaneDoc& doc, ControllerLink& link)
{
    // Returns kLeftProgramMode when LogOff completed and kStaysInProgramMode otherwise.
    return link.LogOff(doc, true).completed() ? kLeftProgramMode : kStaysInProgramMode;
}

std::string WithNote(const std::string& message, const std::string& note)
{
    // An empty message gives the note alone. A newline is added only when the message does not
    // already end with one, so "Done" and "Done\n" both give "Done\n" followed by the note.
    if (message.empty())
        return note;
    return message + (message.back() == '\n' ? "" : "\n") + note;
}

} // namespace corvane
