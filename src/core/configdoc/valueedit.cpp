/*
 * Checks and converts what a user or a stored file gives as a code's new value. ChooseEditor
 * decides the kind from the entry's category, options and type. ResolveEditInput then dispatches
 * typed text to the alarm, list, IP or general check, each returning either the value text to
 * store or a refusal message. ApplyOfflineEdit runs that check for offline edits and file
 * restores. On a restore it also accepts stored values no editor would produce, through
 * StoredNumberText and IsClearedValueText, before the document stores the value and level.
 */
#include "configdoc/valueedit.h"

#include "common/asciitext.h"
#include "common/cformat.h"
#include "common/controltext.h"
#include "common/ipv4.h"
#include "common/numbertext.h"
#include "configdoc/configview.h"
#include "configdoc/corvanedoc.h"
#include "dictionary/dbparam.h"
#include "dictionary/literals.h"
#include "dictionary/valuetext.h"

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <charconv>
#include <cfloat>
#include <cmath>

namespace corvane {
namespace {

bool AllDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// An unsigned decimal number made of digits only; none for anything else or past `limit`.
std::optional<unsigned long long> Digits(std::string_view text, unsigned long long limit)
{
    if (!AllDigits(text))
        return std::nullopt;
    unsigned long long value = 0;
    for (char c : text) {
        // Stopping as soon as the value passes the limit keeps a long run of digits from
        // overflowing.
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

// The limits are single-precision floats: compare in that precision, so that
// typing the maximum as shown (9.99) is accepted.
bool WithinLimits(const DBEntry& entry, double value)
{
    if (std::isnan(value))
        return false;
    // Values beyond float range would not convert meaningfully to float, so they are refused
    // before the cast.
    if (std::isinf(value) || std::fabs(value) > FLT_MAX)
        return false;
    const float f = static_cast<float>(value);
    // For example, a typed 9.99 is a double slightly different from the float maximum 9.99f, but
    // it becomes that same float and passes.
    return f >= entry.minimum && f <= entry.maximum;
}

// Whether `text` is the exported text of a code in its cleared state (all zero
// bytes): no characters for text codes, else the shown value, and for list
// codes a blank and the option text.
bool IsClearedValueText(const DBParam& param, const ValueImages& images, std::string_view text)
{
    const std::size_t size = param.ValueAddress(images).size();
    // A code with no value bytes has no cleared form, so nothing matches it.
    if (size == 0)
        return false;
    if (param.entry().type == ValueType::Text)
        return text.empty();
    const std::array<std::uint8_t, 8> zeros{}; // the widest scalar
    // A cleared scalar formats as the type's zero, e.g. "0" for an integer code or the padded
    // float text for a float code.
    std::string shown = FormatValue(param.entry(), std::span(zeros.data(), std::min(size, zeros.size())));
    if (param.entry().hasOptions())
        shown += " " + std::string(OptionText(param.entry(), 0));
    return shown == text;
}

// Restoring a stored value no editor accepts: a float that is not a number or
// infinite ("nan", "-inf"), or a list code's number past its options that the
// code's type holds, in the form export writes ("255 ": no option text). The
// number text, else none.
std::optional<std::string> StoredNumberText(const DBEntry& entry, std::string_view text)
{
    const bool list = ChooseEditor(entry) == EditorKind::List;
    // List codes keep only the number before the first blank; other codes are trimmed of
    // surrounding whitespace.
    const std::string number(list ? text.substr(0, text.find(' ')) : Trimmed(text, kWhiteSpace)); // floats show padded
    if (number.empty())
        return std::nullopt;
    if (IsFloatType(entry.type)) {
        // As the store reads it: one sign, then the number.
        const std::size_t start = number[0] == '-' || number[0] == '+' ? 1 : 0;
        double value = 0;
        const char* last = number.data() + number.size();
        const auto [end, ec] = std::from_chars(number.data() + start, last, value);
        const bool whole = end == last && end != number.data() + start && ec == std::errc();
        // Finite floats are refused here because the normal check already judged them; only "nan"
        // and "inf" forms are restored.
        return whole && !std::isfinite(value) ? std::optional<std::string>(number) : std::nullopt;
    }
    if (!list)
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    // The number must be decimal digits through to the end and must fit a long long.
    const long long value = std::strtoll(number.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE)
        return std::nullopt;
    const std::size_t bits = 8 * ScalarWidth(entry.type);
    const bool isSigned = entry.type == ValueType::Int8 || entry.type == ValueType::Int16 || entry.type == ValueType::Int32;
    // The bounds are those of the code's own type, e.g. 0 to 255 for an unsigned one-byte code.
    const long long lowest = isSigned ? -(1LL << (bits - 1)) : 0;
    const long long highest = isSigned ? (1LL << (bits - 1)) - 1 : (1LL << bits) - 1;
    if (value < lowest || value > highest)
        return std::nullopt;
    // Only the form export writes for it (the number, a blank, no option
    // text), not a number typed past the options.
    std::array<std::uint8_t, 8> storage{};
    const std::span<std::uint8_t> bytes(storage.data(), ScalarWidth(entry.type));
    (void)StoreValueFromText(static_cast<int>(entry.type), bytes, number, 0);
    // The text must be exactly what export writes for that number: its formatted value, a blank
    // and OptionText for it.
    if (text != FormatValue(entry, bytes) + " " + std::string(OptionText(entry, static_cast<int>(value))))
        return std::nullopt;
    return number;
}

} // namespace

bool IsValueOutOfRange(const DBParam& param, const ValueImages& images)
{
    const DBEntry& entry = param.entry();
    const auto bytes = param.ValueAddress(images);
    // Text codes and codes without value bytes are never reported as out of range.
    if (entry.type == ValueType::Text || bytes.empty())
        return false;
    // All-zero bytes are the cleared state and count as in range even when 0 lies outside the
    // limits.
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }))
        return false;
    const double value = NumericValue(entry.type, bytes);
    if (!std::isfinite(value))
        return true;
    // Apart from non-finite floats, only list codes are judged against their limits here.
    return ChooseEditor(entry) == EditorKind::List && !WithinLimits(entry, value);
}

EditorKind ChooseEditor(const DBEntry& entry)
{
    // The category test comes first, so an alarm code that also has options still gets the alarm
    // editor.
    if (entry.category == 5 || entry.category == 6)
        return EditorKind::Alarm;
    if (entry.hasOptions())
        return EditorKind::List;
    // A category-3 code of any type other than UInt32 falls through to the general editor.
    if (entry.category == 3 && entry.type == ValueType::UInt32)
        return EditorKind::IPAddress;
    return EditorKind::General;
}

std::string RangeMessage(double minimum, double maximum)
{
    return CFormat("Enter a number between %g and %g.", minimum, maximum);
}

std::string AmbiguousOptionMessage(const DBEntry& entry, const std::string& input, int number, int textOf)
{
    return CFormat("\"%s\" is option %d and also the text of option %d: enter \"%d %s\" or \"%d %s\".",
                   input.c_str(), number, textOf, number, std::string(OptionText(entry, number)).c_str(), textOf,
                   std::string(OptionText(entry, textOf)).c_str());
}

std::string TextLengthMessage(double maximum) { return CFormat("Enter no more than %g characters.", maximum); }

bool UsesTimeOfDayCheck(const DBEntry& entry)
{
    return entry.type == ValueType::Text && entry.codeNumber() == kTimeOfDayCode;
}

NewValue CheckTimeOfDay(std::string_view text)
{
    const auto isDigit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    // The text must begin with two digits, a colon and two digits ("HH:MM").
    if (text.size() < 5 || !isDigit(0) || !isDigit(1) || text[2] != ':' || !isDigit(3) || !isDigit(4))
        return NewValue::refuse(kTimeOfDayMessage);
    const int hours = (text[0] - '0') * 10 + (text[1] - '0');
    const int minutes = (text[3] - '0') * 10 + (text[4] - '0');
    if (hours > 23 || minutes > 59)
        return NewValue::refuse(kTimeOfDayMessage);
    // Only the first A, P or M after the time counts and only that one letter is uppercased, e.g.
    // "09:30 am" becomes "09:30 Am"; a text with none of these letters is refused.
    for (std::size_t i = 5; i < text.size(); ++i) {
        char letter = text[i];
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 'a' + 'A');
        if (letter != 'A' && letter != 'P' && letter != 'M')
            continue;
        // "13:00 pm" is refused because the first letter found is 'P' with hours of 13 or more; an
        // 'M' found first is accepted at any hour up to 23.
        if (letter != 'M' && hours >= 13)
            return NewValue::refuse(kTimeOfDayMessage);
        std::string out(text);
        out[i] = letter;
        return NewValue::accept(std::move(out));
    }
    return NewValue::refuse(kTimeOfDayMessage);
}

NewValue CheckGeneralValue(const DBEntry& entry, std::string_view typed, int charSet)
{
    if (entry.type == ValueType::Text) {
        // The typed UTF-8 is converted to the code's character set first, so the control-character
        // and length checks see the controller's bytes.
        CheckedWith<std::string> bytes = TextCodeBytes(typed, charSet);
        if (!bytes.ok())
            return NewValue::refuse(std::move(bytes.message));
        // The bytes the controller would get: a control character among them
        // would break the command frame that carries the value.
        const std::string subject = "The value of " + std::string(Trimmed(entry.shownDescription()));
        if (Checked plain = CheckNoControlCharacter(bytes.value, subject); !plain.ok())
            return NewValue::refuse(std::move(plain.message));
        // The length limit counts those converted bytes, not the UTF-8 characters typed.
        if (static_cast<double>(bytes.value.size()) > entry.maximum)
            return NewValue::refuse(TextLengthMessage(entry.maximum));
        if (UsesTimeOfDayCheck(entry))
            return CheckTimeOfDay(bytes.value);
        return NewValue::accept(std::move(bytes.value));
    }
    // The limits decide the sign: "-" only where they allow a negative number.
    const ParsedNumber<double> number = ParseDecimal(typed, entry.minimum < 0 ? -DBL_MAX : 0.0);
    if (!number.ok() || !WithinLimits(entry, number.value))
        return NewValue::refuse(RangeMessage(entry.minimum, entry.maximum));
    if (IsFloatType(entry.type))
        return NewValue::accept(std::string(Trimmed(typed)));
    // Integer codes keep the whole part; "9e1" must store 90, not the 9 its digits say.
    return NewValue::accept(CFormat("%lld", static_cast<long long>(std::trunc(number.value))));
}

NewValue CheckListOption(const DBEntry& entry, std::optional<int> option)
{
    // Both "nothing selected" and a number outside the limits get the range message.
    if (!option || *option < entry.minimum || *option > entry.maximum)
        return NewValue::refuse(RangeMessage(entry.minimum, entry.maximum));
    return NewValue::accept(CFormat("%d", *option));
}

NewValue ResolveListInput(const DBEntry& entry, std::string_view input)
{
    const std::string_view s = Trimmed(input, kWhiteSpace);
    const int last = static_cast<int>(entry.maximum);
    std::optional<int> byText;
    // A match by option text is tried against both the raw and the trimmed input; the first option
    // that matches wins.
    for (int i = 0; i <= last && !byText; ++i) {
        std::string_view option = OptionText(entry, i);
        if (!option.empty() && (option == input || option == s))
            byText = i;
    }
    if (AllDigits(s)) {
        // Numbers above a million are not taken as numbers here and fall through to the text
        // checks.
        auto n = Digits(s, 1000000);
        const std::optional<int> byNumber = n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
        const bool numberIsOption = byNumber && *byNumber >= entry.minimum && *byNumber <= entry.maximum;
        // Some option texts are numbers themselves ("23" is option 9 of the API table).
        if (numberIsOption && byText && *byText != *byNumber)
            return NewValue::refuse(AmbiguousOptionMessage(entry, std::string(s), *byNumber, *byText));
        // A number is taken as is when it names an option, or when no option text matched, in
        // which case CheckListOption refuses an out-of-range number.
        if (numberIsOption || !byText)
            return CheckListOption(entry, byNumber);
    }
    if (byText)
        return CheckListOption(entry, byText);
    // "3 Remote Start": the number, a blank and that option's own text.
    for (std::string_view form : {s, input}) {
        const std::size_t blank = form.find(' ');
        if (blank == std::string_view::npos)
            continue;
        auto n = Digits(form.substr(0, blank), 1000000);
        if (n && *n <= static_cast<unsigned long long>(last) &&
            OptionText(entry, static_cast<int>(*n)) == form.substr(blank + 1))
            return CheckListOption(entry, static_cast<int>(*n));
    }
    return CheckListOption(entry, std::nullopt);
}

std::array<bool, 4> AlarmChecks(std::uint32_t value)
{
    return {(value & 1u) != 0, (value & 2u) != 0, (value & 4u) != 0, (value & 8u) != 0};
}

std::uint32_t AlarmValue(const std::array<bool, 4>& checks)
{
    std::uint32_t value = 0;
    for (std::size_t bit = 0; bit < checks.size(); ++bit)
        if (checks[bit])
            value |= 1u << bit;
    return value;
}

NewValue ResolveAlarmInput(const DBEntry& entry, std::string_view input)
{
    const std::string_view s = Trimmed(input, kWhiteSpace);
    std::optional<unsigned long long> value;
    // "bits:0,2" sets bits 0 and 2, giving 5; each bit number must be 0 to 15, and an empty list
    // gives 0.
    if (s.substr(0, 5) == "bits:") {
        unsigned long long mask = 0;
        std::string_view rest = s.substr(5);
        while (!Trimmed(rest, kWhiteSpace).empty()) {
            const std::size_t comma = rest.find(',');
            auto bit = Digits(Trimmed(rest.substr(0, comma), kWhiteSpace), 15);
            if (!bit)
                return NewValue::refuse(kAlarmBitMessage);
            mask |= 1ull << *bit;
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
            if (Trimmed(rest, kWhiteSpace).empty())
                return NewValue::refuse(kAlarmBitMessage); // a trailing comma names no bit
        }
        value = mask;
    } else {
        // Without the prefix, the input must be a plain decimal number no greater than 0xFFFF.
        value = Digits(s, 0xFFFF);
    }
    // Both forms must still lie within the entry's limits.
    if (!value || !WithinLimits(entry, static_cast<double>(*value)))
        return NewValue::refuse(RangeMessage(entry.minimum, entry.maximum));
    return NewValue::accept(CFormat("%llu", *value));
}

// The address is stored as its 32-bit number in decimal, not in dotted form.
std::string IPValueText(std::uint32_t address) { return CFormat("%lu", static_cast<unsigned long>(address)); }

NewValue ResolveIPInput(std::string_view input)
{
    auto address = ParseIPAddress(input);
    if (!address)
        return NewValue::refuse(kIPAddressMessage);
    return NewValue::accept(IPValueText(*address));
}

NewValue ResolveEditInput(const DBEntry& entry, std::string_view input, int charSet)
{
    switch (ChooseEditor(entry)) {
    case EditorKind::Alarm: return ResolveAlarmInput(entry, input);
    case EditorKind::List: return ResolveListInput(entry, input);
    case EditorKind::IPAddress: return ResolveIPInput(input);
    case EditorKind::General: break;
    }
    return CheckGeneralValue(entry, input, charSet);
}

std::vector<std::string> OptionListLines(const DBEntry& entry)
{
    std::vector<std::string> lines;
    if (!entry.hasOptions())
        return lines;
    const int last = static_cast<int>(entry.maximum);
    // Each option number is zero-padded to the entry's width, e.g. width 2 gives "03 Remote
    // Start".
    for (int i = 0; i <= last; ++i)
        lines.push_back(CFormat("%0*d %s", static_cast<int>(entry.width), i, std::string(OptionText(entry, i)).c_str()));
    return lines;
}

std::vector<std::string> SecurityLevelChoices()
{
    std::vector<std::string> choices;
    for (int level = 1; level <= 3; ++level)
        choices.push_back(CFormat("Level %d", level));
    return choices;
}

Checked ApplyOfflineEdit(CCorvaneDoc& doc, DBParam& param, std::string_view input, std::optional<int> level,
                         ChangeSource source)
{
    // A restore from a stored value may write read-only codes and falls back to stored forms no
    // editor accepts.
    const bool restoring = source == ChangeSource::StoredValue;
    if (param.isReadOnly() && !restoring)
        return Checked::refuse(kReadOnlyMessage);
    NewValue value = ResolveEditInput(param.entry(), input, doc.textCharSet);
    if (!value.ok()) {
        if (!restoring)
            return value;
        const std::optional<std::string> stored = StoredNumberText(param.entry(), input);
        // A restore that fails every normal check is still accepted when it matches a stored form
        // or the cleared value text; anything else keeps the original refusal.
        if (!stored && !IsClearedValueText(param, doc.images(), input))
            return value;
        // The original input is stored when only the cleared form matched.
        value = NewValue::accept(stored.value_or(std::string(input)));
    }
    // Restores accept any level up to 255, which is why files can hold levels no editor offers.
    const int highestLevel = restoring ? 255 : kHighestSecurityLevel;
    if (level) {
        if (!param.hasSecurityLevel())
            return Checked::refuse(kNoSecurityLevelMessage);
        if (*level < 1 || *level > highestLevel)
            return Checked::refuse(kSecurityLevelRangeMessage);
    }
    // Without a level, 0 is passed to the store.
    if (!doc.setValue(param, value.value, level.value_or(0)))
        return Checked::refuse(kStoreFailedMessage);
    doc.setModified();
    return Checked::pass();
}

} // namespace corvane
