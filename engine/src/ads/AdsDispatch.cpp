/*
 * Queues callbacks and runs them from a component's update. Post stores a call with its due time
 * and frame and makes sure a pump node exists; the pump's OnUpdate then calls Run, which splits
 * off the due items and calls them in posting order.
 */
#include "AdsDispatch.hpp"

#include <utility>

#include "engine/Application.hpp"
#include "engine/Scene.hpp"

namespace engine::ads {

double NowSeconds() {
  return Application::HasCurrent() ? Application::Current().Time().unscaledTime : 0;
}

std::int64_t NowFrame() {
  return Application::HasCurrent() ? Application::Current().Time().frame : 0;
}

void Dispatcher::Post(double delaySeconds, std::function<void()> call) {
  if (!call) return;
  // Posted at 10.0 in frame 7 with a delay of 0.5, a call is due at 10.5. A negative delay counts
  // as none.
  items_.push_back(
      {NowSeconds() + (delaySeconds > 0 ? delaySeconds : 0), NowFrame(), std::move(call)});
  EnsurePump();
}

void Dispatcher::EnsurePump() {
  // Without a running application the items just stay queued until a later Post can create the
  // pump.
  if (pump_ || !Application::HasCurrent()) return;
  auto& scene = Application::Current().GetScene();
  Node* node = Node::Create("AdsSdk");
  scene.KeepAcrossScenes(node);
  node->AddComponent<DispatchPump>()->dispatcher = weak_from_this();
  pump_ = Weak<Node>(node);
}

void Dispatcher::Run() {
  const double now = NowSeconds();
  const std::int64_t frame = NowFrame();
  // Take out what is due first: callbacks may post more, which wait for a
  // later frame.
  std::vector<Item> due;
  std::vector<Item> later;
  for (auto& item : items_) {
    // The tiny margin keeps rounding from pushing a call one frame back.
    if (item.postedFrame < frame && item.due <= now + 1e-9)
      due.push_back(std::move(item));
    else
      later.push_back(std::move(item));
  }
  items_ = std::move(later);
  auto self = shared_from_this();  // a callback may drop the last owner
  for (auto& item : due) GuardedCall("advert callback", item.call);
}

void DispatchPump::OnUpdate() {
  auto d = dispatcher.lock();
  if (!d) {
    GetNode()->Destroy();
    return;
  }
  d->Run();
  if (d->Pending() > 0) Application::Current().KeepBusy();
}

}  // namespace engine::ads
