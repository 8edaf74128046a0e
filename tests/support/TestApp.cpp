#include "support/TestApp.hpp"

#include "app/Game.hpp"
#include "framework/SingletonBase.hpp"

namespace testing_support {

FreshSingletons::FreshSingletons() {
  net::quillfen::SingletonRegistry::ResetAll();
  app::WireDebugLog();
}
FreshSingletons::~FreshSingletons() {
  net::quillfen::SingletonRegistry::ResetAll();
}

}  // namespace testing_support
