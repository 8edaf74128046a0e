/*
 * Finds, centres and re-parents nodes through static functions that keep no state between calls.
 */
#include "ui/TransFormExtension.hpp"

#include <deque>

engine::Vec3 TransFormExtension::GetUICenter(const engine::RectTransform* rtrans) {
  if (!rtrans) return {};
  auto corners = rtrans->WorldCorners();
  return {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f, 0};
}

engine::Node* TransFormExtension::FindDescendent(engine::Node* transform, std::string_view findName,
                                                 bool isLoadCache) {
  (void)isLoadCache;
  if (!transform) return nullptr;
  std::deque<engine::Node*> queue{transform};
  while (!queue.empty()) {
    engine::Node* node = queue.front();
    queue.pop_front();
    // A destroyed node is dropped before its children are queued, so nothing below it can be found
    // either.
    if (node->IsDestroyed()) continue;
    if (node->Name() == findName) return node;
    for (auto& child : node->Children()) queue.push_back(child.get());
  }
  return nullptr;
}

void TransFormExtension::SetParentAndZero(engine::Node* rtrans, engine::Node* parent) {
  if (!rtrans) return;
  // The parent is set first, so that the values reset below count relative to the new parent
  // whatever SetParent did to them.
  rtrans->SetParent(parent);
  rtrans->LocalScale({1, 1, 1});
  rtrans->LocalPosition({0, 0, 0});
  rtrans->LocalRotation(engine::Quat::Identity());
}
