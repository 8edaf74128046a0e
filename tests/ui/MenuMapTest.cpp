// The names of a chapter panel's stage points.
#include <gtest/gtest.h>

#include "ui/StageGroup.hpp"

namespace {

TEST(StagePoints, TwoDigitsUpToNineThenPlainNumbers) {
  StageGroup group;
  EXPECT_EQ(group.PointName(0), "con_Point01");
  EXPECT_EQ(group.PointName(8), "con_Point09");
  EXPECT_EQ(group.PointName(9), "con_Point10");
  EXPECT_EQ(group.PointName(11), "con_Point12");
  group.con_PointBase = "con_Stop";
  EXPECT_EQ(group.PointName(2), "con_Stop03");
}

}  // namespace
