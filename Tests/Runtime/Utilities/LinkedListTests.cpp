/*
 * Checks an intrusive doubly linked list: the links sit inside each item, so adding a node that is
 * already linked moves it instead of copying anything, and a node is in one list at most. The
 * fixture supplies three items and two lists, and Values turns a list into plain numbers for
 * comparison while checking its links in both directions.
 */
#include "Runtime/Utilities/LinkedList.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
struct Item
{
    // Passing this lets GetData lead from the node back to its item.
    explicit Item(int v) : node(this), value(v) {}
    ListNode<Item> node;
    int value;
};

// The values in order, after checking that every link agrees with its
// neighbour's and that the walk returns to the head.
std::vector<int> Values(List<Item>& list)
{
    std::vector<int> values;
    for (List<Item>::iterator it = list.begin(); it != list.end(); ++it)
    {
        EXPECT_EQ(it.GetNode(), it->GetNext()->GetPrev());
        EXPECT_EQ(it.GetNode(), it->GetPrev()->GetNext());
        values.push_back(it->GetData()->value);
    }
    EXPECT_EQ(values.size(), list.size());
    EXPECT_EQ(values.empty(), list.empty());
    return values;
}

typedef std::vector<int> V;

class LinkedListTest : public ::testing::Test
{
protected:
    Item a{1}, b{2}, c{3};
    List<Item> list, other;

    void TearDown() override
    {
        // Unlinks the nodes while the items still exist, so neither lists nor items are destroyed
        // with links between them.
        list.clear();
        other.clear();
    }
};
}

TEST_F(LinkedListTest, PushBackOfTheLastIsNoChangeAndOfTheFirstMovesIt)
{
    list.push_back(a.node);
    list.push_back(b.node);
    list.push_back(c.node);
    list.push_back(c.node);
    EXPECT_EQ(V({1, 2, 3}), Values(list));
    list.push_back(a.node);
    EXPECT_EQ(V({2, 3, 1}), Values(list));
}

TEST_F(LinkedListTest, PushBackTakesTheNodeOutOfItsOtherList)
{
    other.push_back(a.node);
    other.push_back(b.node);
    list.push_back(a.node);
    EXPECT_EQ(V({1}), Values(list));
    EXPECT_EQ(V({2}), Values(other));
}

TEST_F(LinkedListTest, InsertBeforePositionAndNotBeforeItself)
{
    list.push_back(a.node);
    list.push_back(c.node);
    list.insert(List<Item>::iterator(&c.node), b.node);
    EXPECT_EQ(V({1, 2, 3}), Values(list));
    // The node is its own position: unlinking it first would lose the place to insert at.
    list.insert(List<Item>::iterator(&b.node), b.node);
    EXPECT_EQ(V({1, 2, 3}), Values(list));
    list.insert(list.begin(), c.node);
    EXPECT_EQ(V({3, 1, 2}), Values(list));
}

TEST_F(LinkedListTest, SwapOfAnEmptyListWithOneNode)
{
    other.push_back(a.node);
    list.swap(other);
    EXPECT_EQ(V({1}), Values(list));
    // Both neighbours must now be the end node of list itself, not the one of other, where the
    // node was linked before.
    EXPECT_EQ(list.end().GetNode(), a.node.GetPrev());
    EXPECT_EQ(list.end().GetNode(), a.node.GetNext());
    EXPECT_TRUE(other.empty());
    // An empty list's end node links to itself, so begin equals end.
    EXPECT_EQ(other.end().GetNode(), other.begin().GetNode());
}

TEST_F(LinkedListTest, SwapOfTwoFilledLists)
{
    list.push_back(a.node);
    other.push_back(b.node);
    other.push_back(c.node);
    list.swap(other);
    EXPECT_EQ(V({2, 3}), Values(list));
    EXPECT_EQ(V({1}), Values(other));
}

TEST_F(LinkedListTest, AppendMovesAllNodesInOrder)
{
    list.push_back(a.node);
    other.push_back(b.node);
    other.push_back(c.node);
    list.append(other);
    EXPECT_EQ(V({1, 2, 3}), Values(list));
    EXPECT_TRUE(other.empty());
    // The other list is empty by now, so this adds nothing.
    list.append(other);
    EXPECT_EQ(3u, list.size());
}

TEST_F(LinkedListTest, ClearAndRemoveUnlinkNodes)
{
    list.push_back(a.node);
    list.push_back(b.node);
    list.push_back(c.node);
    b.node.RemoveFromList();
    EXPECT_FALSE(b.node.IsInList());
    b.node.RemoveFromList();  // unlinked: nothing happens
    EXPECT_EQ(V({1, 3}), Values(list));

    list.clear();
    EXPECT_FALSE(a.node.IsInList());
    EXPECT_FALSE(c.node.IsInList());
    EXPECT_EQ(nullptr, a.node.GetNext());
    EXPECT_TRUE(Values(list).empty());
}

TEST_F(LinkedListTest, EraseWhileWalkingKeepsThePosition)
{
    list.push_back(a.node);
    list.push_back(b.node);
    list.push_back(c.node);
    // No step in the loop header: erase returns the following node, and ++it is taken only when
    // nothing was erased, as an erased node no longer leads on.
    for (List<Item>::iterator it = list.begin(); it != list.end();)
        it = it->GetData()->value == 2 ? list.erase(it) : ++it;
    EXPECT_EQ(V({1, 3}), Values(list));
}
