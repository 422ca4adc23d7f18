#pragma once
// corvane-cli run in a folder of the test's own, and the same against
// pellion-sim's FTP side.

#include "common/cformat.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "support/cliprocess.h"
#include "support/simprocess.h"
#include "support/testfiles.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace corvane::testing {

// Commands of one group ("equations", say; none for words of their own) run in
// a temporary folder, which is also their settings store.
class CliFixture : public ::testing::Test {
protected:
    explicit CliFixture(std::string group = {}) : group_(std::move(group)) {}

    QTemporaryDir dir;

    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    std::string bytes(const std::string& name) const { return ReadBytes(QString::fromStdString(path(name))); }
    bool exists(const std::string& name) const { return QFile::exists(QString::fromStdString(path(name))); }
    void write(const std::string& name, const std::string& content) const
    {
        WriteBytes(QString::fromStdString(path(name)), content);
    }

    CliRun run(std::vector<std::string> args) const
    {
        if (!group_.empty())
            args.insert(args.begin(), group_);
        return RunCli(args, {.workingDirectory = dir.path(), .configHome = dir.path()});
    }

    // Runs a command that must succeed; its standard output.
    std::string ok(const std::vector<std::string>& args) const
    {
        const CliRun r = run(args);
        std::string command;
        for (const std::string& a : args)
            command += (command.empty() ? "" : " ") + a;
        EXPECT_EQ(r.exit, 0) << command << ": " << r.err;
        return r.out;
    }

    // Runs a command that must succeed and print nothing on standard output;
    // the messages it gave on standard error.
    std::string said(const std::vector<std::string>& args) const
    {
        const CliRun r = run(args);
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(r.out, "");
        return r.err;
    }

    // Each command is a usage error: exit code 2, the group's usage on
    // standard error and nothing on standard output.
    void expectUsageErrors(const std::vector<std::vector<std::string>>& commands) const
    {
        for (const auto& args : commands) {
            SCOPED_TRACE(args.empty() ? "(none)" : args[0] + " " + std::to_string(args.size()));
            const CliRun r = run(args);
            EXPECT_EQ(r.exit, 2) << r.err;
            EXPECT_TRUE(Has(r.err, "Usage: corvane-cli " + group_)) << r.err;
            EXPECT_TRUE(r.out.empty());
        }
    }

    // Each subcommand's --help exits 0 and begins with its usage line.
    void expectHelp(const std::vector<std::string>& subcommands) const
    {
        for (const std::string& sub : subcommands) {
            const CliRun r = run({sub, "--help"});
            EXPECT_EQ(r.exit, 0) << sub;
            EXPECT_TRUE(r.out.starts_with("Usage: corvane-cli " + group_ + " " + sub)) << r.out;
        }
    }

private:
    std::string group_;
};

// Against pellion-sim with its FTP side: a site file "unit.mlb" of a new
// document, the simulator's access code in "code.txt" and another in "wrong.txt".
class CliSimFixture : public CliFixture {
protected:
    using CliFixture::CliFixture;

    static constexpr const char* kAccessCode = "4711";
    QTemporaryDir ftpRoot;
    SimProcess sim;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(writeSiteFiles());
        startSim();
    }

    void writeSiteFiles() const
    {
        CCorvaneDoc doc;
        doc.OnNewDocument();
        ASSERT_TRUE(SaveDataFile(doc, path("unit.mlb")).ok());
        write("code.txt", std::string(kAccessCode) + "\n");
        write("wrong.txt", "1\n");
    }

    // The simulator on loopback, with `extra` after its own options.
    void startSim(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args{"--tcp", "0", "--ftp-root", ftpRoot.path().toStdString(), "--access-code",
                                      kAccessCode};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(sim.start(args)) << sim.error();
    }

    // A command with the simulator's link options and an access code file.
    CliRun remote(std::vector<std::string> args, const char* codeFile = "code.txt") const
    {
        args.insert(args.end(), {"--tcp", CFormat("127.0.0.1:%u", sim.tcpPort()), "--ftp-port",
                                 std::to_string(sim.ftpPort()), "--timeout", "300", "--access-code-file", codeFile});
        return run(args);
    }

    // A file of the simulator's CONFIG folder.
    std::string served(const std::string& name) const
    {
        return ReadBytes(ftpRoot.filePath(QString::fromStdString("CONFIG/" + name)));
    }
};

} // namespace corvane::testing
