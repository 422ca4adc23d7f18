#pragma once
// Editing one program code: which editor a code gets, how a proposed value is
// checked and turned into the text that is stored, and the offline edit that
// the command line and the desktop editor share.

#include "common/checked.h"
#include "dictionary/dbentry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class CCorvaneDoc;
class DBParam;
struct ValueImages;

enum class EditorKind {
    Alarm,     // categories 5 and 6: check boxes for the alarm bits
    List,      // the entry has an option list
    IPAddress, // category 3, uint32: dotted-quad address field
    General,   // typed value
};

EditorKind ChooseEditor(const DBEntry& entry);

inline constexpr const char* kReadOnlyMessage =
    "You can only read this program code.\nUse the SD command in Terminal Emulator to set time/date.";
inline constexpr const char* kTimeOfDayMessage =
    "Must be valid time string of form HH:MMT where T=A (AM), P (PM) or M (Military)";
inline constexpr const char* kSecurityLevelRangeMessage = "Enter a security level of 1, 2 or 3.";
inline constexpr const char* kNoSecurityLevelMessage = "This program code has no security level.";
inline constexpr const char* kIPAddressMessage = "Enter an IP address as a.b.c.d or as a number between 0 and 4294967295.";
inline constexpr const char* kAlarmBitMessage = "Alarm bits run from 0 to 15.";
inline constexpr const char* kStoreFailedMessage = "The value could not be stored.";

// The one text code whose value is a time of day ("HH:MMT").
inline constexpr int kTimeOfDayCode = 737;

// "Enter a number between %1 and %2." with the limits in %g form.
std::string RangeMessage(double minimum, double maximum);
// Refusal of digits that name one option by number and another by text.
std::string AmbiguousOptionMessage(const DBEntry& entry, const std::string& input, int number, int textOf);
// "Enter no more than %1 characters."
std::string TextLengthMessage(double maximum);

// The text to store for an accepted value, or the message that refuses it.
using NewValue = CheckedWith<std::string>;

// Whether the general editor applies the time-of-day check to this entry.
bool UsesTimeOfDayCheck(const DBEntry& entry);

// The time-of-day check alone: two digits of hour, ":", two digits of
// minute, then the A/P/M letter; on success the text with that letter upper-cased.
NewValue CheckTimeOfDay(std::string_view text);

// The general editor's check of a typed value. A number is the whole text (see
// common/numbertext.h: blanks around it, one sign, a decimal point and an
// exponent allowed, nothing else) and must lie in the entry's limits; integer
// codes store the whole part ("9e1" stores 90), float codes the number as
// typed, without the blanks. Text is typed as UTF-8 and stored as bytes in the
// code page of `charSet` (configview.h); its limit counts characters. A text
// holding a control character (common/controltext.h) is refused by name.
NewValue CheckGeneralValue(const DBEntry& entry, std::string_view typed, int charSet);

// The list editor's check of the selected option (none when nothing is selected).
NewValue CheckListOption(const DBEntry& entry, std::optional<int> option);

// Typed list input: the option number, the exact option text, or the number,
// one blank and its option text (the form the parameter list shows). Digits
// that are one option's number and another option's text are refused as
// ambiguous; the number-and-text form settles them.
NewValue ResolveListInput(const DBEntry& entry, std::string_view input);

// Alarm editor: the check boxes are bits 0 to 3 of the value.
inline constexpr std::array<const char*, 4> kAlarmCheckBoxTexts = {
    "Allow clearing without passcode entry", "Energize Alarm Relay 1", "Energize  Alarm Relay 2", "Stop Flow"};
std::array<bool, 4> AlarmChecks(std::uint32_t value);
std::uint32_t AlarmValue(const std::array<bool, 4>& checks);

// Typed alarm input: the decimal bit mask ("5"), or "bits:" and a comma list of
// bit numbers 0 to 15 ("bits:0,2" is 5, "bits:" is 0). The value must also lie
// in the entry's limits.
NewValue ResolveAlarmInput(const DBEntry& entry, std::string_view input);

// IP addresses: see common/ipv4.h.
// The IP editor's value text for an address ("%lu").
std::string IPValueText(std::uint32_t address);
NewValue ResolveIPInput(std::string_view input);

// Typed input for the editor the entry gets; text in UTF-8, stored in the
// code page of `charSet`.
NewValue ResolveEditInput(const DBEntry& entry, std::string_view input, int charSet);

// The list editor's lines: "%0*d %s" with the entry's width, for options 0 to maximum.
std::vector<std::string> OptionListLines(const DBEntry& entry);

// The security level choices: "Level 1" to "Level 3".
std::vector<std::string> SecurityLevelChoices();

// Where an offline change comes from. A person's edit refuses read-only codes.
// Restoring stored values (an import of an export) writes read-only codes too,
// and also takes a code's cleared state (all zero bytes, as a controller holds
// a code never set) in the text export writes for it, which some editors have
// no input for (an empty time of day, 0 below a range), the values
// IsValueOutOfRange names ("nan", "-inf", 255 in a list code of three options),
// and any level up to 255. Every other input gets the checks of the code's
// editor either way.
enum class ChangeSource { Edit, StoredValue };

// The highest security level an editor sets.
inline constexpr int kHighestSecurityLevel = 3;

// Whether the stored value is one no editor of the code accepts and no
// controller sets: a float that is not a number or infinite, a list code's
// number outside its options. The cleared state (all zero bytes) never is.
bool IsValueOutOfRange(const DBParam& param, const ValueImages& images);

// Offline change of one code: resolves the input (UTF-8; text codes store it
// in the code page of the document's textCharSet) for the code's editor,
// stores it, stores `level` (1-3) when given, sets the has-value flag and
// marks the document modified. A refused change changes nothing.
Checked ApplyOfflineEdit(CCorvaneDoc& doc, DBParam& param, std::string_view input, std::optional<int> level,
                         ChangeSource source = ChangeSource::Edit);

} // namespace corvane
