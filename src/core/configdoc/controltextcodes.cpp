/*
 * Finds the program codes whose stored text holds a control character. It walks every code in
 * chain order, skips codes without a value and codes whose type is not Text, and cuts the stored
 * bytes at the first zero. It keeps the position and the character of the first control character,
 * plus a message naming the directory and description. ControlTextRefusal joins those messages
 * into a single refusal text.
 */
#include "configdoc/controltextcodes.h"

#include "common/asciitext.h"
#include "common/controltext.h"
#include "configdoc/corvanedoc.h"
#include "dictionary/dbparam.h"
#include "dictionary/directories.h"

#include <algorithm>

namespace corvane {

std::vector<ControlTextCode> FindControlTextCodes(const CCorvaneDoc& doc)
{
    std::vector<ControlTextCode> found;
    for (const DBParam& p : doc.chain().all()) {
        if (!p.hasValue() || p.entry().type != ValueType::Text)
            continue;
        const auto bytes = p.ValueAddress(doc.images());
        // When the bytes hold no zero, the whole stored value is searched.
        const std::string text(bytes.begin(), std::find(bytes.begin(), bytes.end(), std::uint8_t{0}));
        const auto at = FindControlCharacter(text);
        if (!at)
            continue;
        ControlTextCode code;
        code.param = &p;
        code.description = std::string(Trimmed(p.description()));
        code.position = *at;
        code.character = text[*at];
        code.message = ControlCharacterMessage(std::string(DirectoryName(p.directory())) + " " + code.description,
                                               code.character) +
                       ".";
        found.push_back(std::move(code));
    }
    return found;
}

std::string ControlTextRefusal(const CCorvaneDoc& doc)
{
    std::string text;
    for (const ControlTextCode& code : FindControlTextCodes(doc))
        text += code.message + "\n";
    // No codes gives an empty string, which callers can test as "nothing to refuse". Otherwise the
    // closing sentence follows the last message's newline.
    return text.empty() ? text : text + "Nothing was sent to the controller.";
}

} // namespace corvane
