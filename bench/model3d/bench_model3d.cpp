// The 3D container reader and skinning, each beside its reference in one run.
//
// load/ReadP3dFile: parsing a generated P3D file of about 4 MiB (27 lit
//   meshes of 2,500 vertices with normals and texture coordinates, a skin
//   over one of them, a skinned model and a 32-bone animation) with the
//   schema reader alone.
// load/TP3dFile: the same bytes read into a P3D container: the same parse,
//   then every mesh, skin, model and animation built and registered.
// draw/unskinned: one frame drawing one mesh of 20,000 lit vertices (a
//   200 x 100 grid), small on screen (about 100 x 75 pixels), through the
//   renderer; more vertices than the draw cache batches, so it goes to the
//   device on its own.
// draw/skinned: the same mesh as a skin mesh, four influences per vertex
//   over a 32-bone skeleton, skinned and drawn each frame.
//
// After the table it prints the container's cost over the parse alone and
// the skinned frame's cost over the plain one, from the medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/model3d/TContainerFile.h"
#include "core/model3d/TMesh.h"
#include "core/model3d/TSkeleton.h"
#include "core/model3d/TSkinMesh.h"
#include "core/render/TAssetManager.h"
#include "core/render/TRenderView.h"
#include "core/render/TRenderer.h"
#include "core/schema/ProtoConvert.h"
#include "core/schema/SchemaReader.h"

#include "bench/common/BenchAssets.h"
#include "bench/common/MedianRecorder.h"

namespace {

using namespace VK50;

constexpr int kBones = 32;
constexpr int kRepetitions = 5;

// A lit grid of columns x rows vertices over a square of the given size at
// the origin, as a triangle list.
VkProtoBuf::Mesh Grid(const std::string& name, int columns, int rows, float size) {
  VkProtoBuf::Mesh mesh;
  mesh.set_name(name);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      auto* v = mesh.add_vertices();
      const float x = size * c / (columns - 1) - size / 2, y = size * r / (rows - 1) - size / 2;
      Vec3ToProto(TVec3(x, y, 0.5f), v->mutable_position());
      Vec3ToProto(TVec3(0, 0, -1), v->mutable_normal());
      Vec2ToProto(TVec2(static_cast<float>(c) / columns, static_cast<float>(r) / rows), v->mutable_uv());
    }
  for (int r = 0; r + 1 < rows; ++r)
    for (int c = 0; c + 1 < columns; ++c) {
      const unsigned a = r * columns + c, b = a + 1, d = a + columns, e = d + 1;
      for (unsigned i : {a, b, e, a, e, d}) mesh.add_indices(i);
    }
  return mesh;
}

VkProtoBuf::Skin Skin(const std::string& name, const VkProtoBuf::Mesh& mesh) {
  VkProtoBuf::Skin skin;
  skin.set_name(name);
  *skin.mutable_mesh() = mesh;
  for (int v = 0; v < mesh.vertices_size(); ++v) {
    auto* data = skin.add_vertex_skin_data();
    for (int k = 0; k < 4; ++k) {
      data->add_bone_indices((v + k * 7) % kBones);
      data->add_weights(0.25f);
    }
  }
  for (int b = 0; b < kBones; ++b) {
    skin.add_bone_names("bone" + std::to_string(b));
    Mat4ToProto(TMat4(), skin.add_bone_matrices());
  }
  return skin;
}

VkProtoBuf::Skeleton Skeleton() {
  VkProtoBuf::Skeleton skeleton;
  skeleton.set_name("body");
  for (int b = 0; b < kBones; ++b) {
    auto* bone = skeleton.add_bones();
    bone->set_name("bone" + std::to_string(b));
    bone->set_parent_name("node" + std::to_string(b));
    bone->set_parent_index(b - 1);
    // At rest every bone is where its parent is, so the skinned mesh covers
    // the same pixels as the plain one.
    Vec3ToProto(TVec3(0, 0, 0), bone->mutable_position());
    QuatToProto(TQuat(), bone->mutable_rotation());
  }
  return skeleton;
}

const std::string& FileBytes() {
  static const std::string bytes = [] {
    VkProtoBuf::P3dFile file;
    for (int m = 0; m < 27; ++m) *file.add_meshes() = Grid("mesh" + std::to_string(m), 50, 50, 0.2f);
    *file.add_skins() = Skin("skin", file.meshes(0));
    auto* model = file.add_models();
    model->set_name("model");
    *model->mutable_skeleton() = Skeleton();
    model->add_mesh_data()->set_mesh_name("skin");
    model->add_mesh_data()->set_mesh_name("mesh1");
    auto* walk = file.add_animations();
    walk->set_name("walk");
    walk->set_length(2);
    for (int b = 0; b < kBones; ++b) {
      auto* channel = walk->add_channels();
      channel->set_name("node" + std::to_string(b));
      for (int k = 0; k < 30; ++k) {
        QuatToProto(TQuat(0, 0, 0.01f * k, 1), channel->add_rotations());
        Vec3ToProto(TVec3(0.001f * k, 0, 0), channel->add_positions());
        Vec3ToProto(TVec3(1, 1, 1), channel->add_scales());
      }
    }
    return file.SerializeAsString();
  }();
  return bytes;
}

void ParseOnly(benchmark::State& state) {
  const std::string& bytes = FileBytes();
  for (auto _ : state) {
    VkProtoBuf::P3dFile file;
    benchmark::DoNotOptimize(ReadP3dFile(bytes.data(), bytes.size(), file));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void LoadContainer(benchmark::State& state) {
  const std::string& bytes = FileBytes();
  BenchAssets();
  for (auto _ : state) {
    auto container = std::make_shared<TP3dFile>("models/bench.p3d");
    benchmark::DoNotOptimize(container->LoadFromBytes(bytes.data(), bytes.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The render view and the renderer, made once.
TRenderer* Renderer() {
  static TRenderer* renderer = [] {
    TDx9View* view = TDx9View::GetInstance();
    view->SetSize(1024, 768);
    view->Init();
    TRenderer* r = TRenderer::GetInstance();
    r->SetOption("initcache", "1");
    r->SetOption("width", "1024");
    r->SetOption("height", "768");
    r->SetViewport(TRect(0, 0, 1024, 768));
    r->SetClipRect(TRect(0, 0, 1024, 768));
    return r;
  }();
  return renderer;
}

struct TDrawScene {
  std::shared_ptr<TSkinMesh> skin;
  std::shared_ptr<TSkeleton> skeleton;
  std::shared_ptr<T3dEffect> effect;
};

const TDrawScene& Scene() {
  static const TDrawScene scene = [] {
    BenchAssets();
    TDrawScene s;
    s.skin = TSkinMesh::CreateFromProto("bench", Skin("skin", Grid("grid", 200, 100, 0.2f)));
    s.skeleton = TSkeleton::CreateFromProto(Skeleton());
    s.effect = T3dEffect::Create();
    s.effect->SetCullMode(1);
    s.effect->SetDepthTest(false);
    return s;
  }();
  return scene;
}

template <bool kSkinned>
void DrawFrame(benchmark::State& state) {
  TRenderer* renderer = Renderer();
  const TDrawScene& scene = Scene();
  for (auto _ : state) {
    if (!renderer->BeginDraw() || !renderer->Begin3d()) {
      state.SkipWithError("the frame did not begin");
      break;
    }
    renderer->SetEffect(scene.effect);
    if (kSkinned) {
      scene.skeleton->DrawMesh("", scene.skin);
    } else {
      scene.skin->GetSource()->Draw();
    }
    renderer->End3d();
    renderer->EndDraw();
  }
}

}  // namespace

int main(int argc, char** argv) {
  using Body = void (*)(benchmark::State&);
  const std::pair<const char*, Body> entries[] = {{"load/ReadP3dFile", ParseOnly},
                                                  {"load/TP3dFile", LoadContainer},
                                                  {"draw/unskinned", DrawFrame<false>},
                                                  {"draw/skinned", DrawFrame<true>}};
  for (const auto& [name, body] : entries)
    benchmark::RegisterBenchmark(name, body)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly()
        ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  std::printf("P3D file: %.2f MiB\n", FileBytes().size() / 1048576.0);
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  const auto& t = recorder.Seconds();
  if (t.count("load/ReadP3dFile") && t.count("load/TP3dFile"))
    std::printf("\ncontainer load %.1f ms, parse alone %.1f ms: %.2fx\n", t.at("load/TP3dFile") * 1e3,
                t.at("load/ReadP3dFile") * 1e3, t.at("load/TP3dFile") / t.at("load/ReadP3dFile"));
  if (t.count("draw/unskinned") && t.count("draw/skinned"))
    std::printf("skinned frame %.2f ms, unskinned %.2f ms: %.2fx\n", t.at("draw/skinned") * 1e3,
                t.at("draw/unskinned") * 1e3, t.at("draw/skinned") / t.at("draw/unskinned"));
  TRenderer::DestroyInstance();
  TDx9View::DestroyInstance();
  return 0;
}
