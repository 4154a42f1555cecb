// The engine's abstract list: code that walks or edits a sequence takes a
// TQvList<T> and works through its virtual operations and heap-allocated
// iterators, so the same code serves the linked list (TQvLinkList) and the
// array list (TQvVectorList).
//
// Rules for callers:
// - Every operation that gives an iterator gives a new heap object that the
//   caller owns; hold it in a TQvIterator<T>, which deletes it.
// - A walk: Begin, then while the iterator does not equal an End iterator,
//   Value and Next.
// - Front and Back only on a non-empty list (test IsEmpty first).
// - After Erase the iterator passed in is not used again.
// - Iterators of a const list are for reading.
// A list owns its elements: they are copied in and out, and erasing,
// popping, clearing and destroying the list destroy them. One thread at a
// time.
#pragma once

#include <utility>

namespace VK50 {

template <typename T>
class TQvList {
 public:
  // One position in a list.
  class TIteratorData {
   public:
    virtual TIteratorData* Clone() const = 0;
    virtual ~TIteratorData() = default;
    virtual const T* Value() const = 0;
    virtual T* Value() = 0;
    // Forward (a reverse iterator: toward the front).
    virtual void Next() = 0;
    // Backward (a reverse iterator: toward the back).
    virtual void Previous() = 0;
    // Same position; only iterators of the same kind and list are compared.
    virtual bool Equals(const TIteratorData& other) const = 0;
  };

  virtual T Front() const;
  virtual T Back() const;
  virtual TIteratorData* Begin() const = 0;
  virtual TIteratorData* Begin() = 0;
  // One past the last element.
  virtual TIteratorData* End() const = 0;
  virtual TIteratorData* End() = 0;
  // At the last element.
  virtual TIteratorData* RBegin() const = 0;
  virtual TIteratorData* RBegin() = 0;
  // Before the first element.
  virtual TIteratorData* REnd() const = 0;
  virtual TIteratorData* REnd() = 0;
  // Inserts a copy of the value before the position.
  virtual bool Insert(TIteratorData& position, const T& value) = 0;
  virtual bool IsEmpty() const = 0;
  virtual bool PushBack(const T& value) = 0;
  virtual bool PushFront(const T& value) = 0;
  // No element: true, nothing done.
  virtual bool PopBack() = 0;
  virtual bool PopFront() = 0;
  // Removes the element at the position; an end position changes nothing.
  virtual bool Erase(TIteratorData& position) = 0;
  virtual bool Clear() = 0;
  // Stable sort by the element's operator<.
  virtual bool Sort() = 0;
  // PushBack of each element of other; false as soon as one push fails.
  // A list is never appended onto itself (false, nothing done).
  virtual bool Append(const TQvList& other);
  virtual unsigned GetCount() const = 0;
  virtual int IsRandomAccess() const = 0;
  virtual ~TQvList() = default;
};

// Owns one heap iterator and deletes it; moves, never copies.
template <typename T>
class TQvIterator {
 public:
  using TData = typename TQvList<T>::TIteratorData;

  TQvIterator() = default;
  explicit TQvIterator(TData* data) : mIt(data) {}
  TQvIterator(TQvIterator&& o) noexcept : mIt(std::exchange(o.mIt, nullptr)) {}
  TQvIterator& operator=(TQvIterator&& o) noexcept {
    if (this != &o) {
      Delete();
      mIt = std::exchange(o.mIt, nullptr);
    }
    return *this;
  }
  TQvIterator(const TQvIterator&) = delete;
  TQvIterator& operator=(const TQvIterator&) = delete;
  ~TQvIterator() { Delete(); }

  // Deletes the held iterator, if any.
  void Delete() {
    delete mIt;
    mIt = nullptr;
  }
  TData* Get() const { return mIt; }
  TData& operator*() const { return *mIt; }
  TData* operator->() const { return mIt; }

  T* Value() const { return mIt->Value(); }
  void Next() { mIt->Next(); }
  void Previous() { mIt->Previous(); }
  bool Equals(const TQvIterator& o) const { return mIt->Equals(*o.mIt); }
  TQvIterator Clone() const { return TQvIterator(mIt->Clone()); }
  // Advances this iterator and gives a clone of where it was.
  TQvIterator PostIncrement() {
    TQvIterator before = Clone();
    mIt->Next();
    return before;
  }

 private:
  TData* mIt = nullptr;
};

template <typename T>
T TQvList<T>::Front() const {
  TQvIterator<T> it(Begin());
  return *it.Value();
}

template <typename T>
T TQvList<T>::Back() const {
  TQvIterator<T> it(End());
  it.Previous();
  return *it.Value();
}

template <typename T>
bool TQvList<T>::Append(const TQvList& other) {
  // Walking a list while pushing onto it would never end (linked) or read
  // moved storage (array).
  if (&other == this) return false;
  TQvIterator<T> it(other.Begin());
  TQvIterator<T> end(other.End());
  for (; !it.Equals(end); it.Next())
    if (!PushBack(*it.Value())) return false;
  return true;
}

}  // namespace VK50
