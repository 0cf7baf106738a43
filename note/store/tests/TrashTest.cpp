// The trash of deleted notes, without a display.
#include "note/store/Trash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {
// A deletion of `uids[0]` holding the others in a chain (each holds the
// next), at `when`.
std::vector<Trash::Entry> Chain(const std::vector<std::string>& uids, std::int64_t when)
{
    std::vector<Trash::Entry> group;
    for (size_t i = 0; i < uids.size(); ++i) {
        Trash::Entry e;
        e.note.uid = uids[i];
        e.note.x = 10 * static_cast<int>(i);
        e.note.parent = static_cast<int>(i) - 1;
        e.text = "text of " + uids[i];
        e.deleted = when;
        group.push_back(e);
    }
    return group;
}

std::string Uid(char c)
{
    return std::string(32, c);
}

std::string Numbered(size_t i)
{
    const std::string digits = std::to_string(i);
    return std::string(32 - digits.size(), 'f') + digits;
}

std::vector<std::string> UidsOf(const Trash& trash)
{
    std::vector<std::string> uids;
    for (size_t i = 0; i < trash.Count(); ++i)
        uids.push_back(trash[i].note.uid);
    return uids;
}
} // namespace

TEST(Trash, WhatItHoldsComesBackFromItsFileAsItWas)
{
    Trash trash;
    std::vector<Trash::Entry> group = Chain({Uid('a'), Uid('b')}, 1766000000);
    group[0].holder = Uid('f');
    group[0].note.stayOnTop = true;
    group[0].text = " leading and trailing \r\n\ttab, \\n as typed, key=value, \xe6\x9c\xa8 ";
    group[1].text = "";
    trash.Add(group);
    trash.Add(Chain({Uid('c')}, 1766000100));

    const Trash read = Trash::Parse(trash.Bytes());
    ASSERT_EQ(read.Count(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].note, trash[i].note);
        EXPECT_EQ(read[i].text, trash[i].text);
        EXPECT_EQ(read[i].holder, trash[i].holder);
        EXPECT_EQ(read[i].deleted, trash[i].deleted);
    }
    EXPECT_EQ(read[1].note.parent, 0);
    EXPECT_EQ(read.Deletions(), (std::vector<size_t>{2, 0})) << "newest first";
    EXPECT_EQ(read.Bytes(), trash.Bytes());

    // A damaged file gives what it can: notes without an identity, or
    // held by a note that comes after them, are left out or freed.
    const Trash damaged = Trash::Parse("TagCount=3\r\nTag0.uid=" + Uid('a') +
                                       "\r\nTag0.parent=2\r\nTag1.x=5\r\nTag2.uid=" + Uid('c') +
                                       "\r\nTag2.deleted=-7\r\nTag2.text=x\\\r\n");
    EXPECT_EQ(UidsOf(damaged), (std::vector<std::string>{Uid('a'), Uid('c')}));
    EXPECT_EQ(damaged[0].note.parent, -1);
    EXPECT_EQ(damaged[1].deleted, 0);
    EXPECT_EQ(damaged[1].text, "x\\");
}

TEST(Trash, ADeletionComesOutWithTheNotesItHeldAndTheRestStaysAsItWas)
{
    Trash trash;
    trash.Add(Chain({Uid('a'), Uid('b'), Uid('c')}, 100));
    trash.Add(Chain({Uid('d'), Uid('e')}, 200));
    // The same note deleted again (another machine's trash said so too).
    trash.Add(Chain({Uid('d')}, 300));
    ASSERT_EQ(trash.Count(), 5u);

    const std::vector<Trash::Entry> taken = trash.Take(0);
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].note.uid, Uid('a'));
    EXPECT_EQ(taken[0].note.parent, -1);
    EXPECT_EQ(taken[1].note.parent, 0);
    EXPECT_EQ(taken[2].note.parent, 1);
    EXPECT_EQ(taken[2].text, "text of " + Uid('c'));
    EXPECT_EQ(UidsOf(trash), (std::vector<std::string>{Uid('d'), Uid('e')}));
    EXPECT_EQ(trash[1].note.parent, 0) << "renumbered";

    // A note inside a deletion comes out with what it holds alone.
    trash.Add(Chain({Uid('a'), Uid('b'), Uid('c')}, 400));
    const std::vector<Trash::Entry> inner = trash.Take(3);
    EXPECT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0].note.uid, Uid('b'));
    EXPECT_EQ(UidsOf(trash), (std::vector<std::string>{Uid('d'), Uid('e'), Uid('a')}));
}

TEST(Trash, TwoMachinesTrashesMergeIntoOneAndNotesBroughtBackLeaveIt)
{
    Trash here, there;
    here.Add(Chain({Uid('a'), Uid('b')}, 100));
    there.Add(Chain({Uid('a'), Uid('b')}, 100));
    there.Add(Chain({Uid('c'), Uid('d')}, 200));
    here.Merge(there);
    EXPECT_EQ(UidsOf(here), (std::vector<std::string>{Uid('a'), Uid('b'), Uid('c'), Uid('d')}));
    EXPECT_EQ(here[3].note.parent, 2);
    Trash again = here;
    again.Merge(there);
    EXPECT_EQ(again.Bytes(), here.Bytes()) << "nothing twice";

    // A note both deleted: as the earlier deletion saw it, whichever trash
    // merges the other.
    Trash early, late;
    std::vector<Trash::Entry> first = Chain({Uid('e')}, 500);
    first[0].text = "as it was";
    std::vector<Trash::Entry> second = Chain({Uid('e')}, 520);
    second[0].text = "as it arrived, half delivered";
    early.Add(first);
    late.Add(second);
    Trash mergedLate = late, mergedEarly = early;
    mergedLate.Merge(early);
    mergedEarly.Merge(late);
    EXPECT_EQ(mergedLate[0].text, "as it was");
    EXPECT_EQ(mergedLate.Bytes(), mergedEarly.Bytes());

    // Note a came back on another machine: b, which it held, is a deletion
    // of its own, still known to have been held by a.
    here.Forget({Uid('a')});
    EXPECT_EQ(UidsOf(here), (std::vector<std::string>{Uid('b'), Uid('c'), Uid('d')}));
    EXPECT_EQ(here[0].note.parent, -1);
    EXPECT_EQ(here[0].holder, Uid('a'));
    EXPECT_EQ(here[2].note.parent, 1);
}

TEST(Trash, ItKeepsTheLastNotesAndTheLastDaysWhicheverIsMore)
{
    const std::int64_t day = 24 * 60 * 60;
    const std::int64_t now = 1000 * day;
    struct Case
    {
        const char* what;
        size_t count;
        std::int64_t age;
        size_t kept;
    } cases[] = {
        {"few and old", 50, 90 * day, 50},
        {"many and recent", 300, day, 300},
        {"many and old", 300, 90 * day, Trash::kKeepCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Trash trash;
        for (size_t i = 0; i < c.count; ++i) {
            const std::string uid = Numbered(i);
            // The oldest first, a second apart.
            std::vector<Trash::Entry> one = Chain({uid}, now - c.age + static_cast<int>(i));
            trash.Add(one);
        }
        trash.Prune(now);
        EXPECT_EQ(trash.Count(), c.kept);
        EXPECT_TRUE(trash.Holds(Numbered(c.count - 1)));
    }

    // A trash file of ten thousand old notes (another program's, say) is
    // brought down to the last ones at once.
    std::string file = "TagCount=10000\r\n";
    for (size_t i = 0; i < 10000; ++i)
        file += "Tag" + std::to_string(i) + ".uid=" + Numbered(i) + "\r\nTag" + std::to_string(i) +
                ".deleted=" + std::to_string(i) + "\r\n";
    Trash many = Trash::Parse(file);
    ASSERT_EQ(many.Count(), 10000u);
    many.Prune(now);
    EXPECT_EQ(many.Count(), Trash::kKeepCount);
    EXPECT_TRUE(many.Holds(Numbered(9999)));
    EXPECT_FALSE(many.Holds(Numbered(9799)));
}
