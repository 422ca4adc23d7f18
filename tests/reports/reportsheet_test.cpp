// The laid-out sheet of a report or display: items on their pages at their
// cells, cut at the last column, control characters blank, display fonts and
// reverse video carried, and the sample line above.

#include "reports/report.h"
#include "reports/reportsheet.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// A fixed time keeps every heading comparable to a literal.
const QDateTime kWhen(QDate(2024, 3, 5), QTime(14, 7));

// makeItem builds the document's own item kind, so a CDisplay receives display items.
void Add(CReport& doc, int line, int column, std::string text)
{
    doc.addItem(doc.makeItem(line, column, std::move(text)));
}

// The heading is the title, " Sample - Printed ", the month name, a two-digit day, the year and a
// 24-hour time, with a trailing space. An empty title leaves a leading space.
TEST(ReportSheet, SampleLineHasTheTitleAndAnEnglishDate)
{
    EXPECT_EQ(ReportSampleLine("TICKET.RPB", kWhen), "TICKET.RPB Sample - Printed March 05, 2024 14:07 ");
    EXPECT_EQ(ReportSampleLine("", QDateTime(QDate(2025, 12, 31), QTime(0, 0))),
              " Sample - Printed December 31, 2025 00:00 ");
}

TEST(ReportSheet, ItemsGoToTheirPageAndCellCutAtTheLastColumn)
{
    CReport doc;
    doc.onNewDocument();
    doc.setPageSize(20, 10);
    doc.setPages(3);
    Add(doc, 25, 3, "third page");
    Add(doc, 0, 0, "first");
    Add(doc, 9, 15, "runs past the edge");
    Add(doc, 10, 19, "xy");
    Add(doc, 12, 0, std::string("form\ffeed\ttab\x7f"));

    const ReportSheet sheet = LayOutReport(doc, "R.RPB", kWhen);
    EXPECT_EQ(sheet.heading, "R.RPB Sample - Printed March 05, 2024 14:07 ");
    EXPECT_EQ(sheet.columns, 20);
    EXPECT_EQ(sheet.linesPerPage, 10);
    EXPECT_FALSE(sheet.display);
    ASSERT_EQ(sheet.pages.size(), 3u);
    EXPECT_EQ(sheet.pages[0].texts, (std::vector<SheetText>{{0, 0, "first"}, {9, 15, "runs "}}));
    EXPECT_EQ(sheet.pages[1].texts, (std::vector<SheetText>{{0, 19, "x"}, {2, 0, "form feed tab "}}));
    EXPECT_EQ(sheet.pages[2].texts, (std::vector<SheetText>{{5, 3, "third page"}}));
}

// A new document lays out one page, and setPages(4) gives four empty pages.
TEST(ReportSheet, EmptyLayoutStillHasItsPages)
{
    CReport doc;
    doc.onNewDocument();
    EXPECT_EQ(LayOutReport(doc, "N", kWhen).pages.size(), 1u);
    doc.setPages(4);
    const ReportSheet sheet = LayOutReport(doc, "N", kWhen);
    ASSERT_EQ(sheet.pages.size(), 4u);
    for (const SheetPage& page : sheet.pages)
        EXPECT_TRUE(page.texts.empty());
}

// A display lays out 21 columns by 8 lines, so "12345" at column 18 keeps "123". Each text carries
// its font and reverse flag, and the texts come out ordered by line, not in the order they were
// added.
TEST(ReportSheet, DisplayItemsCarryFontAndReverseVideo)
{
    CDisplay doc;
    doc.onNewDocument();
    auto big = doc.makeItem(3, 0, "123.4");
    static_cast<DisplayItem&>(*big).font = 0;
    doc.addItem(std::move(big));
    auto reverse = doc.makeItem(0, 2, "ALARM");
    static_cast<DisplayItem&>(*reverse).attribute = kReverseAttribute;
    doc.addItem(std::move(reverse));
    Add(doc, 7, 18, "12345");

    const ReportSheet sheet = LayOutReport(doc, "D.DPB", kWhen);
    EXPECT_TRUE(sheet.display);
    EXPECT_EQ(sheet.columns, 21);
    EXPECT_EQ(sheet.linesPerPage, 8);
    ASSERT_EQ(sheet.pages.size(), 1u);
    EXPECT_EQ(sheet.pages[0].texts, (std::vector<SheetText>{{0, 2, "ALARM", 1, true},
                                                            {3, 0, "123.4", 0, false},
                                                            {7, 18, "123", 1, false}}));
}

} // namespace
} // namespace corvane
