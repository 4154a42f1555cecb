/*
 * Runs the two list containers through the shared TQvList interface. A typed suite runs the same
 * walk, edit and append checks on TQvLinkList and TQvVectorList. Separate tests then cover what
 * only one of them supports. Contents are read through TQvIterator handles taken from Begin/End or
 * RBegin/REnd and compared as std::vector<int>. Edits take an iterator by reference, so each block
 * builds the iterator, edits through it, then re-reads the whole list.
 */
#include "core/foundation/TQvLinkList.h"
#include "core/foundation/TQvVectorList.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace VK50;

namespace {

// Copies values in forward order and stops when the iterator Equals the End handle rather than
// after GetCount steps, so the result also shows that End is reachable by Next.
std::vector<int> Forward(const TQvList<int>& list) {
  std::vector<int> out;
  TQvIterator<int> it(list.Begin()), end(list.End());
  for (; !it.Equals(end); it.Next()) out.push_back(*it.Value());
  return out;
}

// Same walk from RBegin to REnd; Next on a reverse iterator moves toward the front, so a list
// filled with {1, 2, 3} reads back as {3, 2, 1}.
std::vector<int> Backward(const TQvList<int>& list) {
  std::vector<int> out;
  TQvIterator<int> it(list.RBegin()), end(list.REnd());
  for (; !it.Equals(end); it.Next()) out.push_back(*it.Value());
  return out;
}

template <typename List>
void Fill(List& list, std::initializer_list<int> values) {
  for (int v : values) list.PushBack(v);
}

// Runs the same checks over both implementations.
template <typename List>
class TQvListBoth : public ::testing::Test {};
using Lists = ::testing::Types<TQvLinkList<int>, TQvVectorList<int>>;
// Each TYPED_TEST below is instantiated once per type in Lists, with TypeParam bound to that list
// type.
TYPED_TEST_SUITE(TQvListBoth, Lists);

}  // namespace

TYPED_TEST(TQvListBoth, WalksBothWaysAndEditsThroughIterators) {
  TypeParam list;
  EXPECT_TRUE(list.IsEmpty());
  Fill(list, {1, 2, 3});
  EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Backward(list), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(list.Front(), 1);
  EXPECT_EQ(list.Back(), 3);
  EXPECT_EQ(list.GetCount(), 3u);

  {
    TQvIterator<int> it(list.Begin());
    // One Next moves the iterator onto the second element, and the expected {1, 9, 2, 3} shows
    // that Insert puts the new value in front of the element the iterator designates.
    it.Next();
    EXPECT_TRUE(list.Insert(*it, 9));  // before 2
  }
  EXPECT_EQ(Forward(list), (std::vector<int>{1, 9, 2, 3}));
  {
    TQvIterator<int> it(list.Begin());
    // PostIncrement returns a copy still on the old position and moves the original forward, so
    // before sees 1 and it now sees the inserted 9, which Erase then removes.
    TQvIterator<int> before = it.PostIncrement();
    EXPECT_EQ(*before.Value(), 1);
    EXPECT_EQ(*it.Value(), 9);
    EXPECT_TRUE(list.Erase(*it));
  }
  EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3}));
  {
    // Inserting at the end appends; erasing through a reverse iterator
    // removes the element it designates.
    TQvIterator<int> end(list.End());
    EXPECT_TRUE(list.Insert(*end, 4));
    TQvIterator<int> last(list.RBegin());
    EXPECT_TRUE(list.Erase(*last));
  }
  EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3}));

  EXPECT_TRUE(list.PopBack());
  EXPECT_TRUE(list.Clear());
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_TRUE(list.PopBack());  // empty: true, nothing changes
  // The count is still 0 after the pop on an empty list, so that pop changed nothing.
  EXPECT_EQ(list.GetCount(), 0u);
}

// Append copies the other list's elements onto the end and leaves the source as it was; appending
// an empty list succeeds with no effect, and appending a list onto itself returns false with the
// count unchanged at 4.
TYPED_TEST(TQvListBoth, AppendCopiesAndNeverAppendsOntoItself) {
  TypeParam a, b, empty;
  Fill(a, {1, 2});
  Fill(b, {3, 4});
  EXPECT_TRUE(a.Append(empty));
  EXPECT_TRUE(a.Append(b));
  EXPECT_EQ(Forward(a), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Forward(b), (std::vector<int>{3, 4}));
  EXPECT_FALSE(a.Append(a));
  EXPECT_EQ(a.GetCount(), 4u);
}

// Linked list only: PopFront on an empty list returns true, PushFront prepends, Erase at End
// returns true and removes nothing, and Sort orders by operator< while keeping equal keys in
// insertion order.
TEST(TQvLinkList, FrontOperationsEndEraseAndStableSort) {
  TQvLinkList<int> list;
  // The linked list reports 0 here, while the vector list reports 1.
  EXPECT_EQ(list.IsRandomAccess(), 0);
  EXPECT_TRUE(list.PopFront());  // empty
  Fill(list, {2, 3});
  EXPECT_TRUE(list.PushFront(1));
  EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(list.PopFront());
  {
    TQvIterator<int> end(list.End());
    EXPECT_TRUE(list.Erase(*end));  // ignored
  }
  EXPECT_EQ(Forward(list), (std::vector<int>{2, 3}));

  // Stable: equal keys keep their order.
  struct Item {
    int key, tag;
    // Only key takes part in the ordering, so tag records each element's push position and shows
    // whether equal keys were reordered.
    bool operator<(const Item& o) const { return key < o.key; }
  };
  TQvLinkList<Item> items;
  const int keys[] = {5, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5};
  for (int i = 0; i < 11; ++i) items.PushBack({keys[i], i});
  EXPECT_TRUE(items.Sort());
  std::vector<std::pair<int, int>> got;
  TQvIterator<Item> it(items.Begin()), end(items.End());
  for (; !it.Equals(end); it.Next()) got.emplace_back(it.Value()->key, it.Value()->tag);
  // The four key-5 items were pushed at positions 0, 4, 8 and 10 and must come out in that same
  // order.
  const std::vector<std::pair<int, int>> want = {{1, 1}, {1, 3}, {2, 6}, {3, 9}, {4, 2}, {5, 0},
                                                 {5, 4}, {5, 8}, {5, 10}, {6, 7}, {9, 5}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(items.Back().key, 9);  // back links rebuilt
}

// Counts shared_ptr owners to show that the list holds its own copies and destroys them: two
// pushes raise the count from 1 to 3, PopFront drops one, and leaving the scope drops the rest.
TEST(TQvLinkList, DestroysItsElements) {
  auto shared = std::make_shared<int>(7);
  {
    TQvLinkList<std::shared_ptr<int>> list;
    list.PushBack(shared);
    list.PushBack(shared);
    EXPECT_EQ(shared.use_count(), 3);
    list.PopFront();
    EXPECT_EQ(shared.use_count(), 2);
  }
  EXPECT_EQ(shared.use_count(), 1);
}

// The vector list refuses PushFront, PopFront and Sort by returning false and leaves the order
// untouched; its Erase returns false at End.
TEST(TQvVectorList, RefusesFrontOperationsAndSort) {
  TQvVectorList<int> list;
  Fill(list, {3, 1, 2});
  EXPECT_FALSE(list.PushFront(0));
  EXPECT_FALSE(list.PopFront());
  EXPECT_FALSE(list.Sort());
  EXPECT_EQ(list.IsRandomAccess(), 1);
  EXPECT_EQ(Forward(list), (std::vector<int>{3, 1, 2}));

  // Iterate starts on the first element, as the value check below shows.
  TQvIterator<int> it(list.Iterate());
  EXPECT_EQ(*it.Value(), 3);
  EXPECT_TRUE(list.Erase(*it));
  EXPECT_EQ(*it.Value(), 1);  // left on the element that moved into the place
  TQvIterator<int> end(list.End());
  EXPECT_FALSE(list.Erase(*end));
  EXPECT_EQ(list.GetCount(), 2u);
}
