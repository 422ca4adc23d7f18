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
};
using DocumentContent = std::vector<ContentLine>;

} // namespace corvane
