// The subcommands every document group runs through one shared piece (new,
// build, decode, read, dump): their refusals and the order of their checks,
// the same in each group.

#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"

#include "support/cliprocess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::testing {
namespace {

struct Group {
    std::string name;
    std::string file;                   // a document of the group
    std::string kind;                   // what `new` makes: "an empty KIND"
    std::vector<std::string> transfer;  // what read and dump need besides the files
};

const Group kGroups[] = {
    {"equations", "set.eqb", "equation set", {}},
    {"translation", "text.lgb", "translation", {}},
    {"report", "layout.rpb", "report", {"--type", "prove"}},
    {"display", "screen.dpb", "display", {}},
    {"cards", "cards", "card database", {}},
};

class CliDocumentGroups : public ::testing::TestWithParam<Group> {
protected:
    QTemporaryDir dir;

    bool exists(const std::string& name) const { return QFile::exists(dir.filePath(QString::fromStdString(name))); }

    CliRun run(std::vector<std::string> args) const
    {
        args.insert(args.begin(), GetParam().name);
        return RunCli(args, {.workingDirectory = dir.path(), .configHome = dir.path()});
    }

    CliRun transfer(std::vector<std::string> args) const
    {
        args.insert(args.end(), GetParam().transfer.begin(), GetParam().transfer.end());
        return run(args);
    }
};

TEST_P(CliDocumentGroups, NewLeavesAnExistingFileAloneUnlessForced)
{
    const Group& g = GetParam();
    ASSERT_EQ(run({"new", g.file}).exit, 0);
    const CliRun again = run({"new", g.file});
    EXPECT_EQ(again.exit, 1);
    EXPECT_EQ(again.err, g.file + " already exists; use --force to replace it with an empty " + g.kind + ".\n");
    EXPECT_EQ(run({"new", g.file, "--force"}).exit, 0);
}

TEST_P(CliDocumentGroups, UsageProblemsComeBeforeAnyFileIsRead)
{
    const Group& g = GetParam();
    // -o before the data file, which is not there.
    for (const CliRun& r : {transfer({"read", "absent.mlb"}), run({"decode", "absent.cfg"})}) {
        EXPECT_EQ(r.exit, 2);
        EXPECT_TRUE(r.err.starts_with("corvane-cli " + g.name + " ")) << r.err;
        EXPECT_TRUE(Has(r.err, ": -o FILE is required. Usage:")) << r.err;
    }

    // The FTP port before the document to dump, and before anything is read.
    CCorvaneDoc site;
    site.OnNewDocument();
    ASSERT_TRUE(SaveDataFile(site, dir.filePath("site.mlb").toStdString()).ok());
    for (const auto& args : {std::vector<std::string>{"dump", "site.mlb", "absent", "--ftp-port", "0"},
                             std::vector<std::string>{"read", "site.mlb", "-o", "out", "--ftp-port", "70000"}}) {
        const CliRun r = transfer(args);
        EXPECT_EQ(r.exit, 2) << args[0];
        EXPECT_TRUE(r.err.starts_with("corvane-cli " + g.name + " " + args[0] +
                                      ": --ftp-port needs a port number 1-65535. Usage:"))
            << r.err;
    }
    EXPECT_FALSE(exists("out"));
}

TEST_P(CliDocumentGroups, BuildAndDecodeNameTheFileThatIsMissing)
{
    for (const char* sub : {"build", "decode"}) {
        const CliRun r = run({sub, "absent.file", "-o", "out"});
        EXPECT_EQ(r.exit, 1) << sub;
        EXPECT_TRUE(Has(r.err, "absent.file")) << r.err;
        EXPECT_FALSE(exists("out"));
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, CliDocumentGroups, ::testing::ValuesIn(kGroups),
                         [](const ::testing::TestParamInfo<Group>& group) { return group.param.name; });

} // namespace
} // namespace corvane::testing
