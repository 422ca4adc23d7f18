/*
 * Parses and formats serial line settings written as "baud,parity,data,stop" and maps them to and
 * from the index positions of the settings choices. Formatting a parsed text gives a canonical
 * form: "9600, e,7,1.5" becomes "9600,E,7,2". SpeedIndex turns a baud rate into an index from 0 to
 * 6, which SpeedText and ReadDeadlineMs use. ChoiceFromSettings and SettingsFromChoice translate
 * between LineSettings and positions in PortSpeedChoices and DataParityChoices.
 */
#include "comm/linesettings.h"

#include "common/asciitext.h"
#include "common/cformat.h"

#include <cctype>
#include <charconv>

namespace corvane {
namespace {

// Spaces around the number are dropped. Characters after the digits are still accepted, so "8x"
// gives 8, while an empty field, a sign of '+' or an out-of-range number gives nothing.
std::optional<int> Number(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<LineSettings> ParseLineSettings(std::string_view text)
{
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    for (;;) {
        std::size_t comma = text.find(',', pos);
        // Every comma ends a field and empty fields are kept: "9600,N,8" gives three fields and
        // "9600,N,8,1," gives five, and both are refused.
        fields.push_back(text.substr(pos, comma == std::string_view::npos ? comma : comma - pos));
        if (comma == std::string_view::npos)
            break;
        pos = comma + 1;
    }
    if (fields.size() != 4)
        return std::nullopt;
    LineSettings line;
    auto baud = Number(fields[0]);
    auto data = Number(fields[2]);
    // Only leading spaces are removed from the stop bits, so " 1" is accepted and "1 " is refused.
    std::string_view stop = fields[3];
    while (!stop.empty() && stop.front() == ' ')
        stop.remove_prefix(1);
    std::string_view parity = fields[1];
    while (!parity.empty() && parity.front() == ' ')
        parity.remove_prefix(1);
    // The baud rate must be positive and the data bits 5 to 8.
    if (!baud || *baud <= 0 || !data || *data < 5 || *data > 8 || parity.empty())
        return std::nullopt;
    // Only the first letter decides, so "Even", "e" and "E" all mean even parity.
    switch (AsciiUpper(parity.front())) {
    case 'N': line.parity = Parity::None; break;
    case 'O': line.parity = Parity::Odd; break;
    case 'E': line.parity = Parity::Even; break;
    case 'M': line.parity = Parity::Mark; break;
    case 'S': line.parity = Parity::Space; break;
    default: return std::nullopt;
    }
    if (stop == "1")
        line.stopBits = 1;
    else if (stop == "2" || stop == "1.5")
        line.stopBits = 2;
    else
        return std::nullopt;
    line.baudRate = *baud;
    line.dataBits = *data;
    return line;
}

// Any text that fails to parse gives the default LineSettings.
LineSettings LineSettingsOrDefault(std::string_view text) { return ParseLineSettings(text).value_or(LineSettings{}); }

char ParityLetter(Parity parity)
{
    // The letter is chosen with the enum's numeric value as an index into "NOEMS"; any value
    // outside 0 to 4 gives 'N'.
    static constexpr char letters[] = "NOEMS";
    int i = static_cast<int>(parity);
    return i >= 0 && i < 5 ? letters[i] : 'N';
}

std::string FormatLineSettings(const LineSettings& line)
{
    // Any stop-bit value other than 2 prints as 1.
    return CFormat("%d,%c,%d,%d", line.baudRate, ParityLetter(line.parity), line.dataBits,
                   line.stopBits == 2 ? 2 : 1);
}

int SpeedIndex(int baudRate)
{
    // Rates not listed, 38400 and faster ones included, all map to 6.
    switch (baudRate) {
    case 600: return 0;
    case 1200: return 1;
    case 2400: return 2;
    case 4800: return 3;
    case 9600: return 4;
    case 19200: return 5;
    default: return 6;
    }
}

const char* SpeedText(int speedIndex)
{
    static constexpr const char* texts[] = {"600", "1200", "2400", "4800", "9600", "19200", "38400"};
    // An index outside 0 to 6 shows as "38400".
    return speedIndex >= 0 && speedIndex < 7 ? texts[speedIndex] : texts[6];
}

// Slower lines wait longer: index 0 (600 baud) gives 1000/1+2000 = 3000 ms, index 4 (9600) gives
// 2200 ms, and index 6 gives 1000/7+2000 = 2142 ms.
int ReadDeadlineMs(int speedIndex) { return 1000 / (speedIndex + 1) + 2000; }

const std::vector<std::string>& PortSpeedChoices()
{
    static const std::vector<std::string> choices = {"1200", "2400", "4800", "9600", "19200", "38400"};
    return choices;
}

const std::vector<std::string>& DataParityChoices()
{
    // Positions 0 to 2 are seven data bits and 3 to 5 eight, each in the order None, Odd, Even;
    // position 6 is eight bits, no parity and two stop bits.
    static const std::vector<std::string> choices = {"7/None", "7/Odd",  "7/Even",       "8/None",
                                                     "8/Odd",  "8/Even", "8/None/2 Stop"};
    return choices;
}

const std::vector<std::string>& ProtocolChoices()
{
    static const std::vector<std::string> choices = {"Terminal", "Minicomputer"};
    return choices;
}

PortSettingsChoice ChoiceFromSettings(const LineSettings& line, int protocol)
{
    PortSettingsChoice choice;
    static constexpr int rates[] = {1200, 2400, 4800, 9600, 19200};
    // Any rate other than 1200 to 19200, such as 600 or 38400, selects the last entry, position 5.
    choice.speed = 5;
    for (int i = 0; i < 5; ++i)
        if (line.baudRate == rates[i])
            choice.speed = i;
    // The position is 3 for eight data bits, plus 1 for odd or 2 for even, so 8/Even gives 5. Mark
    // and Space count as no parity, and data bits other than 8 count as seven.
    int index = 0;
    if (line.dataBits == 8)
        index += 3;
    if (line.parity == Parity::Odd)
        index += 1;
    else if (line.parity == Parity::Even)
        index += 2;
    // Only 8/None has a two-stop-bit entry, so 7/Even with two stop bits maps to position 2 and
    // comes back with one stop bit.
    if (index == 3 && line.stopBits == 2)
        index = 6;
    choice.dataParity = index;
    // Any protocol other than 0 maps to 1.
    choice.protocol = protocol == 0 ? 0 : 1;
    return choice;
}

LineSettings SettingsFromChoice(const PortSettingsChoice& choice)
{
    static constexpr int rates[] = {1200, 2400, 4800, 9600, 19200, 38400};
    LineSettings line;
    line.baudRate = choice.speed >= 0 && choice.speed < 6 ? rates[choice.speed] : 38400;
    // Positions up to 2, negative ones included, give seven bits; every other position gives
    // eight. Anything not listed as odd or even gets no parity.
    line.dataBits = choice.dataParity <= 2 ? 7 : 8;
    line.parity = (choice.dataParity == 2 || choice.dataParity == 5)   ? Parity::Even
                  : (choice.dataParity == 1 || choice.dataParity == 4) ? Parity::Odd
                                                                       : Parity::None;
    line.stopBits = choice.dataParity == 6 ? 2 : 1;
    return line;
}

const std::vector<std::string>& CommPortChoices()
{
    // Built once on first use. Entry 0 is "TCP/IP" and entry n is "Com n" for n from 1 to 99, so a
    // list position equals its COM number.
    static const std::vector<std::string> choices = [] {
        std::vector<std::string> c{"TCP/IP"};
        for (int n = 1; n <= 99; ++n)
            c.push_back(CFormat("Com %d", n));
        return c;
    }();
    return choices;
}

} // namespace corvane
