// The manual's table of contents, its search, and the topics that point into it.

#include "common/helptopics.h"
#include "common/manualindex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

namespace corvane {
namespace {

using ::testing::ElementsAre;

// The manual bundled with the program, reached from the fixture directory that the build passes in
// as CORVANE_FIXTURES.
const std::string kManual = CORVANE_FIXTURES "/../../docs/manual";

// A failed open ends only this helper, because ASSERT_TRUE returns from the void function it is
// in; the test then goes on without that page.
void Write(const QTemporaryDir& dir, const char* name, const char* html)
{
    QFile file(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(html);
}

TEST(ManualIndex, ContentsFollowTheIndexLinksThenTheOtherPages)
{
    QTemporaryDir dir;
    Write(dir, "index.html", "<html><head><title>Manual</title></head><body><h1>Start</h1>"
                             "<a href=\"zeta.html\">z</a><a href=\"missing.html\">m</a></body></html>");
    Write(dir, "zeta.html", "<h1 id=\"z\">Zeta &amp; more</h1><h2 id=\"one\">First <b>part</b></h2>"
                            "<h2>No id</h2><h2 id=\"two\">Second</h2>");
    Write(dir, "alpha.html", "<html><head><title>Alpha title</title></head><body><p>Flow rate</p></body></html>");

    // Expected order: index.html first, then zeta.html from its link, with missing.html dropped
    // because no such file exists, then alpha.html, which no link names. Titles come from the h1,
    // with entities decoded and inner tags removed. Only h2 headings that carry an id are listed.
    const std::vector<ManualPage> pages = ManualContents(dir.path().toStdString());
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].file, "index.html");
    EXPECT_EQ(pages[0].title, "Start");
    EXPECT_EQ(pages[1].file, "zeta.html");
    EXPECT_EQ(pages[1].title, "Zeta & more");
    ASSERT_EQ(pages[1].headings.size(), 2u);
    EXPECT_EQ(pages[1].headings[0].anchor, "one");
    EXPECT_EQ(pages[1].headings[0].title, "First part");
    EXPECT_EQ(pages[1].headings[1].anchor, "two");
    EXPECT_EQ(pages[2].file, "alpha.html");
    EXPECT_EQ(pages[2].title, "Alpha title"); // no heading: the <title>

    // Every word must be on the page; the title in <head> is not page text.
    auto files = [&](const char* words) {
        std::vector<std::string> found;
        for (const ManualMatch& m : SearchManual(dir.path().toStdString(), words))
            found.push_back(m.file);
        return found;
    };
    // Matching ignores case, and a query made only of blanks matches no page.
    EXPECT_THAT(files("FLOW"), ElementsAre("alpha.html"));
    EXPECT_THAT(files("flow rate"), ElementsAre("alpha.html"));
    EXPECT_THAT(files("flow zeta"), ::testing::IsEmpty());
    EXPECT_THAT(files("Alpha"), ::testing::IsEmpty());
    EXPECT_THAT(files("  "), ::testing::IsEmpty());
}

TEST(ManualIndex, EveryTopicOpensAPageAndAnchorOfTheBundledManual)
{
    const std::vector<ManualPage> pages = ManualContents(kManual);
    // Checks that the file part of target is in the contents and, when there is a '#', that the
    // page's HTML holds id="anchor". For example, "a.html#b" needs id="b" in a.html.
    auto has = [&](const std::string& target) {
        const auto hash = target.find('#');
        const std::string file = target.substr(0, hash);
        for (const ManualPage& page : pages) {
            if (page.file != file)
                continue;
            if (hash == std::string::npos)
                return true;
            QFile html(QString::fromStdString(kManual + "/" + file));
            return html.open(QIODevice::ReadOnly) &&
                   html.readAll().contains(("id=\"" + target.substr(hash + 1) + "\"").c_str());
        }
        return false;
    };
    // Each of these topic numbers must lead through HelpPage to an existing page and anchor.
    for (int topic : {100, 200, 300, 400, 500, 510, 600, 610, 620, 630, 700, 710, 720, 800, 810, 900, 910, 920, 1000,
                      1140, 10001, 11121, 12301, 15002, 13000})
        EXPECT_TRUE(has(HelpPage(topic))) << topic << " " << HelpPage(topic);
    // The empty command must map to a page as well.
    for (const char* command : {"EQ", "PV", "SP", ""})
        EXPECT_TRUE(has(TerminalHelpPage(command))) << command;
    EXPECT_EQ(pages.front().file, "index.html");
}

} // namespace
} // namespace corvane
