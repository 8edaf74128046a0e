// The rules of stage play below the input: parcel and car geometry, the parcel
// factory's draws, the schedule of forbidden parcels, and the drop test.
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "data/CarDataTools.hpp"
#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"
#include "play/StageFixture.hpp"
#include "stage/BlockLoader.hpp"
#include "stage/CarLoader.hpp"

namespace {

using engine::Vec3;
using stage_fixture::Game;
using stage_fixture::StageRow;

const std::vector<StageRow> kStages = {
    {1, "1", "2", 6, 2, 1.0, 20, ""},
    {2, "1", "2", 10, 1, 1.0, 20, "41:3"},      // three windows of three parcels
    {3, "1", "2", 10, 1, 1.0, 20, "41:1"},      // one window over all ten
    {4, "1", "2", 10, 1, 1.0, 20, ""},          // no forbidden goods
    {5, "1", "2", 6, 1, 1.0, 20, "-1:1,41:2"},  // a slot without a forbidden parcel first
};

void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class StageRules : public ::testing::Test {
 protected:
  Game g{kStages};

  ParveloBlockCotroller* Parcel(const CellGrid& grid) {
    auto block = BlockLoader::Instance().CreateBlock(&Shape(grid));
    return block ? block->blockController.Get() : nullptr;
  }
  const BaseBlockDataItem& Shape(const CellGrid& grid) {
    shape_.id = 1;
    shape_.BlockDataList = grid;
    shape_.picIDs = {10001};
    shape_.picPaths = {"Texture/Block/Books"};
    return shape_;
  }
  BaseBlockDataItem shape_;
};

TEST_F(StageRules, ParcelCellsAreLaidOutTwoUnitsApartAroundTheGridsMiddle) {
  auto* c = Parcel({{1, 1, 1}, {0, 1, 0}});
  ASSERT_NE(c, nullptr);
  c->GetNode()->SetParent(nullptr);
  c->GetNode()->Position({0, 0, 0});
  ASSERT_EQ(c->BlockSize(), 4);
  std::vector<Vec3> local;
  for (auto& cell : c->blockItems) local.push_back(cell->GetNode()->LocalPosition());
  EXPECT_EQ(local, (std::vector<Vec3>{{-2, 0, 2}, {0, 0, 2}, {2, 0, 2}, {0, 0, 0}}));
  EXPECT_EQ(c->blockItems[3]->i, 1);
  EXPECT_EQ(c->blockItems[3]->j, 1);
  ExpectNear(c->BlocksLocalCenter(), {0, 0, 1.5f});
  ExpectNear(c->ImageCenter(), {0, 0, 1});
  ExpectNear(c->blockSpriteRenderer->GetNode()->Position(), {0, 0, 1});
  // The cells' world positions follow the parcel.
  c->GetNode()->Position({10, 5, 6});
  EXPECT_EQ(c->GetBlockPose().front(), (Vec3{8, 5, 8}));
  ExpectNear(c->BlocksCenter(), {10, 5, 7.5f});
}

TEST_F(StageRules, OnlyGridValuesOfOneMakeCellsAndNewDataReplacesThem) {
  auto* c = Parcel({{1, 0, 2}, {-1, 1, 1}});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->BlockSize(), 3);
  ParveloBlockData data;
  data.id = c->id;
  data.blockID = 8;
  data.sourceData = {{1, 1}, {1, 1}};
  c->ChangeBlockData(data);
  EXPECT_EQ(c->BlockSize(), 4);
  EXPECT_EQ(c->blockID, 8);
  g.t.Frames(1);
  EXPECT_EQ(c->blockItemsContainer->ChildCount(), 4u);  // the old cells are gone
  // A 2 x 2 grid spans x from -2 to 0 and z from 0 to 2.
  EXPECT_EQ(c->blockItems.front()->GetNode()->LocalPosition(), (Vec3{-2, 0, 2}));
  EXPECT_EQ(c->blockItems.back()->GetNode()->LocalPosition(), (Vec3{0, 0, 0}));
}

TEST_F(StageRules, CarsAreLaidOutAsNineByNineAndCentredOnTheirContainer) {
  CarDataItem layout;
  layout.id = 4;
  layout.BlockDataList = {{1, 0}, {1, 1}};
  ParveloCar* car = CarLoader::Instance().LoadCarbyCarDataItem(layout, false, nullptr);
  EXPECT_EQ(car->GetNode()->Name(), "BaseBoard4");
  EXPECT_EQ(car->GetNode()->Parent(), g.SceneMgr().CarMapContainer.Get());
  ASSERT_EQ(car->parveloBlockItems.size(), 3u);
  std::vector<Vec3> local, world;
  for (auto& cell : car->parveloBlockItems) {
    local.push_back(cell->GetNode()->LocalPosition());
    world.push_back(cell->GetNode()->Position());
  }
  EXPECT_EQ(local, (std::vector<Vec3>{{-8, 0, 8}, {-8, 0, 6}, {-6, 0, 6}}));
  EXPECT_EQ(car->GetNode()->Position(), (Vec3{7, 0, -7}));
  EXPECT_EQ(world, (std::vector<Vec3>{{-1, 0, 1}, {-1, 0, -1}, {1, 0, -1}}));
  ExpectNear(car->CarImageCenter(), {0, 0, 0});
  EXPECT_EQ(car->parveloBlockItems[2]->i, 1);
  EXPECT_EQ(car->parveloBlockItems[2]->j, 1);
  EXPECT_FALSE(car->parveloBlockItems[0]->isUsed);
}

TEST_F(StageRules, AStagesCarsReportOnceWhenTheLastCellHasLoaded) {
  int reports = 0;
  std::size_t cars = 0;
  CarLoader::Instance().LoadCarsSync({1, 3, 2}, [&](std::vector<engine::Weak<ParveloCar>> list) {
    ++reports;
    cars = list.size();
    for (auto& car : list)
      EXPECT_EQ(car->parveloBlockItems.size(), car->id == 3 ? 9u : car->id == 1 ? 6u : 3u);
  });
  EXPECT_EQ(reports, 0);  // nothing completes within the call
  g.t.Frames(3);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(cars, 3u);
}

TEST_F(StageRules, ParcelIdsCountUpAndNameTheNodes) {
  auto& loader = BlockLoader::Instance();
  loader.id = 12;
  auto a = loader.CreateBlock(2);
  auto b = loader.CreateBlock(2);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->id, 12);
  EXPECT_EQ(b->id, 13);
  EXPECT_EQ(a->blockController->GetNode()->Name(), "Block12");
  EXPECT_EQ(a->blockController->GetNode()->Parent(), g.SceneMgr().BlocksContainer.Get());
  EXPECT_EQ(loader.CreateBlock(77), nullptr);  // a shape the table lacks
  net::quillfen::EventCenter::Instance().EventTrigger(net::quillfen::EventKey::ClearStage);
  EXPECT_EQ(loader.id, 0);
  EXPECT_TRUE(g.Parcels().empty());  // the registry clears on the same event
}

TEST_F(StageRules, DrawsFollowTheirChances) {
  auto& loader = BlockLoader::Instance();
  // A shape with one picture always wears it; two pictures come about equally.
  std::map<int, int> pictures, shapes;
  for (int k = 0; k < 400; ++k) {
    EXPECT_EQ(loader.CreateBlock(1)->picIndex, 0);
    pictures[loader.CreateBlock(2)->picIndex]++;
    shapes[loader.CreateOlmpicBlock({8, 8, 1})->blockController->blockID]++;
    if (k % 50 == 49) g.t.Frames(1);
  }
  EXPECT_NEAR(pictures[1] / 400.0, 0.5, 0.08);
  EXPECT_NEAR(shapes[8] / 400.0, 2.0 / 3.0, 0.08);

  // A group is dealt like a bag: each id once before any comes twice.
  std::vector<std::int32_t> group{1, 2, 8};
  for (int round = 0; round < 3; ++round) {
    std::set<int> dealt;
    for (int k = 0; k < 3; ++k)
      dealt.insert(loader.GetGroupBlock(&group)->blockController->blockID);
    EXPECT_EQ(dealt, (std::set<int>{1, 2, 8}));
  }

  // Three choices are distinct and never the shape already held.
  loader.ClearRandmonGroup();
  auto three = loader.GetThreeRandomBlock(9);
  std::set<std::int32_t> ids;
  for (auto& b : three) ids.insert(b->itemData->id);
  EXPECT_EQ(ids.size(), 3u);
  for (auto id : ids) EXPECT_TRUE((std::set<std::int32_t>{1, 5, 13, 17, 21, 25}).count(id)) << id;
}

// Kinds of the first `n` parcels of a fresh load of the stage (true: forbidden).
std::vector<bool> Spawn(Game& g, int stageID, int n) {
  auto& ctl = g.Ctl();
  ctl.ClearStage();
  EXPECT_TRUE(ctl.StartLoadStage(stageID));
  g.invariants->NewStage();
  std::vector<bool> kinds;
  for (int k = 0; k < n; ++k) {
    ctl.LoadBlock();
    auto ids = g.Parcels();
    kinds.push_back(g.SceneMgr().GetParveloBlockCotroller(ids.back())->isErrorBlock);
  }
  g.t.Frames(1);  // let the cleared parcels go
  return kinds;
}

TEST_F(StageRules, EachWindowOfTheScheduleHasExactlyOneForbiddenParcel) {
  std::map<int, int> where;  // position in its window -> count
  for (int trial = 0; trial < 150; ++trial) {
    auto kinds = Spawn(g, 2, 10);
    ASSERT_EQ(g.Ctl().step, 3);
    for (int w = 0; w < 3; ++w) {
      int forbidden = 0;
      for (int k = 0; k < 3; ++k)
        if (kinds[static_cast<std::size_t>(w * 3 + k)]) {
          ++forbidden;
          where[k]++;
        }
      EXPECT_EQ(forbidden, 1) << "window " << w << " of trial " << trial;
    }
    EXPECT_FALSE(kinds[9]) << "the parcel after the last slot";
  }
  // The forbidden parcel's place in its window is uniform.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(where[k] / 450.0, 1.0 / 3.0, 0.07) << k;
}

TEST_F(StageRules, ASingleHazardIsUniformOverTheWholeStage) {
  std::map<int, int> at;
  const int trials = 400;
  for (int trial = 0; trial < trials; ++trial) {
    auto kinds = Spawn(g, 3, 10);
    int count = 0;
    for (int k = 0; k < 10; ++k)
      if (kinds[static_cast<std::size_t>(k)]) {
        ++count;
        at[k]++;
      }
    ASSERT_EQ(count, 1);
  }
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(at[k] / double(trials), 0.1, 0.05) << k;
}

TEST_F(StageRules, StagesWithoutHazardsOrWithEmptySlotsGetNormalParcels) {
  for (bool forbidden : Spawn(g, 4, 10)) EXPECT_FALSE(forbidden);
  // The -1 entry stands for a slot without a forbidden parcel and, while it has a
  // count, keeps the entries after it from being reached.
  for (int trial = 0; trial < 20; ++trial)
    for (bool forbidden : Spawn(g, 5, 6)) EXPECT_FALSE(forbidden);
}

TEST_F(StageRules, ATutorialTargetDecidesTheDropAndAMissLeavesTheParcelInPlace) {
  g.Start(1);
  auto& ctl = g.Ctl();
  // Within half a unit of the target the drop is taken, though no car cell lies
  // under the parcel; it stays where it was let go.
  g.RunUntil([&] { return !g.Parcels().empty(); }, 3);
  std::int32_t id = g.Parcels().back();
  Vec3 target{0, 5, -20};  // beside the car
  ctl.SetLimitPos(target);
  ASSERT_TRUE(g.PickFromBelt(id));
  g.DropAt(target - ctl.blockOffset + Vec3{0.2f, 0, 0});
  auto* parcel = g.SceneMgr().GetParveloBlockCotroller(id);
  EXPECT_TRUE(parcel->isInCar);
  EXPECT_LT(Vec3::Distance(parcel->Position(), target), 0.5f);
  // Farther away the drop is refused even where it would fit.
  g.RunUntil([&] { return g.Parcels().back() != id; }, 3);
  std::int32_t next = g.Parcels().back();
  ASSERT_TRUE(g.PickFromBelt(next));
  g.DropAt(g.CarCells()[0]);
  EXPECT_EQ(ctl.currentStep, ParveloGameStpe::BlockAutoMove);
  ctl.UnSetLimitPos();
  g.t.Seconds(0.3);
  EXPECT_FALSE(g.SceneMgr().GetParveloBlockCotroller(next)->isInCar);
}

}  // namespace
