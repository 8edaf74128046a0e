// The main menu's gold counter, shown so that a reward is seen: when the gold
// grows, a few coins fly from the middle of the screen into the counter and
// the number counts up to the new amount. A smaller amount shows at once.
// Gold that comes in while the counter is hidden (a stage or a window over the
// menu) is counted up from what the player last saw once it shows again.
#pragma once

#include <cstdint>

#include "engine/Node.hpp"
#include "engine/Object.hpp"
#include "engine/Tween.hpp"
#include "engine/Widgets.hpp"

class GoldCounter {
 public:
  static constexpr float kFlightSeconds = 0.55f;
  static constexpr float kCountSeconds = 0.7f;
  static constexpr int kCoins = 5;

  // The label that shows the number and the coin picture the coins fly to.
  void Attach(engine::Text* label, engine::Node* coin);
  // Shows `gold`: counted up with coins flying in when it is more than the
  // player last saw, else at once; kept for later while the counter is not
  // `seen` (the screen holding it is hidden).
  void Show(std::int64_t gold, bool seen);
  // The amount the counter is going to (or shows).
  std::int64_t Target() const { return target_; }
  // The amount on the label now.
  std::int64_t Shown() const { return shown_; }
  // Seconds until the coins have landed and the count is done; 0 when nothing counts.
  float SecondsLeft() const;

 private:
  void Write(std::int64_t gold);
  void FlyCoins();

  engine::Weak<engine::Text> label_;
  engine::Weak<engine::Node> coin_;
  std::int64_t target_ = -1, shown_ = -1;
  engine::TweenHandle count_;
  float countLeft_ = 0;  // seconds of the running count, as of its last step
};
