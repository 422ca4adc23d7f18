#include "clidoc.h"

#include "common/atomicfile.h"
#include "common/cformat.h"
#include "common/numbertext.h"
#include "configdoc/archive.h"
#include "configdoc/valueedit.h"
#include "dictionary/directories.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace corvane::cli {
namespace {

std::string FileError(const FileResult& result, const std::string& path)
{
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
    std::replace(out.begin(), out.end(), '\n', ' ');
    std::replace(out.begin(), out.end(), '\r', ' ');
    return out;
}

namespace {
std::string gLastError; // the last text written to stderr
} // namespace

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
    doc.setPathName(path);
    doc.setModified(false);
    if (loaded) {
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

std::optional<int> ParseDirectory(std::string_view text, std::string& error)
{
    auto d = DirectoryByName(text);
    if (!d)
        error = "Unknown directory \"" + std::string(text) + "\": give a number 0-23 or a directory name.";
    return d;
}

DBParam* FindCode(CCorvaneDoc& doc, int directory, std::string_view code, std::string& error)
{
    const auto parsed = IntegerIn(code, 0, 999999999);
    if (!parsed) {
        error = "CODE must be a program code number, not \"" + std::string(code) + "\".";
        return nullptr;
    }
    const int number = *parsed;
    DBParam* p = doc.chain().find(directory, number);
    if (!p)
        error = CFormat("There is no program code %d in the %s directory.", number,
                        std::string(DirectoryName(directory)).c_str());
    return p;
}

} // namespace corvane::cli
