#pragma once
// Dictionary entries the report tests place items on, and items built on them.

#include "dictionary/dictionary.h"
#include "reports/report.h"
#include "support/fakeinteraction.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>

namespace corvane::testing {

inline const DBEntry& Entry(const std::string& description)
{
    for (const DBEntry* e : Dictionary::instance().allEntries())
        if (e->description == description)
            return *e;
    ADD_FAILURE() << "no entry " << description;
    static const DBEntry none;
    return none;
}

// float32, System Configuration, one instance, maximum 999.99, "%6.2f".
inline const DBEntry& FloatEntry() { return Entry("102 Pulse Out 1 Pulses/Amount"); }
// float32 with 12 instances, maximum 100, "%6.2f".
inline const DBEntry& InstancedFloat() { return Entry("004 Blend Percent"); }
// uint8 option list with 12 instances.
inline const DBEntry& InstancedOptions() { return Entry("003 HM Class"); }
// uint8 option list, one instance; first option "No".
inline const DBEntry& OptionEntry() { return Entry("101 Pulse Output Function"); }
// float32 in "Batch Data" (category 14), 10 instances.
inline const DBEntry& BatchFloat() { return Entry("Average Flow Rate"); }
// uint32, one instance, maximum 4294967296, "%10.0lu".
inline const DBEntry& LongEntry() { return Entry("721 IP Address"); }
// text of at most 21 characters.
inline const DBEntry& TextEntry() { return Entry("121 Position ID"); }

inline std::unique_ptr<ReportItem> Item(ItemType type, const DBEntry& entry, int offset, int line = 0,
                                        int column = 0)
{
    auto item = std::make_unique<ReportItem>(line, column, "");
    item->itemType = type;
    item->registerId = MakeRegisterId(entry, offset);
    item->refreshSample(true);
    return item;
}

inline std::unique_ptr<ReportItem> Text(int line, int column, std::string text)
{
    return std::make_unique<ReportItem>(line, column, std::move(text));
}

// Answers "Select Report Type" and the like from a script; none when empty.
class ChoosingInteraction : public FakeInteraction {
public:
    std::deque<std::optional<int>> choices;
    std::vector<ChoiceRequest> requests;

    std::optional<int> askChoice(const ChoiceRequest& request) override
    {
        requests.push_back(request);
        if (choices.empty())
            return std::nullopt;
        auto choice = choices.front();
        choices.pop_front();
        return choice;
    }
};

} // namespace corvane::testing
