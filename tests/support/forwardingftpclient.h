#pragma once
// The real FTP client behind a wrapper, for tests that watch or bend one of
// its calls: override that call, the rest go through.

#include "transfer/curlftpclient.h"
#include "transfer/ftpclient.h"

#include <memory>

namespace corvane::testing {

class ForwardingFtpClient : public FtpClient {
public:
    ForwardingFtpClient() : inner_(MakeCurlFtpClient()) {}
    void setTimeouts(const FtpTimeouts& t) override { inner_->setTimeouts(t); }
    int connect(const FtpLogin& l) override { return inner_->connect(l); }
    void disconnect() override { inner_->disconnect(); }
    bool connected() const override { return inner_->connected(); }
    int setCurrentDirectory(const std::string& f) override { return inner_->setCurrentDirectory(f); }
    int deleteFile(const std::string& n) override { return inner_->deleteFile(n); }
    int openFile(const std::string& n, FtpOpenMode m) override { return inner_->openFile(n, m); }
    long read(void* b, std::size_t s) override { return inner_->read(b, s); }
    bool write(const void* b, std::size_t s) override { return inner_->write(b, s); }
    int closeFile() override { return inner_->closeFile(); }
    std::string lastResponse() const override { return inner_->lastResponse(); }
    int lastError() const override { return inner_->lastError(); }

private:
    std::unique_ptr<FtpClient> inner_;
};

} // namespace corvane::testing
