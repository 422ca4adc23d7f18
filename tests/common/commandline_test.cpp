/*
 * Follows a command line from ParseCommandLine through RequestFor, which turns it into an
 * InstanceRequest with an absolute file path, and then through the one-line wire encoding and
 * back. Parsing reports its result in a CommandLineResult whose ok() and error say whether the
 * arguments were understood. The server name is checked for being per user and per private
 * settings store, and stable across spellings of the same path.
 */
#include "common/commandline.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Action = CommandLine::Action;

// One argument list and the fields its parse must yield; an empty string means the form leaves
// that field unset.
struct ParseCase {
    std::vector<std::string> args;
    Action action;
    std::string file;
    std::string printer;
    std::string settings;
};

TEST(CommandLine, UnderstoodForms)
{
    // --settings is taken before or after the file, and --help or --version wins over an unknown
    // option after it; beside --help the settings file is still recorded.
    const ParseCase cases[] = {
        {{}, Action::New, "", "", ""},
        {{"site.mlb"}, Action::Open, "site.mlb", "", ""},
        {{"--settings", "t.ini", "site.mlb"}, Action::Open, "site.mlb", "", "t.ini"},
        {{"site.mlb", "--settings", "t.ini"}, Action::Open, "site.mlb", "", "t.ini"},
        {{"--print", "a b.mlb"}, Action::Print, "a b.mlb", "", ""},
        {{"--print-to", "a.mlb", "Office Laser"}, Action::PrintTo, "a.mlb", "Office Laser", ""},
        {{"--settings", "x.ini", "--help", "--bogus"}, Action::Help, "", "", "x.ini"},
        {{"--version", "--bogus"}, Action::Version, "", "", ""},
    };
    for (const ParseCase& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        // The joined arguments label any failure inside this iteration.
        SCOPED_TRACE(joined);
        CommandLineResult r = ParseCommandLine(c.args);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.commandLine.action, c.action);
        EXPECT_EQ(r.commandLine.file, c.file);
        EXPECT_EQ(r.commandLine.printer, c.printer);
        EXPECT_EQ(r.commandLine.settingsFile, c.settings);
    }
}

TEST(CommandLine, NewTcpTakesAnAddressAndOptionallyAFile)
{
    CommandLineResult r = ParseCommandLine({"--new-tcp", "127.0.0.1", "--save-as", "demo.mlb"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.commandLine.action, Action::NewTcp);
    EXPECT_EQ(r.commandLine.tcpAddress, 0x7F000001u);
    EXPECT_EQ(r.commandLine.saveAs, "demo.mlb");
    // printOnly() is false for --new-tcp and true for a plain --print.
    EXPECT_FALSE(r.commandLine.printOnly());
    EXPECT_TRUE(ParseCommandLine({"--print", "a.mlb"}).commandLine.printOnly());
}

TEST(CommandLine, RefusesWhatItCannotDo)
{
    // Each list is one argument form the parser must refuse.
    const std::vector<std::vector<std::string>> bad = {
        {"a.mlb", "b.mlb"},           // two files
        {"--print"},                  // no file
        {"--print-to", "a.mlb"},      // no printer
        {"--print", "a.mlb", "b.mlb"}, // print and open
        {"--settings"},
        {"--new-tcp", "not.an.address"},
        {"--save-as", "x.mlb"}, // without --new-tcp
        {"--frobnicate"},
    };
    for (const auto& args : bad)
        EXPECT_FALSE(ParseCommandLine(args).ok()) << args.front();
}

TEST(InstanceRequest, CommandLinesBecomeRequestsWithAbsolutePaths)
{
    // A relative path is joined to the given folder and normalised: "sub/../site.mlb" under
    // /home/op becomes /home/op/site.mlb.
    auto open = RequestFor(ParseCommandLine({"sub/../site.mlb"}).commandLine, "/home/op");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->kind, InstanceRequest::Kind::Open);
    EXPECT_EQ(open->file, "/home/op/site.mlb");

    auto none = RequestFor(ParseCommandLine({}).commandLine, "/home/op");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->file, ""); // a new configuration document

    // An absolute file is kept whatever folder is given, and the printer is carried into the
    // request.
    auto printTo = RequestFor(ParseCommandLine({"--print-to", "/srv/a.mlb", "Laser"}).commandLine, "/x");
    ASSERT_TRUE(printTo);
    EXPECT_EQ(*printTo, (InstanceRequest{InstanceRequest::Kind::PrintTo, "/srv/a.mlb", "Laser"}));

    // A --new-tcp command line yields no request at all.
    EXPECT_FALSE(RequestFor(ParseCommandLine({"--new-tcp", "10.0.0.1"}).commandLine, "/x"));
}

TEST(InstanceRequest, SurvivesTheWireWhateverTheNameHolds)
{
    // The file and printer names hold tabs, backslashes, line breaks and non-ASCII text, all of
    // which must come back unchanged.
    const std::vector<InstanceRequest> requests = {
        {InstanceRequest::Kind::Open, "", ""},
        {InstanceRequest::Kind::Open, "/tmp/odd\tname\\with\nbreaks.mlb", ""},
        {InstanceRequest::Kind::Print, "/tmp/Ä site.mlb", ""},
        {InstanceRequest::Kind::PrintTo, "/tmp/a.mlb", "HP\tLaser\\2"},
    };
    for (const InstanceRequest& r : requests) {
        const std::string line = EncodeInstanceRequest(r);
        // The only newline is the final character, so any newline inside a name must be escaped.
        ASSERT_EQ(line.find('\n'), line.size() - 1) << "one line only";
        auto back = DecodeInstanceRequest(line);
        ASSERT_TRUE(back) << line;
        EXPECT_EQ(*back, r);
    }
    // The wire form for Open is the kind word, a tab, the file and a newline, with no printer
    // field.
    EXPECT_EQ(EncodeInstanceRequest({InstanceRequest::Kind::Open, "/a.mlb", ""}), "open\t/a.mlb\n");
}

TEST(InstanceRequest, GarbageIsRefused)
{
    // Refused lines include: empty, no tab, an unknown kind, print with an empty file, printto
    // without a printer, an unknown escape, an extra field after open, and a line cut off after a
    // backslash.
    for (const char* line : {"", "open", "close\t/a.mlb\n", "print\t\n", "printto\t/a.mlb\n",
                             "open\t/a\\q.mlb\n", "open\t/a.mlb\textra\n", "open\t/a\\"})
        EXPECT_FALSE(DecodeInstanceRequest(line)) << line;
}

TEST(InstanceRequest, ServerNameIsPerUserAndPerPrivateStore)
{
    // An empty settings path gives the plain per-user name with its fixed prefix.
    const std::string user = InstanceServerName("");
    EXPECT_EQ(user.rfind("Corvane.net-", 0), 0u);
    EXPECT_NE(InstanceServerName("/tmp/a.ini"), user);
    EXPECT_NE(InstanceServerName("/tmp/a.ini"), InstanceServerName("/tmp/b.ini"));
    // "/tmp/./a.ini" names the same file as "/tmp/a.ini", so the path is normalised before it goes
    // into the name.
    EXPECT_EQ(InstanceServerName("/tmp/a.ini"), InstanceServerName("/tmp/./a.ini"));
}

} // namespace
} // namespace corvane
