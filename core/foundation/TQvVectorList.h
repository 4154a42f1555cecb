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
        : mItems(const_cast<std::vector<T>*>(items)), mIndex(index) {}
    TIteratorData* Clone() const override { return new TQvVectorListIter(*this); }
    const T* Value() const override { return At(mIndex); }
    T* Value() override { return At(mIndex); }
    void Next() override { ++mIndex; }
    void Previous() override { --mIndex; }
    bool Equals(const TIteratorData& other) const override {
      const auto* o = dynamic_cast<const TQvVectorListIter*>(&other);
      return o && o->mItems == mItems && o->mIndex == mIndex;
    }
    T* At(std::ptrdiff_t i) const {
      return i >= 0 && i < static_cast<std::ptrdiff_t>(mItems->size()) ? &(*mItems)[i] : nullptr;
    }
    std::vector<T>* mItems;
    std::ptrdiff_t mIndex;
  };

  // Reverse iterator: holds the position one past the element it designates.
  class TQvVectorListReverseIter : public TQvVectorListIter {
   public:
    using TQvVectorListIter::TQvVectorListIter;
    TIteratorData* Clone() const override { return new TQvVectorListReverseIter(*this); }
    const T* Value() const override { return this->At(this->mIndex - 1); }
    T* Value() override { return this->At(this->mIndex - 1); }
    void Next() override { --this->mIndex; }
    void Previous() override { ++this->mIndex; }
    bool Equals(const TIteratorData& other) const override {
      const auto* o = dynamic_cast<const TQvVectorListReverseIter*>(&other);
      return o && o->mItems == this->mItems && o->mIndex == this->mIndex;
    }
  };

  TIteratorData* Begin() const override { return new TQvVectorListIter(&mItems, 0); }
  TIteratorData* Begin() override { return new TQvVectorListIter(&mItems, 0); }
  TIteratorData* End() const override { return new TQvVectorListIter(&mItems, Size()); }
  TIteratorData* End() override { return new TQvVectorListIter(&mItems, Size()); }
  TIteratorData* RBegin() const override { return new TQvVectorListReverseIter(&mItems, Size()); }
  TIteratorData* RBegin() override { return new TQvVectorListReverseIter(&mItems, Size()); }
  TIteratorData* REnd() const override { return new TQvVectorListReverseIter(&mItems, 0); }
  TIteratorData* REnd() override { return new TQvVectorListReverseIter(&mItems, 0); }

  // Forward iterators of this list only, at an element or the end.
  bool Insert(TIteratorData& position, const T& value) override {
    auto* it = dynamic_cast<TQvVectorListIter*>(&position);
    if (!it || dynamic_cast<TQvVectorListReverseIter*>(&position) || it->mItems != &mItems ||
        it->mIndex < 0 || it->mIndex > Size())
      return false;
    mItems.insert(mItems.begin() + it->mIndex, value);
    return true;
  }
  bool IsEmpty() const override { return mItems.empty(); }
  bool PushBack(const T& value) override {
    mItems.push_back(value);
    return true;
  }
  bool PushFront(const T&) override { return false; }
  bool PopBack() override {
    if (!mItems.empty()) mItems.pop_back();
    return true;
  }
  bool PopFront() override { return false; }
  // The iterator is left on the element that moved into the place. A
  // position that is not on an element of this list gives false.
  bool Erase(TIteratorData& position) override {
    auto* it = dynamic_cast<TQvVectorListIter*>(&position);
    if (!it || it->mItems != &mItems) return false;
    const std::ptrdiff_t i =
        dynamic_cast<TQvVectorListReverseIter*>(&position) ? it->mIndex - 1 : it->mIndex;
    if (i < 0 || i >= Size()) return false;
    mItems.erase(mItems.begin() + i);
    return true;
  }
  bool Clear() override {
    mItems.clear();
    return true;
  }
  bool Sort() override { return false; }
  unsigned GetCount() const override { return static_cast<unsigned>(mItems.size()); }
  int IsRandomAccess() const override { return 1; }

  // A new iterator at the first element.
  virtual TIteratorData* Iterate() { return new TQvVectorListIter(&mItems, 0); }

 private:
  std::ptrdiff_t Size() const { return static_cast<std::ptrdiff_t>(mItems.size()); }

  std::vector<T> mItems;
};

}  // namespace VK50
