/*
 * Builds three layouts, a transaction report, a prove report and a user display, and writes each
 * image into the config folder when its file is missing. Fill turns a compact SampleItem list into
 * report items the way the item dialog would. WriteSample skips any file already present. The
 * three writes run in order and stop at the first failure, so files written before it stay on
 * disk.
 */
#include "samplereports.h"

#include "sampleimage.h"

#include "dictionary/dictionary.h"
#include "reports/report.h"
#include "reports/reportimage.h"
#include "reports/reportitem.h"
#include "reports/reporttransfer.h"

#include <cstdint>
#include <string_view>
#include <sys/stat.h>

namespace corvane::sim {
namespace {

// Registers of the samples: transaction data, and product 1's flow rate.
constexpr std::uint32_t kTransactionStartTime = 0x000D1600;
constexpr std::uint32_t kIndicatedVolume = 0x050D0000;
constexpr std::uint32_t kGrossVolume = 0x050D0100;
constexpr std::uint32_t kBatchStatus = 0x060D0200; // has option texts
constexpr std::uint32_t kMeterProveTime = 0x000D1700;
constexpr std::uint32_t kProveNewMeterFactor = 0x040D0800;
constexpr std::uint32_t kProveOldMeterFactor = 0x040D0900;
constexpr std::uint32_t kProveFlowRate = 0x040D0A00;
constexpr std::uint32_t kProductFlowRate1 = 0x040F0001;

// One item to place: its line and column, what it shows, and font and reverse settings that Fill
// applies only to display items.
struct SampleItem {
    int line;
    int column;
    ItemType type;
    std::uint32_t registerId; // 0 for a text
    std::string_view text;
    int font = 1;
    bool reverse = false;
};

// Each item as the item dialog makes it: the register's default format and
// sample, a value on a register with option texts showing its option text.
void Fill(CReport& doc, std::initializer_list<SampleItem> items)
{
    for (const SampleItem& s : items) {
        auto item = doc.makeItem(s.line, s.column, std::string(s.text));
        item->itemType = s.type;
        item->registerId = s.registerId;
        // The sample is refreshed after type and register are set, so it matches that register.
        item->refreshSample(true);
        const DBEntry* entry = item->entry();
        if (s.type == ItemType::DataValue && entry && entry->hasOptions())
            item->itemType = ItemType::DataValueText;
        // Font and attribute are set only on items that report themselves as display items; any
        // other item leaves the SampleItem's font and reverse unused.
        if (item->isDisplayItem()) {
            auto& shown = static_cast<DisplayItem&>(*item);
            shown.font = s.font;
            shown.attribute = s.reverse ? kReverseAttribute : kNormalAttribute;
        }
        doc.addItem(std::move(item));
    }
}

bool WriteSample(const std::string& path, ReportDestination destination, const CReport& doc, std::string* error)
{
    // An existing file is kept as it is, so the simulator never overwrites a layout already in the
    // folder.
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0)
        return true;
    return WriteSampleImage(path, ReportFile(destination), doc, error);
}

} // namespace

bool EnsureSampleReports(const std::string& configDir, std::string* error)
{
    constexpr auto Text = ItemType::UserText;
    constexpr auto Value = ItemType::DataValue;
    constexpr auto Description = ItemType::DataDescription;

    // onNewDocument runs before the title and items, so they are set on a freshly initialised
    // report.
    CReport transaction;
    transaction.onNewDocument();
    transaction.setTitle("pellion-sim transaction report");
    Fill(transaction, {
                          {0, 0, Text, 0, "Pellion-sim Transaction"},
                          {2, 0, Description, kTransactionStartTime, ""},
                          {2, 30, Value, kTransactionStartTime, ""},
                          {3, 0, Description, kIndicatedVolume, ""},
                          {3, 30, Value, kIndicatedVolume, ""},
                          {4, 0, Description, kGrossVolume, ""},
                          {4, 30, Value, kGrossVolume, ""},
                          {5, 0, Description, kBatchStatus, ""},
                          {5, 30, Value, kBatchStatus, ""},
                      });

    CReport prove;
    prove.onNewDocument();
    prove.setTitle("pellion-sim prove report");
    Fill(prove, {
                    {0, 0, Text, 0, "Pellion-sim Meter Prove"},
                    {2, 0, Description, kMeterProveTime, ""},
                    {2, 30, Value, kMeterProveTime, ""},
                    {3, 0, Description, kProveOldMeterFactor, ""},
                    {3, 30, Value, kProveOldMeterFactor, ""},
                    {4, 0, Description, kProveNewMeterFactor, ""},
                    {4, 30, Value, kProveNewMeterFactor, ""},
                    {5, 0, Description, kProveFlowRate, ""},
                    {5, 30, Value, kProveFlowRate, ""},
                });

    CDisplay display;
    display.onNewDocument();
    // Font defaults to 1; here the flow rate value gets font 0 and the heading is reversed.
    Fill(display, {
                      {0, 0, Text, 0, " PELLION-SIM ", 1, true},
                      {2, 0, Text, 0, "Flow rate, product 1", 2},
                      {5, 0, Value, kProductFlowRate1, "", 0},
                      {7, 0, Description, kBatchStatus, ""},
                  });

    // The && chain stops at the first failing write, leaving `error` as that write set it; later
    // files are not tried.
    return WriteSample(configDir + "/TRANSRPT.CFG", ReportDestination::Transaction, transaction, error) &&
           WriteSample(configDir + "/PROVERPT.CFG", ReportDestination::Prove, prove, error) &&
           WriteSample(configDir + "/USERDISP.CFG", ReportDestination::Display, display, error);
}

} // namespace corvane::sim
