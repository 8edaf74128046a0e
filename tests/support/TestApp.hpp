// A headless application for the game's tests: the engine's HeadlessApp with a
// fresh process state (the game's singletons forgotten) before and after it.
#pragma once

#include "support/HeadlessApp.hpp"

namespace testing_support {

// Forgets every singleton of the game when made and when gone.
struct FreshSingletons {
  FreshSingletons();
  ~FreshSingletons();
  FreshSingletons(const FreshSingletons&) = delete;
  FreshSingletons& operator=(const FreshSingletons&) = delete;
};

// Bases are made in order: the singletons are forgotten before the application
// exists, and again after it is gone.
class TestApp : private FreshSingletons, public HeadlessApp {
 public:
  using HeadlessApp::HeadlessApp;
};

}  // namespace testing_support
