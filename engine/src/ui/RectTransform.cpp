/*
 * Places a node's rectangle within its parent's, using anchors, pivot and size delta, and tests
 * points against the result. The node's own position is what is stored; the anchored position is
 * its distance from the anchor point last used. LayoutIn does the central work, and although const
 * it moves nodes and updates the remembered layout state. Setters that change anchors, pivot or
 * size lay out before the change, to settle the old state, and again after it, then pass the
 * result down to the children.
 */
#include "engine/RectTransform.hpp"

#include <vector>

#include "UiInternal.hpp"
#include "engine/Canvas.hpp"
#include "engine/Fields.hpp"
#include "engine/Node.hpp"
#include "engine/Scene.hpp"

namespace engine {

namespace {
Vec2 Mul(Vec2 a, Vec2 b) {
  return {a.x * b.x, a.y * b.y};
}
Vec2 Xy(Vec3 v) {
  return {v.x, v.y};
}
}  // namespace

const RectTransform::Links& RectTransform::LinksNow() const {
  const std::uint64_t stamp = Scene::TreeEdits();
  // The stamp is compared first, so links found before a tree edit are not followed.
  bool stale = links_.stamp != stamp || (links_.canvas && links_.canvas->IsDestroyPending()) ||
               (links_.parent && links_.parent->IsDestroyPending());
  if (stale) {
    Node* n = GetNode();
    Node* parent = n ? n->Parent() : nullptr;
    links_.canvas = n ? n->GetComponent<Canvas>() : nullptr;
    links_.parent = parent ? parent->GetComponent<RectTransform>() : nullptr;
    links_.stamp = stamp;
  }
  return links_;
}

// Has a value only for an enabled root canvas; other methods use this to tell whether the screen
// decides the size.
std::optional<Vec2> RectTransform::CanvasSize() const {
  Node* n = GetNode();
  if (!n) return std::nullopt;
  auto* canvas = LinksNow().canvas;
  if (!canvas || !canvas->IsActiveAndEnabled() || !canvas->IsRoot()) return std::nullopt;
  return canvas->Size();
}

// Without a RectTransform on the direct parent the rect is empty, so anchors add nothing and the
// size is sizeDelta_ alone.
engine::Rect RectTransform::ParentRect() const {
  Node* n = GetNode();
  if (!n || !n->Parent()) return {};
  if (auto* rt = LinksNow().parent) return rt->Rect();
  return {};
}

// The pivot picks the point between the two anchors. For parent {-50, -50, 100, 100}, anchors 0
// and 1 and pivot 0.5, it is (0, 0).
Vec2 RectTransform::AnchorPoint(const engine::Rect& parent) const {
  Vec2 t = anchorMin_ + Mul(anchorMax_ - anchorMin_, pivot_);
  return Vec2{parent.x, parent.y} + Mul(Vec2{parent.w, parent.h}, t);
}

Vec2 RectTransform::Size() const {
  if (auto canvas = CanvasSize()) return *canvas;
  // The first layout turns these offsets into sizeDelta_, which the sum below needs.
  if (pendingOffsetMin_ || pendingOffsetMax_) Layout();  // template offsets still waiting
  engine::Rect p = ParentRect();
  return Mul(Vec2{p.w, p.h}, anchorMax_ - anchorMin_) + sizeDelta_;
}

engine::Rect RectTransform::Rect() const {
  Vec2 s = Size();
  // In the node's own space the pivot is the origin: size 100 by 40 with pivot 0.5 gives {-50,
  // -20, 100, 40}.
  return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

void RectTransform::Layout() const {
  auto canvas = CanvasSize();
  LayoutIn(canvas ? engine::Rect{} : ParentRect(), canvas ? &*canvas : nullptr);
}

engine::Rect RectTransform::LayoutIn(const engine::Rect& parent, const Vec2* canvasSize) const {
  Node* n = GetNode();
  if (!n) return {};
  if (canvasSize) {
    // A root canvas covers the screen: its pivot sits at pivot * size.
    sizeDelta_ = *canvasSize;
    Vec3 world = n->Position();
    Vec3 want{pivot_.x * canvasSize->x, pivot_.y * canvasSize->y, world.z};
    // Written only if different, so repeated layouts leave a settled node alone.
    if (world.x != want.x || world.y != want.y) n->Position(want);
    laidOut_ = true;
    laidParent_ = n->Parent();
    anchorPointUsed_ = {};
    pendingAnchored_.reset();
    pendingOffsetMin_.reset();
    pendingOffsetMax_.reset();
    laidRect_ = {-pivot_.x * canvasSize->x, -pivot_.y * canvasSize->y, canvasSize->x,
                 canvasSize->y};
    return laidRect_;
  }
  Vec2 anchor = AnchorPoint(parent);
  Vec3 local = n->LocalPosition();
  if (!laidOut_) {
    laidOut_ = true;
    laidParent_ = n->Parent();
    anchorPointUsed_ = anchor;
    // A node placed by its own position keeps that place; one left at its
    // parent's origin starts at anchored position (0, 0).
    bool placed = local.x != 0 || local.y != 0;
    // A waiting anchored position wins over the node's own place.
    Vec2 anchored = pendingAnchored_ ? *pendingAnchored_ : placed ? Xy(local) - anchor : Vec2{};
    // An offset that wasn't given is worked out from the current size. Offsets (10, 10) and (110,
    // 50) with pivot 0.5 give size delta (100, 40) and anchored position (60, 30).
    if (pendingOffsetMin_ || pendingOffsetMax_) {
      Vec2 lo = pendingOffsetMin_ ? *pendingOffsetMin_ : anchored - Mul(sizeDelta_, pivot_);
      Vec2 hi =
          pendingOffsetMax_ ? *pendingOffsetMax_ : anchored + Mul(sizeDelta_, Vec2{1, 1} - pivot_);
      sizeDelta_ = hi - lo;
      anchored = lo + Mul(sizeDelta_, pivot_);
    }
    pendingAnchored_.reset();
    pendingOffsetMin_.reset();
    pendingOffsetMax_.reset();
    Vec2 place = anchor + anchored;
    if (place.x != local.x || place.y != local.y) n->LocalPosition({place.x, place.y, local.z});
  } else if (n->Parent() != laidParent_) {
    // Re-parented: the node keeps the local position it has now.
    laidParent_ = n->Parent();
    // Taken over without a shift; otherwise the next layout would move the node by the gap between
    // the old and new parents' anchor points.
    anchorPointUsed_ = anchor;
  } else if (anchor.x != anchorPointUsed_.x || anchor.y != anchorPointUsed_.y) {
    // Only the difference is added, which keeps the anchored position: an anchor going from x 50
    // to 80 moves the node by 30.
    Vec2 shift = anchor - anchorPointUsed_;
    anchorPointUsed_ = anchor;
    n->LocalPosition({local.x + shift.x, local.y + shift.y, local.z});
  }
  Vec2 size = Mul(Vec2{parent.w, parent.h}, anchorMax_ - anchorMin_) + sizeDelta_;
  laidRect_ = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
  return laidRect_;
}

void RectTransform::LayoutChain() const {
  std::vector<const RectTransform*> chain;
  for (Node* n = GetNode(); n; n = n->Parent())
    if (auto* rt = n->GetComponent<RectTransform>()) chain.push_back(rt);
  // Collected from the node upwards and run in reverse, so ancestors settle first.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Layout();
}

void RectTransform::LayoutChildren() const {
  Node* n = GetNode();
  if (!n) return;
  // A child without a RectTransform ends its branch: rects below it see an empty parent rect and
  // don't depend on this size.
  for (auto& child : n->Children())
    if (auto* rt = child->GetComponent<RectTransform>()) {
      rt->Layout();
      rt->LayoutChildren();
    }
}

void RectTransform::AnchorMin(Vec2 v) {
  Anchors(v, anchorMax_);
}
void RectTransform::AnchorMax(Vec2 v) {
  Anchors(anchorMin_, v);
}

void RectTransform::Anchors(Vec2 min, Vec2 max) {
  // Settles the node against the old anchors, so that the second layout sees the change as a
  // shift.
  Layout();
  anchorMin_ = min;
  anchorMax_ = max;
  Layout();  // keeps the anchored position: the node moves with the anchor point
  LayoutChildren();
}

// With equal anchors the anchor point doesn't depend on the pivot, so the node stays put and its
// rectangle moves around it.
void RectTransform::Pivot(Vec2 v) {
  Layout();
  pivot_ = v;
  Layout();
  LayoutChildren();
}

Vec2 RectTransform::AnchoredPosition() const {
  Layout();
  Node* n = GetNode();
  if (!n) return pendingAnchored_.value_or(Vec2{});
  if (CanvasSize()) return Xy(n->Position());
  return Xy(n->LocalPosition()) - anchorPointUsed_;
}

void RectTransform::AnchoredPosition(Vec2 v) {
  Node* n = GetNode();
  // Without a node the value waits for the first layout; on a root canvas it is dropped, as the
  // screen sets the place.
  if (!n || CanvasSize()) {
    if (!n) pendingAnchored_ = v;
    return;
  }
  Layout();
  Vec3 local = n->LocalPosition();
  n->LocalPosition({anchorPointUsed_.x + v.x, anchorPointUsed_.y + v.y, local.z});
}

Vec2 RectTransform::SizeDelta() const {
  Layout();
  return sizeDelta_;
}

void RectTransform::SizeDelta(Vec2 v) {
  Layout();
  if (CanvasSize()) return;
  sizeDelta_ = v;
  Layout();
  LayoutChildren();
}

void RectTransform::SetSize(Vec2 size) {
  Layout();
  if (CanvasSize()) return;
  engine::Rect p = ParentRect();
  // In a parent 200 wide with anchors 0 and 1, a width of 150 becomes a size delta of -50.
  SizeDelta(size - Mul(Vec2{p.w, p.h}, anchorMax_ - anchorMin_));
}

void RectTransform::FillParent() {
  Anchors({0, 0}, {1, 1});
  SizeDelta({0, 0});
  AnchoredPosition({0, 0});
}

Vec2 RectTransform::OffsetMin() const {
  return AnchoredPosition() - Mul(SizeDelta(), pivot_);
}

Vec2 RectTransform::OffsetMax() const {
  return AnchoredPosition() + Mul(SizeDelta(), Vec2{1, 1} - pivot_);
}

void RectTransform::OffsetMin(Vec2 v) {
  // Read before the size changes, so the opposite edge stays. With offsets 0 and 100 and pivot
  // 0.5, a new minimum of 20 gives size delta 80 and anchored position 60.
  Vec2 hi = OffsetMax();
  SizeDelta(hi - v);
  AnchoredPosition(v + Mul(sizeDelta_, pivot_));
}

void RectTransform::OffsetMax(Vec2 v) {
  Vec2 lo = OffsetMin();
  SizeDelta(v - lo);
  AnchoredPosition(lo + Mul(sizeDelta_, pivot_));
}

// Uses the rect of the last layout without refreshing it. The order is bottom left, top left, top
// right, bottom right.
std::array<Vec2, 4> RectTransform::CornersAsLaidOut() const {
  const engine::Rect& r = laidRect_;
  Node* n = GetNode();
  if (!n) return {Vec2{r.x, r.y}, {r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}, {r.x + r.w, r.y}};
  // Node transforms are affine: the fourth corner follows from the other three.
  Vec2 bl = Xy(n->TransformPoint({r.x, r.y, 0}));
  Vec2 tl = Xy(n->TransformPoint({r.x, r.y + r.h, 0}));
  Vec2 br = Xy(n->TransformPoint({r.x + r.w, r.y, 0}));
  return {bl, tl, tl + br - bl, br};
}

std::array<Vec2, 4> RectTransform::WorldCorners() const {
  LayoutChain();
  return CornersAsLaidOut();
}

Vec2 RectTransform::WorldCenter() const {
  auto c = WorldCorners();
  // Opposite corners, so their midpoint is the centre even when the node is rotated.
  return (c[0] + c[2]) * 0.5f;
}

namespace {
float Cross(Vec2 a, Vec2 b, Vec2 p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}
}  // namespace

bool QuadContains(const std::array<Vec2, 4>& q, Vec2 p) {
  // Convex quad, either winding; a quad without area contains nothing.
  float area = Cross(q[0], q[1], q[2]) + Cross(q[0], q[2], q[3]);
  if (area == 0) return false;
  for (int i = 0; i < 4; ++i) {
    float c = Cross(q[static_cast<std::size_t>(i)], q[static_cast<std::size_t>((i + 1) % 4)], p);
    // The sign of the area gives the winding. A point on an edge gives zero and counts as inside.
    if ((area > 0 && c < 0) || (area < 0 && c > 0)) return false;
  }
  return true;
}

bool RectTransform::ContainsWorldPoint(Vec2 canvasPoint) const {
  return QuadContains(WorldCorners(), canvasPoint);
}

void RectTransform::Fields(FieldVisitor& v) {
  v("anchorMin", anchorMin_);
  v("anchorMax", anchorMax_);
  v("pivot", pivot_);
  v("sizeDelta", sizeDelta_);
  // These three are the waiting values, not the current ones; the first layout uses them up.
  v("anchoredPosition", pendingAnchored_);
  v("offsetMin", pendingOffsetMin_);
  v("offsetMax", pendingOffsetMax_);
}

}  // namespace engine
