/*
 * Holds the fixed table of document types and answers lookups on it. Availability and content
 * checks are the only parts changed at run time. Content checks sit in a second array with the
 * same indexes as the table. DocumentKindForFile matches by extension first and falls back to the
 * content checks; OpenFileFilter lists the available types.
 */
#include "common/documenttypes.h"

#include "common/asciitext.h"
#include "common/cformat.h"

#include <algorithm>
#include <cctype>

namespace corvane {

namespace {

// Only the availability changes after start-up.
DocumentTypeInfo kTypes[] = {
    {DocumentKind::Configuration, 4,
     "Corvane\nPellion.net Config\nPellion.net Configuration File\nCorvane Files (*.mlb)\n.mlb\n"
     "Corvane.Document\nCorvane.Document",
     ".mlb", 57600, "&Pellion.net Data File \tCtrl+N", true},
    {DocumentKind::Terminal, 6, "\nTerminal", "", 0, "", false},
    {DocumentKind::Report, 7,
     "\nReport\nPellion.net Report Definition File\nPellion.net Report Definition File (*.RPB)\n.RPB\n"
     "Corvane.Document.2\nCorvane Report Definition File",
     ".RPB", 11846, "&Report Configuration", false},
    {DocumentKind::EquationSet, 8,
     "\nProg\nPellion.net Equation File\nPellion.net Equation File (*.EQB)\n.EQB\n"
     "Corvane.Document.3\nCorvane Equation Set",
     ".EQB", 11844, "&Equation Set", false},
    {DocumentKind::Translation, 9,
     "\nLang\nPellion.net Translation File\nPellion.net Translation File (*.LGB)\n.LGB\n"
     "Corvane.Document.4\nCorvane Translation File",
     ".LGB", 11847, "&Translation ", false},
    // No extension of its own: its files are told by their content.
    {DocumentKind::CardDatabase, 11, "\nCard Database\n\nCard Database Files (*)", "", 11866, "Card Data&base",
     false},
    {DocumentKind::Display, 12,
     "\nDisplay\nPellion.net Display Definition File\nPellion.net Display Definition File (*.DPB)\n.DPB\n"
     "Corvane.Document.6\nCorvane Display Definition File",
     ".DPB", 155, "Display &Configuration", false},
};

// Same index as kTypes; an entry with no check is null and is skipped.
DocumentContentCheck contentChecks[std::size(kTypes)] = {};

} // namespace

std::span<const DocumentTypeInfo> DocumentTypes()
{
    return kTypes;
}

const DocumentTypeInfo& DocumentType(DocumentKind kind)
{
    // The search is linear, and a kind missing from the table returns the first entry,
    // Configuration.
    for (const DocumentTypeInfo& t : kTypes)
        if (t.kind == kind)
            return t;
    return kTypes[0];
}

void SetDocumentTypeAvailable(DocumentKind kind, bool available)
{
    // Every entry of that kind is updated, not only the first.
    for (DocumentTypeInfo& t : kTypes)
        if (t.kind == kind)
            t.available = available;
}

std::string_view DocumentTypeField(const DocumentTypeInfo& type, DocTypeField field)
{
    // Skips one newline per field index. For Terminal's "\nTerminal", WindowTitle is empty,
    // DocName is "Terminal", and FileNewName finds no further newline, so it returns empty.
    std::string_view rest = type.typeString;
    for (int i = 0; i < static_cast<int>(field); ++i) {
        auto nl = rest.find('\n');
        if (nl == std::string_view::npos)
            return {};
        rest.remove_prefix(nl + 1);
    }
    return rest.substr(0, rest.find('\n'));
}

void SetDocumentContentCheck(DocumentKind kind, DocumentContentCheck check)
{
    for (std::size_t i = 0; i < std::size(kTypes); ++i)
        if (kTypes[i].kind == kind)
            contentChecks[i] = check;
}

std::optional<DocumentKind> DocumentKindForFile(std::string_view path)
{
    // Only the name after the last slash is searched, so a dot in a folder name is never taken for
    // an extension.
    auto slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.find_last_of('.');
    if (dot != std::string_view::npos) {
        // The extension keeps its dot, so "a.MLB" gives ".MLB", which matches ".mlb" without
        // regard to case.
        std::string_view ext = name.substr(dot);
        for (const DocumentTypeInfo& t : kTypes)
            if (t.available && !t.extension.empty() && EqualsIgnoringCase(ext, t.extension))
                return t.kind;
    }
    // This is reached only when no extension matched. Checks run in table order, each gets the
    // full path, and the first to accept wins.
    for (std::size_t i = 0; i < std::size(kTypes); ++i)
        if (kTypes[i].available && contentChecks[i] && contentChecks[i](std::string(path)))
            return kTypes[i].kind;
    return std::nullopt;
}

std::string OpenFileFilter()
{
    std::string filter;
    for (const DocumentTypeInfo& t : kTypes) {
        // Types with no filter name, such as Terminal, are left out. Card Database has no
        // extension, so it adds "Card Database Files (*)|*|".
        if (!t.available || DocumentTypeField(t, DocTypeField::FilterName).empty())
            continue;
        filter += DocumentTypeField(t, DocTypeField::FilterName);
        filter += "|*";
        filter += t.extension;
        filter += '|';
    }
    // The trailing "||" ends the whole filter list.
    filter += "All Files (*.*)|*.*||";
    return filter;
}

std::string ConfigurationDocumentRow(const std::string& title, int commPort, std::uint32_t controllerAddress)
{
    // Port 0 stands for a network connection rather than a COM port.
    const std::string port = commPort == 0 ? std::string("TCP/IP") : CFormat("Com%d", commPort);
    // The title is padded or cut to 12 characters, and only the address's low byte shows: 0x1234
    // shows as 52.
    return CFormat("%-12.12s \t\t(%s,  Address %d)", title.c_str(), port.c_str(),
                   static_cast<int>(controllerAddress & 0xFF));
}

} // namespace corvane
