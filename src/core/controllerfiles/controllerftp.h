#pragma once
// The controller's CONFIG folder over one FTP login: every file a backup
// takes is fetched on the same connection.

#include "common/outcome.h"
#include "transfer/controllerfile.h"
#include "transfer/ftpclient.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace corvane {

class Progress;

struct FetchedFile {
    std::string name;
    bool present = false; // false: the controller has no such file (550)
    std::vector<std::uint8_t> bytes;
};

// The most one fetched file may hold.
inline constexpr std::size_t kLargestFetchedFile = 64u << 20;

using FtpClientFactory = std::function<std::unique_ptr<FtpClient>()>;

// Logs in once as kFtpUserName with the target's access code, enters CONFIG
// and downloads each of `names` whole. A file the controller does not have is
// absent, not a failure; anything else that goes wrong fails with the cause.
// Cancel (progress.cancelled()) ends it cancelled between and inside files.
[[nodiscard]] OutcomeWith<std::vector<FetchedFile>> FetchControllerFiles(const ControllerFileTarget& target,
                                                                         std::span<const std::string> names,
                                                                         Progress& progress,
                                                                         const FtpClientFactory& factory = {});

} // namespace corvane
