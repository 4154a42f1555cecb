// The contiguous-array implementation of TQvList. It refuses the operations
// an array does badly: PushFront, PopFront and Sort give false and change
// nothing. Adding may move every element, so hold no element pointer across
// an addition. See TQvList.h for the caller's rules.
#pragma once

#include <cstddef>
#include <vector>

#include "core/foundation/TQvList.h"

namespace VK50 {

template <typename T>
class TQvVectorList : public TQvList<T> {
 public:
  using TIteratorData = typename TQvList<T>::TIteratorData;

  // Forward iterator on one element position (size() is the end).
  class TQvVectorListIter : public TIteratorData {
   public:
    TQvVectorListIter(const std::vector<T>* items, std::ptrdiff_t index)
        : items(const_cast<std::vector<T>*>(items)), index(index) {}
    TIteratorData* Clone() const override { return new TQvVectorListIter(*this); }
    const T* Value() const override { return At(index); }
    T* Value() override { return At(index); }
    void Next() override { ++index; }
    void Previous() override { --index; }
    bool Equals(const TIteratorData& other) const override {
      const auto* o = dynamic_cast<const TQvVectorListIter*>(&other);
      return o && o->items == items && o->index == index;
    }
    T* At(std::ptrdiff_t i) const {
      return i >= 0 && i < static_cast<std::ptrdiff_t>(items->size()) ? &(*items)[i] : nullptr;
    }
    std::vector<T>* items;
    std::ptrdiff_t index;
  };

  // Reverse iterator: holds the position one past the element it designates.
  class TQvVectorListReverseIter : public TQvVectorListIter {
   public:
    using TQvVectorListIter::TQvVectorListIter;
    TIteratorData* Clone() const override { return new TQvVectorListReverseIter(*this); }
    const T* Value() const override { return this->At(this->index - 1); }
    T* Value() override { return this->At(this->index - 1); }
    void Next() override { --this->index; }
    void Previous() override { ++this->index; }
    bool Equals(const TIteratorData& other) const override {
      const auto* o = dynamic_cast<const TQvVectorListReverseIter*>(&other);
      return o && o->items == this->items && o->index == this->index;
    }
  };

  TIteratorData* Begin() const override { return new TQvVectorListIter(&items, 0); }
  TIteratorData* Begin() override { return new TQvVectorListIter(&items, 0); }
  TIteratorData* End() const override { return new TQvVectorListIter(&items, Size()); }
  TIteratorData* End() override { return new TQvVectorListIter(&items, Size()); }
  TIteratorData* RBegin() const override { return new TQvVectorListReverseIter(&items, Size()); }
  TIteratorData* RBegin() override { return new TQvVectorListReverseIter(&items, Size()); }
  TIteratorData* REnd() const override { return new TQvVectorListReverseIter(&items, 0); }
  TIteratorData* REnd() override { return new TQvVectorListReverseIter(&items, 0); }

  // Forward iterators of this list only, at an element or the end.
  bool Insert(TIteratorData& position, const T& value) override {
    auto* it = dynamic_cast<TQvVectorListIter*>(&position);
    if (!it || dynamic_cast<TQvVectorListReverseIter*>(&position) || it->items != &items ||
        it->index < 0 || it->index > Size())
      return false;
    items.insert(items.begin() + it->index, value);
    return true;
  }
  bool IsEmpty() const override { return items.empty(); }
  bool PushBack(const T& value) override {
    items.push_back(value);
    return true;
  }
  bool PushFront(const T&) override { return false; }
  bool PopBack() override {
    if (!items.empty()) items.pop_back();
    return true;
  }
  bool PopFront() override { return false; }
  // The iterator is left on the element that moved into the place. A
  // position that is not on an element of this list gives false.
  bool Erase(TIteratorData& position) override {
    auto* it = dynamic_cast<TQvVectorListIter*>(&position);
    if (!it || it->items != &items) return false;
    const std::ptrdiff_t i =
        dynamic_cast<TQvVectorListReverseIter*>(&position) ? it->index - 1 : it->index;
    if (i < 0 || i >= Size()) return false;
    items.erase(items.begin() + i);
    return true;
  }
  bool Clear() override {
    items.clear();
    return true;
  }
  bool Sort() override { return false; }
  unsigned GetCount() const override { return static_cast<unsigned>(items.size()); }
  int IsRandomAccess() const override { return 1; }

  // A new iterator at the first element.
  virtual TIteratorData* Iterate() { return new TQvVectorListIter(&items, 0); }

 private:
  std::ptrdiff_t Size() const { return static_cast<std::ptrdiff_t>(items.size()); }

  std::vector<T> items;
};

}  // namespace VK50
