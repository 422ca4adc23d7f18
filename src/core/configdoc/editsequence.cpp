/*
 * Runs one edit of a program code from start to finish. RunEditSequence refuses read-only codes,
 * builds the editor's starting state with PrepareEditor, hands it to the caller's runner and
 * passes an accepted result to StoreEdit. CheckEditorInput turns each editor kind's controls into
 * value text through the checks in valueedit. StoreEdit either writes the document directly when
 * not connected, or sends "PC" and then "XC" over the link's protocol, storing each part only
 * after the controller accepted it.
 */
#include "configdoc/editsequence.h"

#include "comm/comprotocol.h"
#include "comm/portstatus.h"
#include "common/cformat.h"
#include "common/interaction.h"
#include "configdoc/corvanedoc.h"
#include "dictionary/dbparam.h"
#include "dictionary/directories.h"
#include "dictionary/literals.h"
#include "dictionary/valuetext.h"

#include <cmath>

namespace corvane {
namespace {

// The name of a code in messages: its controller label, or its description when it has none.
std::string LabelText(const DBParam& param)
{
    // A label id of kNoLiteral, or one whose literal is empty, both fall back to the description.
    if (param.entry().label != kNoLiteral)
        if (auto label = Literal(param.entry().label); !label.empty())
            return std::string(label);
    return std::string(param.description());
}

// One command and its reply; false (after the protocol's error report) when
// it was not accepted.
bool Exchange(ComProtocol& protocol, const std::string& command, Interaction& interaction, bool report)
{
    std::string reply;
    // Success needs both the send and a reply with StatusOk; the reply text itself is not
    // inspected.
    if (protocol.Send(command) && protocol.Receive(reply) == StatusOk)
        return true;
    // Callers pass false where they show their own message instead of the protocol's error report.
    if (report)
        protocol.ReportError(interaction, std::nullopt, Buttons::Ok);
    return false;
}

} // namespace

int EditorDialogId(EditorKind kind)
{
    // Alarm, list and IP editors each have their own dialog id; General, and any kind not listed,
    // falls through to 147.
    switch (kind) {
    case EditorKind::Alarm: return 149;
    case EditorKind::List: return 148;
    case EditorKind::IPAddress: return 2008;
    case EditorKind::General: break;
    }
    return 147;
}

EditorSetup PrepareEditor(const CCorvaneDoc& doc, const DBParam& param)
{
    const DBEntry& entry = param.entry();
    EditorSetup s;
    s.kind = ChooseEditor(entry);
    s.description = std::string(param.description());
    s.currentValue = param.ValueText(doc.images());
    s.hint = param.HintText();
    s.helpText = std::string(Literal(entry.help));
    s.helpId = param.HelpContextId();
    s.isText = entry.type == ValueType::Text;
    s.hasLevel = param.hasSecurityLevel();
    const int level = param.SecurityLevel(doc.images());
    // Only levels 1 to 3 map to a combo index (level 2 gives index 1); 0, out-of-range levels and
    // codes without a level give -1, so the box shows noLevelText.
    s.securityIndex = s.hasLevel && level >= 1 && level <= 3 ? level - 1 : -1;
    s.noLevelText = s.hasLevel ? "Not set" : "N/A";

    // Text codes have no numeric value; 0.0 keeps the switch below from reading their bytes as a
    // number.
    const double number = s.isText ? 0.0 : NumericValue(entry.type, param.ValueAddress(doc.images()));
    switch (s.kind) {
    case EditorKind::Alarm:
        s.alarmChecks = AlarmChecks(static_cast<std::uint32_t>(number));
        break;
    case EditorKind::List:
        s.optionLines = OptionListLines(entry);
        // A stored number past the option lines leaves option at -1, so the list opens with
        // nothing selected rather than out of bounds.
        if (number >= 0 && number < static_cast<double>(s.optionLines.size()))
            s.option = static_cast<int>(number);
        break;
    case EditorKind::IPAddress:
        // Anything outside the 32-bit unsigned range, including a negative value, opens the IP
        // editor at 0.
        s.address = number >= 0 && number <= 4294967295.0 ? static_cast<std::uint32_t>(number) : 0;
        break;
    case EditorKind::General: break;
    }
    return s;
}

NewValue CheckEditorInput(const DBEntry& entry, EditorKind kind, const EditorInput& input, int charSet)
{
    switch (kind) {
    // The check boxes become a number text first, e.g. boxes 1 and 3 checked give "5", so the
    // alarm value passes the same limit check as typed input.
    case EditorKind::Alarm: return ResolveAlarmInput(entry, CFormat("%u", AlarmValue(input.alarmChecks)));
    case EditorKind::List: return CheckListOption(entry, input.option);
    case EditorKind::IPAddress: return NewValue::accept(IPValueText(input.address));
    case EditorKind::General: break;
    }
    return CheckGeneralValue(entry, input.typed, charSet);
}

std::string SecurityLevelFailureMessage(const DBParam& param, int level)
{
    return CFormat("Unable to set security level %d for %s %s\n", level,
                   std::string(DirectoryName(param.directory())).c_str(), LabelText(param).c_str());
}

bool StoreEdit(CCorvaneDoc& doc, DBParam& param, const EditResult& result, Interaction& interaction)
{
    // A level outside 1 to 3, or any level on a code without one, becomes 0, which means "leave
    // the level alone" further down.
    const int level = param.hasSecurityLevel() && result.level >= 1 && result.level <= 3 ? result.level : 0;
    // NoComm and Offline both count as offline: the value and level go straight into the document
    // and nothing is sent.
    if (doc.connectionState() < ConnectionState::ReadAccess) {
        if (!doc.setValue(param, result.valueText, level)) {
            interaction.showMessage(kStoreFailedMessage, "Corvane", MessageIcon::Warning);
            return false;
        }
        doc.setModified();
        return true;
    }

    // Online without a built protocol is reported as a port that cannot open, and the document
    // stays unchanged.
    ComProtocol* link = doc.link() ? doc.link()->protocol() : nullptr;
    if (!link) {
        interaction.showMessage(PortStatusText(StatusCannotOpen), "Corvane", MessageIcon::Warning);
        return false;
    }
    ComProtocol& protocol = *link;
    const std::string mnemonic(param.DirectoryMnemonic());
    // The code number is padded to three digits, e.g. code 7 of mnemonic "CF" with value "12"
    // sends "PC CF 007 12".
    const std::string command =
        CFormat("PC %s %03d %s", mnemonic.c_str(), param.CommandCode(), result.valueText.c_str());
    if (!Exchange(protocol, command, interaction, true))
        return false;
    // The value is stored only after the controller accepted "PC"; the level is not passed here,
    // because it changes only once "XC" succeeds.
    if (!doc.setValue(param, result.valueText)) {
        interaction.showMessage(kStoreFailedMessage, "Corvane", MessageIcon::Warning);
        return false;
    }
    doc.setModified();

    // "XC" is sent only for a real level that differs from the stored one; its failure shows
    // SecurityLevelFailureMessage rather than the protocol report, and the edit still counts as
    // made.
    if (level != 0 && level != param.SecurityLevel(doc.images())) {
        if (Exchange(protocol, CFormat("XC %s %03d %d", mnemonic.c_str(), param.CommandCode(), level), interaction,
                     false))
            param.SetSecurityLevel(doc.images(), level);
        else
            interaction.showMessage(SecurityLevelFailureMessage(param, level), "Corvane", MessageIcon::None);
    }
    return true;
}

bool RunEditSequence(CCorvaneDoc& doc, DBParam& param, Interaction& interaction, const EditorRunner& runEditor)
{
    if (param.isReadOnly()) {
        interaction.showMessage(kReadOnlyMessage, "Corvane", MessageIcon::Information);
        return false;
    }
    // A runner that returns no result (Cancel) ends the sequence before anything is stored.
    const std::optional<EditResult> result = runEditor(PrepareEditor(doc, param));
    if (!result)
        return false;
    return StoreEdit(doc, param, *result, interaction);
}

} // namespace corvane
