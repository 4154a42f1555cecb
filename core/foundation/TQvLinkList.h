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
        : node(const_cast<TNodeBase*>(node)), head(head) {}
    TIteratorData* Clone() const override { return new TQvLinkListIter(*this); }
    const T* Value() const override { return node == head ? nullptr : &static_cast<TNode*>(node)->value; }
    T* Value() override { return node == head ? nullptr : &static_cast<TNode*>(node)->value; }
    void Next() override { node = node->next; }
    void Previous() override { node = node->prev; }
    bool Equals(const TIteratorData& other) const override {
      const auto* o = dynamic_cast<const TQvLinkListIter*>(&other);
      return o && o->node == node;
    }
    TNodeBase* node;
    const TNodeBase* head;
  };

  // Reverse iterator: holds the node after the one it designates; RBegin
  // holds the head, REnd the first node.
  class TQvLinkListReverseIter : public TIteratorData {
   public:
    TQvLinkListReverseIter(const TNodeBase* node, const TNodeBase* head)
        : node(const_cast<TNodeBase*>(node)), head(head) {}
    TIteratorData* Clone() const override { return new TQvLinkListReverseIter(*this); }
    const T* Value() const override {
      return node->prev == head ? nullptr : &static_cast<TNode*>(node->prev)->value;
    }
    T* Value() override { return node->prev == head ? nullptr : &static_cast<TNode*>(node->prev)->value; }
    void Next() override { node = node->prev; }
    void Previous() override { node = node->next; }
    bool Equals(const TIteratorData& other) const override {
      const auto* o = dynamic_cast<const TQvLinkListReverseIter*>(&other);
      return o && o->node == node;
    }
    TNodeBase* node;
    const TNodeBase* head;
  };

  TQvLinkList() { head.next = head.prev = &head; }
  ~TQvLinkList() override { Clear(); }
  TQvLinkList(const TQvLinkList&) = delete;
  TQvLinkList& operator=(const TQvLinkList&) = delete;

  TIteratorData* Begin() const override { return new TQvLinkListIter(head.next, &head); }
  TIteratorData* Begin() override { return new TQvLinkListIter(head.next, &head); }
  TIteratorData* End() const override { return new TQvLinkListIter(&head, &head); }
  TIteratorData* End() override { return new TQvLinkListIter(&head, &head); }
  TIteratorData* RBegin() const override { return new TQvLinkListReverseIter(&head, &head); }
  TIteratorData* RBegin() override { return new TQvLinkListReverseIter(&head, &head); }
  TIteratorData* REnd() const override { return new TQvLinkListReverseIter(head.next, &head); }
  TIteratorData* REnd() override { return new TQvLinkListReverseIter(head.next, &head); }

  // Forward iterators of this list only; anything else gives false.
  bool Insert(TIteratorData& position, const T& value) override {
    auto* it = dynamic_cast<TQvLinkListIter*>(&position);
    if (!it || it->head != &head) return false;
    LinkBefore(it->node, value);
    return true;
  }
  bool IsEmpty() const override { return count == 0; }
  bool PushBack(const T& value) override {
    LinkBefore(&head, value);
    return true;
  }
  bool PushFront(const T& value) override {
    LinkBefore(head.next, value);
    return true;
  }
  bool PopBack() override {
    if (count) Unlink(head.prev);
    return true;
  }
  bool PopFront() override {
    if (count) Unlink(head.next);
    return true;
  }
  bool Erase(TIteratorData& position) override {
    TNodeBase* node = nullptr;
    if (auto* it = dynamic_cast<TQvLinkListIter*>(&position); it && it->head == &head)
      node = it->node;
    else if (auto* rit = dynamic_cast<TQvLinkListReverseIter*>(&position); rit && rit->head == &head)
      node = rit->node->prev;
    if (node && node != &head) Unlink(node);
    return true;
  }
  bool Clear() override {
    while (count) Unlink(head.next);
    return true;
  }
  // Stable bottom-up merge sort of the nodes; no element is copied.
  bool Sort() override {
    if (count < 2) return true;
    head.prev->next = nullptr;
    TNodeBase* list = head.next;
    for (std::size_t width = 1;; width *= 2) {
      TNodeBase* p = list;
      TNodeBase* tail = nullptr;
      list = nullptr;
      std::size_t merges = 0;
      while (p) {
        ++merges;
        TNodeBase* q = p;
        std::size_t psize = 0;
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
      tail->next = nullptr;
      if (merges <= 1) break;
    }
    TNodeBase* prev = &head;
    for (TNodeBase* n = list; n; n = n->next) {
      n->prev = prev;
      prev->next = n;
      prev = n;
    }
    prev->next = &head;
    head.prev = prev;
    return true;
  }
  unsigned GetCount() const override { return count; }
  int IsRandomAccess() const override { return 0; }

 private:
  static constexpr std::uint64_t kMaxCount =
      std::numeric_limits<std::uint32_t>::max() <
              std::numeric_limits<std::ptrdiff_t>::max() / sizeof(TNode)
          ? std::numeric_limits<std::uint32_t>::max()
          : std::numeric_limits<std::ptrdiff_t>::max() / sizeof(TNode);

  void LinkBefore(TNodeBase* at, const T& value) {
    if (count >= kMaxCount) throw std::length_error("list<T> too long");
    TNode* n = new TNode(value);  // throws before anything is linked
    n->next = at;
    n->prev = at->prev;
    at->prev->next = n;
    at->prev = n;
    ++count;
  }
  void Unlink(TNodeBase* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    --count;
    delete static_cast<TNode*>(node);
  }

  TNodeBase head;
  std::uint32_t count = 0;
};

}  // namespace VK50
