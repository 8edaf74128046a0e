// Cost of the world layer at the sizes of a stage: the drop test's ray casts
// against a car bed and resting parcels, and a headless frame that draws the
// world's sprites with tweens and animators running.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "HeadlessPlatform.hpp"
#include "engine/Animator.hpp"
#include "engine/Application.hpp"
#include "engine/Camera.hpp"
#include "engine/Log.hpp"
#include "engine/Physics.hpp"
#include "engine/SpriteRenderer.hpp"
#include "engine/Tween.hpp"

namespace {

using engine::Node;
using engine::Vec3;

// A car bed of `columns` x `rows` cells 2 units apart, each with a picture and
// a collider on "Car", and a parcel of four cells resting on every fourth cell.
struct Stage {
  std::unique_ptr<engine::Application> app;
  std::vector<Node*> parcels;

  Stage(int columns, int rows) {
    engine::log::SetStderr(false);
    app = std::make_unique<engine::Application>(std::make_unique<engine::HeadlessPlatform>());
    engine::InstallWorld(*app);
    Node::Create("Camera")->AddComponent<engine::Camera>()->GetNode()->LocalPosition({0, 200, 0});
    int car = engine::layers::NameToLayer("Car"), ground = engine::layers::NameToLayer("Ground");
    auto sprite = std::make_shared<engine::Sprite>(200, 200, true);
    Node* bed = Node::Create("Car");
    for (int x = 0; x < columns; ++x)
      for (int z = 0; z < rows; ++z) {
        Vec3 at{2.0f * static_cast<float>(x - columns / 2), 0,
                2.0f * static_cast<float>(z - rows / 2)};
        Node* cell = Node::Create("Cell", bed);
        cell->LocalPosition(at);
        cell->AddComponent<engine::SpriteRenderer>()->SetSprite(sprite);
        Node* box = Node::Create("Box", cell);
        box->Layer(car);
        box->AddComponent<engine::BoxCollider>()->size = {2, 0.2f, 2};
        if ((x + z) % 4 != 0) continue;
        Node* parcel = Node::Create("Parcel");
        parcel->LocalPosition(at + Vec3{0, 1, 0});
        for (int i = 0; i < 4; ++i) {
          Node* pc = Node::Create("PCell", parcel);
          pc->LocalPosition({0, 0, 2.0f * static_cast<float>(i)});
          pc->Layer(ground);
          pc->AddComponent<engine::BoxCollider>()->size = {2, 0.5f, 2};
          pc->AddComponent<engine::SpriteRenderer>()->SetSprite(sprite);
        }
        parcels.push_back(parcel);
      }
    app->Frame();
  }
};

void BM_DropTestRays(benchmark::State& state) {
  Stage s(6, 8);
  unsigned mask = engine::layers::MaskOf({"Car", "Ground"});
  for (auto _ : state) {
    // One ray straight down per cell of a four-cell parcel.
    for (int i = 0; i < 4; ++i) {
      engine::Ray down{{1.0f, 50, 2.0f * static_cast<float>(i) - 3}, {0, -1, 0}};
      benchmark::DoNotOptimize(engine::Physics::RaycastAll(down, 1000, mask));
    }
  }
}
BENCHMARK(BM_DropTestRays);

void BM_WorldFrame(benchmark::State& state) {
  Stage s(6, 8);
  auto clips = engine::ClipSet::Parse(*engine::json::Parse(R"({"clips": {"Bob": {"duration": 1,
      "loop": true, "tracks": {"": {"scale": [[0, [1, 1, 1]], [0.5, [1.1, 1, 1.1]], [1, [1, 1, 1]]]}}}}})"),
                                      nullptr);
  for (Node* p : s.parcels) p->AddComponent<engine::Animator>()->SetClips(clips);
  for (auto _ : state) {
    for (Node* p : s.parcels) {
      engine::Tweens::KillOf(p);
      engine::Tweens::MoveWorld(p, p->Position() + Vec3{0, 0, 0.01f}, 0.2f);
    }
    s.app->Frame();
  }
  state.counters["sprites"] = static_cast<double>(48 + 4 * s.parcels.size());
}
BENCHMARK(BM_WorldFrame);

}  // namespace

BENCHMARK_MAIN();
