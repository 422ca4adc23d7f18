#pragma once
// A document's content as keyed lines: what each area's content function
// gives (equationcontent.h, reportcontent.h, translationcontent.h,
// cardcontent.h, datafilecontent.h) and controllerfiles/content.h collects.

#include <string>
#include <vector>

namespace corvane {

struct ContentLine {
    std::string key;  // unique in its document and stable: "line 3", "item 2,10", "text 12", "card 1234", "title"
    std::string text; // UTF-8, one line
    // The key is the line's place ("line 3"), which moves when a line is
    // inserted before it: a comparison matches such lines by their text.
    bool placed = false;
};
using DocumentContent = std::vector<ContentLine>;

} // namespace corvane
