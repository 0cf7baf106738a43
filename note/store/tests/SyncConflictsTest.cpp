// The names sync tools give the conflict copies they leave.
#include "note/store/SyncConflicts.h"

#include <gtest/gtest.h>

#include "note/store/SettingsFormat.h"

TEST(SyncConflicts, ConflictCopiesAreToldByTheirNames)
{
    const struct
    {
        const char* name;
        const char* original;
    } cases[] = {
        {"Tag3.sync-conflict-20261217-120000-ABCDEFG.txt", "Tag3.txt"},
        {"settings.sync-conflict-20261217-120000-7QX2M4P.txt", "settings.txt"},
        {"Tag12 (conflicted copy 2026-12-17 120000).txt", "Tag12.txt"},
        {"Tag3 (Alice's conflicted copy 2026-12-17).txt", "Tag3.txt"},
        {"settings (conflicted copy 2026-12-17 120000).txt", "settings.txt"},
        // Not conflict copies: the store's own files, sync tools'
        // temporaries, names that only look alike.
        {"Tag3.txt", ""},
        {"settings.txt", ""},
        {".syncthing.Tag3.txt.tmp", ""},
        {"Tag3.sync-conflict-2026-120000-ABCDEFG.txt", ""},
        {"Tag3.sync-conflict-20261217-120000-abcdefg.txt", ""},
        {"Tag3 (copy 2026-12-17).txt", ""},
        {"(conflicted copy 2026-12-17).txt", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncConflicts::OriginalOf(c.name), c.original) << c.name;
}

TEST(SyncConflicts, ACopyGivesTheSameIdentityOnEveryMachine)
{
    const std::string name = "Tag3.sync-conflict-20261217-120000-ABCDEFG.txt";
    const std::string uid = SyncConflicts::UidOf(name, "written there");
    EXPECT_TRUE(SettingsFormat::IsUid(uid)) << uid;
    EXPECT_EQ(SyncConflicts::UidOf(name, "written there"), uid);
    EXPECT_NE(SyncConflicts::UidOf(name, "written elsewhere"), uid);
    EXPECT_NE(
        SyncConflicts::UidOf("Tag4.sync-conflict-20261217-120000-ABCDEFG.txt", "written there"),
        uid);
    // The name and the bytes do not run into each other.
    EXPECT_NE(SyncConflicts::UidOf("ab", "c"), SyncConflicts::UidOf("a", "bc"));
}
