/*
 * Checks that MaySaveOver asks before saving over a file that changed after StampFile took its
 * stamp. Each case writes "first", takes the stamp, lets something happen to the file, then calls
 * MaySaveOver once for each answer through a FakeInteraction that records every question shown. An
 * untouched file, a removed file and a save to another path go on without asking. A default
 * FileStamp never asks.
 */
#include "common/filestamp.h"

#include "common/atomicfile.h"
#include "support/fakeinteraction.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace corvane::testing {
namespace {

TEST(FileStamp, ASaveOverAFileAnotherProgramChangedAsksFirst)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("site.mlb").toStdString();
    const std::string question = file + " has been changed by another program since it was opened. Save over it?";
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        bool asked;
        std::string savedTo; // the path of the save; empty: the stamped file
    };
    const Case cases[] = {
        {"unchanged", [] {}, false, {}},
        {"rewritten", [&] { ASSERT_TRUE(WriteFileAtomic(file, std::string_view("other")).ok()); }, true, {}},
        {"replaced, same size", [&] { ASSERT_TRUE(WriteFileAtomic(file, std::string_view("first")).ok()); }, true, {}},
        {"removed", [&] { std::remove(file.c_str()); }, false, {}},
        {"saved elsewhere", [&] { ASSERT_TRUE(WriteFileAtomic(file, std::string_view("other")).ok()); }, false,
         dir.filePath("copy.mlb").toStdString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileAtomic(file, std::string_view("first")).ok());
        const FileStamp loaded = StampFile(file);
        c.meanwhile();
        // An empty savedTo means the save goes back to the stamped file itself.
        const std::string target = c.savedTo.empty() ? file : c.savedTo;
        for (const Answer answer : {Answer::Yes, Answer::No}) {
            FakeInteraction ui;
            ui.answers = {answer};
            const bool goOn = MaySaveOver(target, loaded, ui);
            // Without a question the save always goes on; with one it goes on only for Yes.
            EXPECT_EQ(goOn, !c.asked || answer == Answer::Yes);
            EXPECT_EQ(ui.texts(), c.asked ? std::vector<std::string>{question} : std::vector<std::string>{});
        }
    }
    // A document never loaded from a file or saved to one has nothing to compare.
    FakeInteraction ui;
    EXPECT_TRUE(MaySaveOver(file, FileStamp{}, ui));
    EXPECT_TRUE(ui.messages.empty());
}

} // namespace
} // namespace corvane::testing
