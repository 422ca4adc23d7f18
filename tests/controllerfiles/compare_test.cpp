// The one comparison: values matched as the controller holds them, content
// lines aligned as a text diff aligns them, parts only one side holds named,
// and what apply cannot write marked so, and planned as such.

#include "controllerfiles/apply.h"
#include "controllerfiles/compare.h"

#include "common/cformat.h"
#include "configdoc/corvanedoc.h"
#include "dictionary/dbparam.h"
#include "support/fakeinteraction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// A snapshot part by its --only name.
SnapshotPart Part(const char* name) { return *PartNamed(name); }

constexpr int kGeneralPurpose = 5;
constexpr int kBlendControl = 6;

// The configuration alone, each code holding exactly the characters given.
Snapshot ConfigSnapshot()
{
    Snapshot s;
    s.parts.add(SnapshotPart::Config);
    s.config = std::make_unique<CCorvaneDoc>();
    return s;
}

// Sets a code's value from text, marks it as held, then sets its security level, which is 0 unless
// given. The result of find is dereferenced unchecked, so the directory and code must exist in the
// chain. An ASSERT_TRUE in this void helper returns from Store only; the calling test runs on.
void Store(CCorvaneDoc& doc, int directory, int code, const std::string& text, int level = 0)
{
    DBParam& p = *doc.chain().find(directory, code);
    ASSERT_TRUE(p.SetValueFromText(doc.images(), text));
    // Without this mark the code counts as holding no value, as code 105 shows in the last test,
    // where only the controller side stores it.
    p.setHasValue();
    p.SetSecurityLevel(doc.images(), level);
}

// Held compares values as the controller holds them; Stored compares the characters as given. Each
// case checks Held in both orders, so Held must not depend on which side is A, and checks Stored
// in one order.
TEST(CompareValues, HeldMatchesWhatADumpLeavesAndANumberAtItsPrecision)
{
    struct Case {
        int directory, code;
        std::string a, b;
        bool held, stored;
    };
    // "Bay 1 North" is 11 characters, so adding these 10 blanks makes 21. That is the length of
    // the all-blank text and of "Bay" plus 18 blanks in the rows below.
    const std::string padding10(10, ' ');
    // Each row gives a directory, a code, the two texts, and whether they match as held and as
    // stored. Only the last row, with identical texts, matches as stored.
    const Case cases[] = {
        {kGeneralPurpose, 112, "AB", "AB ", true, false},               // padded to the width of 3
        {kGeneralPurpose, 122, "Bay 1 North", "Bay 1 North" + padding10, true, false},
        {kGeneralPurpose, 122, "", std::string(21, ' '), true, false},  // blank against blank
        {kGeneralPurpose, 122, "Bay 1 North ", "Bay 1 North", false, false}, // a blank of the value
        {kGeneralPurpose, 122, " Bay", "Bay" + std::string(18, ' '), false, false},
        {kGeneralPurpose, 122, "Bay 1", "Bay 1 North", false, false},
        {kBlendControl, 201, "1.55", "1.5", true, false}, // one decimal: "PC" sends 1.5
        {kBlendControl, 201, "1.6", "1.5", false, false},
        {kBlendControl, 201, "1.5", "1.5", true, true},
    };
    // Each case gets two fresh documents, so each side holds only the one value its row gives.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + "|" + c.b);
        CCorvaneDoc a, b;
        Store(a, c.directory, c.code, c.a);
        Store(b, c.directory, c.code, c.b);
        const DBParam& pa = *a.chain().find(c.directory, c.code);
        const DBParam& pb = *b.chain().find(c.directory, c.code);
        EXPECT_EQ(SameValue(pa, a.images(), pb, b.images(), ValueMatch::Held), c.held);
        EXPECT_EQ(SameValue(pb, b.images(), pa, a.images(), ValueMatch::Held), c.held);
        // Stored is checked in one order only; every row expects false except the identical pair.
        EXPECT_EQ(SameValue(pa, a.images(), pb, b.images(), ValueMatch::Stored), c.stored);
    }
    // HeldValueText renders the code at its precision: "1.55" on a one-decimal code reads back as
    // "1.5". That is why "1.55" matched "1.5" as held while "1.6" did not.
    CCorvaneDoc doc;
    Store(doc, kBlendControl, 201, "1.55");
    EXPECT_EQ(HeldValueText(*doc.chain().find(kBlendControl, 201), doc), "1.5");
}

DocumentContent Lines(const std::vector<std::string>& texts)
{
    // Both sides of every case share this name line, so it never appears among the differences.
    DocumentContent content{{"name", "\"Blend\""}};
    for (std::size_t i = 0; i < texts.size(); ++i)
        content.push_back({"line " + std::to_string(i + 1), texts[i], true});
    return content;
}

std::vector<std::string> Rows(const std::vector<Difference>& differences)
{
    std::vector<std::string> rows;
    for (const Difference& d : differences)
        rows.push_back(d.change + " " + d.keyA + "/" + d.keyB + " " + d.a + " > " + d.b);
    return rows;
}

TEST(CompareContent, LinesAlignAsATextDiffAlignsThem)
{
    using Rowset = std::vector<std::string>;
    const auto equations = Lines({"T1 = 1", "T2 = 2", "T3 = 3", "T4 = 4"});
    struct Case {
        const char* what;
        DocumentContent b;
        Rowset rows;
    };
    const Case cases[] = {
        {"the same", equations, {}},
        {"one inserted", Lines({"T1 = 1", "T9 = 9", "T2 = 2", "T3 = 3", "T4 = 4"}), {"added /line 2 (none) > T9 = 9"}},
        {"one left out", Lines({"T1 = 1", "T3 = 3", "T4 = 4"}), {"removed line 2/ T2 = 2 > (none)"}},
        {"one changed", Lines({"T1 = 1", "T2 = 7", "T3 = 3", "T4 = 4"}), {"changed line 2/line 2 T2 = 2 > T2 = 7"}},
        {"inserted, and one after it changed",
         Lines({"T9 = 9", "T1 = 1", "T2 = 2", "T3 = 3", "T4 = 5"}),
         {"added /line 1 (none) > T9 = 9", "changed line 4/line 5 T4 = 4 > T4 = 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Rows(AlignContent(Part("equations"), equations, c.b)), c.rows);
    }

    // Keyed lines match by key wherever they stand: a move is no change.
    const DocumentContent cards{{"card 1", "a"}, {"card 2", "b"}, {"card 3", "c"}};
    // The same three cards in another order give no rows at all.
    EXPECT_EQ(Rows(AlignContent(Part("cards"), cards, {{"card 3", "c"}, {"card 1", "a"}, {"card 2", "b"}})),
              Rowset{});
    // Card 2 changed, card 3 only in A and card 4 only in B. The rows come as changed, removed,
    // added.
    EXPECT_EQ(Rows(AlignContent(Part("cards"), cards, {{"card 1", "a"}, {"card 2", "x"}, {"card 4", "d"}})),
              (Rowset{"changed card 2/card 2 b > x", "removed card 3/ c > (none)", "added /card 4 (none) > d"}));
}

// A part that only one snapshot holds is reported as a problem, not compared, and makes the
// comparison unequal. Leaving the part out through the options makes the rest compare equal.
TEST(CompareWhole, APartOnlyOneSideHoldsIsNotCompared)
{
    Snapshot a = ConfigSnapshot(), b = ConfigSnapshot();
    b.parts.add(Part("display"));
    // B's display entry is marked not present. Listing the part in B's parts is still enough for
    // it to count as B's alone.
    b.files.push_back({ControllerFileId::UserDisplay, false, {}, {}, {}, {}});
    testing::FakeInteraction ui;
    Comparison c = CompareSnapshots(a, b, {}, ui);
    EXPECT_FALSE(c.equal());
    EXPECT_EQ(c.problems, std::vector<std::string>{"display: only in B"});

    CompareOptions configOnly;
    // Starting from None and adding only Config leaves the display part outside the comparison.
    configOnly.parts = SnapshotParts::None();
    configOnly.parts.add(SnapshotPart::Config);
    c = CompareSnapshots(a, b, configOnly, ui);
    EXPECT_TRUE(c.equal());
    // Both snapshots still list Config in their parts. The "only in A" comes from B's document
    // being gone, not from the parts set.
    b.config.reset();
    EXPECT_EQ(CompareSnapshots(a, b, configOnly, ui).problems, std::vector<std::string>{"config: only in A"});
}

TEST(CompareWhole, WhatApplyCannotWriteIsMarkedAndPlannedAsUnwritable)
{
    constexpr int kPulseOutputs = 1;
    Snapshot source = ConfigSnapshot(), controller = ConfigSnapshot();
    // Code 101 differs in value, 1 against 0, and in level, 0 against 3. Code 104 has the same
    // value but levels 2 against 1. Code 105 has a value on the controller side only.
    Store(*source.config, kPulseOutputs, 101, "1", 0);
    Store(*controller.config, kPulseOutputs, 101, "0", 3);
    Store(*source.config, kPulseOutputs, 104, "5", 2);
    Store(*controller.config, kPulseOutputs, 104, "5", 1);
    Store(*controller.config, kPulseOutputs, 105, "1", 1); // the source holds no value of it
    testing::FakeInteraction ui;

    // One row per difference: the code, the field, the writability as a number, and the reason it
    // is not written, empty when there is none.
    const auto writability = [](const Comparison& c) {
        std::vector<std::string> rows;
        for (const Difference& d : c.differences)
            rows.push_back(CFormat("%d %s %d %s", d.code, d.field.c_str(), static_cast<int>(d.writability),
                                   d.notWritable.c_str()));
        return rows;
    };
    using Rowset = std::vector<std::string>;
    const Comparison compared = CompareSnapshots(source, controller, {}, ui);
    // The 101 value and the 104 level rows have writability 0 and no reason. The 104 value is
    // equal, so it has no row. The 101 level row has 2, since the source level 0 cannot be set.
    // Both 105 rows have 1.
    EXPECT_EQ(writability(compared),
              (Rowset{"101 value 0 ", "101 level 2 the controller sets levels 1-3 only", "104 level 0 ",
                      "105 value 1 the source holds no value of it", "105 level 1 the source holds no value of it"}));
    // Five rows, three codes: a code's value and level rows count once.
    const UnitCount count = CountUnits(compared, SnapshotPart::Config);
    EXPECT_EQ(count.differ, 3);
    EXPECT_EQ(count.equal, 0);
    // The other way round, the controller's side is the one written.
    CompareOptions fromB;
    fromB.sourceIsB = true;
    // With B as the source, every row has 0 and no reason. B's levels 3 and 1 both lie in 1-3, and
    // B holds a value for 105.
    EXPECT_EQ(writability(CompareSnapshots(source, controller, fromB, ui)),
              (Rowset{"101 value 0 ", "101 level 0 ", "104 level 0 ", "105 value 0 ", "105 level 0 "}));

    // The plan writes only the 101 value and the 104 level. The 101 level goes to unwritable, and
    // code 105 is counted among those left alone.
    auto planned = PlanApply(source, controller, {}, ui);
    ASSERT_TRUE(planned.completed());
    const ApplyPlan& plan = planned.value;
    ASSERT_EQ(plan.codes.size(), 2u);
    EXPECT_TRUE(plan.codes[0].value && !plan.codes[0].level);
    EXPECT_TRUE(!plan.codes[1].value && plan.codes[1].level);
    EXPECT_EQ(plan.unwritable, std::vector<std::string>{"1 Pulse Outputs | 101 Pulse Output Function keeps its "
                                                        "security level 3: the controller sets levels 1-3 only, and "
                                                        "the source has 0"});
    EXPECT_EQ(plan.leftAlone, std::vector<std::string>{"1 code(s) the source holds no value of are left as they are."});
}

} // namespace
} // namespace corvane
