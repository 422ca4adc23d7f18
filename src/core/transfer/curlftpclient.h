#pragma once
// The FTP client over libcurl.

#include "transfer/ftpclient.h"

#include <memory>

namespace corvane {

// The libcurl client.
std::unique_ptr<FtpClient> MakeCurlFtpClient();

} // namespace corvane
