/*
 * Runs the UI over the scene tree: lays canvases out, finds what lies under a point, turns
 * platform pointer events into presses, clicks and drags, and draws. Canvases puts the registered
 * canvases in back-to-front order; Draw follows it and Raycast walks it backwards, so the first
 * hit is the one drawn on top. Down fixes which nodes get a press's events, and the press stays in
 * presses_ under its pointer id until Up or a pause takes it out. Nodes and canvases are held
 * weakly between events, since handlers may change the tree. Hit tests and drawing both read
 * laid-out rects, so layout comes first in each.
 */
#include <algorithm>

#include "UiInternal.hpp"
#include "engine/ComponentRegistry.hpp"
#include "engine/Log.hpp"
#include "engine/Ui.hpp"
#include "engine/Widgets.hpp"

namespace engine {

namespace {

// Position of a node in the depth-first walk of the scene: the sibling index
// at each level, the scene's own nodes before the persistent ones.
std::vector<std::size_t> SceneOrder(const Node* node) {
  // Collected leaf first, then reversed, so that comparing two keys goes from the root down. The
  // second child of the scene's first top node gives {0, 0, 1}; the same place under the
  // persistent root gives {1, 0, 1} and sorts later. A parent's key is a prefix of its children's
  // and sorts before them.
  std::vector<std::size_t> key;
  const Node* n = node;
  for (; n && n->Parent(); n = n->Parent()) key.push_back(n->SiblingIndex());
  Scene* scene = node ? node->GetScene() : nullptr;
  key.push_back(scene && n == scene->PersistentRoot() ? 1 : 0);
  std::reverse(key.begin(), key.end());
  return key;
}

bool Running(const Component& c) {
  return c.IsActiveAndEnabled() && !c.IsDestroyPending();
}

// RaycastTree asks this before going down, so one running group that lets rays through takes its
// whole subtree out of hit testing.
bool StopsRaycasts(const Node& n) {
  for (auto& c : n.Components())
    if (auto* g = dynamic_cast<CanvasGroup*>(c.get()); g && Running(*g) && !g->BlocksRaycasts())
      return true;
  return false;
}

// Children before the node's own components, and both last to first: the reverse of DrawTree, so
// hits come out topmost first. `p` is in canvas units, and the canvas must already be laid out.
void RaycastTree(Node& n, Vec2 p, Canvas* canvas, std::vector<UiHit>& out) {
  if (!n.ActiveInHierarchy() || StopsRaycasts(n)) return;
  auto& children = n.Children();
  for (std::size_t i = children.size(); i-- > 0;) RaycastTree(*children[i], p, canvas, out);
  auto& components = n.Components();
  for (std::size_t i = components.size(); i-- > 0;) {
    auto* e = dynamic_cast<UiElement*>(components[i].get());
    if (!e || !Running(*e) || !e->RaycastTarget()) continue;
    if (e->GetRect() && QuadContains(e->HitCorners(), p)) out.push_back({&n, n.Layer(), e, canvas, p});
  }
}

// `kinds` is a mask; sharing one bit with a running handler is enough.
bool Handles(const Node& n, unsigned kinds) {
  for (auto& c : n.Components())
    if (auto* h = dynamic_cast<PointerHandler*>(c.get());
        h && Running(*c) && (h->PointerKinds() & kinds))
      return true;
  return false;
}

// The nearest node from `from` up to `stop` (inclusive) that takes one of `kinds`.
Node* HandlerNode(Node* from, unsigned kinds, const Node* stop) {
  // A node that is not interactable is passed over, not a barrier: the search goes on with its
  // parent. `stop` is compared after the test, so it can be the answer itself.
  for (Node* n = from; n; n = n->Parent()) {
    if (CanvasGroup::InteractableAt(n) && Handles(*n, kinds)) return n;
    if (n == stop) break;
  }
  return nullptr;
}

// `kind` must be a single bit, as the switch compares it whole. Activity and interactability are
// checked again here because they may have changed since the press chose the node; a button
// disabled while held gets no up or click.
void Deliver(Node* node, unsigned kind, const PointerEvent& e) {
  if (!node || !node->ActiveInHierarchy() || !CanvasGroup::InteractableAt(node)) return;
  // A copy of the list, so a handler that adds or removes components does not upset the loop.
  // Running is asked for each in turn, so one disabled by an earlier handler is left out.
  auto components = node->Components();
  for (auto& c : components) {
    auto* h = dynamic_cast<PointerHandler*>(c.get());
    if (!h || !Running(*c) || !(h->PointerKinds() & kind)) continue;
    GuardedCall(c->TypeName(), "pointer event", [&] {
      switch (kind) {
        case pointer::kDown:
          h->OnPointerDown(e);
          break;
        case pointer::kUp:
          h->OnPointerUp(e);
          break;
        case pointer::kClick:
          h->OnPointerClick(e);
          break;
        case pointer::kDragBegin:
          h->OnDragBegin(e);
          break;
        case pointer::kDrag:
          h->OnDrag(e);
          break;
        case pointer::kDragEnd:
          h->OnDragEnd(e);
          break;
        case pointer::kPressLeave:
          h->OnPressLeave(e);
          break;
        case pointer::kPressReturn:
          h->OnPressReturn(e);
          break;
        default:
          break;
      }
    });
  }
}

}  // namespace

// ---- layout ----

// Lays out a subtree top-down, handing each rect its parent's rect. A canvas's
// own node gets the canvas size.
void UiSystem::LayoutTree(Node& n, const Rect& parent, const Vec2* canvasSize) {
  if (!n.ActiveInHierarchy()) return;
  // A node without a RectTransform hands its children this empty rect, not its parent's.
  Rect mine{};
  if (auto* rt = n.GetComponent<RectTransform>()) mine = rt->LayoutIn(parent, canvasSize);
  for (auto& child : n.Children()) LayoutTree(*child, mine, nullptr);
}

void UiSystem::LayoutCanvas(Canvas& canvas) {
  // The fit is taken from the screen at each call, so a resize shows at the next layout.
  Vec2 size = FitCanvas(app_.GetPlatform().Screen()).size;
  LayoutTree(*canvas.GetNode(), {}, &size);
}

// ---- installation ----

UiSystem& UiSystem::Install(Application& app) {
  // Installing again gives back the system already there, with its canvases and presses.
  if (auto* s = app.FindSystem<UiSystem>()) return *s;
  auto s = std::make_shared<UiSystem>(app);
  app.AddSystem(s);
  return *s;
}

// Null when no application is current or it has no UI system; the free functions here then do
// nothing or return nothing.
UiSystem* UiSystem::Find() {
  return Application::HasCurrent() ? Application::Current().FindSystem<UiSystem>() : nullptr;
}

UiSystem& InstallUi(Application& app) {
  return UiSystem::Install(app);
}

std::vector<UiHit> RaycastUi(Vec2 screenPoint) {
  auto* ui = UiSystem::Find();
  return ui ? ui->Raycast(screenPoint) : std::vector<UiHit>{};
}

void RegisterUiComponents() {
  auto& r = ComponentRegistry::Global();
  r.Register<Canvas>("Canvas");
  r.Register<RectTransform>("RectTransform");
  r.Register<Image>("Image");
  r.Register<Text>("Text");
  r.Register<Button>("Button");
  r.Register<Toggle>("Toggle");
  r.Register<ToggleSet>("ToggleSet");
  r.Register<Slider>("Slider");
  r.Register<CanvasGroup>("CanvasGroup");
}

// ---- canvases ----

void UiSystem::AddCanvas(Canvas* canvas) {
  // Dead entries are dropped on the way, so the list does not fill up with canvases that are gone.
  // Adding one twice keeps a single entry.
  std::erase_if(canvases_, [](auto& w) { return !w; });
  for (auto& w : canvases_)
    if (w.Get() == canvas) return;
  canvases_.emplace_back(canvas);
}

void UiSystem::RemoveCanvas(Canvas* canvas) {
  std::erase_if(canvases_, [&](auto& w) { return !w || w.Get() == canvas; });
}

// Built anew at each call, so a changed sort order or a moved node counts at once. Canvases that
// are not roots are left out: the tree walks reach them through the nodes above.
std::vector<Canvas*> UiSystem::Canvases(bool beforeWorld) const {
  struct Entry {
    Canvas* canvas;
    std::vector<std::size_t> order;
  };
  std::vector<Entry> list;
  for (auto& w : canvases_) {
    Canvas* c = w.Get();
    if (c && Running(*c) && c->BeforeWorld() == beforeWorld && c->IsRoot())
      list.push_back({c, SceneOrder(c->GetNode())});
  }
  // The sort order decides first, the place in the scene only on a tie: orders 1, 0, 0 with keys
  // {0,0}, {0,2}, {0,1} come out as the third, the second, the first.
  std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
    if (a.canvas->SortOrder() != b.canvas->SortOrder())
      return a.canvas->SortOrder() < b.canvas->SortOrder();
    return a.order < b.order;
  });
  std::vector<Canvas*> out;
  for (auto& e : list) out.push_back(e.canvas);
  return out;
}

void UiSystem::LayoutAll() {
  for (bool before : {true, false})
    for (Canvas* c : Canvases(before)) LayoutCanvas(*c);
}

// ---- ray cast ----

std::vector<UiHit> UiSystem::Raycast(Vec2 screenPoint) {
  std::vector<UiHit> hits;
  Vec2 p = FitCanvas(app_.GetPlatform().Screen()).ToCanvas(screenPoint);
  // Canvases in front of the world are asked before those behind it, each group from its last
  // drawn to its first.
  for (bool before : {false, true}) {
    auto canvases = Canvases(before);
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
      LayoutCanvas(**it);
      RaycastTree(*(*it)->GetNode(), p, *it, hits);
    }
  }
  return hits;
}

// ---- pointer dispatch ----

void UiSystem::PointerEvents(const std::vector<PlatformEvent>& events) {
  using Type = PlatformEvent::Type;
  // One layout for the whole batch, and none when it holds no pointer events. Moves in a drag cast
  // no ray, so without this their handlers could meet outdated rects.
  bool laidOut = false;
  for (const auto& e : events) {
    if (!laidOut &&
        (e.type == Type::PointerDown || e.type == Type::PointerMove || e.type == Type::PointerUp)) {
      LayoutAll();
      laidOut = true;
    }
    switch (e.type) {
      case Type::PointerDown:
        Down(e.pointer, e.position);
        break;
      case Type::PointerMove:
        Move(e.pointer, e.position);
        break;
      case Type::PointerUp:
        Up(e.pointer, e.position);
        break;
      case Type::Pause: {
        // Going to the background ends every press, without clicks.
        auto presses = std::move(presses_);
        // Emptied before anything is delivered, so handlers find no press under way. Passing
        // lastScreen below makes the delta zero.
        presses_.clear();
        for (auto& [id, p] : presses) {
          PointerEvent ev = MakeEvent(id, p, p.lastScreen);
          Deliver(p.upNode.Get(), pointer::kUp, ev);
          if (p.dragging) Deliver(p.dragNode.Get(), pointer::kDragEnd, ev);
        }
        break;
      }
      default:
        break;
    }
  }
}

// The delta runs from p.lastScreen, so the event must be made before that is moved on: from (10,
// 10) to (13, 14) it is (3, 4). position is in screen units, canvasPosition in canvas units.
PointerEvent UiSystem::MakeEvent(int pointer, const Press& p, Vec2 screen) const {
  PointerEvent e;
  e.pointer = pointer;
  e.position = screen;
  e.pressPosition = p.pressScreen;
  e.delta = screen - p.lastScreen;
  e.canvasPosition = FitCanvas(app_.GetPlatform().Screen()).ToCanvas(screen);
  e.pressed = p.hit;
  e.dragging = p.dragging;
  return e;
}

void UiSystem::Down(int pointer, Vec2 screen) {
  // A second down without an up between ends the old press where it was last seen, which can still
  // click.
  if (auto it = presses_.find(pointer); it != presses_.end()) Up(pointer, it->second.lastScreen);
  Press p;
  p.pressScreen = p.lastScreen = screen;
  auto hits = Raycast(screen);
  if (!hits.empty()) {
    Node* top = hits.front().node;
    const Node* stop = hits.front().canvas->GetNode();
    // Each kind looks for its own handler, so a press on a button inside a draggable panel can
    // click the button and drag the panel. Only the topmost hit is followed; what lies beneath it
    // gets nothing.
    p.hit = Weak<Node>(top);
    p.downNode = Weak<Node>(HandlerNode(top, pointer::kDown, stop));
    p.upNode = Weak<Node>(HandlerNode(top, pointer::kUp, stop));
    p.clickNode = Weak<Node>(HandlerNode(top, pointer::kClick, stop));
    p.dragNode = Weak<Node>(HandlerNode(top, pointer::kAnyDrag, stop));
    p.overNode = Weak<Node>(HandlerNode(top, pointer::kPressOver, stop));
  }
  // Kept even when nothing was hit, with its nodes null. The event below is made from the local
  // copy, so a handler may change presses_.
  presses_[pointer] = p;
  Deliver(p.downNode.Get(), pointer::kDown, MakeEvent(pointer, p, screen));
}

void UiSystem::Move(int pointer, Vec2 screen) {
  auto it = presses_.find(pointer);
  if (it == presses_.end()) return;  // hovering
  Press& p = it->second;
  PointerEvent ev = MakeEvent(pointer, p, screen);
  p.lastScreen = screen;
  if (Node* drag = p.dragNode.Get()) {
    bool began = false;
    if (!p.dragging) {
      CanvasFit fit = FitCanvas(app_.GetPlatform().Screen());
      // Straight distance from where the press began, in canvas units, so the threshold does not
      // depend on the screen's scale. It must be exceeded: with a threshold of 10, a move of
      // exactly 10 starts nothing.
      float moved = (fit.ToCanvas(screen) - fit.ToCanvas(p.pressScreen)).Length();
      if (moved > dragThreshold_) {
        p.dragging = true;
        // The event was made before the drag began, so its flag is set by hand. The same event
        // then serves both drag begin and the first drag, its delta covering only the latest step.
        ev.dragging = true;
        began = true;
      }
    }
    if (p.dragging) {
      // Handlers may end presses: the press is looked up again afterwards.
      if (began) Deliver(drag, pointer::kDragBegin, ev);
      Deliver(drag, pointer::kDrag, ev);
      it = presses_.find(pointer);
      if (it == presses_.end()) return;
    }
  }
  Press& q = it->second;
  Node* over = q.overNode.Get();
  // During a drag `now` stays false, so a press still over its node gets one leave and no return
  // after it.
  if (!over || (q.dragging && !q.over)) return;
  bool now = false;
  if (!q.dragging) {
    auto hits = Raycast(screen);
    // A hit on a descendant counts, so moving from a button's face onto its label is not a leave.
    now = !hits.empty() && (hits.front().node == over || hits.front().node->IsChildOf(over));
  }
  if (now == q.over) return;
  // Recorded before delivery, as the handler may end the press and leave `q` dangling.
  q.over = now;
  Deliver(over, now ? pointer::kPressReturn : pointer::kPressLeave, ev);
}

void UiSystem::Up(int pointer, Vec2 screen) {
  auto it = presses_.find(pointer);
  if (it == presses_.end()) return;
  // Copied out and erased before any handler runs, so none of them can end this press a second
  // time.
  Press p = it->second;
  presses_.erase(it);
  PointerEvent ev = MakeEvent(pointer, p, screen);
  // Whether the release is over the element that would be clicked, seen
  // before any handler changes the screen.
  bool overClickTarget = false;
  Node* click = p.clickNode.Get();
  if (click && !p.dragging) {
    auto hits = Raycast(screen);
    overClickTarget =
        !hits.empty() && (hits.front().node == click || hits.front().node->IsChildOf(click));
  }
  // Up comes first, then either drag end or click, not both. The weak pointers are read again for
  // the second event, so a node gone by then is skipped.
  Deliver(p.upNode.Get(), pointer::kUp, ev);
  if (p.dragging)
    Deliver(p.dragNode.Get(), pointer::kDragEnd, ev);
  else if (overClickTarget)
    Deliver(p.clickNode.Get(), pointer::kClick, ev);
}

// ---- drawing ----

void UiSystem::Draw(Renderer& renderer, DrawPhase phase) {
  if (phase != DrawPhase::BackCanvases && phase != DrawPhase::FrontCanvases) return;
  UiDrawContext context;
  context.renderer = &renderer;
  context.canvasScale = FitCanvas(app_.GetPlatform().Screen()).scale;
  for (Canvas* c : Canvases(phase == DrawPhase::BackCanvases)) {
    // Laid out just before drawing, so changes made since the pointer events are seen.
    LayoutCanvas(*c);
    DrawTree(*c->GetNode(), context);
  }
}

// `ctx` is a copy per node: changes reach the descendants but not the siblings. Group alphas
// multiply, so 0.5 inside 0.5 draws at 0.25, and at zero the whole subtree is skipped.
void UiSystem::DrawTree(Node& n, UiDrawContext ctx) {
  if (!n.ActiveInHierarchy()) return;
  for (auto& c : n.Components())
    if (auto* g = dynamic_cast<CanvasGroup*>(c.get()); g && Running(*g)) ctx.alpha *= g->Alpha();
  if (ctx.alpha <= 0) return;
  // Reset at every node, so a button's tint colours the elements on its own node only, while the
  // shrink below carries on to its children. The first running button decides.
  ctx.stateTint = Color::White();
  for (auto& c : n.Components()) {
    auto* b = dynamic_cast<Button*>(c.get());
    if (!b || !Running(*b)) continue;
    if (!b->IsInteractable()) {
      if (b->DisabledColor()) ctx.stateTint = *b->DisabledColor();
    } else if (b->IsPressed()) {
      ctx.stateTint = Button::kPressedTint;
      if (auto* rt = n.GetComponent<RectTransform>()) {
        // Shrink the button and what it holds about its centre.
        auto corners = rt->CornersAsLaidOut();
        Vec2 centre = (corners[0] + corners[2]) * 0.5f;
        float s = b->PressedScale();
        // Keeps the centre in place: at scale 1, a centre at 100 and s = 0.9 add 10 to the offset,
        // and 10 + 100 * 0.9 is 100 again. It needs the scale from before this button, so it goes
        // ahead of the next line.
        ctx.offset = ctx.offset + (centre - centre * s) * ctx.scale;
        ctx.scale *= s;
      }
    }
    break;
  }
  for (auto& c : n.Components())
    if (auto* e = dynamic_cast<UiElement*>(c.get()); e && Running(*e)) e->DrawUi(ctx);
  for (auto& child : n.Children()) DrawTree(*child, ctx);
}

// ---- preparing ----

namespace {

// Hands the pictures a drawing pass would draw to a renderer's Prepare instead.
class Preparer final : public Renderer {
 public:
  explicit Preparer(Renderer& target) : target_(target) {}
  // Size and text measuring go to the real renderer, so elements work out the same geometry as in
  // a real draw.
  Vec2 OutputSize() const override { return target_.OutputSize(); }
  void BeginFrame(Color) override {}
  void DrawSprite(const SpriteDraw& d) override {
    if (d.sprite) target_.Prepare(d);
  }
  void DrawText(const TextDraw&) override {}
  Vec2 MeasureText(const std::string& text, const TextStyle& style, float maxWidth) override {
    return target_.MeasureText(text, style, maxWidth);
  }
  void EndFrame() override {}
  bool SaveScreenshot(const std::filesystem::path&) override { return false; }

 private:
  Renderer& target_;
};

}  // namespace

void UiSystem::Prepare(Node& root, Renderer& renderer) {
  Preparer preparer(renderer);
  UiDrawContext context;
  context.renderer = &preparer;
  // The same scale as in Draw, so pictures are prepared at the size they will be drawn.
  context.canvasScale = FitCanvas(app_.GetPlatform().Screen()).scale;
  PrepareTree(root, context);
}

// Inactive nodes are walked too, so a hidden screen's pictures can be ready before it is shown.
// That is why images are tested with Enabled and not Running, which is false under an inactive
// node. Alpha and button states are ignored.
void UiSystem::PrepareTree(Node& n, const UiDrawContext& ctx) {
  if (n.IsDestroyPending()) return;
  // Laid out here: the frame loop lays out only what is active.
  if (auto* rt = n.GetComponent<RectTransform>()) rt->Layout();
  for (auto& c : n.Components())
    if (auto* image = dynamic_cast<Image*>(c.get()); image && image->Enabled()) image->DrawUi(ctx);
  for (auto& child : n.Children()) PrepareTree(*child, ctx);
}

void PrepareUi(Node& root) {
  if (UiSystem* ui = UiSystem::Find())
    ui->Prepare(root, Application::Current().GetPlatform().GetRenderer());
}

}  // namespace engine
