// Short display texts for large counts (the player's gold on the main menu).
#pragma once

#include <cstdint>
#include <string>

#include "framework/SingletonBase.hpp"

namespace net::quillfen {

class GoldFormatTools : public SingletonBase<GoldFormatTools> {
 public:
  // Up to 99,999 (negative counts included) the count in full; above, the
  // count in thousands (K), millions (M), billions (B), 10^12 (T), 10^15 (P)
  // or 10^18 (E) with two decimals: 100000 -> "100.00K", 123456789 -> "123.46M".
  // The scaling works in single precision, so a count just below a threshold
  // can round up into the next letter (999,999,999 -> "1.00B").
  std::string GetNumberFormat(std::int64_t count) const;

 private:
  friend class SingletonBase<GoldFormatTools>;
  GoldFormatTools() = default;
};

}  // namespace net::quillfen
