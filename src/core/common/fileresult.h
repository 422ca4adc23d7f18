#pragma once
// How reading, writing, loading or saving a file ended: a status, the message
// to show, and the system's reason behind it.

#include <string>
#include <utility>

namespace corvane {

inline constexpr const char* kUnexpectedFileFormat = "Unexpected file format.";
inline constexpr const char* kFailedToOpenDocument = "Failed to open document.";
inline constexpr const char* kFailedToSaveDocument = "Failed to save document.";

enum class FileStatus { Ok, BadFormat, CannotOpen, CannotSave };

struct [[nodiscard]] FileResult {
    FileStatus status = FileStatus::Ok;
    std::string message; // the text to show; empty on success
    std::string detail;  // the system's reason, when there is one

    bool ok() const { return status == FileStatus::Ok; }

    static FileResult success() { return {}; }
    static FileResult badFormat(std::string message = kUnexpectedFileFormat)
    {
        return {FileStatus::BadFormat, std::move(message), {}};
    }
    static FileResult cannotOpen(std::string reason)
    {
        return {FileStatus::CannotOpen, kFailedToOpenDocument, std::move(reason)};
    }
    static FileResult cannotSave(std::string reason)
    {
        return {FileStatus::CannotSave, kFailedToSaveDocument, std::move(reason)};
    }
};

// What a failed load shows: the message, then the file on a line of its own
// (with the system's reason when there is one).
inline std::string LoadFailureText(const FileResult& result, const std::string& path)
{
    return result.message + "\n" + path + (result.detail.empty() ? "" : ": " + result.detail);
}

} // namespace corvane
