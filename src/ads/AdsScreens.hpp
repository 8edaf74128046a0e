// What the advertising controller asks of the screens: a short tip over them (the
// UI controller declares it when it wakes, framework/Declared.hpp).
#pragma once

#include <string>

#include "framework/Declared.hpp"

class TipScreen : public net::quillfen::Declared<TipScreen> {
 public:
  virtual void ShowTip(const std::string& msg) = 0;

 protected:
  ~TipScreen() = default;
};
