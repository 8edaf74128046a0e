// What a window asks of the screens around it: the advertisement window in its place,
// and a show for later that is dropped when the screen shown now has been left.
// The UI controller declares it when it wakes (framework/Declared.hpp), so the
// windows it opens need nothing of it.
#pragma once

#include <functional>

#include "framework/Declared.hpp"

class WindowScreens : public net::quillfen::Declared<WindowScreens> {
 public:
  // `getSuccess` runs once the advertisement's reward is given.
  virtual void ShowAdsWindow(std::function<void()> getSuccess) = 0;
  // Runs `show` after `seconds`, unless the screen shown now has been left by then.
  virtual void ShowLater(float seconds, std::function<void()> show) = 0;

 protected:
  ~WindowScreens() = default;
};
