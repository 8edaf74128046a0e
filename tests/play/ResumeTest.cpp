// A stage survives the game being closed: a stage played and stopped at a frame picked
// by a seed goes on, in a fresh game on the same data folder, exactly as the unbroken
// run went on from its last write; a resume file that cannot be played on is set aside.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>

#include "engine/Json.hpp"
#include "play/StageFixture.hpp"
#include "progress/KnapsackCtl.hpp"
#include "stage/StageResume.hpp"
#include "support/Files.hpp"
#include "ui/PauseWindow.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Vec3;
using stage_fixture::Game;
using stage_fixture::StageRow;
using testing_support::ReadAll;
using testing_support::WriteAll;

// Two cars of six and nine cells; a few forbidden parcels among singles, dominoes and
// squares; the second stage rides faster with more forbidden goods.
const std::vector<StageRow> kStages = {
    {2, "1,3", "1,2,8", 14, 10, 1.5, 6.0, "41:3"},
    {3, "3,1,3", "1,2,3", 16, 12, 1.2, 4.5, "41:4"},
};

// What the stage shows after a frame: its counts, and every parcel and where it is.
std::string Signature() {
  auto* game = GameCtl::Instance();
  auto* scene = ParveloStageSceneMgr::Instance();
  if (!game || !scene || !game->currentStageData) return "none";
  std::ostringstream s;
  s << "step " << static_cast<int>(game->currentStep) << " spawned " << game->loadedBlock
    << " loaded " << game->usedBlockNum << " passed " << game->removedNum << " hearts "
    << game->currentHp << " car " << game->currentBoardIndex << ":";
  for (auto& weak : scene->currentBlocks)
    if (auto* c = weak.Get()) {
      s << " " << c->id << "/" << c->blockID << (c->isErrorBlock ? "!" : "")
        << (c->isOut ? "o" : "");
      if (c->isInCar)
        for (const Vec3& cell : c->GetBlockPose()) {
          auto at = stage::CellOf(cell);
          s << "[" << at.first << "," << at.second << "]";
        }
    }
  return s.str();
}

// Records the stage after every frame, counting only frames in which game time ran,
// and the resume file's text as it was then.
class Recorder final : public engine::FrameSystem {
 public:
  struct Entry {
    int frame;  // frames of running game time so far
    std::string signature;
  };
  fs::path file;
  bool on = true;
  std::vector<Entry> entries;
  std::vector<std::string> texts;  // the file after each frame of running time
  int frame = 0;

  void FrameEnd() override {
    if (!on) return;
    if (engine::Time().delta > 0) ++frame;
    std::string now = Signature();
    if (entries.empty() || entries.back().signature != now) entries.push_back({frame, now});
    if (static_cast<int>(texts.size()) <= frame) texts.resize(static_cast<std::size_t>(frame) + 1);
    texts[static_cast<std::size_t>(frame)] = fs::exists(file) ? ReadAll(file) : std::string();
  }
  // What the stage showed after `f` frames, and the changes after it, counted from it.
  std::vector<Entry> From(int f) const {
    std::vector<Entry> out;
    for (auto& e : entries) {
      if (e.frame <= f)
        out = {{0, e.signature}};
      else
        out.push_back({e.frame - f, e.signature});
    }
    return out;
  }
};

// A player who decides from what the stage shows alone, so that two runs in the same
// state play on alike: the parcel leaving the belt first that fits goes where the
// packing solver puts it; a forbidden one is loaded when its id is even; a car that
// takes none of the belt's parcels leaves. Moves are made only while no parcel is
// about to spawn or end its ride, so that no write falls while a parcel is in the hand.
class Player {
 public:
  explicit Player(Game& g) : g_(g) {}

  // One decision, then the frames it takes (at least one).
  void Step() {
    GameCtl& game = g_.Ctl();
    if (game.currentStep != ParveloGameStpe::Puzzle || !g_.AtRest() ||
        engine::Application::Current().TimeScale() == 0) {
      g_.t.Frames(1);
      return;
    }
    const float speed = (g_.Hud().endPos.x - g_.Hud().startPos.x) / game.moveTime;
    bool calm = !game.isStartLoadBlock || game.currentTime > 0.3f ||
                game.loadedBlock >= game.currentStageData->totalNum;
    std::vector<ParveloBlockCotroller*> waiting;
    for (auto& weak : g_.Hud().uiItems) {
      ParveloBlockUI* icon = weak.Get();
      if (!icon) continue;
      float left = (g_.Hud().endPos.x - icon->GetNode()->Position().x) / speed;
      if (left < 0.3f) calm = false;
      auto* c = g_.SceneMgr().GetParveloBlockCotroller(icon->id);
      if (c && !c->isInCar && left > 1.0f) waiting.push_back(c);
    }
    if (!calm) {
      g_.t.Frames(1);
      return;
    }
    packing::Bed bed = stage::CurrentBed(game);
    auto pool = stage::StagePieces(*game.currentStageData);
    for (ParveloBlockCotroller* c : waiting) {
      if (c->isErrorBlock && c->id % 2 != 0) continue;
      auto place = packing::BestPlacement(stage::PieceOf(*c), bed, pool, {});
      if (!place) continue;
      g_.Load(c->id, {static_cast<float>(place->node.first), 0,
                      static_cast<float>(place->node.second)});
      return;
    }
    const bool last = game.currentBoardIndex + 1 >=
                      static_cast<std::int32_t>(game.currentStageBoards.size());
    if (!waiting.empty() && !last && bed.free != bed.cells) {
      auto* send = g_.Hud().GetSavedComponent<engine::Button>(g_.Hud().btn_ChangeNext);
      g_.Tap(send->GetNode());
      return;
    }
    g_.t.Frames(1);
  }

  // Plays until the stage has its result and a little after, or `frames` frames.
  void PlayOut(int frames) {
    for (int i = 0; i < frames; ++i) {
      ParveloGameStpe s = g_.Ctl().currentStep;
      if ((s == ParveloGameStpe::Win || s == ParveloGameStpe::Lose) && ++after_ > 60) return;
      Step();
    }
  }

 private:
  Game& g_;
  int after_ = 0;
};

fs::path ResumeFile(const fs::path& data) {
  return data / "Datas" / StageResume::kFileName;
}

void CopyFolder(const fs::path& from, const fs::path& to) {
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

struct Cut {
  int stage;
  std::uint64_t seed;
};

class ResumePlay : public ::testing::TestWithParam<Cut> {};

TEST_P(ResumePlay, TheRestOfTheRunIsTheUnbrokenOnes) {
  const Cut cut = GetParam();
  testing_support::TempDir stopped;  // the data folder as it was at the stop
  auto recorder = std::make_shared<Recorder>();
  int stop = 0, lastWrite = 0;
  std::string kept;
  {
    Game a(kStages, cut.seed);
    recorder->file = ResumeFile(a.t.DataDir());
    a.t.App().AddSystem(recorder);
    a.Start(cut.stage);
    const int startFrame = recorder->frame;
    Player player(a);
    player.PlayOut(60 * 120);
    ASSERT_NE(a.Ctl().currentStep, ParveloGameStpe::Puzzle) << "the stage came to no end";
    EXPECT_FALSE(fs::exists(ResumeFile(a.t.DataDir()))) << "an attempt whose result is known";
    // The stop: a frame of play the seed picks.
    std::mt19937_64 pick(cut.seed);
    const int end = recorder->entries.back().frame;
    ASSERT_GT(end - startFrame, 120);
    stop = startFrame + 1 + static_cast<int>(pick() % static_cast<std::uint64_t>(end - startFrame - 60));
    kept = recorder->texts[static_cast<std::size_t>(stop)];
    ASSERT_FALSE(kept.empty()) << "nothing kept at frame " << stop;
    lastWrite = stop;
    while (lastWrite > 0 && recorder->texts[static_cast<std::size_t>(lastWrite) - 1] == kept)
      --lastWrite;
    // Everything else of the data folder as the unbroken run ends it: the resume file
    // is what the stop left.
    CopyFolder(a.t.DataDir(), stopped.Path());
    WriteAll(ResumeFile(stopped.Path()), kept);
  }
  auto data = engine::json::Parse(kept);
  ASSERT_TRUE(data);
  const auto unbroken = recorder->From(lastWrite);

  engine::log::Capture log;
  Game c(kStages, cut.seed + 1000, {}, stopped.Path());  // another seed: the file's source counts
  auto resumed = std::make_shared<Recorder>();
  resumed->file = ResumeFile(stopped.Path());
  resumed->on = false;
  c.t.App().AddSystem(resumed);
  const std::int64_t gold = KnapsackCtl::Instance().GetGold();
  auto* pause = PauseWindow::Instance();
  ASSERT_TRUE(c.RunUntil([&] { return pause && pause->GetNode()->ActiveSelf(); }, 2))
      << "the stage is not resumed from " << kept << "\n"
      << (log.Lines().empty() ? std::string() : log.Lines().back().text);
  // Paused, as it stood.
  EXPECT_EQ(c.t.App().TimeScale(), 0);
  EXPECT_EQ(c.Ctl().currentStageData->id, cut.stage);
  EXPECT_EQ(c.Ctl().currentHp, (*data)["hearts"].get<int>());
  EXPECT_EQ(c.Ctl().usedBlockNum, (*data)["loaded"].get<int>());
  EXPECT_EQ(c.Hud().usedBlockNum, c.Ctl().usedBlockNum);
  EXPECT_EQ(KnapsackCtl::Instance().GetGold(), gold) << "the entry is paid once";
  c.t.Frames(30);  // the belt stands while paused
  resumed->on = true;
  // Continue, pressed and let go as a finger does, in two frames.
  auto at = Game::Centre(pause->GetSavedComponent<engine::Button>(pause->btn_ContinueStage)->GetNode());
  c.Down(at);
  c.t.Frames(1);
  c.Up(at);
  c.t.Frames(1);
  EXPECT_EQ(c.t.App().TimeScale(), 1);
  Player player(c);
  player.PlayOut(60 * 120);

  auto played = resumed->entries;
  const std::size_t n = std::min(played.size(), unbroken.size());
  ASSERT_GT(n, 1u);
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(played[i].frame, unbroken[i].frame)
        << "change " << i << " after a stop at frame " << stop << " (last write " << lastWrite
        << "):\n resumed:  " << played[i].signature << "\n unbroken: " << unbroken[i].signature;
    ASSERT_EQ(played[i].signature, unbroken[i].signature) << "change " << i;
  }
  EXPECT_EQ(played.size(), unbroken.size());
  EXPECT_FALSE(fs::exists(ResumeFile(stopped.Path())));
}

INSTANTIATE_TEST_SUITE_P(SeedsAndStages, ResumePlay,
                         ::testing::Values(Cut{2, 1}, Cut{2, 7}, Cut{2, 12}, Cut{2, 40},
                                           Cut{3, 3}, Cut{3, 21}, Cut{3, 33}, Cut{3, 58}),
                         [](const auto& info) {
                           return "Stage" + std::to_string(info.param.stage) + "Seed" +
                                  std::to_string(info.param.seed);
                         });

// A resume file as a stage in play leaves it: stage 2 played for a while, the game closed.
std::string KeptFile() {
  Game g(kStages, 5);
  g.Start(2);
  Player player(g);
  for (int i = 0; i < 60 * 9; ++i) player.Step();
  g.t.App().SetPaused(true);  // the page goes out of sight: the state is written now
  return ReadAll(ResumeFile(g.t.DataDir()));
}

TEST(ResumeFiles, ThoseThatCannotBePlayedOnAreSetAsideWithAMessageAndNothingElseIsLost) {
  const std::string good = KeptFile();
  auto base = engine::json::Parse(good);
  ASSERT_TRUE(base && (*base)["started"].get<bool>());
  ASSERT_FALSE((*base)["icons"].empty());
  auto edited = [&](auto change) {
    engine::json::Value v = *base;
    change(v);
    return engine::json::Dump(v);
  };
  struct Bad {
    const char* what;
    std::string text;
    const char* logged;  // in the error line
  };
  const std::vector<Bad> table = {
      {"cut short", good.substr(0, good.size() / 2), "not valid JSON"},
      {"not an object", "[1,2]", "top level"},
      {"another version", edited([](auto& v) { v["version"] = 2; }), "version: 2"},
      {"a stage the table lacks", edited([](auto& v) { v["stage"] = 99; }), "stage 99"},
      {"other tables", edited([](auto& v) { v["check"] = "0123456789abcdef"; }), "check:"},
      {"hearts out of range", edited([](auto& v) { v["hearts"] = 7; }), "hearts: 7"},
      {"no hearts left", edited([](auto& v) { v["hearts"] = 0; }), "hearts: 0"},
      {"more loaded than spawned",
       edited([](auto& v) { v["loaded"] = v["spawned"].template get<int>() + 1; }), "loaded:"},
      {"a car that never came", edited([](auto& v) { v["car"] = 5; }), "car: 5"},
      {"a belt parcel of unknown shape",
       edited([](auto& v) {
         for (auto& p : v["parcels"])
           if (p["car"] == -1) p["shape"] = 77;
       }),
       "shape 77"},
      {"a member of the wrong kind", edited([](auto& v) { v["passed"] = "many"; }), "passed"},
      {"a random source of zeros",
       edited([](auto& v) { v["random"] = {"0", "0", "0", "0"}; }), "random: all zero"},
      {"a ride longer than the belt",
       edited([](auto& v) { v["icons"][0]["ridden"] = 60.0; }), "ridden"},
      {"two parcels on one cell",
       edited([](auto& v) {
         engine::json::Value* first = nullptr;
         for (auto& p : v["parcels"])
           if (p["car"] != -1) {
             if (!first)
               first = &p;
             else
               p["at"] = (*first)["at"];
           }
       }),
       "parcels: parcel"},
  };
  for (const Bad& bad : table) {
    SCOPED_TRACE(bad.what);
    testing_support::TempDir data;
    fs::create_directories(data.Path() / "Datas");
    WriteAll(data.Path() / "Datas" / "Knapsack.json", R"([{"id":50002,"name":"Gold","num":40,"desc":""}])");
    WriteAll(ResumeFile(data.Path()), bad.text);
    std::string log;
    {
      engine::log::Capture capture;
      Game g(kStages, 1, {}, data.Path());
      g.t.Frames(5);
      EXPECT_FALSE(g.Ctl().currentStageData && g.Ctl().resume.Active()) << "resumed anyway";
      EXPECT_FALSE(g.Hud().GetNode()->ActiveInHierarchy()) << "the map is shown";
      EXPECT_EQ(g.t.App().TimeScale(), 1) << "and runs";
      EXPECT_EQ(KnapsackCtl::Instance().GetGold(), 40) << "the bag is kept";
      for (auto& line : capture.Lines()) log += line.text + "\n";
    }
    EXPECT_FALSE(fs::exists(ResumeFile(data.Path())));
    ASSERT_TRUE(fs::exists(data.Path() / "Datas" / "Resume.json.damaged-1"));
    EXPECT_EQ(ReadAll(data.Path() / "Datas" / "Resume.json.damaged-1"), bad.text);
    EXPECT_NE(log.find(ResumeFile(data.Path()).string() + ": "), std::string::npos) << log;
    EXPECT_NE(log.find(bad.logged), std::string::npos) << log;
  }
}

// A parcel laid while its car drives in, taken off once the car stands and let go
// beside it, flies back onto its own cells: its place is kept on the car, not in the
// world (where the car no longer is). A held parcel is kept in a resume file there too.
TEST(ResumeFiles, AParcelTakenOffItsCarGoesBackOntoItsOwnCellsThoughTheCarHasMoved) {
  Game g(kStages, 4);
  ASSERT_TRUE(g.Ctl().StartLoadStage(2));
  auto* anim = g.Hud().carAnimator.Get();
  ASSERT_TRUE(g.RunUntil([&] {
    return g.Ctl().currentStep == ParveloGameStpe::Puzzle && anim->CurrentClip() == "Enter" &&
           anim->ClipTime() > 0.78f && g.Ctl().loadedBlock > 0;
  }, 5));
  const std::int32_t id = g.Parcels().front();
  auto place = packing::BestPlacement(
      stage::PieceOf(*g.SceneMgr().GetParveloBlockCotroller(id)), stage::CurrentBed(g.Ctl()),
      stage::StagePieces(*g.Ctl().currentStageData), {});
  ASSERT_TRUE(place);
  ASSERT_TRUE(g.Load(id, {static_cast<float>(place->node.first), 0,
                          static_cast<float>(place->node.second)}));
  ASSERT_TRUE(g.RunUntil([&] { return g.AtRest(); }, 3));
  ParveloBlockCotroller& parcel = *g.SceneMgr().GetParveloBlockCotroller(id);
  auto onItsCells = [&] {
    for (const Vec3& p : parcel.GetBlockPose()) {
      bool on = false;
      for (const Vec3& q : g.CarCells())
        on = on || (std::fabs(q.x - p.x) < 0.25f && std::fabs(q.z - p.z) < 0.25f);
      if (!on) return false;
    }
    return true;
  };
  ASSERT_TRUE(onItsCells());
  ASSERT_TRUE(g.PickFromCar(parcel));
  g.DropAt(g.CarCells()[0] + Vec3{0, 0, -30});  // beside the car: refused
  g.t.Frames(30);
  EXPECT_TRUE(onItsCells()) << "flew back to where the car was when it was laid";
}

TEST(ResumeFiles, OneFileForTheAttemptInPlayGoneAsSoonAsItEnds) {
  Game g(kStages, 3);
  const fs::path file = ResumeFile(g.t.DataDir());
  EXPECT_FALSE(fs::exists(file));
  ASSERT_TRUE(g.Ctl().StartLoadStage(2));
  // Before its first car comes, the file says that the stage starts over.
  ASSERT_TRUE(fs::exists(file));
  EXPECT_FALSE((*engine::json::Parse(ReadAll(file)))["started"].get<bool>());
  g.Start(2);
  g.t.Frames(2);
  EXPECT_TRUE((*engine::json::Parse(ReadAll(file)))["started"].get<bool>());
  // Left by the player: gone.
  g.Ctl().ClearStage();
  EXPECT_FALSE(fs::exists(file));
  // A new attempt writes its own; its loss removes it.
  g.Start(3);
  EXPECT_TRUE(fs::exists(file));
  g.Ctl().currentHp = 0;
  g.Ctl().ChangeNext();
  g.Ctl().ChangeNext();
  g.Ctl().ChangeNext();
  EXPECT_EQ(g.Ctl().currentStep, ParveloGameStpe::Lose);
  g.t.Frames(2);
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
