/*
 * Looks up a command's menu entry in the shared command table and decides from the document's
 * state whether the command is enabled.
 */
#include "device/documentcommands.h"

#include "configdoc/corvanedoc.h"

namespace corvane {

const DocumentCommandInfo& CommandInfo(DocumentCommand command)
{
    for (const DocumentCommandInfo& info : kDocumentCommands)
        if (info.command == command)
            return info;
    // A command missing from the table falls back to the first entry instead of failing.
    return kDocumentCommands[0];
}

bool CommandEnabled(DocumentCommand command, const CCorvaneDoc& doc)
{
    const ConnectionState state = doc.connectionState();
    // The comparisons rely on ConnectionState's enumerators being ordered from least to most
    // access.
    switch (command) {
    case DocumentCommand::CommOptions:
    case DocumentCommand::RetryCommunications:
        return true;
    case DocumentCommand::GoOffline:
    case DocumentCommand::ReadSelectedFolder:
    case DocumentCommand::ReadAll:
    case DocumentCommand::BackUpController:
    case DocumentCommand::CompareWithController:
    case DocumentCommand::EventLog:
    case DocumentCommand::AuditLog:
    case DocumentCommand::TransactionLog:
    case DocumentCommand::BrowsePellion:
        return state > ConnectionState::Offline;
    case DocumentCommand::DumpSelectedFolder:
    case DocumentCommand::DumpAll:
        return state > ConnectionState::ReadAccess;
    case DocumentCommand::UpgradeFirmware:
        // Firmware upgrade ignores the connection state and depends only on commPort being zero.
        return doc.commPort == 0;
    }
    return false;
}

} // namespace corvane
