#pragma once
// Help topic numbers and the page of the user manual each one opens.

#include <string>

namespace corvane {

namespace helptopic {
inline constexpr int Default = 100;            // no window names a topic
inline constexpr int ConfigurationWindow = 200; // directory tree and parameter list
inline constexpr int Communications = 300;      // the Communications menu and its dialogs
inline constexpr int CompareWithController = 310; // "Compare with Controller" and "Back Up Controller..."
inline constexpr int Printing = 400;            // print, print preview, print setup
inline constexpr int EquationEditor = 500;      // the equation set window and its options
inline constexpr int EquationLine = 510;        // "Edit Equation Line"
inline constexpr int ReportDesigner = 600;      // the report window and its commands
inline constexpr int ReportItem = 610;          // "Edit Report Item"
inline constexpr int AdvancedItem = 620;        // "Advanced Item Options"
inline constexpr int ReportOptions = 630;       // "Report Options"
inline constexpr int DisplayDesigner = 700;     // the user display window
inline constexpr int DisplayItem = 710;         // "Edit Display Item"
inline constexpr int DisplayOptions = 720;      // the display's options
inline constexpr int TranslationEditor = 800;   // the translation window and its options
inline constexpr int TranslationText = 810;     // "Edit Text"
inline constexpr int CardDatabase = 900;        // the card database window
inline constexpr int CardRecord = 910;          // "Edit Database Record"
inline constexpr int HidEncoding = 920;         // "HID Card Data Encoding"
inline constexpr int TerminalEmulator = 1000;   // the terminal window, its keywords and macros
inline constexpr int GeneralOptions = 1140;     // "Corvane General Options"
// A program code's editor: 10000 + 1000 * directory class + code number.
inline constexpr int FirstProgramCode = 10000;
inline constexpr int LastProgramCode = 15999;
} // namespace helptopic

// "page.html#anchor" of a topic, relative to the manual's folder; an unknown
// topic opens the manual's first page.
std::string HelpPage(int topic);

// The terminal's page at a two-letter command ("terminal.html#cmd-PV"), or
// at its top when `command` is empty.
std::string TerminalHelpPage(const std::string& command);

// The address that opens a topic of the manual kept in `manualFolder`.
std::string HelpUrl(const std::string& manualFolder, int topic);

} // namespace corvane
