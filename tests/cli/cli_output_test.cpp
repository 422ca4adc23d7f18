// What corvane-cli prints on stdout: a result that cannot be written in full
// is a failure, and the control characters a stored value holds never reach
// the terminal as they are.

#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "support/clifixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

using CliOutput = CliFixture;

TEST_F(CliOutput, AResultThatCannotBeWrittenFails)
{
    ok({"new", "a.mlb"});
    ok({"set", "a.mlb", "5", "122", "Ready"});
    ok({"new", "b.mlb"});
    const struct {
        std::vector<std::string> args;
        int exit;
    } cases[] = {
        {{"list", "a.mlb"}, 1}, // many buffers of text
        {{"get", "a.mlb", "5", "122"}, 1}, // a few bytes, left for the last flush
        {{"export", "a.mlb", "--format", "csv"}, 1},
        {{"info", "a.mlb", "--json"}, 1},
        {{"get", "a.mlb", "5", "122", "--json"}, 1},
        {{"diff", "a.mlb", "b.mlb"}, 2}, // its 1 says "different"
        {{"--help"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const CliRun full = RunCli(
            c.args, {.workingDirectory = dir.path(), .configHome = dir.path(), .standardOutputFile = "/dev/full"});
        EXPECT_EQ(full.exit, c.exit);
        // The reason is known when the last write failed, not always when an earlier one did.
        EXPECT_TRUE(full.err == "corvane-cli: cannot write the standard output: No space left on device; the output "
                                "is incomplete.\n" ||
                    full.err == "corvane-cli: cannot write the standard output; the output is incomplete.\n")
            << full.err;
        // Where it can be written, the same command does as always.
        const CliRun written = run(c.args);
        EXPECT_EQ(written.exit, c.exit == 2 ? 1 : 0) << written.err;
        EXPECT_FALSE(written.out.empty());
    }
}

// set refuses a control character in a text; a file written elsewhere may
// still hold one.
TEST_F(CliOutput, ControlCharactersOfAStoredValueShowAsEscapes)
{
    const std::string value = "A\x1B[2J\x07\\z\x1B]0;title\x07";
    const std::string shown = "A\\x1B[2J\\x07\\\\z\\x1B]0;title\\x07";
    {
        CCorvaneDoc doc;
        doc.OnNewDocument();
        DBParam& p = *doc.chain().find(5, 122);
        const auto bytes = p.ValueAddress(doc.images());
        ASSERT_GT(bytes.size(), value.size());
        std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
        std::copy(value.begin(), value.end(), bytes.begin());
        p.setHasValue();
        ASSERT_TRUE(SaveDataFile(doc, path("a.mlb")).ok());
    }
    ok({"new", "b.mlb"});
    ok({"set", "b.mlb", "5", "122", "Ready"});

    EXPECT_EQ(ok({"get", "a.mlb", "5", "122"}), shown + "\n");
    const struct {
        std::vector<std::string> args;
        int exit;
        std::string line; // the part of the line that shows the value
    } listings[] = {
        {{"list", "a.mlb", "--dir", "5"}, 0, shown},
        {{"diff", "a.mlb", "b.mlb"}, 1, "A: \"" + shown + "\""},
        {{"compare", "a.mlb", "b.mlb"}, 1, shown + " | B: Ready"},
    };
    for (const auto& c : listings) {
        SCOPED_TRACE(c.args[0]);
        const CliRun r = run(c.args);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        EXPECT_TRUE(Has(r.out, c.line)) << r.out;
        EXPECT_EQ(std::count_if(r.out.begin(), r.out.end(), [](char ch) { return ch == '\x1B' || ch == '\x07'; }), 0);
    }

    // JSON escapes by its own rules: the value comes back whole.
    const std::string json = ok({"get", "a.mlb", "5", "122", "--json"});
    const QJsonObject code = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    EXPECT_EQ(code["value"].toString().toStdString(), value);
}

} // namespace
} // namespace corvane::testing
