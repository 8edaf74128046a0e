/*
 * Checks how resources are found, loaded, cached and turned into node trees, using real files and
 * a headless application. The fixture's tests first write small files into a temporary asset
 * folder, then start the application on it and ask its resource store for them. Templates are JSON
 * trees whose components are created by registered type name, so the test component has to be
 * registered before anything is instantiated. Where messages matter, a log capture is opened
 * before the calls, and both the returned object and the logged text are checked.
 */
#include <gtest/gtest.h>

#include "engine/Application.hpp"
#include "engine/ComponentRegistry.hpp"
#include "engine/Fields.hpp"
#include "engine/Resources.hpp"
#include "engine/backend/RasterCache.hpp"
#include "support/HeadlessApp.hpp"

using engine::Node;
using testing_support::HeadlessApp;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Holds one field of each kind the templates below fill in: number, text, list, node reference and
// component reference. The names given to the visitor are the keys used in the JSON.
struct Mover : engine::Component {
  float speed = 0;
  std::string label;
  std::vector<int> steps;
  engine::Weak<Node> target;
  engine::Weak<Mover> partner;
  bool wokeWithTarget = false;
  void Fields(engine::FieldVisitor& v) override {
    v("speed", speed);
    v("label", label);
    v("steps", steps);
    v("target", target);
    v("partner", partner);
  }
  // Records whether the reference was already bound at wake time; looking at target after
  // Instantiate returns could not tell that order.
  void OnWake() override { wokeWithTarget = static_cast<bool>(target); }
};

class Templates : public ::testing::Test {
 protected:
  // Runs before each test body, so "Mover" is known to the global registry by the time a template
  // names it.
  void SetUp() override { engine::ComponentRegistry::Global().Register<Mover>("Mover"); }
  TempDir assets;
};

TEST(ResourcePaths, UnsafePathsAreRefused) {
  struct Case {
    const char* path;
    bool ok;
  } cases[] = {{"Json/Stage/StageData", true}, {"a/./b", true},      {"", false},
               {"/etc/passwd", false},         {"../secret", false}, {"Json/../../x", false},
               {"C:/Windows", false},          {"a\\b", false},      {"a/..", false}};
  // CheckPath answers with an empty text for an accepted path. "a/.." is refused although it would
  // only lead back to the root, so the step up itself is what counts, not where it ends.
  for (auto& c : cases) EXPECT_EQ(engine::ResourceStore::CheckPath(c.path).empty(), c.ok) << c.path;
}

TEST_F(Templates, LoadsTextCachedAndRefusesEscapes) {
  WriteFile(assets.Path(), "Json/T.json", "[1]");
  // This file really exists beside the asset folder, so the failed load further down comes from
  // the path check and not from a missing file.
  WriteFile(assets.Path() / "..", "outside.json", "secret");
  HeadlessApp t(assets.Path());
  engine::log::Capture log;
  auto& store = t.App().Resources();
  auto a = store.Load<engine::TextAsset>("Json/T");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Text(), "[1]");
  EXPECT_EQ(store.Load<engine::TextAsset>("Json/T"), a);
  EXPECT_EQ(store.Load<engine::TextAsset>("json/t"), a)
      << "letter case of the path does not matter";
  // Three successful loads, one of them in another letter case, cost a single read because they
  // share one cached asset.
  EXPECT_EQ(store.LoadCount(), 1u);
  EXPECT_FALSE(store.Load<engine::TextAsset>("Json/Missing"));
  EXPECT_EQ(log.Lines().size(), 0u) << "a missing resource is no message";
  EXPECT_FALSE(store.Load<engine::TextAsset>("../outside"));
  EXPECT_TRUE(log.Contains("climbs out"));
}

TEST_F(Templates, InstantiatesTreesWithFieldsReferencesAndNesting) {
  WriteFile(assets.Path(), "Prefab/Cell.prefab.json", R"({
    "name": "Cell", "layer": "Car", "position": [1, 2, 3],
    "components": [{"type": "Mover", "speed": 1.5, "target": "Inner"}],
    "children": [{"name": "Inner"}]})");
  // Reference paths start at the template's root node. "target" names a node, while "partner"
  // names the node Slot and is bound to the Mover on it, because the field refers to a component.
  WriteFile(assets.Path(), "Prefab/Car.prefab.json", R"({
    "name": "Car",
    "components": [{"type": "Mover", "label": "汽车", "steps": [1, 2], "target": "Body/Hidden",
                    "partner": "Slot"}],
    "children": [
      {"name": "Body", "children": [{"name": "Hidden", "active": false}]},
      {"template": "Prefab/Cell", "name": "Slot", "scale": [2, 2, 2]}
    ]})");
  HeadlessApp t(assets.Path());
  auto& store = t.App().Resources();
  Node* a = store.Instantiate("Prefab/Car");
  Node* b = store.Instantiate("Prefab/Car");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b) << "each instantiation is a new live copy";
  auto* m = a->GetComponent<Mover>();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->label, "汽车");
  EXPECT_EQ(m->steps, (std::vector<int>{1, 2}));
  EXPECT_EQ(m->target.Get(), a->Find("Body/Hidden"));
  EXPECT_TRUE(m->wokeWithTarget) << "references are bound before the wake step";
  Node* slot = a->Find("Slot");
  ASSERT_TRUE(slot);
  EXPECT_EQ(m->partner.Get(), slot->GetComponent<Mover>());
  // The nested node mixes two sources: its position comes from Cell, its name and scale from the
  // entry in Car that includes it.
  EXPECT_EQ(slot->LocalPosition(), (engine::Vec3{1, 2, 3}));
  EXPECT_EQ(slot->LocalScale(), (engine::Vec3{2, 2, 2}));
  EXPECT_EQ(engine::layers::LayerToName(slot->Layer()), "Car");
  EXPECT_EQ(slot->GetComponent<Mover>()->target.Get(), slot->Find("Inner"))
      << "a nested template's references are relative to its own root";
  EXPECT_FALSE(a->Find("Body/Hidden")->ActiveInHierarchy());
}

// Faults inside a readable template are logged one by one and the rest of the tree is still built.
// A file that is not valid JSON yields no node at all.
TEST_F(Templates, BadTemplatesAreReportedWithFileAndPlace) {
  WriteFile(assets.Path(), "Prefab/Bad.prefab.json", R"({"name": "Bad",
    "components": [{"type": "Nope"}, {"type": "Mover", "speed": "fast", "target": "Missing"}],
    "children": [{"template": "Prefab/Bad"}, {"template": "Prefab/Absent"}]})");
  // The line break puts the faulty "[}" on the second line, which is the line the message has to
  // name.
  WriteFile(assets.Path(), "Prefab/Broken.prefab.json", "{\"name\": \n  [}");
  HeadlessApp t(assets.Path());
  engine::log::Capture log;
  Node* n = t.App().Resources().Instantiate("Prefab/Bad");
  ASSERT_TRUE(n) << "what can be built is built";
  EXPECT_TRUE(log.Contains(
      "Prefab/Bad.prefab.json > (root).components[0]: unknown component type \"Nope\""));
  EXPECT_TRUE(log.Contains("speed: expected a number"));
  EXPECT_TRUE(log.Contains("no node at \"Missing\""));
  EXPECT_TRUE(log.Contains("template \"Prefab/Bad\" includes itself"));
  EXPECT_TRUE(log.Contains("no template \"Prefab/Absent\""));
  EXPECT_EQ(t.App().Resources().Instantiate("Prefab/Broken"), nullptr);
  EXPECT_TRUE(log.Contains("Prefab/Broken.prefab.json: line 2"));
}

TEST_F(Templates, SelfInclusionAndDeepNodesStopWithAMessage) {
  // Ten children that each include the template: repeated to the nesting limit this
  // would be 10^16 copies.
  std::string loop = R"({"name": "Loop", "children": [)";
  // The children write the path in lower case while the file is "Prefab/Loop", so the check for
  // self-inclusion has to ignore letter case as the cache does.
  for (int i = 0; i < 10; ++i) loop += std::string(i ? "," : "") + R"({"template": "prefab/loop"})";
  WriteFile(assets.Path(), "Prefab/Loop.prefab.json", loop + "]}");
  WriteFile(assets.Path(), "Prefab/A.prefab.json", R"({"children": [{"template": "Prefab/B"}]})");
  WriteFile(assets.Path(), "Prefab/B.prefab.json", R"({"children": [{"template": "Prefab/A"}]})");
  // 100 levels of nodes in each of two templates, one inside the other.
  auto chain = [](const std::string& innermost) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += R"({"name": "n", "children": [)";
    text += innermost;
    for (int i = 0; i < 100; ++i) text += "]}";
    return text;
  };
  // Either file alone stays under the limit of 128 with about 100 levels. Only together do they
  // pass it, so the depth has to be counted across the template boundary.
  WriteFile(assets.Path(), "Prefab/Deep.prefab.json", chain(R"({"template": "Prefab/Deeper"})"));
  WriteFile(assets.Path(), "Prefab/Deeper.prefab.json", chain("{}"));
  HeadlessApp t(assets.Path());
  engine::log::Capture log;
  auto& store = t.App().Resources();

  Node* a = store.Instantiate("Prefab/Loop");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->ChildCount(), 0u);
  EXPECT_TRUE(log.Contains(
      "Prefab/Loop.prefab.json > [0].template: template \"prefab/loop\" includes itself"));
  ASSERT_TRUE(store.Instantiate("Prefab/A"));
  EXPECT_TRUE(log.Contains("template \"Prefab/A\" includes itself"))
      << "through another template too";

  Node* d = store.Instantiate("Prefab/Deep");
  ASSERT_TRUE(d);
  EXPECT_TRUE(log.Contains("nodes nested more than 128 deep"));
  int depth = 0;
  for (Node* n = d; n->ChildCount() > 0; n = n->Child(0)) ++depth;
  // The loop counts steps between nodes, so 127 steps mean 128 nodes: 100 from Deep and the first
  // 28 from Deeper. The tree is cut at the limit, not thrown away.
  EXPECT_EQ(depth, 127);
}

// A request is not done when LoadAsync returns, even for a small file. A missing resource also
// completes after the frame, with an empty result, so a waiting caller is not left hanging.
TEST_F(Templates, AsyncLoadsCompleteInALaterFrame) {
  WriteFile(assets.Path(), "Json/A.json", "{}");
  HeadlessApp t(assets.Path());
  auto op = t.App().Resources().LoadAsync("Json/A", engine::ResourceKind::Text);
  auto missing = t.App().Resources().LoadAsync("Json/None", engine::ResourceKind::Text);
  EXPECT_FALSE(op->IsDone());
  t.Frames(1);
  EXPECT_TRUE(op->IsDone());
  EXPECT_TRUE(op->Result());
  EXPECT_TRUE(missing->IsDone());
  EXPECT_FALSE(missing->Result());
}

TEST_F(Templates, SpritesKnowTheirPixelSizeAndContent) {
  const std::string svgA =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="64"></svg>)";
  WriteFile(assets.Path(), "Texture/a.svg", svgA);
  // With no width and height attributes, the size is taken from the viewBox: 30 x 40.
  WriteFile(assets.Path(), "Texture/b.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 30 40"></svg>)");
  WriteFile(assets.Path(), "Texture/c.svg", "not a picture");
  HeadlessApp t(assets.Path());
  engine::log::Capture log;
  auto a = t.App().Resources().Load<engine::Sprite>("Texture/a");
  auto b = t.App().Resources().Load<engine::Sprite>("Texture/b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Width(), 120);
  EXPECT_EQ(a->Height(), 64);
  EXPECT_EQ(b->Width(), 30);
  EXPECT_EQ(b->Height(), 40);
  // The key of its rasters kept between runs, known without reading the file again.
  EXPECT_EQ(a->Content(), engine::ContentHash(svgA));
  EXPECT_NE(a->Content(), b->Content());
  EXPECT_FALSE(t.App().Resources().Load<engine::Sprite>("Texture/c"));
  EXPECT_TRUE(log.Contains("Texture/c.svg"));
}

TEST_F(Templates, PixelPicturesLongerThanTheLimitAreRefusedBeforeDecoding) {
  // Only the header: a picture this size would take gigabytes to decode.
  auto png = [](std::uint32_t w, std::uint32_t h) {
    // The explicit length of 16 keeps the zero bytes; without it the string would end at the first
    // of them.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Both sides are written with the highest byte first, as PNG requires: 4096 becomes 00 00 10
    // 00.
    for (std::uint32_t v : {w, h})
      for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((v >> shift) & 0xff);
    return bytes + std::string("\x08\x06\0\0\0", 5);
  };
  // Exactly at the limit is still accepted, and it loads with no image data behind the header, so
  // the size is known without decoding.
  WriteFile(assets.Path(), "Texture/edge.png", png(engine::Sprite::kMaxPixelSide, 16));
  WriteFile(assets.Path(), "Texture/huge.png", png(30000, 30000));
  // This picture has only 16 x 4097 = 65552 pixels, far fewer than many accepted ones, so the
  // limit applies to each side and not to the area.
  WriteFile(assets.Path(), "Texture/tall.png", png(16, engine::Sprite::kMaxPixelSide + 1));
  HeadlessApp t(assets.Path());
  engine::log::Capture log;
  auto edge = t.App().Resources().Load<engine::Sprite>("Texture/edge");
  ASSERT_TRUE(edge);
  EXPECT_EQ(edge->Width(), engine::Sprite::kMaxPixelSide);
  EXPECT_FALSE(t.App().Resources().Load<engine::Sprite>("Texture/huge"));
  EXPECT_FALSE(t.App().Resources().Load<engine::Sprite>("Texture/tall"));
  EXPECT_TRUE(
      log.Contains("Texture/huge.png: the picture is 30000 x 30000 pixels, more than 4096"));
  EXPECT_TRUE(log.Contains("Texture/tall.png: the picture is 16 x 4097 pixels"));
}

}  // namespace
