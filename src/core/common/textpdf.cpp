#include "common/textpdf.h"

#include "common/cformat.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace corvane {
namespace {

// A4 portrait in points, with a half-inch margin.
constexpr double kPageWidth = 595;
constexpr double kPageHeight = 842;
constexpr double kMargin = 36;
// Courier's advance is 0.6 em; a cell is one advance wide and 1.2 em high.
constexpr double kAdvance = 0.6;
constexpr double kLineHeight = 1.2;
constexpr double kBaselineRise = 0.3; // baseline above the cell's bottom, in em
constexpr double kLargestFont = 24;
constexpr double kHeadingFont = 10;
constexpr double kSmallestHeadingFont = 4;

std::string Number(double value)
{
    std::string text = CFormat("%.2f", value);
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text == "-0" ? "0" : text;
}

// A PDF string literal: the bytes in parentheses, with the characters the
// syntax gives a meaning escaped and everything outside printable ASCII in
// octal, so the file stays plain ASCII.
std::string PdfString(std::string_view bytes)
{
    std::string out = "(";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '(' || c == ')') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            out += CFormat("\\%03o", byte);
        } else {
            out += c;
        }
    }
    return out + ")";
}

// Latin-1 text as WinAnsi shows it: control characters and the C1 range,
// which WinAnsi fills with other glyphs, become "?".
std::string Printable(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0))
            c = '?';
    }
    return out;
}

std::string PageContent(const PdfPage& page)
{
    const int columns = std::max(page.columns, 1);
    const int lines = std::max(page.lines, 1);
    const double width = kPageWidth - 2 * kMargin;
    double top = kPageHeight - kMargin;
    std::string out;

    if (!page.heading.empty()) {
        const std::string heading = Printable(page.heading);
        const double fit = width / (kAdvance * static_cast<double>(heading.size()));
        const double size = std::max(std::floor(std::min(kHeadingFont, fit) * 100) / 100, kSmallestHeadingFont);
        top -= size;
        out += "0 g BT /F2 " + Number(size) + " Tf 1 0 0 1 " + Number(kMargin) + " " + Number(top) + " Tm " +
               PdfString(heading) + " Tj ET\n";
        top -= size;
    }

    // The cells as large as the grid allows in both directions.
    // A tall text on the first line rises above the grid: a line's room is
    // kept free for it there.
    const bool tallOnTop = std::any_of(page.texts.begin(), page.texts.end(),
                                       [](const PdfText& text) { return text.large && text.line == 0; });
    const int rows = lines + (tallOnTop ? 1 : 0);
    const double height = top - kMargin;
    // Rounded down to what the file writes, so the glyphs and the cells agree.
    const double size =
        std::floor(std::min({kLargestFont, width / (kAdvance * columns), height / (kLineHeight * rows)}) * 100) / 100;
    const double cellWidth = kAdvance * size;
    const double cellHeight = kLineHeight * size;
    if (tallOnTop)
        top -= cellHeight;
    if (page.framed)
        out += "0.5 G 0.5 w " + Number(kMargin) + " " + Number(top - cellHeight * lines) + " " +
               Number(cellWidth * columns) + " " + Number(cellHeight * lines) + " re S\n";

    for (const PdfText& text : page.texts) {
        if (text.line < 0 || text.line >= lines || text.column < 0 || text.column >= columns)
            continue;
        const std::string shown =
            Printable(std::string_view(text.text).substr(0, static_cast<std::size_t>(columns - text.column)));
        if (shown.empty())
            continue;
        const double x = kMargin + cellWidth * text.column;
        const double bottom = top - cellHeight * (text.line + 1);
        const double scale = text.large ? 2 : 1; // tall glyphs rise into the cell above
        if (text.inverse)
            out += "0 g " + Number(x) + " " + Number(bottom) + " " +
                   Number(cellWidth * static_cast<double>(shown.size())) + " " + Number(cellHeight * scale) + " re f\n";
        out += std::string(text.inverse ? "1 g" : "0 g") + " BT /F1 " + Number(size) + " Tf 1 0 0 " + Number(scale) +
               " " + Number(x) + " " + Number(bottom + kBaselineRise * size * scale) + " Tm " + PdfString(shown) +
               " Tj ET\n";
    }
    return out;
}

class PdfBuilder {
public:
    // Starts the next object; objects are numbered from 1 in the order written.
    void begin()
    {
        offsets_.push_back(bytes_.size());
        bytes_ += std::to_string(offsets_.size()) + " 0 obj\n";
    }
    void object(const std::string& body)
    {
        begin();
        bytes_ += body + "\nendobj\n";
    }
    void stream(const std::string& content)
    {
        begin();
        bytes_ += "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream\nendobj\n";
    }
    std::string& bytes() { return bytes_; }
    std::string finish()
    {
        const std::size_t xref = bytes_.size();
        bytes_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
        for (const std::size_t offset : offsets_)
            bytes_ += CFormat("%010zu 00000 n \n", offset);
        bytes_ += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
                  std::to_string(xref) + "\n%%EOF\n";
        return std::move(bytes_);
    }

private:
    std::string bytes_;
    std::vector<std::size_t> offsets_;
};

} // namespace

std::vector<std::uint8_t> WriteTextPdf(const std::vector<PdfPage>& pages)
{
    // A document has at least one page.
    const std::vector<PdfPage> blank(1);
    const std::vector<PdfPage>& shown = pages.empty() ? blank : pages;

    // Objects: 1 catalog, 2 page tree, 3 and 4 the fonts, then a page and its
    // content for each page.
    constexpr int kFirstPage = 5;
    PdfBuilder pdf;
    pdf.bytes() = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    pdf.object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (std::size_t i = 0; i < shown.size(); ++i)
        kids += (i ? " " : "") + std::to_string(kFirstPage + 2 * static_cast<int>(i)) + " 0 R";
    pdf.object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(shown.size()) + " >>");
    pdf.object("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
    pdf.object("<< /Type /Font /Subtype /Type1 /BaseFont /Courier-Bold /Encoding /WinAnsiEncoding >>");
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int content = kFirstPage + 2 * static_cast<int>(i) + 1;
        pdf.object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Number(kPageWidth) + " " + Number(kPageHeight) +
                   "] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents " + std::to_string(content) +
                   " 0 R >>");
        pdf.stream(PageContent(shown[i]));
    }
    const std::string bytes = pdf.finish();
    return {bytes.begin(), bytes.end()};
}

} // namespace corvane
