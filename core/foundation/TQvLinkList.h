// The doubly linked implementation of TQvList: a ring of nodes closed by a
// head node that holds no element (an empty list's head links to itself).
// Iterators stay valid while other nodes are added or erased; an erased
// node's iterators are dead. See TQvList.h for the caller's rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "core/foundation/TQvList.h"

namespace VK50 {

template <typename T>
class TQvLinkList : public TQvList<T> {
 public:
  using TIteratorData = typename TQvList<T>::TIteratorData;

  // Links only. The head is a bare TNodeBase with no T, so code casts a node to TNode only after
  // checking it is not the head.
  struct TNodeBase {
    TNodeBase* next;
    TNodeBase* prev;
  };
  struct TNode : TNodeBase {
    explicit TNode(const T& v) : value(v) {}
    T value;
  };

  // Forward iterator: Begin holds the first node, End the head.
  class TQvLinkListIter : public TIteratorData {
   public:
    TQvLinkListIter(const TNodeBase* node, const TNodeBase* head)
        : mNode(const_cast<TNodeBase*>(node)), mHead(head) {}
    TIteratorData* Clone() const override { return new TQvLinkListIter(*this); }
    // At End the node is the head, which is not a TNode, so Value gives null instead of casting
    // it.
    const T* Value() const override { return mNode == mHead ? nullptr : &static_cast<TNode*>(mNode)->value; }
    T* Value() override { return mNode == mHead ? nullptr : &static_cast<TNode*>(mNode)->value; }
    void Next() override { mNode = mNode->next; }
    void Previous() override { mNode = mNode->prev; }
    bool Equals(const TIteratorData& other) const override {
      const auto* o = dynamic_cast<const TQvLinkListIter*>(&other);
      // Equal only for the same iterator kind on the same node; a reverse iterator never equals a
      // forward one, even when both designate the same element.
      return o && o->mNode == mNode;
    }
    TNodeBase* mNode;
    const TNodeBase* mHead;
  };

  // Reverse iterator: holds the node after the one it designates; RBegin
  // holds the head, REnd the first node.
  class TQvLinkListReverseIter : public TIteratorData {
   public:
    TQvLinkListReverseIter(const TNodeBase* node, const TNodeBase* head)
        : mNode(const_cast<TNodeBase*>(node)), mHead(head) {}
    TIteratorData* Clone() const override { return new TQvLinkListReverseIter(*this); }
    const T* Value() const override {
      // Reads the node before mNode: RBegin holds the head, whose prev is the last element; REnd
      // holds the first node, whose prev is the head, so Value gives null there.
      return mNode->prev == mHead ? nullptr : &static_cast<TNode*>(mNode->prev)->value;
    }
    T* Value() override { return mNode->prev == mHead ? nullptr : &static_cast<TNode*>(mNode->prev)->value; }
    void Next() override { mNode = mNode->prev; }
    void Previous() override { mNode = mNode->next; }
    bool Equals(const TIteratorData& other) const override {
      const auto* o = dynamic_cast<const TQvLinkListReverseIter*>(&other);
      return o && o->mNode == mNode;
    }
    TNodeBase* mNode;
    const TNodeBase* mHead;
  };

  // An empty ring has the head linked to itself both ways, so LinkBefore and Unlink never meet a
  // null neighbour.
  TQvLinkList() { mHead.next = mHead.prev = &mHead; }
  ~TQvLinkList() override { Clear(); }
  TQvLinkList(const TQvLinkList&) = delete;
  TQvLinkList& operator=(const TQvLinkList&) = delete;

  TIteratorData* Begin() const override { return new TQvLinkListIter(mHead.next, &mHead); }
  TIteratorData* Begin() override { return new TQvLinkListIter(mHead.next, &mHead); }
  TIteratorData* End() const override { return new TQvLinkListIter(&mHead, &mHead); }
  TIteratorData* End() override { return new TQvLinkListIter(&mHead, &mHead); }
  TIteratorData* RBegin() const override { return new TQvLinkListReverseIter(&mHead, &mHead); }
  TIteratorData* RBegin() override { return new TQvLinkListReverseIter(&mHead, &mHead); }
  TIteratorData* REnd() const override { return new TQvLinkListReverseIter(mHead.next, &mHead); }
  TIteratorData* REnd() override { return new TQvLinkListReverseIter(mHead.next, &mHead); }

  // Forward iterators of this list only; anything else gives false.
  bool Insert(TIteratorData& position, const T& value) override {
    auto* it = dynamic_cast<TQvLinkListIter*>(&position);
    // Comparing mHead refuses iterators of another list. An iterator at End holds the head, so
    // inserting there appends.
    if (!it || it->mHead != &mHead) return false;
    LinkBefore(it->mNode, value);
    return true;
  }
  bool IsEmpty() const override { return mCount == 0; }
  bool PushBack(const T& value) override {
    LinkBefore(&mHead, value);
    return true;
  }
  bool PushFront(const T& value) override {
    LinkBefore(mHead.next, value);
    return true;
  }
  bool PopBack() override {
    // An empty list pops nothing and still gives true.
    if (mCount) Unlink(mHead.prev);
    return true;
  }
  bool PopFront() override {
    if (mCount) Unlink(mHead.next);
    return true;
  }
  bool Erase(TIteratorData& position) override {
    TNodeBase* node = nullptr;
    // A reverse iterator designates the node before mNode, so that is the one erased. The iterator
    // passed in is left on the freed node.
    if (auto* it = dynamic_cast<TQvLinkListIter*>(&position); it && it->mHead == &mHead)
      node = it->mNode;
    else if (auto* rit = dynamic_cast<TQvLinkListReverseIter*>(&position); rit && rit->mHead == &mHead)
      node = rit->mNode->prev;
    // Skipping the head keeps an End or RBegin position from unlinking the ring's own head.
    if (node && node != &mHead) Unlink(node);
    return true;
  }
  bool Clear() override {
    while (mCount) Unlink(mHead.next);
    return true;
  }
  // Stable bottom-up merge sort of the nodes; no element is copied.
  bool Sort() override {
    if (mCount < 2) return true;
    // Opens the ring into a null-terminated chain so the merge follows next links only; prev links
    // are rebuilt after the last pass.
    mHead.prev->next = nullptr;
    TNodeBase* list = mHead.next;
    // Each pass merges neighbouring runs of width nodes. With 5 nodes: width 1 makes 3 merges,
    // width 2 makes 2, and width 4 makes 1, which ends the sort.
    for (std::size_t width = 1;; width *= 2) {
      TNodeBase* p = list;
      TNodeBase* tail = nullptr;
      list = nullptr;
      std::size_t merges = 0;
      while (p) {
        ++merges;
        TNodeBase* q = p;
        std::size_t psize = 0;
        // q moves past up to width nodes; psize ends as the length of the p run, which is shorter
        // at the chain's end.
        for (; psize < width && q; ++psize) q = q->next;
        std::size_t qsize = width;
        while (psize > 0 || (qsize > 0 && q)) {
          TNodeBase* e;
          // Taking from p on equal keys keeps the sort stable.
          if (psize == 0) {
            e = q; q = q->next; --qsize;
          } else if (qsize == 0 || !q) {
            e = p; p = p->next; --psize;
          } else if (!(static_cast<TNode*>(q)->value < static_cast<TNode*>(p)->value)) {
            e = p; p = p->next; --psize;
          } else {
            e = q; q = q->next; --qsize;
          }
          if (tail) tail->next = e; else list = e;
          tail = e;
        }
        p = q;
      }
      // The chain is closed after each pass. tail is never null here because mCount is at least 2.
      tail->next = nullptr;
      // One merge in a pass means the whole chain was a single run, so it is sorted.
      if (merges <= 1) break;
    }
    // Rebuilds every prev link in order and closes the ring through the head.
    TNodeBase* prev = &mHead;
    for (TNodeBase* n = list; n; n = n->next) {
      n->prev = prev;
      prev->next = n;
      prev = n;
    }
    prev->next = &mHead;
    mHead.prev = prev;
    return true;
  }
  unsigned GetCount() const override { return mCount; }
  int IsRandomAccess() const override { return 0; }

 private:
  // The smaller of the largest uint32_t and the number of nodes ptrdiff_t can span, so mCount
  // never wraps.
  static constexpr std::uint64_t kMaxCount =
      std::numeric_limits<std::uint32_t>::max() <
              std::numeric_limits<std::ptrdiff_t>::max() / sizeof(TNode)
          ? std::numeric_limits<std::uint32_t>::max()
          : std::numeric_limits<std::ptrdiff_t>::max() / sizeof(TNode);

  void LinkBefore(TNodeBase* at, const T& value) {
    if (mCount >= kMaxCount) throw std::length_error("list<T> too long");
    TNode* n = new TNode(value);  // throws before anything is linked
    // The new node's links are set before its neighbours are changed to point at it.
    n->next = at;
    n->prev = at->prev;
    at->prev->next = n;
    at->prev = n;
    ++mCount;
  }
  void Unlink(TNodeBase* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    --mCount;
    // Only element nodes reach here, so the cast to TNode is valid and the element is destroyed
    // with its node.
    delete static_cast<TNode*>(node);
  }

  TNodeBase mHead;
  std::uint32_t mCount = 0;
};

}  // namespace VK50
