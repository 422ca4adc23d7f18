#pragma once
// A small PDF writer for pages of fixed-pitch text: each page is a grid of
// character cells in Courier, texts placed by line and column, optionally on
// a filled cell background. Enough for layout previews from the command line,
// where no printer system is at hand; the output is the same bytes for the
// same input.

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

struct PdfText {
    int line = 0;
    int column = 0;
    std::string text;    // Latin-1 bytes; other bytes print as "?"
    bool inverse = false; // light text on a dark cell background
    bool large = false;   // twice the cell height (a display's big digits)
};

struct PdfPage {
    std::string heading; // printed above the grid, may be empty
    int columns = 80;
    int lines = 60;
    bool framed = false; // draw the grid's outline
    std::vector<PdfText> texts;
};

// The PDF file bytes: A4 portrait pages, the cell size chosen so the grid
// fits the printable area.
std::vector<std::uint8_t> WriteTextPdf(const std::vector<PdfPage>& pages);

} // namespace corvane
