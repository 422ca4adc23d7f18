// The fixed-pitch PDF writer: a file a reader can walk (header, objects at
// the offsets the cross-reference table names, trailer), strings escaped,
// one page object per page, cells that fit the page.

#include "common/textpdf.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace corvane {
namespace {

std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The font sizes set for the grid's texts ("/F1 n Tf").
std::vector<double> GridFontSizes(const std::string& pdf)
{
    std::vector<double> sizes;
    const std::regex tf(R"(/F1 ([0-9.]+) Tf)");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), tf); it != std::sregex_iterator(); ++it)
        sizes.push_back(std::stod((*it)[1]));
    return sizes;
}

PdfPage Page(int columns, int lines, std::vector<PdfText> texts, std::string heading = "Heading")
{
    PdfPage page;
    page.heading = std::move(heading);
    page.columns = columns;
    page.lines = lines;
    page.framed = true;
    page.texts = std::move(texts);
    return page;
}

TEST(TextPdf, CrossReferenceTableAndTrailerLeadToEveryObject)
{
    const std::vector<PdfPage> pages{Page(80, 60, {{0, 0, "TOP LEFT"}, {59, 72, "BOTTOM R", true}}),
                                     Page(80, 60, {{3, 5, "second"}}), Page(80, 60, {})};
    const std::string pdf = Text(WriteTextPdf(pages));

    ASSERT_TRUE(pdf.starts_with("%PDF-1.4\n")) << pdf.substr(0, 20);
    ASSERT_TRUE(pdf.ends_with("startxref\n" + std::to_string(pdf.rfind("xref\n0 ")) + "\n%%EOF\n"));

    std::smatch m;
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex(R"(xref\n0 (\d+)\n)")));
    const int size = std::stoi(m[1]);
    std::size_t at = static_cast<std::size_t>(m.position(0) + m.length(0));
    EXPECT_EQ(pdf.substr(at, 20), "0000000000 65535 f \n");
    for (int object = 1; object < size; ++object) {
        const std::string entry = pdf.substr(at + 20 * static_cast<std::size_t>(object), 20);
        ASSERT_TRUE(std::regex_match(entry, std::regex(R"(\d{10} 00000 n \n)"))) << entry;
        const std::size_t offset = std::stoul(entry.substr(0, 10));
        EXPECT_EQ(pdf.compare(offset, std::to_string(object).size() + 7, std::to_string(object) + " 0 obj\n"), 0)
            << "object " << object << " at " << offset;
    }
    EXPECT_TRUE(pdf.find("trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>") != std::string::npos);
    EXPECT_EQ(Count(pdf, " 0 obj\n"), size - 1);

    // Pages: the tree counts three, each with its own content stream whose
    // length is what the stream holds.
    EXPECT_TRUE(pdf.find("/Count 3 >>") != std::string::npos);
    EXPECT_EQ(Count(pdf, "/Type /Page /Parent 2 0 R /MediaBox [0 0 595 842]"), 3);
    const std::regex stream(R"(<< /Length (\d+) >>\nstream\n)");
    int streams = 0;
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), stream); it != std::sregex_iterator(); ++it) {
        const std::size_t begin = static_cast<std::size_t>(it->position(0) + it->length(0));
        EXPECT_EQ(pdf.compare(begin + std::stoul((*it)[1]), 10, "endstream\n"), 0);
        ++streams;
    }
    EXPECT_EQ(streams, 3);
    EXPECT_TRUE(pdf.find("/BaseFont /Courier /Encoding /WinAnsiEncoding") != std::string::npos);
    EXPECT_TRUE(pdf.find("/BaseFont /Courier-Bold /Encoding /WinAnsiEncoding") != std::string::npos);

    // No date, no id: the same pages give the same bytes.
    EXPECT_EQ(Text(WriteTextPdf(pages)), pdf);
    // Nothing to draw is still a document of one page.
    EXPECT_TRUE(Text(WriteTextPdf({})).find("/Count 1 >>") != std::string::npos);
}

TEST(TextPdf, StringsAreEscapedAndKeepTheFilePlainAscii)
{
    const std::string pdf = Text(WriteTextPdf(
        {Page(80, 60, {{1, 1, "a(b)c\\d"}, {2, 1, std::string("\x01tab\there\x0c") + "\xe9\xff\x85"}},
              "Title (1) \\ ok")}));
    EXPECT_TRUE(pdf.find("(a\\(b\\)c\\\\d) Tj") != std::string::npos);
    // Control characters and the C1 range print as "?", Latin-1 letters stay, in octal.
    EXPECT_TRUE(pdf.find("(?tab?here?\\351\\377?) Tj") != std::string::npos);
    EXPECT_TRUE(pdf.find("(Title \\(1\\) \\\\ ok) Tj") != std::string::npos);
    for (std::size_t i = 15; i < pdf.size(); ++i) // after the binary marker comment
        ASSERT_TRUE(pdf[i] == '\n' || (pdf[i] >= 0x20 && pdf[i] < 0x7F)) << "byte " << i;
}

TEST(TextPdf, CellsShrinkToFitWidePagesAndTextsStayOnTheGrid)
{
    const double width = 595 - 2 * 36;
    double last = 1000;
    for (const int columns : {21, 80, 132, 300}) {
        SCOPED_TRACE(columns);
        const std::string pdf = Text(WriteTextPdf({Page(columns, 8, {{0, 0, "x"}})}));
        const auto sizes = GridFontSizes(pdf);
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_LE(sizes[0] * 0.6 * columns, width + 0.01);
        EXPECT_LT(sizes[0], last);
        last = sizes[0];
    }
    // Lines decide for a long page.
    const auto tall = GridFontSizes(Text(WriteTextPdf({Page(10, 200, {{0, 0, "x"}})})));
    ASSERT_EQ(tall.size(), 1u);
    EXPECT_LE(tall[0] * 1.2 * 200, 842 - 2 * 36);

    // A text is cut at the last column; one off the grid is left out.
    const std::string cut = Text(WriteTextPdf(
        {Page(10, 5, {{0, 6, "abcdefgh"}, {5, 0, "below"}, {0, 10, "right"}, {-1, 0, "above"}, {1, 0, "", true}})}));
    EXPECT_TRUE(cut.find("(abcd) Tj") != std::string::npos);
    for (const char* gone : {"below", "right", "above"})
        EXPECT_EQ(cut.find(gone), std::string::npos) << gone;
    EXPECT_EQ(Count(cut, " Tj"), 2); // the heading and the cut text; the empty one draws nothing
}

TEST(TextPdf, InverseTextsSitOnAFilledCellAndLargeOnesAreTwiceAsHigh)
{
    const std::string pdf =
        Text(WriteTextPdf({Page(20, 8, {{2, 3, "REV", true}, {5, 0, "123", false, true}}, "")}));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex(R"(0 g ([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+) re f\n1 g BT)")));
    const double size = GridFontSizes(pdf).at(0);
    EXPECT_NEAR(std::stod(m[3]), 3 * 0.6 * size, 0.02); // three cells wide
    EXPECT_NEAR(std::stod(m[4]), 1.2 * size, 0.02);     // one cell high
    EXPECT_TRUE(pdf.find("(REV) Tj") != std::string::npos);
    EXPECT_TRUE(std::regex_search(pdf, std::regex(R"(0 g BT /F1 [0-9.]+ Tf 1 0 0 2 [0-9.]+ [0-9.]+ Tm \(123\) Tj)")));
    EXPECT_EQ(pdf.find("/F2"), pdf.find("/F2 4 0 R")); // no heading, so the bold font is never set

    // On the first line a tall text gets a line's room above the grid, which moves down by it.
    const auto frameTop = [](const std::string& file) {
        std::smatch box;
        EXPECT_TRUE(std::regex_search(file, box, std::regex(R"(0\.5 w ([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+) re S)")));
        return std::stod(box[2]) + std::stod(box[4]);
    };
    const std::string low = Text(WriteTextPdf({Page(20, 8, {{1, 0, "9", false, true}})}));
    const std::string high = Text(WriteTextPdf({Page(20, 8, {{0, 0, "9", false, true}})}));
    EXPECT_NEAR(frameTop(low) - frameTop(high), 1.2 * GridFontSizes(high).at(0), 0.02);
}

// Only where poppler's pdftotext is installed: a real reader finds the texts.
TEST(TextPdf, ReadableByPdftotextWhenInstalled)
{
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath("sheet.pdf");
    const auto bytes = WriteTextPdf({Page(80, 60, {{0, 0, "FIRST PAGE"}, {10, 40, "Volume 123.45", true}}, "T Sample"),
                                     Page(132, 60, {{59, 100, "LAST LINE"}})});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.close();
    QProcess run;
    run.start(tool, {"-layout", path, "-"});
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    EXPECT_TRUE(run.readAllStandardError().isEmpty());
    const std::string text = run.readAllStandardOutput().toStdString();
    for (const char* part : {"T Sample", "FIRST PAGE", "Volume 123.45", "LAST LINE", "\f"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
}

} // namespace
} // namespace corvane
