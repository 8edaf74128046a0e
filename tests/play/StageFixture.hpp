// A game on the headless platform with the shipped scene and templates, and
// small stage, shape and car tables of the test's own. Input goes in as pointer
// events, as a finger would give it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Game.hpp"
#include "engine/Camera.hpp"
#include "engine/Canvas.hpp"
#include "engine/Physics.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Resources.hpp"
#include "engine/Ui.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "stage/GameCtl.hpp"
#include "stage/LayerMgr.hpp"
#include "stage/LoadBed.hpp"
#include "stage/ParveloStageSceneMgr.hpp"
#include "stage/ParveloTouchCtl.hpp"
#include "support/TestApp.hpp"
#include "ui/ParveloUICtl.hpp"
#include "ui/StageUI.hpp"

namespace stage_fixture {

// Shapes: 1 a domino, 2 a single cell, 8 a square of four, 3 an L of three rows, 41 a single forbidden
// cell (batteries); 5 to 25 single cells for the factory's three-way draw. Cars: 1 two rows of
// three, 2 the L of three cells, 3 a 3 x 3 bed, 9 a layout without cells, 10 the widest bed
// (three rows of six), 11 the widest car the game has (five rows of eleven).
inline const char* kShapes = R"([
  {"id": 1, "BlockDataList": [[1, 1]], "PicID": "10001", "effID": 20001, "blockType": 0},
  {"id": 2, "BlockDataList": [[1]], "PicID": "10004,10005", "effID": 20001, "blockType": 0},
  {"id": 8, "BlockDataList": [[1, 1], [1, 1]], "PicID": "10018", "effID": 20002, "blockType": 0},
  {"id": 3, "BlockDataList": [[1, 0], [1, 0], [1, 1]], "PicID": "10028", "effID": 20001, "blockType": 0},
  {"id": 41, "BlockDataList": [[1]], "PicID": "10101", "effID": 20003, "blockType": 1},
  {"id": 5, "BlockDataList": [[1]], "PicID": "10004", "effID": 20001, "blockType": 0},
  {"id": 9, "BlockDataList": [[1]], "PicID": "10004", "effID": 20001, "blockType": 0},
  {"id": 13, "BlockDataList": [[1]], "PicID": "10004", "effID": 20001, "blockType": 0},
  {"id": 17, "BlockDataList": [[1]], "PicID": "10004", "effID": 20001, "blockType": 0},
  {"id": 21, "BlockDataList": [[1]], "PicID": "10004", "effID": 20001, "blockType": 0},
  {"id": 25, "BlockDataList": [[1]], "PicID": "10004", "effID": 20001, "blockType": 0}
])";
inline const char* kCars = R"([
  {"id": 1, "BlockDataList": [[1, 1, 1], [1, 1, 1]], "GroupBaseID": "1,2", "BigBaseNum": "1", "StarValue": 0},
  {"id": 2, "BlockDataList": [[1, 0], [1, 1]], "GroupBaseID": "1,2", "BigBaseNum": "1", "StarValue": 1},
  {"id": 3, "BlockDataList": [[1, 1, 1], [1, 1, 1], [1, 1, 1]], "GroupBaseID": "1,2", "BigBaseNum": "1", "StarValue": 2},
  {"id": 9, "BlockDataList": [[0, 0], [0, 0]], "GroupBaseID": "1", "BigBaseNum": "1", "StarValue": 3},
  {"id": 10, "BlockDataList": [[1, 1, 1, 1, 1, 1], [1, 1, 1, 1, 1, 1], [1, 1, 1, 1, 1, 1]], "GroupBaseID": "1,2", "BigBaseNum": "1", "StarValue": 0},
  {"id": 11, "BlockDataList": [[1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1], [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1], [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1], [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1], [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1]], "GroupBaseID": "1,2", "BigBaseNum": "1", "StarValue": 0}
])";

// The phone a game runs on: its screen and the part of it kept clear (notch,
// home indicator), in pixels.
struct Phone {
  const char* name = "1080x1920";
  engine::ScreenSize screen{1080, 1920};
  engine::SafeInsets safe{};
};

struct StageRow {
  int id;
  std::string cars, blocks;
  int total, min;
  double span, move;
  std::string hazards;
  int hp = 3;
};

inline std::string StageTable(const std::vector<StageRow>& rows) {
  std::string out = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    out += (i ? "," : "") + std::string("{\"id\":") + std::to_string(r.id) + ",\"name\":\"Test " +
           std::to_string(r.id) + "\",\"baseIDs\":\"" + r.cars + "\",\"blockIDs\":\"" + r.blocks +
           "\",\"totalNum\":" + std::to_string(r.total) + ",\"minNum\":" + std::to_string(r.min) +
           ",\"blockSpan\":" + std::to_string(r.span) + ",\"moveTime\":" + std::to_string(r.move) +
           ",\"hazardIds\":\"" + r.hazards + "\",\"playerHP\":" + std::to_string(r.hp) +
           ",\"xp\":10,\"coin\":\"1,2,3,4,5,6\",\"cost\":0}";
  }
  return out + "]";
}

// Serves the test's tables in place of the shipped ones.
class Tables final : public engine::ResourceProvider {
 public:
  std::map<std::string, std::string> files;  // resource path -> JSON text
  std::optional<std::string> Read(std::string_view path, engine::ResourceKind kind,
                                  std::string* extension) override {
    if (kind != engine::ResourceKind::Text) return std::nullopt;
    auto it = files.find(std::string(path));
    if (it == files.end()) return std::nullopt;
    *extension = ".json";
    return it->second;
  }
};

// Checked after the animators of every frame, whatever the test does: the
// hearts never go below 0, no car cell is held by two resting parcels, and
// every parcel spawned is on the belt, loaded, passed or in the hand.
class StageInvariants final : public engine::FrameSystem {
 public:
  void Animation(const engine::FrameTime& time) override {
    auto* game = GameCtl::Instance();
    auto* scene = ParveloStageSceneMgr::Instance();
    if (off_ || broken_ || !game || !scene || !game->currentStageData) return;
    std::string fault;
    if (game->currentHp < 0) fault += " hearts " + std::to_string(game->currentHp) + ";";

    ParveloBlockCotroller* held = game->currentSelBlock.Get();
    for (auto& weakCar : game->currentStageBoards) {
      auto* car = weakCar.Get();
      if (!car) continue;
      std::set<packing::Cell> taken;
      for (auto& entry : scene->currentBlocks) {
        auto* parcel = entry.Get();
        if (!parcel || parcel == held || !parcel->isInCar ||
            !parcel->GetNode()->IsChildOf(car->GetNode()))
          continue;
        for (const engine::Vec3& cell : parcel->GetBlockPose())
          if (!taken.insert(stage::CellOf(cell)).second)
            fault += " parcel " + std::to_string(parcel->id) +
                     " rests on a car cell another parcel holds;";
      }
    }

    // Each parcel keeps the last place it was seen in: one that has left the scene
    // was loaded (and drove off with its car) or passed.
    if (game->loadedBlock < static_cast<std::int32_t>(place_.size()))
      place_.clear();  // a new stage
    // A stage first seen part way (resumed after the game was closed): the parcels that
    // are gone by then had passed.
    if (place_.empty()) {
      std::int32_t live = 0;
      for (auto& entry : scene->currentBlocks) live += entry.Get() ? 1 : 0;
      gone_ = std::max(0, game->loadedBlock - live);
    }
    std::set<std::int32_t> present;
    for (auto& entry : scene->currentBlocks) {
      auto* parcel = entry.Get();
      if (!parcel) continue;
      present.insert(parcel->id);
      Place& place = place_[parcel->id];
      if (parcel->isInCar)
        place = Place::Loaded;
      else if (parcel == held)
        place = Place::Held;
      else if (parcel->isOut)
        place = Place::Passed;
      else
        place = Place::Belt;
    }
    for (auto& [id, place] : place_)
      if (!present.count(id) && place != Place::Loaded) place = Place::Passed;
    int counts[4] = {};
    for (auto& [id, place] : place_) ++counts[static_cast<int>(place)];
    if (game->loadedBlock != counts[0] + counts[1] + counts[2] + counts[3] + gone_)
      fault += " parcels spawned " + std::to_string(game->loadedBlock) + " != on the belt " +
               std::to_string(counts[0]) + " + loaded " + std::to_string(counts[1]) + " + passed " +
               std::to_string(counts[2]) + " + held " + std::to_string(counts[3]) + ";";
    if (!fault.empty()) {
      broken_ = true;  // the first frame that breaks one is the one worth reading
      ADD_FAILURE() << "frame " << time.frame << ":" << fault;
    }
  }

 public:
  // A test that starts a stage again within one frame says so.
  void NewStage() {
    place_.clear();
    lastSpawned_ = 0;
  }
  // A test that puts parcels on the belt by hand, past the spawning, turns the checks off.
  void Off() { off_ = true; }

 private:
  enum class Place { Belt, Loaded, Passed, Held };
  std::map<std::int32_t, Place> place_;
  std::int32_t lastSpawned_ = 0;
  std::int32_t gone_ = 0;  // parcels gone before the stage was first seen
  bool broken_ = false;
  bool off_ = false;
};

class Game {
 public:
  // `dataDir` empty: a fresh data folder of its own.
  explicit Game(const std::vector<StageRow>& stages, std::uint64_t seed = 1, Phone phone = {},
                std::filesystem::path dataDir = {})
      : t(testing_support::ShippedAssets(), seed, std::move(dataDir)) {
    t.Platform().SetScreen(phone.screen);
    t.Platform().SetSafeArea(phone.safe);
    auto tables = std::make_shared<Tables>();
    tables->files["Json/Stage/StageData"] = StageTable(stages);
    tables->files["Json/Base/basedata"] = kShapes;
    tables->files["Json/Base/cardata"] = kCars;
    std::string ids;
    for (auto& s : stages) ids += (ids.empty() ? "" : ",") + std::to_string(s.id);
    tables->files["Json/Stage/ChapterData"] =
        "[{\"id\": 1, \"stageIds\": \"" + ids + "\", \"prefabID\": 30001}]";
    t.App().Resources().AddProvider(tables);
    // The stage-1 tutorial would replace stage 1's own parcels; these tests play stages.
    PlayerDataCtl::Instance().PassGuide(0);
    app::RegisterComponents();
    engine::InstallUi(t.App());
    scene = t.App().Resources().Instantiate("Scene/Main");
    invariants = std::make_shared<StageInvariants>();
    t.App().AddSystem(invariants);
    t.Frames(2);  // the game opens on its main menu
  }

  GameCtl& Ctl() { return *GameCtl::Instance(); }
  StageUI& Hud() { return *StageUI::Instance(); }
  ParveloStageSceneMgr& SceneMgr() { return *ParveloStageSceneMgr::Instance(); }

  // Starts the stage and runs until its first car has driven in.
  void Start(int stageID) {
    ASSERT_TRUE(Ctl().StartLoadStage(stageID));
    for (int i = 0; i < 600 && !AtRest(); ++i) t.Frames(1);
    ASSERT_TRUE(AtRest()) << "the stage did not start";
  }
  bool AtRest() {
    auto* anim = Hud().carAnimator.Get();
    return Ctl().currentStep == ParveloGameStpe::Puzzle && anim &&
           anim->GetNode()->ActiveInHierarchy() && anim->CurrentClip() == "Idle";
  }
  // Runs frames until `done` or `seconds` of game time have passed (or as many
  // frames, while game time stands still).
  template <class F>
  bool RunUntil(F done, double seconds = 30) {
    double end = t.App().Time().time + seconds;
    const double frames = seconds * 60 + 1;
    for (double i = 0; !done() && t.App().Time().time < end && i < frames; ++i) t.Frames(1);
    return done();
  }

  // ---- input ----
  void Down(engine::Vec2 p) { Event(engine::PlatformEvent::Type::PointerDown, p); }
  void Move(engine::Vec2 p) { Event(engine::PlatformEvent::Type::PointerMove, p); }
  void Up(engine::Vec2 p) { Event(engine::PlatformEvent::Type::PointerUp, p); }
  void Event(engine::PlatformEvent::Type type, engine::Vec2 p) {
    engine::PlatformEvent e;
    e.type = type;
    e.position = p;
    t.Platform().Inject(e);
    pointer = p;
  }
  void Tap(engine::Node* node) {
    auto p = Centre(node);
    Down(p);
    Up(p);
    t.Frames(1);
  }

  // Screen point of the centre of a UI node.
  static engine::Vec2 Centre(engine::Node* node) { return engine::ScreenCenterOf(node).value(); }
  // Where a world point is drawn.
  static engine::Vec2 ScreenOf(engine::Vec3 world) {
    auto s = engine::Camera::Main()->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  // The touch-plane point under a screen point, as the finger's ray finds it.
  static engine::Vec3 PlaneAt(engine::Vec2 screen) {
    return ParveloTouchCtl::Instance()->PlanePointAt(screen).value_or(engine::Vec3{});
  }
  // The pointer position that puts the parcel in the hand with its node over
  // `node` (a ground position): the parcel is drawn at the ground and keeps its
  // place against the finger on the screen.
  engine::Vec2 FingerFor(engine::Vec3 node) {
    engine::Vec3 now = Ctl().currentSelBlock.Get()->GetNode()->Position();
    return pointer + ScreenOf({node.x, 0, node.z}) - ScreenOf({now.x, 0, now.z});
  }
  // Where the parcel in the hand draws a world point of its own: at the ground.
  static engine::Vec2 DrawnOf(engine::Vec3 world) { return ScreenOf({world.x, 0, world.z}); }

  // Takes the parcel's icon off the belt by dragging it; true once it is in the hand.
  bool PickFromBelt(std::int32_t parcelID) {
    ParveloBlockUI* icon = Hud().GetBlockItem(parcelID);
    if (!icon) return false;
    engine::Vec2 p = Centre(icon->GetNode());
    Down(p);
    t.Frames(1);
    Move(p + engine::Vec2{0, 30});
    t.Frames(1);
    auto* held = Ctl().currentSelBlock.Get();
    return held && held->id == parcelID;
  }
  // Picks up a parcel resting in the scene by pressing on it.
  bool PickFromCar(ParveloBlockCotroller& parcel) {
    Down(ScreenOf(parcel.GetBlockPose().front()));
    t.Frames(1);
    return Ctl().currentSelBlock.Get() == &parcel;
  }
  // Moves the parcel in the hand over `node` and lets go.
  void DropAt(engine::Vec3 node) {
    engine::Vec2 goal = FingerFor(node);
    Move(goal);
    t.Frames(1);
    Up(goal);
    t.Frames(1);
  }
  // Loads a parcel from the belt with its node at `node`.
  bool Load(std::int32_t parcelID, engine::Vec3 node) {
    if (!PickFromBelt(parcelID)) return false;
    DropAt(node);
    auto* c = SceneMgr().GetParveloBlockCotroller(parcelID);
    return c && c->isInCar;
  }
  // Parcel ids currently registered, oldest first.
  std::vector<std::int32_t> Parcels() {
    std::vector<std::int32_t> out;
    for (auto& w : SceneMgr().currentBlocks)
      if (auto* c = w.Get()) out.push_back(c->id);
    return out;
  }
  // Runs until the belt brings its next parcel (at most 10 s) and gives its id.
  std::int32_t NextParcel() {
    std::int32_t before = Ctl().loadedBlock;
    RunUntil([&] { return Ctl().loadedBlock > before; }, 10);
    return Parcels().back();
  }
  // Cell centres of the current car, in the order the cells were placed.
  std::vector<engine::Vec3> CarCells() {
    std::vector<engine::Vec3> out;
    for (auto& item : Ctl().CurrentCar()->parveloBlockItems)
      out.push_back(item->GetNode()->Position());
    return out;
  }
  // Whether a sound effect was started since the last call.
  bool Played(const std::string& name) {
    std::string clip = "Audio/SE/" + name;
    bool found = false;
    for (auto& v : t.Platform().Audio().Active())
      if (v.clip == clip && v.id > lastSound_) found = true;
    return found;
  }
  void ForgetSounds() {
    for (auto& v : t.Platform().Audio().Active()) lastSound_ = std::max(lastSound_, v.id);
  }

  testing_support::TestApp t;
  engine::Node* scene = nullptr;
  std::shared_ptr<StageInvariants> invariants;
  engine::Vec2 pointer;

 private:
  engine::SoundId lastSound_ = 0;
};

}  // namespace stage_fixture
