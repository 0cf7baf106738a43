// Two machines' changes to one notes folder, merged by the notes' identities:
// each machine takes the other's changes, keeps both texts where both changed
// one, and ends with the same notes in the same places of the store.
#include "note/store/StoreMerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

MergeNote Note(const std::string& uid, const std::string& text, const std::string& holder = "")
{
    MergeNote n;
    n.uid = uid;
    n.text = text;
    n.holder = holder;
    n.record.x = 10 * static_cast<int>(uid.size());
    return n;
}

const MergeNote* Find(const MergeStore& store, const std::string& uid)
{
    for (const MergeNote& n : store)
        if (n.uid == uid)
            return &n;
    return nullptr;
}

MergeNote* Find(MergeStore& store, const std::string& uid)
{
    for (MergeNote& n : store)
        if (n.uid == uid)
            return &n;
    return nullptr;
}

// The store as the settings file and the texts would hold it: the same text
// means the same files.
std::string Files(const MergeStore& store)
{
    const StoreSnapshot snapshot = StoreMerge::ToSnapshot(store);
    SettingsFile settings;
    SettingsFormat::WriteNotes(settings, snapshot.notes);
    std::string out = settings.Bytes();
    for (size_t i = 0; i < snapshot.texts.size(); ++i)
        out += "Tag" + std::to_string(i) + ".txt: " + *snapshot.texts[i] + "\n";
    return out;
}

std::vector<std::string> Uids(const MergeStore& store)
{
    std::vector<std::string> uids;
    for (const MergeNote& n : store)
        uids.push_back(n.uid);
    return uids;
}

// The merge on both machines: each takes the other's folder as theirs. Both
// must end with the same files.
MergeOutcome OnBoth(const MergeStore& base, const MergeStore& a, const MergeStore& b)
{
    const MergeOutcome onA = StoreMerge::Merge(base, a, b);
    const MergeOutcome onB = StoreMerge::Merge(base, b, a);
    EXPECT_EQ(Files(onA.notes), Files(onB.notes)) << "the two machines do not settle";
    return onA;
}

MergeStore Base()
{
    return {Note("a", "alpha"), Note("b", "beta", "a"), Note("c", "gamma"), Note("d", "delta")};
}

} // namespace

TEST(StoreMerge, AFieldChangedOnOneSideIsTaken)
{
    struct Case
    {
        const char* what;
        std::function<void(MergeNote&)> change;
    } cases[] = {
        {"text", [](MergeNote& n) { n.text = "changed\r\n"; }},
        {"place and size",
         [](MergeNote& n) {
             n.record.x = 700;
             n.record.h = 222;
         }},
        {"folding",
         [](MergeNote& n) {
             n.record.open = false;
             n.record.clipHeight = 99;
         }},
        {"shown", [](MergeNote& n) { n.record.show = false; }},
        {"on top", [](MergeNote& n) { n.record.stayOnTop = true; }},
        {"holder", [](MergeNote& n) { n.holder = "d"; }},
        {"released", [](MergeNote& n) { n.holder.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MergeStore base = Base();
        MergeStore theirs = base;
        c.change(*Find(theirs, "b"));
        // Mine changed another note meanwhile.
        MergeStore mine = base;
        Find(mine, "c")->text = "mine";
        const MergeOutcome out = OnBoth(base, mine, theirs);
        MergeStore expected = theirs;
        Find(expected, "c")->text = "mine";
        EXPECT_EQ(Files(out.notes), Files(expected));
        EXPECT_TRUE(out.splits.empty());
        EXPECT_TRUE(out.kept.empty());
    }
}

TEST(StoreMerge, TheSameTextChangedOnBothSidesStaysTwiceOnEveryMachine)
{
    const MergeStore base = Base();
    MergeStore a = base, b = base;
    Find(a, "c")->text = "written on a";
    Find(b, "c")->text = "written on b";
    // The other fields of the note follow their own rule meanwhile.
    Find(b, "c")->record.y = 300;
    const MergeOutcome out = OnBoth(base, a, b);
    ASSERT_EQ(out.notes.size(), 5u);
    ASSERT_EQ(out.splits.size(), 1u);
    EXPECT_EQ(out.splits[0].first, "c");
    const MergeNote* kept = Find(out.notes, "c");
    const MergeNote* beside = Find(out.notes, out.splits[0].second);
    ASSERT_TRUE(kept && beside);
    EXPECT_EQ(kept->text, "written on a");
    EXPECT_EQ(beside->text, "written on b");
    EXPECT_EQ(beside->uid, StoreMerge::SplitUid("c", "written on b"));
    EXPECT_TRUE(SettingsFormat::IsUid(beside->uid)) << beside->uid;
    EXPECT_EQ(kept->record.y, 300);
    EXPECT_EQ(beside->record.y, 300);
    EXPECT_EQ(beside->record.x, kept->record.x + kept->record.w + 8) << "beside it";
    EXPECT_EQ(Uids(out.notes).back(), beside->uid);

    // The machine that merged first saved both notes; the other, merging
    // that with its own edit, ends with the same two, not with three.
    const MergeOutcome later = StoreMerge::Merge(base, b, out.notes);
    EXPECT_EQ(Files(later.notes), Files(out.notes));
    // And once each has the other's merged folder, nothing changes.
    EXPECT_EQ(Files(StoreMerge::Merge(out.notes, out.notes, later.notes).notes), Files(out.notes));
}

TEST(StoreMerge, AnotherFieldChangedOnBothSidesTakesTheGreaterValue)
{
    const MergeStore base = Base();
    MergeStore a = base, b = base;
    Find(a, "d")->record.x = 100;
    Find(b, "d")->record.x = 900;
    Find(a, "d")->record.show = false;
    Find(b, "d")->record.stayOnTop = true;
    Find(a, "a")->holder = "c";
    Find(b, "a")->holder = "d";
    const MergeOutcome out = OnBoth(base, a, b);
    const MergeNote* d = Find(out.notes, "d");
    EXPECT_EQ(d->record.x, 900);
    EXPECT_FALSE(d->record.show);
    EXPECT_TRUE(d->record.stayOnTop);
    EXPECT_EQ(Find(out.notes, "a")->holder, "d");
    EXPECT_TRUE(out.splits.empty());
}

TEST(StoreMerge, ADeletionOutweighsNothingButAChangeOnTheOtherSide)
{
    struct Case
    {
        const char* what;
        bool changedOnTheOtherSide;
    } cases[] = {{"unchanged on the other side", false}, {"changed on the other side", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MergeStore base = Base();
        MergeStore deleter = base, other = base;
        // The deleting machine moves the last note into the freed place.
        deleter[2] = deleter.back();
        deleter.pop_back();
        if (c.changedOnTheOtherSide)
            Find(other, "c")->text = "still wanted";
        const MergeOutcome out = OnBoth(base, deleter, other);
        if (c.changedOnTheOtherSide) {
            ASSERT_NE(Find(out.notes, "c"), nullptr);
            EXPECT_EQ(Find(out.notes, "c")->text, "still wanted");
            EXPECT_EQ(out.kept, std::vector<std::string>{"c"});
        } else {
            EXPECT_EQ(Find(out.notes, "c"), nullptr);
            // What the deleting machine wrote stands as it is.
            EXPECT_EQ(Files(out.notes), Files(deleter));
            EXPECT_TRUE(out.kept.empty());
        }
    }
}

TEST(StoreMerge, NewNotesOfBothSidesLandInTheSamePlacesEverywhere)
{
    const MergeStore base = Base();
    MergeStore a = base, b = base;
    a.push_back(Note("new-on-a", "from a"));
    b.push_back(Note("new-on-b", "from b"));
    b.push_back(Note("second-on-b", "from b too", "new-on-b"));
    const MergeOutcome out = OnBoth(base, a, b);
    EXPECT_EQ(out.notes.size(), 7u);
    for (const char* uid : {"new-on-a", "new-on-b", "second-on-b"})
        EXPECT_NE(Find(out.notes, uid), nullptr) << uid;
    EXPECT_EQ(Find(out.notes, "second-on-b")->holder, "new-on-b");
    // The base's notes keep their places.
    const std::vector<std::string> order = Uids(out.notes);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4), Uids(base));

    // New notes on one side only: that side's store exactly.
    EXPECT_EQ(Files(StoreMerge::Merge(base, base, b).notes), Files(b));
    EXPECT_EQ(Files(StoreMerge::Merge(base, a, base).notes), Files(a));
}

TEST(StoreMerge, ANoteWhoseHolderIsGoneOrInARingBecomesFree)
{
    const MergeStore base = Base();
    // Gone: the holder deleted on one side, the held note changed on the
    // other (so it stays).
    MergeStore a = base, b = base;
    a.erase(a.begin());
    a.erase(std::find_if(a.begin(), a.end(), [](const MergeNote& n) { return n.uid == "b"; }));
    Find(b, "b")->text = "kept";
    MergeOutcome out = OnBoth(base, a, b);
    ASSERT_NE(Find(out.notes, "b"), nullptr);
    EXPECT_EQ(Find(out.notes, "b")->holder, "");

    // A ring: each side nested one note into the other.
    a = b = base;
    Find(a, "c")->holder = "d";
    Find(b, "d")->holder = "c";
    out = OnBoth(base, a, b);
    EXPECT_EQ(Find(out.notes, "c")->holder, "d");
    EXPECT_EQ(Find(out.notes, "d")->holder, "") << "the greater identity of the ring is freed";
}

// Random folders and random changes on two machines: both machines settle on
// the same files, a side that changed nothing gives way to the other, and
// every holder is a note of the store, without rings.
TEST(StoreMerge, RandomChangesOnTwoMachinesSettle)
{
    std::mt19937 random(20261217);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    int nextUid = 0;
    const auto newUid = [&] { return "n" + std::to_string(nextUid++); };
    const auto edit = [&](MergeStore store) {
        for (int k = pick(4); k > 0; --k) {
            switch (pick(6)) {
            case 0:
                store.push_back(Note(newUid(), "new " + std::to_string(pick(3))));
                break;
            case 1:
                if (!store.empty()) {
                    // A deletion takes the notes it holds with it, and the
                    // last note moves into each place freed.
                    std::vector<std::string> going{
                        store[static_cast<size_t>(pick(static_cast<int>(store.size())))].uid};
                    for (size_t g = 0; g < going.size(); ++g)
                        for (const MergeNote& n : store)
                            if (n.holder == going[g])
                                going.push_back(n.uid);
                    for (const std::string& uid : going) {
                        MergeNote* n = Find(store, uid);
                        *n = store.back();
                        store.pop_back();
                    }
                }
                break;
            case 2:
                if (!store.empty())
                    store[static_cast<size_t>(pick(static_cast<int>(store.size())))].text =
                        "text " + std::to_string(pick(3));
                break;
            case 3:
                if (store.size() > 1) {
                    // Nested as a user can nest: into another note that it
                    // does not hold itself.
                    MergeNote& held =
                        store[static_cast<size_t>(pick(static_cast<int>(store.size())))];
                    const std::string& into =
                        store[static_cast<size_t>(pick(static_cast<int>(store.size())))].uid;
                    bool ring = false;
                    for (std::string up = into; !up.empty() && !ring; up = Find(store, up)->holder)
                        ring = up == held.uid;
                    if (!ring)
                        held.holder = into;
                }
                break;
            case 4:
                if (!store.empty())
                    store[static_cast<size_t>(pick(static_cast<int>(store.size())))].record.x =
                        pick(5);
                break;
            default:
                if (!store.empty())
                    store[static_cast<size_t>(pick(static_cast<int>(store.size())))].record.show ^=
                        true;
                break;
            }
        }
        return store;
    };
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        MergeStore base;
        for (int k = pick(6); k > 0; --k)
            base.push_back(Note(newUid(), "base " + std::to_string(pick(3))));
        const MergeStore a = edit(base), b = edit(base);
        const MergeOutcome out = OnBoth(base, a, b);
        EXPECT_EQ(Files(StoreMerge::Merge(base, a, base).notes), Files(a));
        EXPECT_EQ(Files(StoreMerge::Merge(base, base, b).notes), Files(b));
        std::set<std::string> uids;
        for (const MergeNote& n : out.notes)
            EXPECT_TRUE(uids.insert(n.uid).second) << "twice: " << n.uid;
        for (const MergeNote& n : out.notes) {
            int depth = 0;
            for (const MergeNote* up = &n; !up->holder.empty(); up = Find(out.notes, up->holder)) {
                ASSERT_NE(Find(out.notes, up->holder), nullptr) << n.uid << " held by a gone note";
                ASSERT_LT(++depth, 100) << n.uid << " in a ring";
            }
        }
        // Once each machine has the other's result, nothing more changes.
        EXPECT_EQ(Files(StoreMerge::Merge(out.notes, out.notes, out.notes).notes),
                  Files(out.notes));
    }
}
