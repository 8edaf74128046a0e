// A picture lying flat in the world, on its node's x-z plane, facing the camera.
//
// Size: `size` in world units; where a dimension is 0 it comes from the
// sprite's pixel size / pixelsPerUnit (100 by default, so a 200-pixel parcel
// cell is 2 units, the cell pitch). Node scale and the node's world rotation
// about y apply on top.
//
// Drawing order in the world: lower `order` first, then lower height (world
// y) first, then scene order. Nearer the camera is drawn larger. A renderer
// `overCanvases` is drawn after every canvas instead, clipped to the screen
// rather than to the camera's viewport.
//
// A renderer `drawnAtGround` is drawn where the camera draws its quad laid on
// the ground (y = 0): neither larger for its height nor pushed away from the
// view's centre, so it covers exactly the ground straight below it. Its own
// height still decides the drawing order.
#pragma once

#include <memory>
#include <string>

#include "engine/Animator.hpp"
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Resources.hpp"
#include "engine/backend/Render.hpp"

namespace engine {

class Camera;

class SpriteRenderer : public Component, public AlphaTarget {
 public:
  static constexpr float kDefaultPixelsPerUnit = 100;

  Color color = Color::White();
  int order = 0;
  Vec2 size;  // world units; 0: from the sprite
  float pixelsPerUnit = kDefaultPixelsPerUnit;
  bool overCanvases = false;
  bool drawnAtGround = false;

  // Fields: "sprite" (resource path), "material" (resource path), "color",
  // "order", "size", "pixelsPerUnit", "overCanvases", "drawnAtGround".
  void Fields(FieldVisitor& v) override;

  // The picture, by resource path (loaded when first drawn; a missing one is
  // reported once and nothing is drawn) or directly.
  void SpritePath(std::string path);
  const std::string& SpritePath() const { return spritePath_; }
  void SetSprite(std::shared_ptr<const Sprite> sprite);
  const Sprite* GetSprite();

  void MaterialPath(std::string path);
  void SetMaterial(std::shared_ptr<const Material> material);
  const Material* GetMaterial();

  // Size of the quad in the node's local units, before the node's scale.
  Vec2 WorldSize();
  // Animated alpha, multiplied into the colour when drawn (1 by default).
  void ApplyAlpha(float alpha) override { alpha_ = alpha; }
  float AnimatedAlpha() const { return alpha_; }

  // The draw the renderer gets through `camera` on a game area of `screen`
  // pixels; false when there is nothing to draw (no sprite, transparent,
  // behind the camera or beyond its far distance).
  bool MakeDraw(const Camera& camera, Vec2 screen, SpriteDraw& out);

 private:
  void Resolve();
  std::string spritePath_, materialPath_;
  std::string loadedSprite_, loadedMaterial_;
  std::shared_ptr<const Sprite> sprite_;
  std::shared_ptr<const Material> material_;
  float alpha_ = 1;
};

// Makes ready (Renderer::Prepare) the pictures of the sprite renderers under `root` (and
// on it), active or not, as the main camera draws them where they stand now: a part of
// the world shown later draws its first frame without making them.
void PrepareSprites(Node& root);

}  // namespace engine
