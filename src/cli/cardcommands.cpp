/*
 * Runs the "cards" subcommands, which create, change, list, import, export and transfer card
 * database files. Each subcommand parses its arguments with BeginCommand and works on a CDatabase.
 * Subcommands that change a file give ChangeInPlace a load step, a change lambda and a save step.
 * The lambda returns kSaveChange, kLeaveUnsaved or a StopWith exit and stores its results in
 * captured locals, which are printed only when ChangeInPlace returns no exit code. Build, decode,
 * read and dump hand card-file loaders or savers to shared runners. kSubcommands holds each
 * subcommand's usage and help and is searched by name.
 */
#include "cardcommands.h"

#include "args.h"
#include "changelock.h"
#include "changerun.h"
#include "clidoc.h"
#include "commandgroup.h"
#include "common/atomicfile.h"
#include "common/shownlist.h"
#include "controllerfilecommands.h"
#include "jsonoutput.h"
#include "linkoptions.h"

#include "carddb/carddatabase.h"
#include "carddb/cardimport.h"
#include "carddb/cardtransfer.h"
#include "common/cformat.h"
#include "common/numbertext.h"
#include "common/progress.h"
#include "dictionary/dataitemtree.h"

#include <QJsonArray>

#include <vector>

namespace corvane::cli {
namespace {

// Each option is declared once and reused in the option lists of several subcommands.
constexpr Option kPinOption{"pin", "N", OptionType::Integer};
constexpr Option kField1Option{"field1", "T", OptionType::Text};
constexpr Option kField2Option{"field2", "T", OptionType::Text};
constexpr Option kField3Option{"field3", "T", OptionType::Text};
constexpr Option kFacilityOption{"facility", "F", OptionType::Integer};
constexpr Option kCardOption{"card", "C", OptionType::Integer};
constexpr Option kIdOption{"id", "ID", OptionType::Text};
constexpr Option kReplaceOption{"replace", "", OptionType::Flag,
                                "a row whose ID a card already has changes that card in place\n"
                                "(with the checks of edit) instead of adding a second one, so that\n"
                                "importing the same list again changes nothing; says how many\n"
                                "cards were added, updated and left unchanged"};

constexpr Option kNewOptions[] = {kForceOption};
constexpr Option kAddOptions[] = {kPinOption,    kField1Option,   kField2Option,
                                  kField3Option, kFacilityOption, kCardOption};
constexpr Option kEditOptions[] = {kIdOption, kPinOption, kField1Option, kField2Option, kField3Option};
constexpr Option kListOptions[] = {
    WithHelp(kJsonOption, "print {\"cards\": [{\"row\" (from 1), \"id\", \"hid\", \"pin\", \"field1\",\n"
                          "\"field2\", \"field3\"}], \"count\", \"bytes\"}")};
constexpr Option kImportOptions[] = {kReplaceOption};
constexpr Option kExportOptions[] = {kOutputOption};
// Each subcommand that changes a file also accepts the kWaitSet option set.
constexpr const OptionSet* kChangeSets[] = {&kWaitSet};

// Declared ahead because the Run functions look up their own entry in kSubcommands, which is
// defined after them.
const Command& SubcommandNamed(std::string_view name);

// LoadCards and SaveCards have the load and save shapes that ChangeInPlace and the shared runners
// take. They wrap the card file result together with its path through CheckedFile.
Checked LoadCards(CDatabase& db, const std::string& path)
{
    return CheckedFile(LoadCardFile(db, path), path);
}

Checked SaveCards(CDatabase& db, const std::string& path)
{
    return CheckedFile(SaveCardFile(db, path), path);
}

// A number the HID dialog takes: the dialog's range message when it is not one.
std::optional<int> HidNumber(const std::string& text, int highest, std::string& refusal)
{
    // A facility of "300" fails against kMaxHidFacility, and refusal then holds the message for
    // the range 0 to highest.
    const auto value = IntegerIn(text, 0, highest);
    if (!value) {
        refusal = IntegerRangeMessage(0, highest);
        return std::nullopt;
    }
    return value;
}

// Loads FILE (the first argument) and takes ROW (the second, counted from 1 as
// list shows them) in it; the line to show when the file does not load or
// there is no such row.
Checked LoadWithRow(const ParsedArgs& a, CDatabase& db, int& row)
{
    // A file that does not load is reported before ROW is looked at.
    if (Checked loaded = LoadCards(db, a.positional[0]); !loaded.ok())
        return loaded;
    const std::string& text = a.positional[1];
    const auto number = IntegerIn(text, 1, db.Count());
    if (!number)
        return Checked::refuse(
            CFormat("ROW %s: the database has %d card(s); give 1 to %d.", text.c_str(), db.Count(), db.Count()));
    // ROW counts from 1 and the database from 0: ROW "3" selects index 2.
    row = *number - 1;
    return Checked::pass();
}

// Only options that were given overwrite the entry, which is how edit keeps every field not named.
void ApplyFieldOptions(const ParsedArgs& a, CardEntry& entry)
{
    if (auto pin = a.value(kPinOption))
        entry.pin = *pin;
    if (auto f = a.value(kField1Option))
        entry.field1 = *f;
    if (auto f = a.value(kField2Option))
        entry.field2 = *f;
    if (auto f = a.value(kField3Option))
        entry.field3 = *f;
}

// ---- new

int RunNew(std::span<const std::string> args)
{
    ParsedArgs a;
    // A returned exit code (help shown or a usage error) ends the command at once.
    if (auto exit = BeginCommand(SubcommandNamed("cards new"), args, 1, 1, a))
        return *exit;
    CDatabase db;
    // Saves an empty database to FILE; the handling of an existing file and --force is inside
    // CreateDocumentFile.
    return CreateDocumentFile(a, a.positional[0], "card database",
                              [&](const std::string& path) { return SaveCards(db, path); });
}

// ---- add / edit / remove

int RunAdd(std::span<const std::string> args)
{
    const Command& command = SubcommandNamed("cards add");
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, 1, 2, a))
        return *exit;
    const bool byHid = a.has(kFacilityOption) || a.has(kCardOption);
    // Either HID option alone is a usage error.
    if (byHid && (!a.has(kFacilityOption) || !a.has(kCardOption)))
        return UsageError(command, "--facility and --card go together");
    // Exactly one way of giving the card must be used. "add f.db 1A2B --card 5" already fails the
    // previous check, and "add f.db" with neither form fails this one.
    if (byHid == (a.positional.size() == 2))
        return UsageError(command, "give ID or --facility and --card");
    int added = 0;
    const auto add = [&](CDatabase& db) {
        // Room is checked before any number is parsed or encoded.
        if (const Checked room = CheckRoomForCard(db); !room.ok())
            return StopWith(Fail(room.message));
        CardEntry entry;
        // The PIN defaults to "0" unless --pin replaces it in ApplyFieldOptions.
        entry.pin = "0";
        if (byHid) {
            std::string refusal;
            const auto facility = HidNumber(*a.value(kFacilityOption), kMaxHidFacility, refusal);
            if (!facility)
                return StopWith(Fail(refusal));
            const auto card = HidNumber(*a.value(kCardOption), kMaxHidCard, refusal);
            if (!card)
                return StopWith(Fail(refusal));
            // The same encoding that "cards hid" prints.
            entry.rawData = EncodeHid(*facility, *card);
        } else {
            entry.rawData = a.positional[1];
        }
        ApplyFieldOptions(a, entry);
        // AddCard applies the editor's checks. change.value is the index where the card was
        // stored, kept so the record can be printed after the save.
        const CardChange change = AddCard(db, entry);
        if (!change.ok())
            return StopWith(Fail(change.message));
        added = change.value;
        return kSaveChange;
    };
    CDatabase db;
    // ChangeInPlace loads the file, runs add and saves it. Any exit code it returns ends the
    // command before anything is printed.
    if (auto exit = ChangeInPlace(a, a.positional[0], db, LoadCards, add, SaveCards))
        return *exit;
    // Prints the record as stored, which can differ from the input (the ID in upper case, as the
    // help describes).
    PrintOut(db.Record(added) + "\n");
    return kExitOk;
}

int RunEdit(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(SubcommandNamed("cards edit"), args, 2, 2, a))
        return *exit;
    int row = 0;
    const auto load = [&](CDatabase& db, const std::string&) { return LoadWithRow(a, db, row); };
    int changed = 0;
    const auto edit = [&](CDatabase& db) {
        // Starts from the card's current record, so anything not given keeps its value.
        CardEntry entry = EntryFromRecord(db.Record(row));
        if (auto id = a.value(kIdOption))
            entry.rawData = *id;
        ApplyFieldOptions(a, entry);
        // ChangeCard sorts the card again; change.value is its new index.
        const CardChange change = ChangeCard(db, row, entry);
        if (!change.ok())
            return StopWith(Fail(change.message));
        changed = change.value;
        return kSaveChange;
    };
    CDatabase db;
    if (auto exit = ChangeInPlace(a, a.positional[0], db, load, edit, SaveCards))
        return *exit;
    // The row is printed from 1: a card moved to index 4 prints "5", a tab and its record.
    PrintOut(CFormat("%d\t", changed + 1) + db.Record(changed) + "\n");
    return kExitOk;
}

int RunRemove(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(SubcommandNamed("cards remove"), args, 2, 2, a))
        return *exit;
    int row = 0;
    const auto load = [&](CDatabase& db, const std::string&) { return LoadWithRow(a, db, row); };
    const auto remove = [&](CDatabase& db) {
        // The row was already checked by LoadWithRow in the load step.
        db.RemoveRecord(row);
        return kSaveChange;
    };
    CDatabase db;
    if (auto exit = ChangeInPlace(a, a.positional[0], db, load, remove, SaveCards))
        return *exit;
    return kExitOk;
}

// ---- hid / list

int RunHid(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(SubcommandNamed("cards hid"), args, 2, 2, a))
        return *exit;
    std::string refusal;
    // Checks both numbers with the HID dialog's ranges. No file is involved.
    const auto facility = HidNumber(a.positional[0], kMaxHidFacility, refusal);
    if (!facility)
        return Fail(refusal);
    const auto card = HidNumber(a.positional[1], kMaxHidCard, refusal);
    if (!card)
        return Fail(refusal);
    PrintOut(EncodeHid(*facility, *card) + "\n");
    return kExitOk;
}

int RunList(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(SubcommandNamed("cards list"), args, 1, 1, a))
        return *exit;
    CDatabase db;
    if (const Checked loaded = LoadCards(db, a.positional[0]); !loaded.ok())
        return Fail(loaded.message);
    // The JSON names of the editor's columns.
    static const QString kColumnNames[] = {QStringLiteral("id"),     QStringLiteral("hid"),
                                           QStringLiteral("pin"),    QStringLiteral("field1"),
                                           QStringLiteral("field2"), QStringLiteral("field3")};
    std::string out;
    QJsonArray cards;
    // Records are listed in stored order, so each printed row number is the ROW that edit and
    // remove take.
    for (const std::string& record : db.records()) {
        const std::vector<std::string> columns = CardColumns(record);
        // The row number is taken before this card is appended, so the first card is 1.
        QJsonObject card{{QStringLiteral("row"), static_cast<int>(cards.size()) + 1}};
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // Every column goes into the tab-separated text. Only the first six columns get JSON
            // names; any further column appears only in the text.
            out += (i ? "\t" : "") + columns[i];
            if (i < std::size(kColumnNames))
                card.insert(kColumnNames[i], JsonText(columns[i]));
        }
        out += "\n";
        cards.append(card);
    }
    // With --json, the JSON replaces both the text lines and the count line.
    if (a.has(kJsonOption)) {
        PrintJson({{QStringLiteral("cards"), cards},
                   {QStringLiteral("count"), db.Count()},
                   {QStringLiteral("bytes"), static_cast<int>(db.TotalBytes())}});
        return kExitOk;
    }
    PrintOut(out);
    PrintMessage(CFormat("%d cards, %d bytes", db.Count(), static_cast<int>(db.TotalBytes())));
    return kExitOk;
}

// ---- build / decode / import

int RunBuild(std::span<const std::string> args)
{
    CDatabase db;
    // Build only needs a loader for FILE; the runner writes the image.
    return RunBuildSubcommand(SubcommandNamed("cards build"), args, CardFile(), db,
                              [&](const std::string& path) { return LoadCards(db, path); });
}

int RunDecode(std::span<const std::string> args)
{
    CDatabase db;
    // Decode only needs a saver for the output file.
    return RunDecodeSubcommand(SubcommandNamed("cards decode"), args, CardFile(), db,
                               [&](const std::string& output) { return SaveCards(db, output); });
}

int RunImport(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(SubcommandNamed("cards import"), args, 2, 2, a))
        return *exit;
    const std::string& path = a.positional[0];
    const std::string& listPath = a.positional[1];
    const bool replace = a.has(kReplaceOption);
    CardImport imported;
    const auto import = [&](CDatabase& db) {
        std::vector<std::uint8_t> bytes;
        // The list is read inside the change step, after the database has loaded. Its size is
        // limited by kLargestCardImport.
        if (const Checked read = CheckedFile(ReadWholeFile(listPath, bytes, kLargestCardImport), listPath);
            !read.ok())
            return StopWith(Fail(read.message));
        // ImportCards reads the bytes as text and checks each row as if the rows before it had
        // been added.
        imported = ImportCards(db, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                               replace ? CardImportMode::Replace : CardImportMode::Add);
        // Any refused row stops the change: each problem is printed with the list's path, and
        // StopWith leaves the file unsaved.
        if (!imported.ok()) {
            for (const std::string& line : ShownList(imported.problems.size(), [&](std::size_t i) {
                     return listPath + " " + CardImportProblemText(imported.problems[i]);
                 }))
                PrintError(line);
            return StopWith(Fail(CFormat("No cards %s: %zu row(s) refused.", replace ? "changed" : "added",
                                         imported.problems.size())));
        }
        // When no records were imported, the file is not written.
        return imported.records.empty() ? kLeaveUnsaved : kSaveChange;
    };
    CDatabase db;
    if (auto exit = ChangeInPlace(a, path, db, LoadCards, import, SaveCards))
        return *exit;
    // In replace mode the added, updated and unchanged counts are reported; otherwise only the
    // number of records imported.
    if (replace)
        PrintMessage(CFormat("%d card(s) added, %d updated, %d unchanged; %d cards, %d bytes.", imported.added,
                             imported.updated, imported.unchanged, db.Count(), static_cast<int>(db.TotalBytes())));
    else
        PrintMessage(CFormat("%zu card(s) added; %d cards, %d bytes.", imported.records.size(), db.Count(),
                             static_cast<int>(db.TotalBytes())));
    return kExitOk;
}

int RunExport(std::span<const std::string> args)
{
    ParsedArgs a;
    if (auto exit = BeginCommand(SubcommandNamed("cards export"), args, 1, 1, a))
        return *exit;
    CDatabase db;
    if (const Checked loaded = LoadCards(db, a.positional[0]); !loaded.ok())
        return Fail(loaded.message);
    // Writes the CSV to -o when given, otherwise to standard output, through PrintOrWriteOutput.
    const std::string csv = CardListCsv(db);
    return PrintOrWriteOutput(a, csv);
}

// ---- read / dump

int RunRead(std::span<const std::string> args)
{
    CDatabase db;
    // Read saves the fetched database to the output file and reports how many cards it wrote.
    return RunReadSubcommand(
        SubcommandNamed("cards read"), args, FixedFile(CardFile()), db,
        [&](const std::string& output) { return SaveCards(db, output); },
        [&](const std::string& output) { return CFormat("%d card(s) written to %s", db.Count(), output.c_str()); });
}

int RunDump(std::span<const std::string> args)
{
    CDatabase db;
    // Dump loads FILE before the runner builds the image and sends it.
    return RunDumpSubcommand(SubcommandNamed("cards dump"), args, FixedFile(CardFile()), db,
                             [&](const std::string& path) { return LoadCards(db, path); });
}

// Each entry gives name, usage, summary, help, runner, options and option sets. The names must
// match the strings that the Run functions pass to SubcommandNamed.
constexpr Command kSubcommands[] = {
    {"cards new", "cards new FILE [--force]", "create an empty card database",
     "Creates an empty card file. An existing file is left alone unless --force is\n"
     "given.\n",
     RunNew, kNewOptions, kChangeSets},
    {"cards add", "cards add FILE ID|--facility F --card C [--pin N] [--field1 T] [--field2 T] [--field3 T]",
     "add a card",
     "Adds a card with the checks of the card editor, in its order: at most 1000\n"
     "cards; the HID numbers (facility 0-255, card 0-65535, encoded as the HID dialog\n"
     "does); the combined length of ID, PIN and fields below 120; ID a hexadecimal\n"
     "string (leading blanks ignored, stored in upper case); PIN 0-9999 (default 0);\n"
     "no comma or line break in a field; and the database size of 65535 bytes.\n"
     "Prints the record stored. A refused card leaves the file as it was.\n",
     RunAdd, kAddOptions, kChangeSets},
    {"cards edit", "cards edit FILE ROW [--id ID] [--pin N] [--field1 T] [--field2 T] [--field3 T]",
     "change a card",
     "Changes card ROW (from 1, as list numbers the lines) with the editor's checks;\n"
     "what is not given stays. The card is sorted again and may move: prints its new\n"
     "row and record.\n",
     RunEdit, kEditOptions, kChangeSets},
    {"cards remove", "cards remove FILE ROW", "remove a card", "Removes card ROW (from 1, as list shows them).\n",
     RunRemove, {}, kChangeSets},
    {"cards hid", "cards hid FACILITY CARD", "print the raw card data of an HID card",
     "Prints the nine hexadecimal digits of an HID 26-bit card: parity code, facility\n"
     "code (0-255) and card number (0-65535).\n",
     RunHid},
    {"cards list", "cards list FILE [--json]", "list the cards",
     "Prints one line per card with the editor's columns, separated by tabs: ID Number,\n"
     "HID #, PIN, Field #1, Field #2, Field #3; then \"N cards, N bytes\" on stderr.\n",
     RunList, kListOptions, {}},
    {"cards build", "cards build FILE [-o CARDDATA.CFG]", "build the controller image",
     "Writes the image a dump sends (each card and a NUL, an end byte, the CRC-32) to\n"
     "-o (default CARDDATA.CFG). Refused, with nothing written, when the database is\n"
     "empty or beyond the controller's limits.\n",
     RunBuild, kImageOptions},
    {"cards decode", "cards decode CARDDATA.CFG -o FILE", "turn a controller image into a card file",
     "Reads an image as a read from the controller does (the CRC is not checked) and\n"
     "writes the card file. A damaged image is refused with nothing written.\n",
     RunDecode, kImageOptions, kDecodeSets},
    {"cards import", "cards import FILE LIST.csv [--replace]", "add cards from a spreadsheet",
     "Adds the cards of a CSV file. Its first row names the columns: ID, or FACILITY\n"
     "and CARD; PIN, FIELD1, FIELD2 and FIELD3 are optional. Cells may be quoted;\n"
     "semicolons separate them when the header row has no comma. Every row gets\n"
     "every check of add, as if the rows before it were added: either all cards are\n"
     "added or, when any row is refused, none, and each refused row is named with\n"
     "its row number (the header is row 1) and reason. Says on stderr how many cards\n"
     "it added.\n",
     RunImport, kImportOptions, kChangeSets, 14},
    {"cards export", "cards export FILE [-o LIST.csv]", "write the cards as a spreadsheet list",
     "Writes the cards as CSV, the columns ID, PIN, FIELD1, FIELD2 and FIELD3 that\n"
     "import reads, to standard output or to -o LIST.csv: imported into an empty\n"
     "database it gives the same cards.\n",
     RunExport, kExportOptions, kChangeSets},
    {"cards read", "cards read SITE.mlb -o FILE", "read the controller's card database",
     "Fetches CONFIG/CARDDATA.CFG from the controller that SITE.mlb names (TCP/IP, or\n"
     "--tcp) by FTP and writes it as a card file. Ctrl+C cancels.\n",
     RunRead, kRemoteReadOptions, kRemoteSets},
    {"cards dump", "cards dump SITE.mlb FILE", "send a card database to the controller",
     "Builds the image of FILE as build does and sends it to CONFIG/CARDDATA.CFG of the\n"
     "controller that SITE.mlb names (TCP/IP, or --tcp) by FTP. Ctrl+C cancels.\n",
     RunDump, {}, kRemoteSets},
};

// Looks an entry up by name in kSubcommands through CommandIn.
const Command& SubcommandNamed(std::string_view name) { return CommandIn(kSubcommands, name); }

// Declared ahead because kCardCommands names it and it uses kCardCommands.
int RunCards(std::span<const std::string> args);

// The group entry lists kSubcommands, so the group's help can name them.
constexpr Command kCardCommands[] = {
    {"cards", "cards SUBCOMMAND ...", "edit, import, read and dump card databases",
     "Card databases of the card reader: up to 1000 cards, each raw card data, a PIN\n"
     "and three fields, kept in a card file (one card a line). Subcommands:\n",
     RunCards, {}, {}, 0, {}, kSubcommands},
};

int RunCards(std::span<const std::string> args)
{
    // RunCommandGroup chooses the subcommand from args and runs it.
    return RunCommandGroup({kCardCommands[0], kSubcommands}, args);
}

} // namespace

// The one entry point of this file: the "cards" group for the command table.
std::span<const Command> CardCommands() { return kCardCommands; }

} // namespace corvane::cli
