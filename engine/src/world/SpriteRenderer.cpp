/*
 * Turns a sprite lying flat in the world's x/z plane into a screen quad seen through a camera.
 * Sprite and material are each kept as a path, the path last handled and the resource itself.
 * Fields and the path setters store only the string; Resolve notices the difference, and the
 * getters, WorldSize and MakeDraw call it before using a resource.
 */
#include "engine/SpriteRenderer.hpp"

#include "WorldDraw.hpp"
#include "engine/Application.hpp"
#include "engine/Camera.hpp"
#include "engine/Fields.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"

namespace engine {

void SpriteRenderer::Fields(FieldVisitor& v) {
  v("sprite", spritePath_);
  v("material", materialPath_);
  v("color", color);
  v("order", order);
  v("size", size);
  v("pixelsPerUnit", pixelsPerUnit);
  v("overCanvases", overCanvases);
  v("drawnAtGround", drawnAtGround);
}

void SpriteRenderer::SpritePath(std::string path) {
  spritePath_ = std::move(path);
}

void SpriteRenderer::SetSprite(std::shared_ptr<const Sprite> sprite) {
  sprite_ = std::move(sprite);
  // Both strings are set alike so that Resolve sees no change and keeps this object, even when its
  // path is empty.
  spritePath_ = loadedSprite_ = sprite_ ? sprite_->Path() : std::string();
}

const Sprite* SpriteRenderer::GetSprite() {
  Resolve();
  return sprite_.get();
}

void SpriteRenderer::MaterialPath(std::string path) {
  materialPath_ = std::move(path);
}

void SpriteRenderer::SetMaterial(std::shared_ptr<const Material> material) {
  material_ = std::move(material);
  materialPath_ = loadedMaterial_ = material_ ? material_->Path() : std::string();
}

const Material* SpriteRenderer::GetMaterial() {
  Resolve();
  return material_.get();
}

void SpriteRenderer::Resolve() {
  // Paths are loaded when they change (templates and animations write them as
  // fields); a missing resource is reported once per path.
  if (spritePath_ != loadedSprite_) {
    // Noted before the load, so a failed attempt counts as handled until the path changes.
    loadedSprite_ = spritePath_;
    sprite_.reset();
    if (!spritePath_.empty() && Application::HasCurrent()) {
      sprite_ = Application::Current().Resources().Load<Sprite>(spritePath_);
      if (!sprite_)
        log::Error(world::NodePath(GetNode()) + ": SpriteRenderer.sprite: no sprite \"" +
                   spritePath_ + "\"");
    }
  }
  if (materialPath_ != loadedMaterial_) {
    loadedMaterial_ = materialPath_;
    material_.reset();
    if (!materialPath_.empty() && Application::HasCurrent()) {
      material_ = Application::Current().Resources().Load<Material>(materialPath_);
      if (!material_)
        log::Error(world::NodePath(GetNode()) + ": SpriteRenderer.material: no material \"" +
                   materialPath_ + "\"");
    }
  }
}

// Each axis of size that is not positive is taken from the sprite: size (2, 0) with a 100x50
// sprite at 100 pixels per unit gives (2, 0.5). Without a sprite, size is returned as it is.
Vec2 SpriteRenderer::WorldSize() {
  Resolve();
  Vec2 s = size;
  float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : kDefaultPixelsPerUnit;
  if (sprite_) {
    if (s.x <= 0) s.x = static_cast<float>(sprite_->Width()) / ppu;
    if (s.y <= 0) s.y = static_cast<float>(sprite_->Height()) / ppu;
  }
  return s;
}

bool SpriteRenderer::MakeDraw(const Camera& camera, Vec2 screen, SpriteDraw& out) {
  Node* node = GetNode();
  if (!node) return false;
  Resolve();
  if (!sprite_) return false;
  Color tint = color;
  tint.a *= Clamp01(alpha_);
  if (tint.a <= 0) return false;
  Vec2 s = WorldSize();
  // The sprite's height runs along z, not y.
  float hx = s.x * 0.5f, hz = s.y * 0.5f;
  // Bottom-left, top-left, top-right, bottom-right as seen from above (+z up).
  const Vec3 local[4] = {{-hx, 0, -hz}, {-hx, 0, hz}, {hx, 0, hz}, {hx, 0, -hz}};
  for (int i = 0; i < 4; ++i) {
    Vec3 world = node->TransformPoint(local[i]);
    // Flattened after the transform, so the node's height is dropped while x and z stay.
    if (drawnAtGround) world.y = 0;
    Vec3 p = camera.WorldToScreenPoint(world, screen);
    // One corner outside the near and far range rejects the whole sprite; quads are not cut at the
    // planes. The corners already written to out are then meaningless.
    if (p.z <= camera.nearClip || p.z > camera.farClip) return false;
    out.corners[i] = {p.x, p.y};
  }
  out.sprite = sprite_.get();
  out.tint = tint;
  out.fill = FillMethod::None;
  out.fillAmount = 1;
  out.material = material_.get();
  // No clip by default; WorldDrawSystem sets its own afterwards.
  out.clip = nullptr;
  return true;
}

}  // namespace engine
