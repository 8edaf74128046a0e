/*
 * Resets the singleton registry on construction and on destruction, so neighbouring tests share no
 * state.
 */
#include "support/TestApp.hpp"

#include "framework/SingletonBase.hpp"

namespace testing_support {

FreshSingletons::FreshSingletons() {
  net::quillfen::SingletonRegistry::ResetAll();
}
FreshSingletons::~FreshSingletons() {
  net::quillfen::SingletonRegistry::ResetAll();
}

}  // namespace testing_support
