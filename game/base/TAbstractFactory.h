// The name-to-builder factory: each name maps to a builder that makes a new,
// default-constructed object of one concrete class derived from T. Names are
// exact, case-sensitive texts; the first registration of a name stays. The
// factory deletes its builders. Main thread only.
#pragma once

#include <map>

#include "core/foundation/TString.h"

template <typename T>
class TAbstractFactory {
 public:
  class TAbstractFactoryBuilder {
   public:
    virtual ~TAbstractFactoryBuilder() = default;
    // A new object that the caller keeps and deletes.
    virtual T* Create() = 0;
  };

  template <typename U>
  class TFactoryBuilderTemplate : public TAbstractFactoryBuilder {
   public:
    T* Create() override { return new U; }
  };

  TAbstractFactory() = default;
  virtual ~TAbstractFactory() {
    for (auto& entry : mBuilders) delete entry.second;
    mBuilders.clear();
  }
  TAbstractFactory(const TAbstractFactory&) = delete;
  TAbstractFactory& operator=(const TAbstractFactory&) = delete;

  // Nothing when the name is registered already.
  template <typename U>
  void Register(const VK50::TString& name) {
    if (mBuilders.find(name) != mBuilders.end()) return;
    mBuilders.emplace(name, new TFactoryBuilderTemplate<U>);
  }

  // A new object, or null for a name that is not registered.
  T* Create(const VK50::TString& name) const {
    auto found = mBuilders.find(name);
    return found != mBuilders.end() ? found->second->Create() : nullptr;
  }

  int GetCount() const { return static_cast<int>(mBuilders.size()); }

 private:
  std::map<VK50::TString, TAbstractFactoryBuilder*> mBuilders;
};
