// The cost of a physics field's frame beside Box2D alone, in one run. The
// world: 300 circles (radius 10 px, elastic, no gravity, sleeping off, so
// the load stays steady) bouncing in a box of chain walls (four two-sided
// edges), 100 of them carrying a game item.
// - physics/reference: b2World::Step of that world built directly;
// - physics/field: the same world described to a "PhysicsField": one step
//   and the attached items moved, per iteration;
// - physics/field_callbacks: the same with a begin-contact callback watching
//   every body (an empty Lua function).
// After the table: the field's cost over the reference (the goal is at most
// 1.10 without callbacks) and the callbacks' cost over the reference; then
// the reference and the field (without callbacks) stepped in turns, the
// medians of their per-step times, which a busy machine disturbs least.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "bench/common/MedianRecorder.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/gui/TWindowStyle.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/items/TGameItem.h"
#include "game/physics/Box2dModule.h"
#include "game/physics/TPhysicsField.h"

namespace {

constexpr int kBodies = 300;
constexpr int kCarriers = 100;
constexpr int kColumns = 20;
constexpr float kScale = 100;
constexpr float kWidth = 1000, kHeight = 700;
constexpr int kRepetitions = 5;

// Body i: place and velocity in pixels.
void Place(int i, float& x, float& y, float& vx, float& vy) {
  x = 50 + static_cast<float>(i % kColumns) * 45;
  y = 50 + static_cast<float>(i / kColumns) * 40;
  vx = static_cast<float>((i * 37) % 400 - 200);
  vy = static_cast<float>((i * 91) % 400 - 200);
}

void AddElasticFixture(b2Body* body, const b2Shape& shape) {
  b2FixtureDef def;
  def.shape = &shape;
  def.density = 1;
  def.friction = 0;
  def.restitution = 1;
  body->CreateFixture(&def);
}

std::unique_ptr<b2World> ReferenceWorld() {
  auto world = std::make_unique<b2World>(b2Vec2(0, 0));
  world->SetAllowSleeping(false);
  b2BodyDef wallDef;
  b2Body* walls = world->CreateBody(&wallDef);
  const b2Vec2 corners[4] = {{0, 0}, {kWidth / kScale, 0}, {kWidth / kScale, kHeight / kScale}, {0, kHeight / kScale}};
  for (int i = 0; i < 4; ++i) {
    b2EdgeShape edge;
    edge.SetTwoSided(corners[i], corners[(i + 1) % 4]);
    AddElasticFixture(walls, edge);
  }
  for (int i = 0; i < kBodies; ++i) {
    float x, y, vx, vy;
    Place(i, x, y, vx, vy);
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(x / kScale, y / kScale);
    def.linearVelocity.Set(vx / kScale, vy / kScale);
    b2Body* body = world->CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 10 / kScale;
    AddElasticFixture(body, circle);
  }
  return world;
}

std::string Description(bool callbacks) {
  std::string text = "return { scale = 100, world = { gravity = { x = 0, y = 0 }, bodies = { "
                     "{ name = 'walls', fixtures = { { friction = 0, restitution = 1, shape = { type = 3, loop = true, "
                     "{ x = 0, y = 0 }, { x = 1000, y = 0 }, { x = 1000, y = 700 }, { x = 0, y = 700 } } } } }, ";
  for (int i = 0; i < kBodies; ++i) {
    float x, y, vx, vy;
    Place(i, x, y, vx, vy);
    char body[400];
    std::snprintf(body, sizeof body,
                  "{ name = 'b%d', type = 2, position = { x = %g, y = %g }, linearVelocity = { x = %g, y = %g }, "
                  "fixtures = { { friction = 0, restitution = 1, shape = { type = 0, radius = 10 } } }%s }, ",
                  i, x, y, vx, vy, i < kCarriers ? (", attachedEntities = { { name = 'item" + std::to_string(i) + "' } }").c_str() : "");
    text += body;
  }
  text += "} }";
  if (callbacks) {
    text += ", onBeginContact = { ";
    for (int i = 0; i < kBodies; ++i) text += "{ call = Nothing, { body = 'b" + std::to_string(i) + "' } }, ";
    text += "}";
  }
  return text + " }";
}

// The window manager, the GUI script with the box2d module and a holder
// with the carried items (made once).
VK50::TWindow* Holder() {
  static VK50::TWindow* holder = [] {
    auto* manager = new VK50::TWindowManager;
    auto* root = new VK50::TScreen;
    root->SetSize(1024, 768);
    manager->SetScreen(root);
    auto* script = new VK50::TWindowScript;
    manager->RegisterBindings(script);
    RegisterBox2dModule(script->GetState());
    script->RegisterWindowType("GameItem", &GameItem);
    std::string items = "function Nothing() end MakeDialog { Window { name = 'holder', w = 1024, h = 768, ";
    for (int i = 0; i < kCarriers; ++i) items += "GameItem { name = 'item" + std::to_string(i) + "', w = 8, h = 8 }, ";
    script->RunString((items + "} }").c_str());
    return VK50::TWindow::FindChild(root, "holder", -1);
  }();
  return holder;
}

TPhysicsField* MakeField(bool callbacks) {
  VK50::TWindow* holder = Holder();
  lua_State* state = VK50::TWindowManager::Get()->GetScript()->GetState();
  luaL_dostring(state, Description(callbacks).c_str());
  auto table = std::make_unique<VK50::TLuaTable>(state);
  auto* field = new TPhysicsField;
  field->SetName(callbacks ? "with_callbacks" : "field");
  holder->AddChild(field, false);
  VK50::TWindowStyle style(table.get());
  field->Init(style);
  field->PostChildrenInit(style);
  field->SetAllowSleeping(false);
  return field;
}

void Reference(benchmark::State& state) {
  std::unique_ptr<b2World> world = ReferenceWorld();
  for (auto _ : state) {
    world->Step(TPhysicsField::kTimeStep, TPhysicsField::kVelocityIterations, TPhysicsField::kPositionIterations);
    benchmark::DoNotOptimize(world->GetBodyList());
  }
}

void Field(benchmark::State& state, bool callbacks) {
  TPhysicsField* field = MakeField(callbacks);
  // An exact step's worth waits: after the first call each call steps once.
  field->Advance(TPhysicsField::kTimeStep);
  for (auto _ : state) {
    field->Advance(TPhysicsField::kTimeStep);
    field->UpdateEntities();
    benchmark::DoNotOptimize(field->GetWorld().GetBodyList());
  }
  field->GetParent()->RemoveChild(field);
  delete field;
}

// One reference step and one field frame at a time, from fresh worlds: the
// medians of their seconds.
std::pair<double, double> InTurns(int steps) {
  std::unique_ptr<b2World> world = ReferenceWorld();
  TPhysicsField* field = MakeField(false);
  field->Advance(TPhysicsField::kTimeStep);
  std::vector<double> reference, fieldTimes;
  using Clock = std::chrono::steady_clock;
  for (int i = 0; i < steps; ++i) {
    const auto t0 = Clock::now();
    world->Step(TPhysicsField::kTimeStep, TPhysicsField::kVelocityIterations, TPhysicsField::kPositionIterations);
    benchmark::DoNotOptimize(world->GetBodyList());
    const auto t1 = Clock::now();
    field->Advance(TPhysicsField::kTimeStep);
    field->UpdateEntities();
    benchmark::DoNotOptimize(field->GetWorld().GetBodyList());
    const auto t2 = Clock::now();
    reference.push_back(std::chrono::duration<double>(t1 - t0).count());
    fieldTimes.push_back(std::chrono::duration<double>(t2 - t1).count());
  }
  field->GetParent()->RemoveChild(field);
  delete field;
  return {MedianOf(reference), MedianOf(fieldTimes)};
}

constexpr int kStepsInTurns = 3000;

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("physics/reference", Reference)
      ->Repetitions(kRepetitions)->ReportAggregatesOnly()->UseRealTime();
  benchmark::RegisterBenchmark("physics/field", [](benchmark::State& s) { Field(s, false); })
      ->Repetitions(kRepetitions)->ReportAggregatesOnly()->UseRealTime();
  benchmark::RegisterBenchmark("physics/field_callbacks", [](benchmark::State& s) { Field(s, true); })
      ->Repetitions(kRepetitions)->ReportAggregatesOnly()->UseRealTime();
  benchmark::Initialize(&argc, argv);
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  const auto& seconds = recorder.Seconds();
  const auto reference = seconds.find("physics/reference");
  const auto field = seconds.find("physics/field");
  const auto callbacks = seconds.find("physics/field_callbacks");
  if (reference != seconds.end() && field != seconds.end() && callbacks != seconds.end() && reference->second > 0) {
    std::printf("field frame: %.3f ms, %.2f x bare Box2D (%.3f ms; goal at most 1.10); "
                "with a callback on every body %.2f x\n",
                field->second * 1e3, field->second / reference->second, reference->second * 1e3,
                callbacks->second / reference->second);
  }
  const auto [referenceStep, fieldStep] = InTurns(kStepsInTurns);
  if (referenceStep > 0)
    std::printf("steps in turns (median of %d each): reference %.3f ms, field %.3f ms, %.2f x\n", kStepsInTurns,
                referenceStep * 1e3, fieldStep * 1e3, fieldStep / referenceStep);
  return 0;
}
