/*
 * Tests TProxyModel, a model that stands for an entry inside a container file; the entry is named
 * by the bracketed text of the proxy's path. TTestContainer takes the place of the file: Process
 * succeeds or fails according to mLoads, FindModel answers from mModels and records how many times
 * it was called and the last name asked, and the other lookups are counted apart. The tests check
 * that the first GetTarget or Resolve loads the container and asks for the entry exactly once,
 * that a failure is kept, and that the proxy refuses to load itself. A separate test covers
 * ExtractBracketName.
 */
#include "core/model3d/TProxy.h"

#include <algorithm>
#include <map>

#include "tests/common/RenderTestSupport.h"
#include "core/render/TLoader.h"

namespace VK50::testing {
namespace {

// A container whose models a test puts in; it loads on the loader thread
// (or fails to) and counts the questions it is asked.
class TTestContainer : public TContainerFile {
 public:
  // The container's load succeeds only when this returns true; with false the proxy ends up in
  // kFailed without asking for any model.
  bool Process() override { return mLoads; }
  TString GetFileName() const override { return "models/house.p3d"; }
  std::shared_ptr<TCamera> FindCamera(const TString&) override {
    ++mOtherQuestions;
    return nullptr;
  }
  std::shared_ptr<TAnimation> FindAnimation(const TString&) override {
    ++mOtherQuestions;
    return nullptr;
  }
  // Looks the name up as a std::string, so an empty name finds only an entry stored under "".
  std::shared_ptr<TModel> FindModel(const TString& name) override {
    ++mModelQuestions;
    mLastName = name;
    auto found = mModels.find(name.Data());
    return found == mModels.end() ? nullptr : found->second;
  }
  std::shared_ptr<TMesh> FindMesh(const TString&) override {
    ++mOtherQuestions;
    return nullptr;
  }

  bool mLoads = true;
  std::map<std::string, std::shared_ptr<TModel>> mModels;
  int mModelQuestions = 0;
  int mOtherQuestions = 0;
  TString mLastName;
};

class ProxyTest : public RenderTest {
 protected:
  void SetUp() override {
    Start();
    mContainer = std::make_shared<TTestContainer>();
    // The door model has no records, no skeleton and an identity transform; only its identity as a
    // pointer matters here.
    mDoor = std::make_shared<TSkinnedModel>("door", TModel::TMeshDataList(), nullptr, TMat4());
    mContainer->mModels["door"] = mDoor;
  }

  std::shared_ptr<TTestContainer> mContainer;
  std::shared_ptr<TModel> mDoor;
};

TEST_F(ProxyTest, AProxyLoadsItsContainerAndResolvesOnce) {
  auto proxy = std::make_shared<TProxyModel>("models/house.p3d<door>", mContainer);
  EXPECT_EQ(proxy->GetLoadState(), TAsset::kNotLoaded);
  EXPECT_EQ(mContainer->GetLoadState(), TAsset::kNotLoaded);
  // Going through the TModel base shows that GetTarget alone loads the container and resolves the
  // entry.
  std::shared_ptr<TModel> asModel = proxy;
  EXPECT_EQ(asModel->GetTarget(), mDoor);
  EXPECT_EQ(mContainer->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(proxy->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(proxy->Resolve(), mDoor);
  // A second Resolve is answered without asking the container again, and only FindModel was ever
  // called.
  EXPECT_EQ(mContainer->mModelQuestions, 1);
  EXPECT_EQ(mContainer->mOtherQuestions, 0);
  EXPECT_EQ(mContainer->mLastName, TString("door"));
  // A real model stands for no other.
  EXPECT_FALSE(mDoor->GetTarget());
}

TEST_F(ProxyTest, AProxyWhoseEntryIsMissingStaysFailed) {
  struct Case {
    const char* what;
    const char* name;
    bool containerLoads;
    int questions;
  };
  // A missing entry and an empty bracket name each cost one question; a container that fails to
  // load is never asked.
  const Case cases[] = {
      {"no such entry", "models/house.p3d<window>", true, 1},
      {"no entry name", "models/house.p3d", true, 1},
      {"container fails to load", "models/house.p3d<door>", false, 0},
  };
  for (const Case& c : cases) {
    auto container = std::make_shared<TTestContainer>();
    container->mLoads = c.containerLoads;
    auto proxy = std::make_shared<TProxyModel>(c.name, container);
    EXPECT_FALSE(proxy->Resolve()) << c.what;
    EXPECT_EQ(proxy->GetLoadState(), TAsset::kFailed) << c.what;
    // Even once the entry is there, the proxy does not look again.
    container->mModels["window"] = mDoor;
    container->mModels[""] = mDoor;
    container->mModels["door"] = mDoor;
    EXPECT_FALSE(proxy->Resolve()) << c.what;
    EXPECT_FALSE(proxy->GetTarget()) << c.what;
    EXPECT_EQ(container->mModelQuestions, c.questions) << c.what;
  }
}

TEST_F(ProxyTest, AProxyIsAModelAndRefusesToLoad) {
  auto proxy = std::make_shared<TProxyModel>("models/house.p3d<door>", mContainer);
  EXPECT_STREQ(proxy->GetTypeName(), "TProxyModel");
  EXPECT_TRUE(proxy->IsA(TProxyModel::TypeIdentity()));
  EXPECT_TRUE(proxy->IsA(TModel::TypeIdentity()));
  EXPECT_TRUE(proxy->IsA(TAsset::TypeIdentity()));
  EXPECT_FALSE(proxy->IsA(TContainerFile::TypeIdentity()));
  // Casting the proxy from an asset pointer to TModel gives back the same object.
  EXPECT_EQ(AssetCast<TModel>(std::shared_ptr<TAsset>(proxy)), proxy);
  BeginLogCapture();
  // Loading a proxy directly logs one refusal line and leaves it failed, so it resolves to nothing
  // afterwards.
  proxy->LoadNow();
  const std::vector<std::string> log = EndLogCapture();
  EXPECT_EQ(std::count(log.begin(), log.end(), "TProxyModel::Process : TProxyModels should never try to load."), 1);
  EXPECT_EQ(proxy->GetLoadState(), TAsset::kFailed);
  EXPECT_FALSE(proxy->Resolve());
}

TEST(ExtractBracketName, TheTextBetweenTheLastBrackets) {
  // Takes the text between the last '<' and the next '>'. Text after the '>' is dropped, and an
  // unclosed bracket yields the rest of the string.
  EXPECT_EQ(ExtractBracketName("a/b.p3d<door>"), TString("door"));
  EXPECT_EQ(ExtractBracketName("a/b.p3d<door>?alpha"), TString("door"));
  EXPECT_EQ(ExtractBracketName("a/b.p3d"), TString());
  EXPECT_EQ(ExtractBracketName("a/b.p3d<x><y>"), TString("y"));
  EXPECT_EQ(ExtractBracketName("a/b.p3d<open"), TString("open"));
}

}  // namespace
}  // namespace VK50::testing
