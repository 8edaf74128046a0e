/*
 * Draws the sprites of the scene and persistent trees in two phases, below and above the canvases.
 * Each phase collects its active renderers, sorts them, and submits those whose projected quad
 * touches the clip area. A separate walk, PrepareSprites, passes a tree's sprites to the
 * renderer's Prepare without drawing them.
 */
#include "WorldDraw.hpp"

#include <algorithm>
#include <vector>

#include "engine/Camera.hpp"
#include "engine/Node.hpp"
#include "engine/SpriteRenderer.hpp"

namespace engine::world {

namespace {

struct Entry {
  SpriteRenderer* renderer;
  int order;
  float height;
  std::size_t sequence;
};

// An inactive or dying node takes its whole subtree with it. The sequence is the index in out, so
// it keeps counting across both roots and a parent comes before its children.
void Collect(Node* node, bool overCanvases, std::vector<Entry>& out) {
  if (!node->ActiveInHierarchy() || node->IsDestroyPending()) return;
  for (auto& c : node->Components())
    if (auto* r = dynamic_cast<SpriteRenderer*>(c.get());
        r && r->IsActiveAndEnabled() && r->overCanvases == overCanvases)
      out.push_back({r, r->order, node->Position().y, out.size()});
  for (auto& child : node->Children()) Collect(child.get(), overCanvases, out);
}

// Tests the bounding box of the quad, so a rotated sprite near a corner may pass although it is
// not visible. Touching an edge counts as inside.
bool OutsideView(const SpriteDraw& d, const Rect& vp) {
  float minX = d.corners[0].x, maxX = minX, minY = d.corners[0].y, maxY = minY;
  for (const Vec2& c : d.corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  return maxX < vp.x || minX > vp.x + vp.w || maxY < vp.y || minY > vp.y + vp.h;
}

}  // namespace

void WorldDrawSystem::Draw(Renderer& renderer, DrawPhase phase) {
  if (phase != DrawPhase::World && phase != DrawPhase::OverCanvases) return;
  const bool over = phase == DrawPhase::OverCanvases;
  // Only the World phase resets the count, and OverCanvases adds to it: 30 and then 5 gives 35.
  // The reset precedes the camera check, so a frame without a camera counts 0.
  if (!over) lastCount_ = 0;
  Camera* camera = Camera::Main();
  if (!camera) return;
  ScreenSize ss = Application::Current().GetPlatform().Screen();
  Vec2 screen{static_cast<float>(ss.width), static_cast<float>(ss.height)};
  Rect viewport = Camera::ViewportFor(screen);
  Rect clip = over ? Rect{0, 0, screen.x, screen.y} : viewport;

  std::vector<Entry> entries;
  Scene& scene = Application::Current().GetScene();
  Collect(scene.Root(), over, entries);
  Collect(scene.PersistentRoot(), over, entries);
  // Later entries are submitted later: lower order first, then lower height. std::sort is not
  // stable, so the sequence settles ties and keeps equal sprites from swapping between frames.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.order != b.order) return a.order < b.order;
    if (a.height != b.height) return a.height < b.height;
    return a.sequence < b.sequence;
  });
  for (auto& e : entries) {
    SpriteDraw draw;
    if (!e.renderer->MakeDraw(*camera, screen, draw) || OutsideView(draw, clip)) continue;
    // Points to a local, so it is valid only until Draw returns.
    draw.clip = &clip;
    renderer.DrawSprite(draw);
    ++lastCount_;
  }
}

}  // namespace engine::world

namespace engine {

namespace {
// Checks only the component's own Enabled flag, so sprites under inactive nodes are prepared too,
// for both phases and without a view test. MakeDraw still leaves out fully transparent ones.
void PrepareTree(Node& node, const Camera& camera, Vec2 screen, Renderer& renderer) {
  if (node.IsDestroyPending()) return;
  for (auto& c : node.Components())
    if (auto* r = dynamic_cast<SpriteRenderer*>(c.get()); r && r->Enabled()) {
      SpriteDraw draw;
      if (r->MakeDraw(camera, screen, draw)) renderer.Prepare(draw);
    }
  for (auto& child : node.Children()) PrepareTree(*child, camera, screen, renderer);
}
}  // namespace

void PrepareSprites(Node& root) {
  Camera* camera = Camera::Main();
  if (!camera || !Application::HasCurrent()) return;
  Application& app = Application::Current();
  ScreenSize ss = app.GetPlatform().Screen();
  PrepareTree(root, *camera, {static_cast<float>(ss.width), static_cast<float>(ss.height)},
              app.GetPlatform().GetRenderer());
}

}  // namespace engine

namespace engine::world {

void EnsureWorldDrawSystem() {
  if (!Application::HasCurrent()) return;
  Application& app = Application::Current();
  if (!app.FindSystem<WorldDrawSystem>()) app.AddSystem(std::make_shared<WorldDrawSystem>());
}

std::string NodePath(const Node* node) {
  if (!node) return "(no node)";
  // The top node's name is omitted unless the node is that one: Root/Level/Enemy gives
  // "Level/Enemy".
  std::string path = node->Name();
  for (const Node* p = node->Parent(); p && p->Parent(); p = p->Parent())
    path = p->Name() + "/" + path;
  return path;
}

}  // namespace engine::world
