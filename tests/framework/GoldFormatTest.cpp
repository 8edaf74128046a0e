// Display texts of counts: in full up to 99,999, then two decimals and a letter.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "framework/GoldFormatTools.hpp"
#include "support/TestApp.hpp"

namespace {

struct Case {
  std::int64_t count;
  const char* text;
};

TEST(GoldFormat, CountsAreWrittenInFullOrWithTheirMagnitudeLetter) {
  testing_support::TestApp t;
  const Case cases[] = {
      {0, "0"},
      {-5, "-5"},
      {-1'000'000, "-1000000"},  // negative counts are always written in full
      {99'999, "99999"},
      {100'000, "100.00K"},
      {123'456, "123.46K"},
      {999'999, "1000.00K"},  // 999.999 rounded
      {1'000'000, "1.00M"},
      {123'456'789, "123.46M"},
      {999'999'999, "1.00B"},  // the float of it is 10^9
      {1'000'000'000, "1.00B"},
      {2'500'000'000'000, "2.50T"},
      {1'000'000'000'000'000, "1.00P"},
      {999'999'999'999'999'999, "1000.00P"},  // the integer test keeps it a P
      {1'000'000'000'000'000'000, "1.00E"},
      {std::numeric_limits<std::int64_t>::max(), "9.22E"},
  };
  auto& tools = net::quillfen::GoldFormatTools::Instance();
  for (const auto& c : cases) EXPECT_EQ(tools.GetNumberFormat(c.count), c.text) << c.count;
}

}  // namespace
