// The main menu's gold counter, shown so that a reward is seen: when the gold
// grows, a few coins fly from the middle of the screen into the counter and
// the number counts up to the new amount. A smaller amount shows at once.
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
  // Shows `gold`: counted up with coins flying in when it grew since the last
  // call, else at once.
  void Show(std::int64_t gold);
  // The amount the counter is going to (or shows).
  std::int64_t Target() const { return target_; }

 private:
  void Write(std::int64_t gold);
  void FlyCoins();

  engine::Weak<engine::Text> label_;
  engine::Weak<engine::Node> coin_;
  std::int64_t target_ = -1, shown_ = -1;
  engine::TweenHandle count_;
};
