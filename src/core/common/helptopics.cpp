/*
 * Maps help topic numbers to pages of the user manual and builds the address that opens them.
 * HelpPage scans the ranges in order and takes the first one holding the topic. HelpUrl splits the
 * page from its anchor and makes a local file URL with that anchor as the fragment.
 */
#include "common/helptopics.h"

#include <QUrl>

namespace corvane {

namespace {

// Both ends are inclusive; a single topic has first equal to last.
struct TopicRange {
    int first;
    int last;
    const char* page; // with its anchor
};

// Program-code topics by directory class: 0 configuration, 1 system, 2 meters, 5 recipes.
constexpr TopicRange kTopics[] = {
    {helptopic::Default, helptopic::Default, "index.html"},
    {helptopic::ConfigurationWindow, helptopic::ConfigurationWindow, "configuration-window.html"},
    {helptopic::Communications, helptopic::Communications, "communications.html"},
    {helptopic::CompareWithController, helptopic::CompareWithController, "communications.html#compare"},
    {helptopic::Printing, helptopic::Printing, "options-printing.html#printing"},
    {helptopic::EquationEditor, helptopic::EquationEditor, "equations.html"},
    {helptopic::EquationLine, helptopic::EquationLine, "equations.html#edit-line"},
    {helptopic::ReportDesigner, helptopic::ReportDesigner, "reports.html"},
    {helptopic::ReportItem, helptopic::ReportItem, "reports.html#edit-item"},
    {helptopic::AdvancedItem, helptopic::AdvancedItem, "reports.html#advanced"},
    {helptopic::ReportOptions, helptopic::ReportOptions, "reports.html#options"},
    {helptopic::DisplayDesigner, helptopic::DisplayDesigner, "display.html"},
    {helptopic::DisplayItem, helptopic::DisplayItem, "display.html#edit-item"},
    {helptopic::DisplayOptions, helptopic::DisplayOptions, "display.html#options"},
    {helptopic::TranslationEditor, helptopic::TranslationEditor, "translation.html"},
    {helptopic::TranslationText, helptopic::TranslationText, "translation.html#edit-text"},
    {helptopic::CardDatabase, helptopic::CardDatabase, "carddb.html"},
    {helptopic::CardRecord, helptopic::CardRecord, "carddb.html#edit-record"},
    {helptopic::HidEncoding, helptopic::HidEncoding, "carddb.html#hid"},
    {helptopic::TerminalEmulator, helptopic::TerminalEmulator, "terminal.html"},
    {helptopic::GeneralOptions, helptopic::GeneralOptions, "options-printing.html#general-options"},
    {10000, 10999, "value-editors.html#class-configuration"},
    {11000, 11999, "value-editors.html#class-system"},
    {12000, 12999, "value-editors.html#class-meters"},
    {15000, 15999, "value-editors.html#class-recipes"},
    {helptopic::FirstProgramCode, helptopic::LastProgramCode, "value-editors.html"},
};

} // namespace

std::string HelpPage(int topic)
{
    // The first match wins, so the directory-class ranges must come before the general 10000–15999
    // range. Example: 11005 opens #class-system, while 13000 falls through to value-editors.html
    // itself.
    for (const TopicRange& r : kTopics)
        if (topic >= r.first && topic <= r.last)
            return r.page;
    return "index.html";
}

std::string TerminalHelpPage(const std::string& command)
{
    // The command is appended as given, with no change of case or encoding.
    return command.empty() ? std::string("terminal.html") : "terminal.html#cmd-" + command;
}

std::string HelpUrl(const std::string& manualFolder, int topic)
{
    std::string page = HelpPage(topic);
    std::string anchor;
    // The anchor is split off first, because fromLocalFile would treat a '#' as part of the file
    // name instead of as a fragment.
    if (auto hash = page.find('#'); hash != std::string::npos) {
        anchor = page.substr(hash + 1);
        page.resize(hash);
    }
    // The folder and page are joined with "/", so a folder given with a trailing slash gives a
    // doubled slash.
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(manualFolder + "/" + page));
    if (!anchor.empty())
        url.setFragment(QString::fromStdString(anchor));
    return url.toString().toStdString();
}

} // namespace corvane
