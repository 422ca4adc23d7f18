#pragma once
// The bundled manual read as a table of contents and searched as text, for
// the help window.

#include <string>
#include <vector>

namespace corvane {

struct ManualHeading {
    std::string anchor; // the heading's id
    std::string title;
};

struct ManualPage {
    std::string file;  // "terminal.html"
    std::string title; // its first-level heading, else its <title>
    std::vector<ManualHeading> headings; // second-level headings that have an id
};

// The pages of the manual in `folder`: index.html first, then the pages it
// links to in link order, then any other page by name.
std::vector<ManualPage> ManualContents(const std::string& folder);

// The text of a page without its tags, entities decoded.
std::string ManualPlainText(const std::string& html);

struct ManualMatch {
    std::string file;
    std::string title;
    int count = 0; // how often the first word occurs
};

// The pages that hold every word of `words` (any case), most hits first.
std::vector<ManualMatch> SearchManual(const std::string& folder, const std::string& words);

} // namespace corvane
