/*
 * Exercises the registry template on a small node type that carries just a name, a parent link and
 * a level. The list tests fill a registry with Append, change it with Remove or SortByLevel, and
 * read the resulting order back through Names. The comparison and ancestor tests call static
 * functions on bare nodes and need no registry.
 */
#include <gtest/gtest.h>

#include <vector>

#include "note/model/TagRegistry.h"

namespace {
// Stands in for a note: a parent link and a cached depth.
struct Node
{
    const char* name;
    Node* parent = nullptr;
    int level = 0;
    Node* GetParent() const { return parent; }
    int GetLevel() const { return level; }
};

using Registry = TagRegistry<Node>;

std::vector<const char*> Names(const Registry& r)
{
    std::vector<const char*> names;
    for (Node* n : r)
        names.push_back(n->name);
    return names;
}
} // namespace

TEST(Registry, RemovesOnlyTheFirstEntryAndKeepsTheOrderOfTheRest)
{
    Node a{"a"}, b{"b"}, c{"c"}, d{"d"};
    Registry r;
    for (Node* n : {&a, &b, &c, &d})
        r.Append(n);
    EXPECT_TRUE(r.Remove(&b));
    EXPECT_FALSE(r.Remove(&b));
    EXPECT_EQ(Names(r), (std::vector<const char*>{"a", "c", "d"}));
    EXPECT_FALSE(r.Contains(&b));
    EXPECT_TRUE(r.Contains(&c));

    // An entry held twice is still there after one removal.
    r.Append(&c);
    // The registry now holds a, c, d, c, so this takes the earlier c and the next removal takes
    // the last one.
    EXPECT_TRUE(r.Remove(&c));
    EXPECT_TRUE(r.Contains(&c));
    EXPECT_TRUE(r.Remove(&c));
    EXPECT_FALSE(r.Contains(&c));
}

TEST(Registry, SortPutsShallowNotesFirstAndKeepsEqualLevelsInOrder)
{
    Node a{"a"}, b{"b"}, c{"c"}, d{"d"}, e{"e"};
    b.level = 2;
    c.level = 1;
    e.level = 1;
    Registry r;
    // The levels in this order are 2, 0, 1, 1, 0. Because e goes in before c, a sort that broke
    // ties by name or lost the input order would fail here.
    for (Node* n : {&b, &a, &e, &c, &d})
        r.Append(n);
    r.SortByLevel();
    EXPECT_EQ(Names(r), (std::vector<const char*>{"a", "d", "e", "c", "b"}));
    // Sorting an already sorted registry changes nothing.
    r.SortByLevel();
    EXPECT_EQ(Names(r), (std::vector<const char*>{"a", "d", "e", "c", "b"}));
}

TEST(Registry, CompareFollowsTheLevels)
{
    Node low{"low"}, high{"high"};
    high.level = 3;
    // The levels are 0 and 3, yet the result must be -1: a sign, not the difference.
    EXPECT_EQ(Registry::Compare(&low, &high), -1);
    EXPECT_EQ(Registry::Compare(&high, &low), 1);
    EXPECT_EQ(Registry::Compare(&low, &low), 0);
}

TEST(Registry, AncestorTestCoversSelfAndEveryHolder)
{
    Node top{"top"}, mid{"mid", &top}, leaf{"leaf", &mid}, other{"other"};
    EXPECT_TRUE(Registry::IsSelfOrAncestor(&leaf, &leaf));
    EXPECT_TRUE(Registry::IsSelfOrAncestor(&top, &leaf));
    EXPECT_TRUE(Registry::IsSelfOrAncestor(&mid, &leaf));
    // The first argument is the possible ancestor, and parent links are followed from the second;
    // swapping them changes the answer.
    EXPECT_FALSE(Registry::IsSelfOrAncestor(&leaf, &top));
    EXPECT_FALSE(Registry::IsSelfOrAncestor(&other, &leaf));
}
