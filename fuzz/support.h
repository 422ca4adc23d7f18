#pragma once
// Pieces the harnesses share: a port that serves the fuzz input as the
// controller's bytes, and a scratch folder of the process's own.

#include "comm/comstream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace corvane::fuzz {

// Serves a fixed byte string to Read as a port would, then times out. Writes
// succeed and are counted; Purge keeps what is left, so that one input can
// carry several replies.
class FuzzStream : public ComStream {
public:
    FuzzStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) { openState = 1; }

    int Write(const std::uint8_t*, std::size_t length) override
    {
        written += length;
        status = StatusOk;
        return static_cast<int>(length);
    }
    int Read(std::uint8_t* buffer, std::size_t length, int terminator) override
    {
        if (length == 0)
            return 0;
        std::size_t stored = 0;
        while (stored < length) {
            if (pos_ == size_) {
                status = StatusTimeout;
                return 0;
            }
            buffer[stored++] = data_[pos_++];
            if (terminator >= 0 && terminator <= 255 && buffer[stored - 1] == terminator)
                break;
        }
        if (terminator >= 0 && terminator <= 255 && buffer[stored - 1] != terminator) {
            status = StatusProtocolError; // the buffer filled before the terminator came
            return 0;
        }
        status = StatusOk;
        openState = 2;
        return static_cast<int>(stored);
    }
    void Flush() override {}
    void Purge() override {}
    std::string StatusText(int address) const override { return "fuzz port, address " + std::to_string(address); }
    bool IsNetwork() const override { return false; }
    int ReplyWaitMs() const override { return 1000; }

    bool exhausted() const { return pos_ == size_; }
    std::size_t written = 0;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A folder under the system's temporary folder, made once per process and
// removed at exit. Clear() empties it between inputs.
class ScratchFolder {
public:
    static ScratchFolder& get()
    {
        static ScratchFolder folder;
        return folder;
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void clear() const
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }

private:
    ScratchFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvane-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string path_;
};

// Writes bytes to a file; aborts when that fails, as the harness cannot go on.
inline void WriteFileOrDie(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

} // namespace corvane::fuzz
