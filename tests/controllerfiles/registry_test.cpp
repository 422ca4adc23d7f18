// The registry of the controller's files: every kind once, in the order
// whole-controller work walks them, found by the controller's file name.

#include "controllerfiles/registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// Every registry entry must be the very object ControllerFileOf returns for its id; the test
// compares addresses. Each entry also needs a remote path under CONFIG/, a local name with the
// same text as its remote name, and both converters set. The six names must come in exactly this
// order, with six distinct ids.
TEST(ControllerFileRegistry, ListsTheSixFilesOnceInOrder)
{
    std::vector<std::string> names;
    std::set<ControllerFileId> ids;
    for (const ControllerFileEntry& entry : ControllerFiles()) {
        names.push_back(entry.kind.remoteName);
        ids.insert(entry.kind.id);
        EXPECT_EQ(&ControllerFileOf(entry.kind.id), &entry);
        EXPECT_EQ(entry.kind.remotePath(), "CONFIG/" + names.back());
        // EXPECT_STREQ compares the characters, so the two names may be separate strings.
        EXPECT_STREQ(entry.kind.localName, entry.kind.remoteName);
        EXPECT_TRUE(entry.buildFromDocument && entry.decodeToDocument);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"EQUATION.CFG", "TRANSRPT.CFG", "PROVERPT.CFG", "USERDISP.CFG",
                                               "LANGUAGE.CFG", "CARDDATA.CFG"}));
    EXPECT_EQ(ids.size(), 6u);
}

TEST(ControllerFileRegistry, FindsAFileByTheControllersName)
{
    // The lookup ignores case: "language.cfg" finds LANGUAGE.CFG. An unknown name and an empty
    // name both give nullptr.
    ASSERT_NE(FindControllerFile("language.cfg"), nullptr);
    EXPECT_EQ(FindControllerFile("language.cfg")->kind.id, ControllerFileId::Language);
    EXPECT_EQ(FindControllerFile("PROVERPT.CFG")->kind.id, ControllerFileId::ProveReport);
    EXPECT_EQ(FindControllerFile("REV.TXT"), nullptr);
    EXPECT_EQ(FindControllerFile(""), nullptr);
}

} // namespace
} // namespace corvane::testing
