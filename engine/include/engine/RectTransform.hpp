// Layout rectangles of UI nodes.
//
// A rect is placed in its parent's rect (the parent node's RectTransform; a
// parent without one counts as an empty rect at its origin):
//
//   size               = parent size * (anchorMax - anchorMin) + sizeDelta
//   anchor point       = the point between the anchor corners, interpolated by the pivot
//   anchoredPosition   = the pivot's position relative to the anchor point
//   offsetMin / Max    = the rect's bottom-left / top-right corners relative to
//                        the anchor corners anchorMin / anchorMax
//
// The node's position is the rect's pivot: a UI node's local position is its
// pivot relative to its parent's pivot, and its world Position() is the pivot
// in canvas pixels. Moving the node (by code or a tween) moves the anchored
// position with it; resizing or re-anchoring a parent keeps each child's
// anchored position and moves the child. Local scale and rotation of the nodes
// apply to the corners.
//
// From a template, "anchoredPosition" (or "offsetMin"/"offsetMax") decides
// where the node goes when the rect is first laid out (when its node first
// wakes, or at the first call that needs the layout). Without them a node
// placed by its own "position" keeps that place, and one left at its parent's
// origin starts at anchored position (0, 0); a template's anchored position
// wins over a move made before that first layout.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/backend/Render.hpp"

namespace engine {

class Canvas;
class FieldVisitor;
class Node;

class RectTransform final : public Component {
 public:
  Vec2 AnchorMin() const { return anchorMin_; }
  void AnchorMin(Vec2 v);
  Vec2 AnchorMax() const { return anchorMax_; }
  void AnchorMax(Vec2 v);
  void Anchors(Vec2 min, Vec2 max);
  Vec2 Pivot() const { return pivot_; }
  void Pivot(Vec2 v);
  Vec2 AnchoredPosition() const;
  void AnchoredPosition(Vec2 v);
  Vec2 SizeDelta() const;
  void SizeDelta(Vec2 v);
  Vec2 OffsetMin() const;
  void OffsetMin(Vec2 v);
  Vec2 OffsetMax() const;
  void OffsetMax(Vec2 v);

  // Size of the rect (before the nodes' scale).
  Vec2 Size() const;
  // Sets sizeDelta so that the rect gets this size with its present anchors.
  void SetSize(Vec2 size);
  // Stretches the rect over its parent's (anchors 0..1, no offsets).
  void FillParent();

  // The rect in the node's own space: its pivot is at (0, 0).
  engine::Rect Rect() const;
  // Corners in canvas pixels: bottom-left, top-left, top-right, bottom-right.
  std::array<Vec2, 4> WorldCorners() const;
  Vec2 WorldCenter() const;
  // Whether a canvas point lies inside the (possibly scaled or rotated) rect.
  bool ContainsWorldPoint(Vec2 canvasPoint) const;
  // The corners as last laid out, without a layout pass (for drawing, after
  // the UI system has laid out the canvas).
  std::array<Vec2, 4> CornersAsLaidOut() const;

  // Places the node from its parent's rect now (the frame loop does it for
  // every canvas before pointer dispatch and drawing).
  void Layout() const;

  void Fields(FieldVisitor& v) override;

 protected:
  void OnWake() override { Layout(); }
  void OnEnable() override { Layout(); }

 private:
  friend class UiSystem;
  engine::Rect ParentRect() const;
  Vec2 AnchorPoint(const engine::Rect& parent) const;
  // Canvas size when this rect belongs to a root canvas's node.
  std::optional<Vec2> CanvasSize() const;
  // Lays out in the given parent rect (the canvas size for a root canvas's
  // rect) and returns the rect's own local rect.
  engine::Rect LayoutIn(const engine::Rect& parent, const Vec2* canvasSize) const;
  void LayoutChain() const;     // ancestors first, then this rect
  void LayoutChildren() const;  // rects below, after this one changed
  // This node's canvas and the parent's rect, looked up again only after the tree
  // or a node's components changed (layout asks for them many times a frame).
  struct Links {
    std::uint64_t stamp = ~std::uint64_t{0};
    Canvas* canvas = nullptr;
    RectTransform* parent = nullptr;
  };
  const Links& LinksNow() const;
  mutable Links links_;

  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  mutable Vec2 sizeDelta_{0, 0};
  // Template values applied at the first layout.
  mutable std::optional<Vec2> pendingAnchored_, pendingOffsetMin_, pendingOffsetMax_;
  // Bookkeeping of the last layout.
  mutable bool laidOut_ = false;
  mutable const Node* laidParent_ = nullptr;  // identity only, never followed
  mutable Vec2 anchorPointUsed_;
  mutable engine::Rect laidRect_;
};

}  // namespace engine
