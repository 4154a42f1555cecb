// A FindChild lookup asked every frame, kept while the root, the name, the
// depth and the window tree's revision stay the same, so the window it
// answers is a live one (TWindow::GetTreeRevision).
#pragma once

#include <cstdint>

#include "core/foundation/TString.h"

namespace VK50 {

class TWindow;

class TKeptChildLookup {
 public:
  // As TWindow::FindChild(root, name, maxDepth).
  TWindow* Find(const TWindow* root, const TString& name, int maxDepth);

 private:
  bool mValid = false;
  const TWindow* mRoot = nullptr;
  TString mName;
  int mMaxDepth = 0;
  std::uint64_t mRevision = 0;
  TWindow* mFound = nullptr;
};

}  // namespace VK50
