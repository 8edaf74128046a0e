// Forbidden goods are told apart by what is printed on them. On every stage (the daily
// deliveries of a week included) each forbidden parcel wears the very good its rule banner
// shows, on the same cardboard as the ordinary parcels, and no ordinary parcel of the
// stage's pool shows a good the stage bans.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/BaseBlockDataTools.hpp"
#include "data/ForbiddenTools.hpp"
#include "data/GameItemTools.hpp"
#include "data/StageTools.hpp"
#include "progress/DailyDelivery.hpp"
#include "support/TestApp.hpp"

namespace {

std::string ReadPicture(const std::string& prefabPath) {
  std::ifstream in(testing_support::ShippedAssets() / (prefabPath + ".svg"));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A picture split into the good printed on it (the elements inside the group that places
// the good) and the rest: the parcel, the disc under the good and the good's place and size.
struct Picture {
  std::string good;
  std::string parcel;
};

Picture Split(const std::string& svg) {
  const std::string open = "<g transform=\"translate(";
  auto start = svg.find(open);
  auto body = svg.find(">\n", start);
  auto end = svg.find("</g>", body);
  if (start == std::string::npos || body == std::string::npos || end == std::string::npos)
    return {"", svg};
  return {svg.substr(body + 2, end - body - 2), svg.substr(0, body + 2) + svg.substr(end)};
}

class ForbiddenGoods : public ::testing::Test {
 protected:
  testing_support::TestApp app{testing_support::ShippedAssets()};

  std::vector<Picture> Pictures(const BaseBlockDataItem& shape) const {
    std::vector<Picture> out;
    for (auto& path : shape.picPaths) out.push_back(Split(ReadPicture(path)));
    return out;
  }
  // The good the banner of forbidden kind `kind` shows.
  std::string BannerGood(std::int32_t kind) const {
    auto* row = ForbiddenTools::Instance().GetForbiddenItem(kind);
    auto* icon = row ? GameItemTools::Instance().GetGameItemByID(row->iconPath) : nullptr;
    return icon ? Split(ReadPicture(icon->prefabPath)).good : "";
  }

  void CheckStage(const StageItem& stage) const {
    auto& shapes = BaseBlockDataTools::Instance();
    std::set<std::string> banned;
    for (auto& [shapeID, count] : stage.hazardIdMap) {
      auto* shape = shapes.GetBaseBlockDataItem(shapeID);
      ASSERT_NE(shape, nullptr) << "stage " << stage.id;
      const std::string good = BannerGood(shape->blockType);
      ASSERT_FALSE(good.empty()) << "stage " << stage.id << ": no banner for shape " << shapeID;
      banned.insert(good);
      ASSERT_FALSE(shape->picPaths.empty()) << "stage " << stage.id << ", shape " << shapeID;
      for (auto& picture : Pictures(*shape))
        EXPECT_EQ(picture.good, good) << "stage " << stage.id << ": forbidden shape " << shapeID
                                      << " does not show the good its banner shows";
    }
    for (auto shapeID : stage.blockIDArr) {
      auto* shape = shapes.GetBaseBlockDataItem(shapeID);
      ASSERT_NE(shape, nullptr) << "stage " << stage.id;
      for (std::size_t k = 0; k < shape->picPaths.size(); ++k)
        EXPECT_FALSE(banned.count(Split(ReadPicture(shape->picPaths[k])).good))
            << "stage " << stage.id << ": ordinary shape " << shapeID << " shows a banned good in "
            << shape->picPaths[k];
    }
  }
};

TEST_F(ForbiddenGoods, EveryStageShowsItsBannedGoodOnForbiddenParcelsOnly) {
  auto& stages = StageTools::Instance().stageItems;
  ASSERT_FALSE(stages.empty());
  std::size_t withRule = 0;
  for (auto& stage : stages) {
    withRule += stage.hazardIdMap.empty() ? 0 : 1;
    CheckStage(stage);
  }
  EXPECT_GT(withRule, stages.size() / 2);

  auto day = LocalDay::Parse("2027-01-04");  // a Monday: the week's seven levels
  ASSERT_TRUE(day);
  for (int d = 0; d < 7; ++d, *day = day->Next())
    for (int candidate = 0; candidate < 3; ++candidate)
      if (auto stage = DailyDelivery::MakeStage(*day, candidate)) CheckStage(*stage);
}

TEST_F(ForbiddenGoods, ForbiddenParcelsAreDrawnLikeOrdinaryOnes) {
  // Every forbidden picture is an ordinary picture of the same outline with another good
  // printed on it: the same cardboard, disc, place and size.
  std::map<std::vector<std::vector<std::int32_t>>, std::set<std::string>> cardboards;
  for (auto& shape : BaseBlockDataTools::Instance().baseBlockDataItems)
    if (shape.blockType == 0)
      for (auto& picture : Pictures(shape)) cardboards[shape.BlockDataList].insert(picture.parcel);
  std::size_t forbidden = 0;
  for (auto& shape : BaseBlockDataTools::Instance().baseBlockDataItems) {
    if (shape.blockType == 0) continue;
    for (std::size_t k = 0; k < shape.picPaths.size(); ++k, ++forbidden) {
      EXPECT_TRUE(
          cardboards[shape.BlockDataList].count(Split(ReadPicture(shape.picPaths[k])).parcel))
          << shape.picPaths[k] << " is not drawn like an ordinary parcel of its outline";
    }
  }
  EXPECT_GT(forbidden, 0u);
}

}  // namespace
