// Delivery of advertising callbacks in frames: every callback an SDK here
// makes runs in the update step of a later frame, on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/AdsSdk.hpp"
#include "engine/Component.hpp"
#include "engine/Node.hpp"
#include "engine/Object.hpp"

namespace engine::ads {

class Dispatcher : public std::enable_shared_from_this<Dispatcher> {
 public:
  // `call` runs in the first frame update that comes at least `delaySeconds`
  // of unscaled time from now, and never in the frame it was posted in.
  void Post(double delaySeconds, std::function<void()> call);
  std::size_t Pending() const { return items_.size(); }
  // Runs what is due (the pump, every update).
  void Run();

 private:
  struct Item {
    double due = 0;
    std::int64_t postedFrame = 0;
    std::function<void()> call;
  };
  void EnsurePump();

  std::vector<Item> items_;
  Weak<Node> pump_;
};

// Sits on the node that runs a dispatcher's callbacks.
class DispatchPump final : public Component {
 public:
  std::weak_ptr<Dispatcher> dispatcher;

 protected:
  void OnUpdate() override;
};

// Current unscaled time and frame of the running application.
double NowSeconds();
std::int64_t NowFrame();

}  // namespace engine::ads
