// Cost of the UI layer on a screen-sized tree: a headless frame (layout and
// drawing), the UI ray cast at a point, and a tap through pointer dispatch.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "HeadlessPlatform.hpp"
#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "engine/Ui.hpp"

namespace {

using engine::Node;

// A menu-like screen: `panels` panels stacked in a column, each holding a row
// of buttons with an image and a label.
struct Screen {
  std::unique_ptr<engine::Application> app;
  // Borrowed pointer: `app` owns the platform, so this is valid only while `app` lives.
  engine::HeadlessPlatform* platform = nullptr;
  int clicks = 0;

  // The click listeners capture `this`, so a Screen must stay where it was built; a moved one
  // would leave them counting into the old object.
  Screen(int panels, int buttonsPerPanel) {
    engine::log::SetStderr(false);
    auto p = std::make_unique<engine::HeadlessPlatform>();
    // Taken before the move below, which leaves `p` null.
    platform = p.get();
    app = std::make_unique<engine::Application>(std::move(p));
    engine::RegisterUiComponents();
    engine::InstallUi(*app);
    Node* canvas = Node::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    float rowHeight = 1920.0f / static_cast<float>(panels);
    for (int i = 0; i < panels; ++i) {
      Node* panel = Node::Create("Panel" + std::to_string(i), canvas);
      auto* rt = panel->AddComponent<engine::RectTransform>();
      rt->Anchors({0, 0}, {1, 0});
      rt->Pivot({0.5f, 0});
      rt->SizeDelta({0, rowHeight});
      rt->AnchoredPosition({0, rowHeight * static_cast<float>(i)});
      panel->AddComponent<engine::Image>();
      float w = 1080.0f / static_cast<float>(buttonsPerPanel);
      for (int j = 0; j < buttonsPerPanel; ++j) {
        Node* b = Node::Create("btn_" + std::to_string(j), panel);
        auto* brt = b->AddComponent<engine::RectTransform>();
        brt->Anchors({0, 0}, {0, 1});
        brt->Pivot({0, 0.5f});
        // With ten buttons w is 108, so each is 100 wide and starts 4 into its slot: button 5
        // spans 544 to 644. Stretched vertical anchors turn the -8 into a height 8 less than the
        // panel's.
        brt->SizeDelta({w - 8, -8});
        brt->AnchoredPosition({w * static_cast<float>(j) + 4, 0});
        b->AddComponent<engine::Image>();
        b->AddComponent<engine::Button>()->OnClick().AddListener([this] { ++clicks; });
        Node* label = Node::Create("txt_Label", b);
        label->AddComponent<engine::RectTransform>()->FillParent();
        label->AddComponent<engine::Text>()->SetText("按钮 " + std::to_string(j));
      }
    }
    // Runs one frame up front to keep first-time work out of the timed loops; the ray cast
    // benchmark runs no other frame, so it depends on this one for its layout.
    app->Frame();
  }
};

void BM_UiFrame(benchmark::State& state) {
  Screen s(static_cast<int>(state.range(0)), 10);
  for (auto _ : state) s.app->Frame();
  // Read after the loop, so it describes the last frame and costs no measured time.
  state.counters["drawn"] = static_cast<double>(s.platform->Recorder().LastFrame().size());
}
BENCHMARK(BM_UiFrame)->Arg(4)->Arg(20)->Arg(40);

void BM_UiRaycast(benchmark::State& state) {
  Screen s(static_cast<int>(state.range(0)), 10);
  for (auto _ : state) benchmark::DoNotOptimize(engine::RaycastUi({540, 960}));
}
BENCHMARK(BM_UiRaycast)->Arg(4)->Arg(20)->Arg(40);

void BM_UiTap(benchmark::State& state) {
  Screen s(20, 10);
  using Type = engine::PlatformEvent::Type;
  for (auto _ : state) {
    // Both events are queued ahead of a single frame, so each iteration times a whole tap plus
    // that frame's layout and drawing.
    s.platform->Inject({Type::PointerDown, 0, {600, 1000}});
    s.platform->Inject({Type::PointerUp, 0, {600, 1000}});
    s.app->Frame();
  }
  // Catches a layout change that moves the buttons away from the tapped point; one click in the
  // whole run is enough to pass.
  if (s.clicks == 0) state.SkipWithError("the taps reached no button");
}
BENCHMARK(BM_UiTap);

}  // namespace

BENCHMARK_MAIN();
