#pragma once
// One line of a document's content in the terms of its editor, keyed so that
// two documents can be matched line by line (controllerfiles/content.h).

#include <string>
#include <vector>

namespace corvane {

struct ContentLine {
    std::string key;  // unique in its document and stable: "line 3", "item 2,10", "text 12", "card 1234", "title"
    std::string text; // UTF-8, one line
};
using DocumentContent = std::vector<ContentLine>;

} // namespace corvane
