/*
 * Turns the words a user typed into a directory number and a dictionary program code. When either
 * does not resolve, it returns a refusal whose message tells the user what to give.
 */
#include "dictionary/codelookup.h"

#include "common/cformat.h"
#include "common/numbertext.h"
#include "dictionary/directories.h"

#include <string>

namespace corvane {

CheckedWith<int> ParseDirectory(std::string_view text)
{
    if (const auto d = DirectoryByName(text))
        return CheckedWith<int>::accept(*d);
    return CheckedWith<int>::refuse("Unknown directory \"" + std::string(text) +
                                    "\": give a number 0-23 or a directory name.");
}

CheckedWith<DBParam*> FindCode(DirectoryChain& chain, int directory, std::string_view code)
{
    // A non-number, or a number outside 0 to 999999999, is refused as no code number. A number in
    // that range that the directory lacks gets the "There is no program code" message instead.
    const auto parsed = IntegerIn(code, 0, 999999999);
    if (!parsed)
        return CheckedWith<DBParam*>::refuse("CODE must be a program code number, not \"" + std::string(code) + "\".");
    if (DBParam* p = chain.find(directory, *parsed))
        return CheckedWith<DBParam*>::accept(p);
    return CheckedWith<DBParam*>::refuse(CFormat("There is no program code %d in the %s directory.", *parsed,
                                                 std::string(DirectoryName(directory)).c_str()));
}

} // namespace corvane
