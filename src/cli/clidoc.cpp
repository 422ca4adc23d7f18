/*
 * Holds the output routines that every command writes through, and the loading and saving of data
 * files. All stderr text passes WriteError, which remembers it so that PrintFailure can skip a
 * failure line that was just printed, for example by StderrInteraction during a decode. LoadFile
 * reads the whole file up to kLargestDataFile and decodes it; LoadFileForRewrite also refuses a
 * file that lost records; SaveFile wraps the save's result.
 */
#include "clidoc.h"

#include "common/atomicfile.h"
#include "common/cformat.h"
#include "configdoc/archive.h"
#include "configdoc/valueedit.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace corvane::cli {
namespace {

std::string FileError(const FileResult& result, const std::string& path)
{
    // For example, message "Unable to read", path a.cfg and detail "No such file" give "Unable to
    // read a.cfg: No such file".
    std::string line = result.message + " " + path;
    if (!result.detail.empty())
        line += ": " + result.detail;
    return line;
}

} // namespace

void StderrInteraction::showMessage(const std::string& text, const std::string&, MessageIcon)
{
    PrintError(text);
}

std::string OneLine(std::string_view text)
{
    std::string out(text);
    // Each break character becomes its own blank, so "a\r\nb" becomes "a  b" with two blanks.
    std::replace(out.begin(), out.end(), '\n', ' ');
    std::replace(out.begin(), out.end(), '\r', ' ');
    return out;
}

namespace {
// The whole line, newline included, is shared by every command in the process.
std::string gLastError; // the last text written to stderr
} // namespace

void PrintOut(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void WriteError(const std::string& text)
{
    gLastError = text;
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void PrintError(std::string_view message) { WriteError(OneLine(message) + "\n"); }

void PrintFailure(std::string_view message)
{
    // A message box's text, then the same words as the command's outcome: said once.
    const std::string line = OneLine(message) + "\n";
    // Only an exact repeat of the very last line is skipped; any other line in between makes the
    // message print again.
    if (line != gLastError)
        WriteError(line);
}

Checked LoadFile(const std::string& path, CCorvaneDoc& doc, LoadedFile* loaded)
{
    std::vector<std::uint8_t> bytes;
    FileResult result = ReadWholeFile(path, bytes, kLargestDataFile);
    if (!result.ok())
        return Checked::refuse(FileError(result, path));
    StderrInteraction interaction;
    LoadReport report;
    result = DecodeDataFile(bytes, doc, interaction, &report);
    if (!result.ok())
        return Checked::refuse(FileError(result, path));
    // The path and the unmodified state are set only after both the read and the decode succeed.
    doc.setPathName(path);
    doc.setModified(false);
    if (loaded) {
        // The header is read again from the same bytes, only when the caller asks for it.
        ArchiveReader in(bytes);
        loaded->header.read(in);
        loaded->report = report;
    }
    return Checked::pass();
}

Checked LoadFileForRewrite(const std::string& path, CCorvaneDoc& doc)
{
    LoadedFile loaded;
    if (Checked read = LoadFile(path, doc, &loaded); !read.ok())
        return read;
    // Skipped and dropped records both count, so 2 skipped and 1 dropped refuse with "3
    // record(s)".
    const int lost = loaded.report.recordsSkipped + loaded.report.recordsDropped;
    if (lost > 0)
        return Checked::refuse(
            CFormat("%s holds %d record(s) this tool cannot keep; the file is left unchanged.", path.c_str(), lost));
    return Checked::pass();
}

Checked SaveFile(CCorvaneDoc& doc, const std::string& path)
{
    FileResult result = SaveDataFile(doc, path);
    if (!result.ok())
        return Checked::refuse(FileError(result, path));
    return Checked::pass();
}

} // namespace corvane::cli
