/*
 * Builds a parcel's cells from its shape grid, lays the picture over them, and animates that
 * picture without touching the cells. Shape data flows one way: the grid makes cell nodes, the
 * cells' bounds place the picture, and the shadow copies the picture's sprite and follows its
 * position each update. Lifting is not a stored command but is read from the node's height, which
 * switches drawing order and shadow. The looks share the picture node: settling changes its scale,
 * tints its colour and local place, and DrawShifted its world place.
 */
#include "stage/ParveloBlockCotroller.hpp"
#include "stage/CellCenters.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/BaseBlockDataTools.hpp"
#include "data/Constances.hpp"
#include "data/DebugTools.hpp"
#include "data/GameItemTools.hpp"
#include "data/SpriteTools.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "framework/ResourceLoadTools.hpp"

namespace {

// A parcel higher than this above the ground is in the player's hand.
constexpr float kLiftedHeight = 0.5f;
// Where the shadow of a lifted parcel falls, relative to the picture.
constexpr engine::Vec3 kShadowOffset{0.5f, 0, -0.6f};
constexpr float kShadowHeight = 0.02f;

}  // namespace

// Without a picture the drawing methods simply return early. Without the container no cell can be
// built, which leaves the parcel with no shape at all, so that case is logged.
void ParveloBlockCotroller::OnWake() {
  engine::Node* node = GetNode();
  engine::Node* img = node->FindDeep("BlockImg");
  blockSpriteRenderer = img ? img->GetComponent<engine::SpriteRenderer>() : nullptr;
  blockItemsContainer = node->FindDeep("BlockItemContainer");
  if (engine::Node* shadowNode = node->FindDeep("BlockShadow"))
    shadow_ = shadowNode->GetComponent<engine::SpriteRenderer>();
  isInCar = false;
  isToolBlock = false;
  if (auto* renderer = blockSpriteRenderer.Get()) renderer->SetSprite(nullptr);
  if (!blockItemsContainer)
    engine::log::Error("ParveloSceneBlock: no \"BlockItemContainer\" below " + node->Name());
}

void ParveloBlockCotroller::OnUpdate() {
  bool lifted = GetNode()->Position().y > kLiftedHeight;
  // A parcel in the hand is drawn over the HUD, never hidden under its strip,
  // and where its cells would lie on the ground: over the very car cells its
  // drop's straight-down rays find (its shadow shows it lifted).
  if (lifted != drawnOverHud_) {
    drawnOverHud_ = lifted;
    // The renderers are walked only when the lifted state flips, not on every update.
    for (auto* renderer : GetNode()->GetComponentsInChildren<engine::SpriteRenderer>(true)) {
      renderer->overCanvases = lifted;
      renderer->drawnAtGround = lifted;
    }
  }
  auto* shadow = shadow_.Get();
  auto* picture = blockSpriteRenderer.Get();
  if (!shadow || !picture) return;
  engine::Node* shadowNode = shadow->GetNode();
  if (shadowNode->ActiveSelf() != lifted) shadowNode->SetActive(lifted);
  if (!lifted) return;
  // Taken from the picture and not from the parcel's node, so the shadow also follows a picture
  // moved by DrawShifted.
  engine::Vec3 at = picture->GetNode()->Position() + kShadowOffset;
  at.y = kShadowHeight;
  shadowNode->Position(at);
}

void ParveloBlockCotroller::Position(engine::Vec3 value) {
  savedPosition = value;
  GetNode()->Position(value);
}

engine::Vec3 ParveloBlockCotroller::RestPosition() const {
  engine::Node* parent = GetNode() ? GetNode()->Parent() : nullptr;
  // The container's present transform is applied to the kept local place: with restLocal (2, 0, 0)
  // and an unrotated, unscaled container that has moved from x 0 to x 10, the result moves from x
  // 2 to x 12, while savedPosition still holds the old place.
  return isInCar && parent ? parent->TransformPoint(restLocal) : savedPosition;
}

engine::Vec3 ParveloBlockCotroller::BlocksCenter() const {
  return cell_centers::Mean(blockItems);
}

engine::Vec3 ParveloBlockCotroller::BlocksLocalCenter() const {
  return cell_centers::Mean(blockItems, true);
}

engine::Vec3 ParveloBlockCotroller::ImageCenter() const {
  return cell_centers::BoundsCenter(blockItems);
}

engine::Vec3 ParveloBlockCotroller::CellPosition(std::int32_t i, std::int32_t j, std::int32_t isize,
                                                 std::int32_t jsize) {
  // In a grid of 2 rows and 3 columns, cell (0, 0) lands at (-2, 0, 2) and cell (1, 2) at (2, 0,
  // 0). The rows then lie at z 2 and 0, so with an even count the node is not the middle of the
  // shape, and the picture has to be centred from the cells.
  return {kCellPitch * static_cast<float>(j - jsize / 2), 0,
          kCellPitch * static_cast<float>(isize / 2 - i)};
}

// The id is set here alone; ChangeBlockData ignores data.id, so a parcel can take another shape
// and still be found under its old id.
void ParveloBlockCotroller::InitBlock(const ParveloBlockData& data) {
  id = data.id;
  ChangeBlockData(data);
}

// The order matters: the old cells leave the list first, isize and jsize are set before any cell
// is placed because placing reads them, and the picture comes last because its centre is computed
// from the new cells.
void ParveloBlockCotroller::ChangeBlockData(const ParveloBlockData& data) {
  for (auto& item : blockItems)
    if (auto* cell = item.Get()) cell->GetNode()->Destroy();
  blockItems.clear();
  blockID = data.blockID;
  islandData = data.sourceData;
  isize = static_cast<std::int32_t>(islandData.size());
  jsize = isize ? static_cast<std::int32_t>(islandData.front().size()) : 0;
  for (std::int32_t i = 0; i < isize; ++i) {
    const auto& row = islandData[static_cast<std::size_t>(i)];
    // A value other than 1 leaves a gap, so blockItems holds occupied places only and its index is
    // not a grid index; the cell's own i and j tell where it sits.
    for (std::int32_t j = 0; j < static_cast<std::int32_t>(row.size()); ++j)
      if (row[static_cast<std::size_t>(j)] == 1) CreateParveloIslandItem(i, j);
  }
  CreateBlockImg(data.imageSource);
}

void ParveloBlockCotroller::CreateParveloIslandItem(std::int32_t i, std::int32_t j) {
  engine::Node* container = blockItemsContainer.Get();
  if (!container) return;
  engine::Node* cellNode = net::quillfen::ResourceLoadTools::Instance().Load<engine::Node>(
      Constances::ParveloIsland_ParveloBlockItemPrefabPath, container);
  if (!cellNode) {
    engine::log::Error("ParveloBlockCotroller: no template \"" +
                       std::string(Constances::ParveloIsland_ParveloBlockItemPrefabPath) + "\"");
    return;
  }
  // Uses the member sizes, so a direct call needs isize and jsize to describe the current grid
  // already.
  cellNode->LocalPosition(CellPosition(i, j, isize, jsize));
  cellNode->LocalScale({1, 1, 1});
  auto* cell = cellNode->GetComponent<ParveloBlockItem>();
  if (!cell) cell = cellNode->AddComponent<ParveloBlockItem>();
  cell->SetIJ(i, j);
  blockItems.emplace_back(cell);
}

void ParveloBlockCotroller::CreateBlockImg(const std::string& imagePath) {
  auto* renderer = blockSpriteRenderer.Get();
  if (!renderer) return;
  // The centre of the bounds, not the mean of the cells, is what fits a rectangular picture: for
  // cells at x 0, 0 and 2 the bounds give 1, the mean 0.67.
  renderer->GetNode()->Position(ImageCenter());
  auto sprite = SpriteTools::Instance().GetSpriteByResourcePath(imagePath, false);
  renderer->SetSprite(sprite);
  if (auto* shadow = shadow_.Get()) shadow->SetSprite(sprite);
}

// Cells whose objects are gone are left out, so the result can be shorter than BlockSize(), which
// counts list entries.
std::vector<engine::Vec3> ParveloBlockCotroller::GetBlockPose() const {
  std::vector<engine::Vec3> out;
  out.reserve(blockItems.size());
  for (auto& item : blockItems)
    if (auto* cell = item.Get()) out.push_back(cell->GetNode()->Position());
  return out;
}

void ParveloBlockCotroller::ShowPuzzleEffect() {
  // The effect is loaded once; later calls switch the same node on again and skip the table
  // lookups.
  if (auto* effect = effectObj.Get()) {
    effect->SetActive(true);
    return;
  }
  DebugTools::Instance().Log(std::to_string(blockID));
  const auto* shape = BaseBlockDataTools::Instance().GetBaseBlockDataItem(blockID);
  if (!shape) return;
  std::string path = GameItemTools::Instance().GetPrefabPathByID(shape->effID);
  if (path.empty()) return;
  engine::Node* effect =
      net::quillfen::ResourceLoadTools::Instance().Load<engine::Node>(path, GetNode());
  if (!effect) return;
  effectObj = effect;
  auto* picture = blockSpriteRenderer.Get();
  effect->Position(picture ? picture->GetNode()->Position() : GetNode()->Position());
  effect->LocalScale({1, 1, 1});
  effect->LocalRotation(engine::Quat::Identity());
}

void ParveloBlockCotroller::PlaySettle() {
  auto* picture = blockSpriteRenderer.Get();
  if (!picture) return;
  engine::Node* node = picture->GetNode();
  // Must be asked before the Kill below. While a settle is running the node's scale is a squashed
  // one, and taking it as the rest scale would change the picture's size a little with each
  // interrupted settle.
  if (!settle_.IsActive()) pictureScale_ = node->LocalScale();
  settle_.Kill();
  const engine::Vec3 rest = pictureScale_;
  engine::Weak<engine::Node> target(node);
  // Comes down from a little larger (the lifted look), squashes as it lands and
  // springs back to its own size.
  settle_ = engine::Tweens::Float(
                0, 1, kSettleSeconds,
                [target, rest](float t) {
                  auto* n = target.Get();
                  if (!n) return;
                  constexpr float kLand = 0.55f;
                  // The scale runs from 1.1 at t = 0 to 0.95 at t = 0.55, then back up to 1 at t =
                  // 1.
                  float s = t < kLand
                                ? 1.1f - 0.15f * engine::ApplyEase(engine::Ease::InQuad, t / kLand)
                                : 0.95f + 0.05f * engine::ApplyEase(engine::Ease::OutQuad,
                                                                    (t - kLand) / (1 - kLand));
                  // The squash starts at t = 0.1, peaks at 0.06 on landing and fades out by the
                  // end. At the peak x is scaled by 0.95 * 1.06 = 1.007 and z by 0.95 * 0.94 =
                  // 0.893.
                  float squash = 0.06f * std::max(0.0f, 1 - std::abs(t - kLand) / (1 - kLand));
                  if (t >= 1) s = 1, squash = 0;
                  n->LocalScale({rest.x * s * (1 + squash), rest.y, rest.z * s * (1 - squash)});
                },
                engine::Ease::Linear)
                .SetOwner(engine::Weak<engine::Object>(node));
}

// Runs one look at a time for PlayRefused and PlayHit. Both curves take t from 0 to 1; redness is
// clamped to that range, shake is a sideways offset in the picture's local units and may be null.
void ParveloBlockCotroller::Tint(float seconds, engine::Color red,
                                 std::function<float(float)> redness,
                                 std::function<float(float)> shake) {
  auto* picture = blockSpriteRenderer.Get();
  if (!picture) return;
  tint_.Kill(true);  // a look still running puts the picture back first
  // Colour and place are read after the kill, since they are what this look returns to at its end.
  pictureColor_ = picture->color;
  picturePlace_ = picture->GetNode()->LocalPosition();
  engine::Weak<engine::SpriteRenderer> target(picture);
  const engine::Color base = pictureColor_;
  const engine::Vec3 place = picturePlace_;
  tint_ = engine::Tweens::Float(
              0, 1, seconds,
              [target, base, place, red, redness, shake](float t) {
                auto* r = target.Get();
                if (!r) return;
                // The last step forces zero redness and zero offset whatever the curves give
                // there, so the picture ends exactly on its base values.
                float k = t >= 1 ? 0 : engine::Clamp01(redness(t));
                // Each channel is blended towards base times red: with red.g = 0.42, k = 1 gives
                // 0.42 of the base green and k = 0.5 gives 0.71. Alpha stays as it was.
                r->color = {base.r * (1 + (red.r - 1) * k), base.g * (1 + (red.g - 1) * k),
                            base.b * (1 + (red.b - 1) * k), base.a};
                float dx = t >= 1 || !shake ? 0 : shake(t);
                r->GetNode()->LocalPosition(place + engine::Vec3{dx, 0, 0});
              },
              engine::Ease::Linear)
              .SetOwner(engine::Weak<engine::Object>(picture->GetNode()));
}

// The caller chooses the length, so that the look can last as long as the flight. The sine makes
// three full swings; the first peak, at t = 1/12, is about 0.41 units.
void ParveloBlockCotroller::PlayRefused(float seconds) {
  constexpr float kPi = 3.14159265f;
  // Red at once, fading as it flies; three quick shakes that die away.
  Tint(
      seconds, {1, 0.42f, 0.3f}, [](float t) { return 1 - t * t; },
      [](float t) { return 0.45f * std::sin(t * kPi * 6) * (1 - t); });
}

// The cosine gives two flashes, with peaks at t = 0.25 and 0.75 and none at 0, 0.5 and 1. The
// falling factor makes the first 0.95 strong and the second 0.45.
void ParveloBlockCotroller::PlayHit() {
  constexpr float kPi = 3.14159265f;
  Tint(
      kHitSeconds, {1, 0.3f, 0.2f},
      [](float t) { return (0.5f - 0.5f * std::cos(t * kPi * 4)) * (1.2f - t); }, nullptr);
}

void ParveloBlockCotroller::DrawShifted(engine::Vec3 shift) {
  shift.y = 0;
  auto* picture = blockSpriteRenderer.Get();
  if (!picture) return;
  // drawShift_ is the shift already applied, so only the difference is added. Going from a shift
  // of x 2 to x 0 moves the picture by -2, and repeating a shift moves nothing.
  engine::Vec3 delta = shift - drawShift_;
  drawShift_ = shift;
  if (delta.x == 0 && delta.z == 0) return;
  engine::Node* node = picture->GetNode();
  node->Position(node->Position() + delta);
}

void ParveloBlockCotroller::LoadFishBlock(std::int32_t itemID) {
  DebugTools::Instance().Log(std::to_string(itemID));
  const auto* item = GameItemTools::Instance().GetGameItemByID(itemID);
  // Items whose prefab path lacks "fish" are ignored, as are unknown ids.
  if (!item || item->prefabPath.find("fish") == std::string::npos) return;
  engine::Node* fish =
      net::quillfen::ResourceLoadTools::Instance().Load<engine::Node>(item->prefabPath, GetNode());
  if (!fish) return;
  fish->LocalScale({1, 1, 1});
  fish->Position(ImageCenter());
}
