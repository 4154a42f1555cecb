/*
 * Tests the P3D and Collada container files: how names reduce to base names, how the lists of
 * cameras, meshes, models and animations are built from a file's bytes, and how their entries are
 * found and registered. It also covers a write-and-read-back round trip, proxies for entries of
 * containers not yet loaded, loading on the loader thread, and how damaged or unreadable files
 * load. Each fixture test first writes bytes into a temporary game folder. CreateContainerFile
 * then loads them through the asset kinds registered in SetUp, and the asset manager is checked
 * for the registered entries.
 */
#include "core/model3d/TContainerFile.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/common/LogCapture.h"
#include "ModelFixtures.h"
#include "tests/common/RenderTestSupport.h"
#include "tests/common/TempGameFolder.h"
#include "core/model3d/TCamera.h"
#include "core/model3d/TDaeFile.h"
#include "core/model3d/TMesh.h"
#include "core/model3d/TModel.h"
#include "core/model3d/TProxy.h"
#include "core/model3d/TSkeletalAnimation.h"
#include "core/model3d/TSkinMesh.h"
#include "core/render/AssetKinds.h"
#include "core/render/TLoader.h"
#include "core/schema/ProtoConvert.h"

namespace VK50 {
namespace {

using model_test::Bytes;

// The default matrix with element 12 set to x. The camera checks compare against it exactly.
TMat4 Moved(float x) {
  TMat4 m;
  m[12] = x;
  return m;
}

// A file with one entry of every kind: animation "walk", cameras "eye"
// (moved) and "lid" (no transform), meshes "lid" and "lid" again (the
// second coloured), skin "arm", models "chest" (skeleton) and "bare" (none).
VkProtoBuf::P3dFile ChestFile() {
  VkProtoBuf::P3dFile file;
  auto* walk = file.add_animations();
  walk->set_name("walk");
  walk->set_length(1);
  // Two keys on "root". The translation goes from the origin to (1,0,0), which the round trip
  // samples back at time 1.
  model_test::AddChannel(*walk, "root", {TQuat(), TQuat()}, {TVec3(), TVec3(1, 0, 0)});
  const TMat4 moved = Moved(3);
  *file.add_cameras() = model_test::Camera("eye", &moved);
  *file.add_cameras() = model_test::Camera("lid", nullptr);
  *file.add_meshes() = model_test::LitMesh("lid", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
  *file.add_meshes() = model_test::ColouredQuad("lid", 0, 0, 1, 1, 0xff00ff00u);
  *file.add_skins() = model_test::OneBoneSkin("arm", model_test::ColouredQuad("armsource", 0, 0, 1, 1, 0xffffffffu), "root");
  *file.add_models() = model_test::Model("chest", {"lid", "arm"});
  *file.add_models() = model_test::Model("bare", {"lid"}, false);
  return file;
}

using model_test::Entries;

// Renderer-backed fixture whose tests read container files written into mFolder.
class ContainerTest : public testing::RenderTest {
 protected:
  void SetUp() override {
    // Start brings up the render test's renderer and the asset manager (mRenderer, mAssets) before
    // the container kinds are registered.
    Start();
    RegisterContainerKinds();
  }
  void TearDown() override {
    // Clears both kinds before the base teardown, so no test's registration reaches the next test.
    SetAssetKind("p3d", nullptr);
    SetAssetKind("dae", nullptr);
    RenderTest::TearDown();
  }

  // A loaded container of the bytes written at assets/<name>.
  std::shared_ptr<TContainerFileImpl> Load(const std::string& name, const std::string& bytes) {
    mFolder.Write("assets/" + name, bytes);
    // Passing true asks for the load to finish before the call returns. EXPECT rather than ASSERT
    // is used because this helper returns a value.
    auto container = std::dynamic_pointer_cast<TContainerFileImpl>(CreateContainerFile(name.c_str(), true));
    EXPECT_TRUE(container) << name;
    return container;
  }

  TempGameFolder mFolder;
};

TEST(ContainerNames, BaseNamesCutOptionsEntriesAndLowerCaseExtensions) {
  // Options after "?" and an entry in angle brackets are cut, and so is a lower-case ".p3d" or
  // ".dae" together with what follows it. The upper-case ".P3D" stays. "odd.p3d.dae" becomes
  // "odd": the cut starts at the first extension.
  const std::pair<const char*, const char*> cases[] = {
      {"chest.p3d?noqueue", "chest"},
      {"chest.P3D", "chest.P3D"},
      {"models/chest.p3d<lid>", "models/chest"},
      {"models/door.dae", "models/door"},
      {"odd.p3d.dae", "odd"},
      {"models/plain", "models/plain"},
  };
  for (const auto& [name, base] : cases) EXPECT_EQ(TP3dFile(name).GetBaseName(), TString(base)) << name;
}

// An empty file counts as loaded with no entries, not as failed.
TEST_F(ContainerTest, AZeroByteFileLoadsWithFourEmptyLists) {
  auto container = Load("models/empty.p3d", "");
  ASSERT_TRUE(container);
  EXPECT_EQ(container->GetLoadState(), TAsset::kLoaded);
  EXPECT_TRUE(container->GetCameras().IsEmpty());
  EXPECT_TRUE(container->GetMeshes().IsEmpty());
  EXPECT_TRUE(container->GetModels().IsEmpty());
  EXPECT_TRUE(container->GetAnimations().IsEmpty());
}

TEST_F(ContainerTest, ANameWithOptionsReadsTheFileWithoutThem) {
  mFolder.Write("assets/models/chest.p3d", Bytes(ChestFile()));
  auto container =
      std::dynamic_pointer_cast<TContainerFileImpl>(CreateContainerFile("models/chest.p3d?noqueue", true));
  ASSERT_TRUE(container);
  EXPECT_EQ(container->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(container->GetBaseName(), TString("models/chest"));
  // The model is registered under the base name without the options.
  EXPECT_EQ(mAssets->FindAsset("models/chest<chest>"), container->FindModel("chest"));
}

// Baseline: three meshes (lit "lid", coloured "lid", then the skin "arm", since skins follow
// meshes), one model ("bare" has no skeleton) and one animation.
TEST_F(ContainerTest, BuildsEveryKindInFileOrderAndFindsTheFirstOfAName) {
  auto container = Load("models/chest.p3d", Bytes(ChestFile()));
  ASSERT_TRUE(container);
  EXPECT_STREQ(container->GetTypeName(), "TP3dFile");
  const auto cameras = Entries(container->GetCameras());
  ASSERT_EQ(cameras.size(), 2u);
  EXPECT_EQ(cameras[0]->GetTransform(), Moved(3));
  // An absent camera transform is the identity.
  EXPECT_EQ(cameras[1]->GetTransform(), TMat4());
  const auto meshes = Entries(container->GetMeshes());
  ASSERT_EQ(meshes.size(), 3u);
  EXPECT_STREQ(meshes[2]->GetTypeName(), "TSkinMesh");
  // Two meshes share "lid", and FindMesh answers the first.
  EXPECT_EQ(container->FindMesh("lid"), meshes[0]);
  // Only the model with a skeleton is made.
  const auto models = Entries(container->GetModels());
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0]->GetName(), TString("chest"));
  EXPECT_EQ(models[0]->GetMeshData().GetCount(), 2u);
  // Its transform is absent too: the identity.
  EXPECT_EQ(models[0]->GetTransform(), TMat4());
  EXPECT_EQ(Entries(container->GetAnimations()).size(), 1u);

  // Cameras first, then meshes, models and animations.
  EXPECT_EQ(container->FindByName("lid"), cameras[1]);
  EXPECT_EQ(container->FindByName("arm"), meshes[2]);
  EXPECT_EQ(container->FindByName("chest"), models[0]);
  EXPECT_EQ(container->FindByName("walk"), container->FindAnimation("walk"));
  EXPECT_FALSE(container->FindByName("nothing"));

  // Everything but the cameras is registered under the base name.
  EXPECT_EQ(mAssets->FindAsset("models/chest<chest>"), models[0]);
  EXPECT_EQ(mAssets->FindAsset("models/chest<arm>"), meshes[2]);
  EXPECT_EQ(mAssets->FindAsset("models/chest<walk>"), container->FindAnimation("walk"));
  // In the registry, the second "lid" mesh stands under the shared name.
  EXPECT_EQ(mAssets->FindAsset("models/chest<lid>"), meshes[1]);
  EXPECT_FALSE(mAssets->FindAsset("models/chest<eye>"));
  // The asset manager hands entries out by selector.
  EXPECT_EQ(mAssets->LoadAsset("models/chest.p3d<chest>", true, false), models[0]);
}

// Skins are written back as skin messages so that they read again as TSkinMesh.
TEST_F(ContainerTest, AFileWrittenFromItsEntriesReadsBackTheSame) {
  auto first = Load("models/chest.p3d", Bytes(ChestFile()));
  VkProtoBuf::P3dFile written;
  for (const auto& animation : Entries(first->GetAnimations()))
    std::static_pointer_cast<TSkeletalAnimation>(animation)->ToProto(*written.add_animations());
  for (const auto& camera : Entries(first->GetCameras())) camera->ToProto(*written.add_cameras());
  for (const auto& mesh : Entries(first->GetMeshes())) {
    if (auto skin = std::dynamic_pointer_cast<TSkinMesh>(mesh)) skin->ToSkinProto(*written.add_skins());
    else mesh->ToProto(*written.add_meshes());
  }
  for (const auto& model : Entries(first->GetModels())) model->ToProto(*written.add_models());

  auto second = Load("models/copy.p3d", Bytes(written));
  ASSERT_TRUE(second);
  const auto cameras = Entries(second->GetCameras());
  ASSERT_EQ(cameras.size(), 2u);
  EXPECT_EQ(cameras[0]->GetName(), TString("eye"));
  EXPECT_EQ(cameras[0]->GetTransform(), Moved(3));
  const auto meshes = Entries(second->GetMeshes());
  const auto firstMeshes = Entries(first->GetMeshes());
  ASSERT_EQ(meshes.size(), firstMeshes.size());
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    EXPECT_EQ(meshes[i]->GetName(), firstMeshes[i]->GetName()) << i;
    EXPECT_STREQ(meshes[i]->GetTypeName(), firstMeshes[i]->GetTypeName()) << i;
    EXPECT_EQ(meshes[i]->GetVertexCount(), firstMeshes[i]->GetVertexCount()) << i;
    EXPECT_EQ(meshes[i]->GetIndexCount(), firstMeshes[i]->GetIndexCount()) << i;
  }
  const auto model = second->FindModel("chest");
  ASSERT_TRUE(model);
  EXPECT_EQ(model->GetMeshData().GetCount(), 2u);
  // The re-read model links its mesh data to the second container's own mesh, not to the first
  // container's.
  EXPECT_EQ(model->FindMeshData("arm")->mesh, second->FindMesh("arm"));
  const auto walk = std::dynamic_pointer_cast<TSkeletalAnimation>(second->FindAnimation("walk"));
  ASSERT_TRUE(walk);
  TQuat q;
  TVec3 t;
  TVec3 s;
  // Time 1 is the animation's length, the last key, whose translation is (1,0,0).
  ASSERT_TRUE(walk->Sample("root", 1, q, t, s));
  EXPECT_EQ(t, TVec3(1, 0, 0));
}

TEST_F(ContainerTest, EntryNamesGiveTheModelAProxyOrNothing) {
  mFolder.Write("assets/models/chest.p3d", Bytes(ChestFile()));
  // Made and registered, but not asked to load: its entries wait for it.
  auto container = std::make_shared<TP3dFile>("models/chest.p3d");
  mAssets->RegisterAsset("models/chest.p3d", false, container);
  // A selector missing either bracket, reversed, or absent altogether gives nothing.
  EXPECT_FALSE(LoadContainerEntry("models/chest.p3d<chest"));
  EXPECT_FALSE(LoadContainerEntry("models/chest.p3d>chest<"));
  EXPECT_FALSE(LoadContainerEntry("models/chest.p3d"));
  // The container is not loaded yet, so a TProxyModel is returned without starting a load.
  const auto proxy = LoadContainerEntry("models/chest.p3d<chest>");
  ASSERT_TRUE(proxy);
  EXPECT_STREQ(proxy->GetTypeName(), "TProxyModel");
  EXPECT_EQ(container->GetLoadState(), TAsset::kNotLoaded);

  // The instance resolves the proxy, which waits for the loader thread.
  auto instance = CreateModelInstanceByName("models/chest.p3d<chest>");
  EXPECT_EQ(container->GetLoadState(), TAsset::kLoaded);
  ASSERT_NE(TLoader::GetInstance(), nullptr);
  EXPECT_EQ(instance->GetMeshData().GetCount(), 2u);
  EXPECT_EQ(proxy->GetTarget(), container->FindModel("chest"));
  EXPECT_EQ(proxy->GetLoadState(), TAsset::kLoaded);

  // Loaded: the model itself, or nothing.
  EXPECT_EQ(LoadContainerEntry("models/chest.p3d<chest>"), container->FindModel("chest"));
  EXPECT_FALSE(LoadContainerEntry("models/chest.p3d<bare>"));
  EXPECT_FALSE(CreateModelInstanceByName("models/chest.p3d<bare>")->GetName().HasText());
}

TEST_F(ContainerTest, ACameraProxyForwardsToTheCameraOrAnswersTheIdentity) {
  auto container = Load("models/chest.p3d", Bytes(ChestFile()));
  // The proxy is built directly, so it reports kNotLoaded even though the container is loaded. Its
  // transform calls still reach the camera.
  auto eye = std::make_shared<TProxyCamera>("models/chest.p3d<eye>", container);
  EXPECT_EQ(eye->GetLoadState(), TAsset::kNotLoaded);
  EXPECT_EQ(eye->GetTransform(), Moved(3));
  eye->SetTransform(Moved(5));
  EXPECT_EQ(container->FindCamera("eye")->GetTransform(), Moved(5));
  auto none = std::make_shared<TProxyCamera>("models/chest.p3d<nobody>", container);
  // No camera by that name: writes go to a default that is not kept.
  none->GetTransform() = Moved(7);
  // A caller's change to the default does not stay.
  EXPECT_EQ(none->GetTransform(), TMat4());
  // Asking for a missing camera turns the proxy's state to kFailed.
  EXPECT_EQ(none->GetLoadState(), TAsset::kFailed);
}

TEST_F(ContainerTest, ContainersLoadOnTheLoaderThreadWhileTheMainThreadWaits) {
  mFolder.Write("assets/models/chest.p3d", Bytes(ChestFile()));
  // false queues the load instead of waiting for it.
  auto container = std::dynamic_pointer_cast<TContainerFileImpl>(CreateContainerFile("models/chest.p3d", false));
  ASSERT_TRUE(container);
  // Queued, not waited for; the lists wait, letting go of the renderer
  // lock that the frame holds.
  ASSERT_TRUE(mRenderer->BeginDraw());
  EXPECT_EQ(Entries(container->GetModels()).size(), 1u);
  // The loader thread must be serving while the frame holds the renderer lock, or the wait above
  // could not end.
  EXPECT_TRUE(TLoader::GetInstance()->IsThreadServing());
  mRenderer->EndDraw();
  EXPECT_EQ(container->GetLoadState(), TAsset::kLoaded);
  // The container is registered, so asking again with a wait returns the same object.
  EXPECT_EQ(CreateContainerFile("models/chest.p3d", true), container);
  // A ".p3d" anywhere in the name makes a P3D container.
  EXPECT_STREQ(CreateContainerFile("models.p3d/chest.bin", false)->GetTypeName(), "TP3dFile");
}

TEST_F(ContainerTest, ColladaFilesAreReadByTheColladaReader) {
  // A bare root element is enough for a loaded, empty Collada container.
  mFolder.Write("assets/models/door.dae", "<COLLADA/>");
  auto container = std::dynamic_pointer_cast<TContainerFileImpl>(CreateContainerFile("models/door.dae", true));
  ASSERT_TRUE(container);
  EXPECT_STREQ(container->GetTypeName(), "TDaeFile");
  EXPECT_EQ(container->GetLoadState(), TAsset::kLoaded);
  EXPECT_TRUE(container->GetModels().IsEmpty());
}

// Each case spoils one part of a fresh ChestFile and expects only that entry to drop, with one log
// line. For example, index 70000 in the three-vertex lit "lid" drops that mesh, leaving 2 of 3
// meshes. A bad bone parent drops the model, leaving 0 models while meshes stay at 3. A lost
// translation drops the animation, leaving 0. Cameras always stay at 2.
TEST_F(ContainerTest, HostileFilesLoadWhatIsSoundAndRefuseTheRest) {
  struct Case {
    const char* what;
    std::function<void(VkProtoBuf::P3dFile&)> spoil;
    const char* line;  // null: nothing logged
    int meshes, models, animations;
  };
  const Case cases[] = {
      {"index 70000", [](auto& f) { f.mutable_meshes(0)->add_indices(70000); },
       "ERROR: TMeshImpl models/bad<lid>: index 70000 is not below the vertex count 3", 2, 1, 1},
      {"index at the vertex count", [](auto& f) { f.mutable_meshes(1)->set_indices(0, 4); },
       "ERROR: TMeshImpl models/bad<lid>: index 4 is not below the vertex count 4", 2, 1, 1},
      {"skin bone beyond the palette", [](auto& f) { f.mutable_skins(0)->mutable_vertex_skin_data(2)->set_bone_indices(0, 1); },
       "ERROR: TSkinMesh models/bad<arm>: bone index 1 is beyond the 1 bones", 2, 1, 1},
      {"five influences",
       [](auto& f) {
         // The existing influence plus four more makes five.
         auto* data = f.mutable_skins(0)->mutable_vertex_skin_data(0);
         for (int k = 0; k < 4; ++k) {
           data->add_bone_indices(0);
           data->add_weights(0.1f);
         }
       },
       "ERROR: TSkinMesh models/bad<arm>: a vertex has 5 influences, more than four", 2, 1, 1},
      {"skin mesh without vertices", [](auto& f) { f.mutable_skins(0)->mutable_mesh()->clear_vertices(); },
       "ERROR: TSkinMesh models/bad<arm>: its mesh gives no mesh", 2, 1, 1},
      {"bone parent after the bone",
       [](auto& f) {
         // The new bone is index 1, and its parent index 1 is the bone itself, not an earlier one.
         auto* bone = f.mutable_models(0)->mutable_skeleton()->add_bones();
         bone->set_name("tail");
         bone->set_parent_name("tail");
         bone->set_parent_index(1);
       },
       "ERROR: TSkeleton body: bone 1 (tail) has parent index 1", 3, 0, 1},
      {"short translations", [](auto& f) { f.mutable_animations(0)->mutable_channels(0)->mutable_positions()->RemoveLast(); },
       "ERROR: TSkeletalAnimation models/bad<walk>: channel root has 2 rotations, 1 translations and 2 scales", 3, 1, 0},
      {"zero length", [](auto& f) { f.mutable_animations(0)->set_length(0); },
       "ERROR: TSkeletalAnimation models/bad<walk>: length 0 is not above 0", 3, 1, 0},
      {"vertex type 4", [](auto& f) { f.mutable_meshes(0)->set_vertex_type(VkProtoBuf::Mesh::VERTEX_TYPE_4); },
       "TMeshImpl : Attempt to create a mesh with unknown vertex type 4", 2, 1, 1},
      {"model without skeleton", [](auto& f) { f.mutable_models(0)->clear_skeleton(); }, nullptr, 3, 0, 1},
  };
  for (const Case& c : cases) {
    VkProtoBuf::P3dFile file = ChestFile();
    c.spoil(file);
    // Made before Load, so it holds only this case's lines.
    LogCapture log;
    auto container = Load("models/bad.p3d", Bytes(file));
    ASSERT_TRUE(container) << c.what;
    EXPECT_EQ(container->GetLoadState(), TAsset::kLoaded) << c.what;
    EXPECT_EQ(Entries(container->GetMeshes()).size(), static_cast<std::size_t>(c.meshes)) << c.what;
    EXPECT_EQ(Entries(container->GetModels()).size(), static_cast<std::size_t>(c.models)) << c.what;
    EXPECT_EQ(Entries(container->GetAnimations()).size(), static_cast<std::size_t>(c.animations)) << c.what;
    EXPECT_EQ(Entries(container->GetCameras()).size(), 2u) << c.what;
    const auto lines = log.Take();
    if (c.line) {
      // Exactly once, so a duplicated report fails too.
      EXPECT_EQ(std::count(lines.begin(), lines.end(), c.line), 1) << c.what;
    } else {
      EXPECT_TRUE(lines.empty()) << c.what;
    }
    // Each case reads a fresh container: the previous one is let go.
    mAssets->UnregisterAsset("models/bad.p3d");
  }
}

TEST_F(ContainerTest, UnreadableFilesFailWithEmptyLists) {
  // Both files fail outright rather than loading part of their entries.
  const std::pair<const char*, std::string> cases[] = {
      {"not a P3D file", std::string("\xff\xff\xff\xff", 4)},
      {"cut short", Bytes(ChestFile()).substr(0, 40)},
  };
  for (const auto& [what, bytes] : cases) {
    auto container = Load("models/broken.p3d", bytes);
    ASSERT_TRUE(container) << what;
    EXPECT_EQ(container->GetLoadState(), TAsset::kFailed) << what;
    EXPECT_TRUE(container->GetMeshes().IsEmpty()) << what;
    EXPECT_FALSE(container->FindModel("chest")) << what;
    mAssets->UnregisterAsset("models/broken.p3d");
  }
  // A file that does not exist also ends in kFailed.
  auto missing = std::dynamic_pointer_cast<TContainerFileImpl>(CreateContainerFile("models/none.p3d", true));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->GetLoadState(), TAsset::kFailed);
  // Not loaded, so a proxy, which fails once asked.
  const auto proxy = LoadContainerEntry("models/none.p3d<chest>");
  ASSERT_TRUE(proxy);
  EXPECT_FALSE(proxy->GetTarget());
  EXPECT_EQ(proxy->GetLoadState(), TAsset::kFailed);
  // An instance of a failed proxy has no mesh data.
  EXPECT_TRUE(CreateModelInstance(proxy)->GetMeshData().IsEmpty());
}

}  // namespace
}  // namespace VK50
