/*
 * Turns a stage in play into a ResumeData record and back again. On the way out, Capture reads the
 * game, the scene and the HUD, and Write passes the record to PlayerDataTools. On the way in,
 * ResumeAtStart parses the file and holds it against the tables, then parks the record in pending_
 * until the cars exist. CarsLoaded then rebuilds the parcels, tests their places on the real car
 * cells and hands the record to the game. Writing waits on active_, dirty_ and pending_; a record
 * that fails a test goes to SetAside with the reason.
 */
#include "stage/StageResume.hpp"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "data/BaseBlockDataTools.hpp"
#include "data/CarDataTools.hpp"
#include "data/StringTools.hpp"
#include "engine/Animator.hpp"
#include "engine/Application.hpp"
#include "engine/Json.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "framework/IOTools.hpp"
#include "progress/DailyDelivery.hpp"
#include "progress/PlayerDataTools.hpp"
#include "stage/BlockLoader.hpp"
#include "stage/CarAnimFollow.hpp"
#include "stage/GameCtl.hpp"
#include "stage/ParveloStageSceneMgr.hpp"
#include "stage/StageHud.hpp"

namespace {

using net::quillfen::IOTools;

// A parcel cell lies on a car cell when they are this close on the ground.
constexpr float kOnCell = 0.25f;

// Fixed width: 16 digits padded with zeros, plus the closing null, fill the 17 bytes. 255 becomes
// "00000000000000ff". As text a word keeps all 64 bits, which a JSON number read as a double would
// not.
std::string Hex(std::uint64_t v) {
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016" PRIx64, v);
  return buffer;
}

// Takes 1 to 16 lowercase digits, so no digit is shifted out of the 64 bits; capitals are refused,
// as Hex writes none. "1f" gives 1, then 1 << 4 | 15 = 31.
std::optional<std::uint64_t> ReadHex(const std::string& text) {
  if (text.empty() || text.size() > 16) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<std::uint64_t>(d);
  }
  return v;
}

std::vector<float> Floats(engine::Vec3 v) {
  return {v.x, v.y, v.z};
}

// The way back from Floats, for numbers out of a file: exactly three, finite and within 1000 of
// zero. An empty list gives nothing, so a caller that allows a missing place has to test for that
// first.
std::optional<engine::Vec3> Vec(const std::vector<float>& v) {
  if (v.size() != 3) return std::nullopt;
  for (float f : v)
    if (!std::isfinite(f) || std::fabs(f) > 1000) return std::nullopt;
  return engine::Vec3{v[0], v[1], v[2]};
}

// FNV-1a: each byte is mixed in before the multiplication. The bytes are taken unsigned, so that
// one above 127 is not sign-extended over the upper bits. Passing the last result as `h` chains
// texts, and their order counts.
std::uint64_t Fnv(std::uint64_t h, const std::string& text) {
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ULL;
  return h;
}

template <class T>
std::string JsonOf(const T& value) {
  return engine::json::Dump(engine::json::Writer::WriteValue(value));
}

std::string Num(std::int64_t v) {
  return std::to_string(v);
}

}  // namespace

// Begin and ResumeAtStart take the empty path as the sign that nothing can be kept.
std::string StageResume::FilePath() {
  auto& tools = PlayerDataTools::Instance();
  return tools.filePath.empty() ? std::string() : tools.FullPath(kFileName);
}

// One hash chained over the stage's record, its cars and its shapes, in list order; an id missing
// from its table adds nothing. It hashes their JSON, so a change to what these records serialize
// also changes the result, and StageOf then refuses files written before.
std::string StageResume::Fingerprint(const StageItem& stage) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  h = Fnv(h, engine::json::ToJson(stage));
  for (auto car : stage.baseIDArr)
    if (const CarDataItem* layout = CarDataTools::Instance().GetCarDataItem(car))
      h = Fnv(h, "car" + Num(car) + JsonOf(layout->BlockDataList));
  // The pictures count too, because a parcel's record keeps its picture as an index: with the list
  // reordered, the same index would show another picture.
  auto shape = [&](std::int32_t id) {
    if (const BaseBlockDataItem* row = BaseBlockDataTools::Instance().GetBaseBlockDataItem(id))
      h = Fnv(h, "shape" + Num(id) + JsonOf(row->BlockDataList) + JsonOf(row->picIDs) +
                     JsonOf(row->picPaths));
  };
  for (auto id : stage.blockIDArr) shape(id);
  for (auto& [id, count] : stage.hazardIdMap) shape(id);
  return Hex(h);
}

// ---- writing ----

ResumeData StageResume::Capture(const GameCtl& game) {
  // Needs currentStageData to be set, as it is read without a test; Write makes sure of it.
  ResumeData d;
  const StageItem& stage = *game.currentStageData;
  d.version = kVersion;
  d.stage = stage.id;
  // The daily delivery goes by one stage id whatever the day, so the day and candidate are needed
  // for StageOf to find the same stage again.
  if (stage.id == DailyDelivery::kStageID)
    if (const auto& begun = DailyDelivery::Instance().LastBegun()) {
      d.day = begun->day.Text();
      d.candidate = begun->candidate;
    }
  d.check = Fingerprint(stage);
  // The random state and the parcel counter are kept even before the first car has come, so that a
  // stage loaded again starts from the same ones.
  for (std::uint64_t word : engine::Rng().GetState()) d.random.push_back(Hex(word));
  d.nextId = BlockLoader::Instance().id;
  d.started =
      !game.currentStageBoards.empty() && (game.currentStep == ParveloGameStpe::Puzzle ||
                                           game.currentStep == ParveloGameStpe::BlockAutoMove);
  // Without cars, or in another step of the game, the record ends here and the other fields keep
  // their defaults; Check stops at the same point.
  if (!d.started) return d;

  d.car = game.currentBoardIndex;
  d.spawned = game.loadedBlock;
  d.loaded = game.usedBlockNum;
  d.passed = game.removedNum;
  d.hearts = game.currentHp;
  d.spawning = game.isStartLoadBlock;
  d.spawnIn = game.currentTime;
  d.step = game.step;
  // Both lists follow the order of the game's own maps, and Check compares them entry by entry
  // with the stage's.
  for (auto& [slot, done] : game.errBlockMap) d.slots.push_back({slot, done ? 1 : 0});
  for (auto& [shape, left] : game.errBlockNumMap) d.hazards.push_back({shape, left});

  auto* hud = StageHud::Current();
  // Without an animator the clip stays "", and without a CarAnimFollow carAt stays empty, which
  // Check accepts.
  if (auto* anim = hud ? hud->CarAnimator() : nullptr) {
    engine::Animator::State s = anim->GetState();
    d.carClip = s.clip;
    d.carTime = s.time;
    d.carFresh = s.fresh;
    d.carFinished = s.finished;
    d.carTriggers = s.triggers;
  }
  if (auto* follow = CarAnimFollow::Instance())
    d.carAt = Floats(follow->GetNode()->LocalPosition());

  // The parcel in the hand is where a missed drop puts it.
  const ParveloBlockCotroller* held = game.currentSelBlock.Get();
  // A parcel in the hand whose ride has ended is counted passed here and left out of both lists,
  // or the sums in Check would not agree. With 5 spawned, 1 passed, and 3 riding beside the one in
  // the hand, the record has passed 2 and 3 parcels: 5 - 3 = 2.
  std::set<std::int32_t> gone;
  if (held && !held->isInCar && held->isOut) {
    d.passed += 1;
    gone.insert(held->id);
  }
  auto* scene = ParveloStageSceneMgr::Instance();
  if (scene)
    for (auto& weak : scene->currentBlocks) {
      const ParveloBlockCotroller* c = weak.Get();
      if (!c || gone.count(c->id)) continue;
      ResumeParcel p;
      p.id = c->id;
      p.shape = c->blockID;
      p.pic = c->picIndex;
      p.forbidden = c->isErrorBlock;
      p.out = c->isOut;
      if (c->isInCar) {
        // The car is found by the container the parcel's node hangs under; `car` is then the index
        // into currentStageBoards, which CarsLoaded uses to pick the same car.
        engine::Node* parent = c->GetNode()->Parent();
        for (std::size_t k = 0; k < game.currentStageBoards.size(); ++k)
          if (auto* car = game.currentStageBoards[k].Get();
              car && parent && parent == car->carBlockContainer.Get())
            p.car = static_cast<std::int32_t>(k);
        // Held, it is lifted off its place: it goes back to where it rests.
        engine::Vec3 local = c == held ? c->restLocal : c->GetNode()->LocalPosition();
        p.at = Floats(local);
        p.rest = Floats(c->Position());
      }
      d.parcels.push_back(std::move(p));
    }
  // A parcel set on a car before its ride ended still has its icon, so an id can stand both here
  // and among the parcels on cars.
  if (hud)
    for (auto& icon : hud->BeltIcons())
      if (!gone.count(icon.id)) d.icons.push_back({icon.id, icon.ridden});
  return d;
}

// Written at once, without waiting for a change, so the file of an earlier attempt is replaced
// before play goes on. A resumed stage still waiting for its cars is forgotten.
void StageResume::Begin(GameCtl& game) {
  active_ = !FilePath().empty() && game.currentStageData.has_value();
  dirty_ = false;
  pending_.reset();
  if (active_) Write(game);
}

// `had` is read before the flags are cleared. With nothing kept, no file is touched, so calling
// this twice does no harm.
void StageResume::End() {
  const bool had = active_ || pending_;  // a resumed stage left while its cars load too
  active_ = false;
  dirty_ = false;
  pending_.reset();
  if (!had) return;
  auto& tools = PlayerDataTools::Instance();
  if (!tools.filePath.empty()) IOTools::Instance().RemoveFile(tools.filePath, kFileName);
}

// However many changes a frame brings, it writes once. While pending_ is set, the game does not
// yet hold the recorded parcels, and a write would replace the full record with a poorer one.
void StageResume::FrameEnd(GameCtl& game) {
  if (!active_ || !dirty_ || pending_) return;
  dirty_ = false;
  Write(game);
}

// Does not ask dirty_, since the spawn timer and the rides run on between the changes that set it.
// Clearing it spares a second write at the end of the frame.
void StageResume::WriteNow(GameCtl& game) {
  if (!active_ || pending_) return;
  dirty_ = false;
  Write(game);
}

void StageResume::Write(GameCtl& game) {
  if (!game.currentStageData) return;
  PlayerDataTools::Instance().SavePlayerData(Capture(game), kFileName);
}

// ---- reading ----

std::optional<StageItem> StageResume::StageOf(const ResumeData& d, std::string* reason) {
  // `reason` is set on each path that returns nothing and left alone otherwise. The stage is
  // returned as a copy, independent of the table's row.
  std::optional<StageItem> stage;
  if (d.stage == DailyDelivery::kStageID) {
    auto day = LocalDay::Parse(d.day);
    if (!day) {
      *reason = "day: \"" + d.day + "\" is not a date";
      return std::nullopt;
    }
    stage = DailyDelivery::Instance().Resumable(*day, d.candidate);
    if (!stage) {
      *reason = "day: the daily delivery of " + d.day + " is not the one under way";
      return std::nullopt;
    }
  } else if (const StageItem* row = StageTools::Instance().GetStageItem(d.stage)) {
    stage = *row;
  } else {
    *reason = "stage: stage " + Num(d.stage) + " is not in the stage table";
    return std::nullopt;
  }
  if (!GameCtl::CheckStagePlayable(*stage).empty()) {
    *reason = "stage: stage " + Num(d.stage) + " cannot be played";
    return std::nullopt;
  }
  // Once this agrees, Check can hold the counts against the same tables the file was written with.
  if (d.check != Fingerprint(*stage)) {
    *reason = "check: written for other tables (another version of the game)";
    return std::nullopt;
  }
  return stage;
}

// Returns the first fault found, led by the field's name. Later tests lean on earlier ones: the
// icons are looked up among parcels already tested, and the counts of ended rides among both.
std::string StageResume::Check(const ResumeData& d, const StageItem& stage) {
  if (d.random.size() != 4) return "random: expected four words";
  // One word other than zero is enough to clear this; just the state of four zeros is refused.
  bool zero = true;
  for (std::size_t i = 0; i < d.random.size(); ++i) {
    auto word = ReadHex(d.random[i]);
    if (!word) return "random[" + Num(static_cast<std::int64_t>(i)) + "]: not a hexadecimal word";
    zero = zero && *word == 0;
  }
  if (zero) return "random: all zero";
  if (d.nextId < 0) return "nextId: " + Num(d.nextId) + " is below 0";
  if (!d.started) return "";

  // Both bounds are included. A stage without cars gives `car` the range 0..-1, which no value
  // meets.
  auto range = [](const char* what, std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return v < lo || v > hi
               ? std::string(what) + ": " + Num(v) + " is not in " + Num(lo) + ".." + Num(hi)
               : std::string();
  };
  const auto cars = static_cast<std::int64_t>(stage.baseIDArr.size());
  // The upper bounds describe a stage not yet decided. With minNum 6, totalNum 10 and 8 spawned,
  // loaded may be 0..5 and passed 0..8.
  for (std::string why :
       {range("car", d.car, 0, cars - 1), range("spawned", d.spawned, 0, stage.totalNum),
        range("loaded", d.loaded, 0, std::min(d.spawned, stage.minNum - 1)),
        range("passed", d.passed, 0, std::min(d.spawned, stage.totalNum - 1)),
        range("hearts", d.hearts, 1, std::max(stage.playerHP, 1))})
    if (!why.empty()) return why;
  if (!d.carAt.empty() && !Vec(d.carAt)) return "carAt: no place for the cars";
  // The finite test is needed because a NaN would slip through both comparisons. A timer slightly
  // below zero is accepted, down to -1.
  if (!std::isfinite(d.spawnIn) || d.spawnIn > stage.blockSpan || d.spawnIn < -1)
    return "spawnIn: " + std::to_string(d.spawnIn) + " is no time until the next parcel";

  // The forbidden-parcel schedule: the stage's own slots and shapes, in its order.
  std::int32_t step = 0;
  std::vector<std::int32_t> slots = GameCtl::ForbiddenSlots(stage, &step);
  if (d.step != step) return "step: " + Num(d.step) + " where the stage has " + Num(step);
  // A forbidden parcel drawn after the last slot marks slot 0 (GameCtl::LoadBlock).
  if (d.slots.size() == slots.size() + 1 && d.slots.back().key == 0) slots.push_back(0);
  // Order matters as well as content. For stage slots 3 and 7 the file may hold 3, 7 or 3, 7, 0,
  // while 7, 3 is refused at slots[0].
  if (d.slots.size() != slots.size()) return "slots: not the stage's slots";
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (d.slots[i].key != slots[i] || d.slots[i].value < 0 || d.slots[i].value > 1)
      return "slots[" + Num(static_cast<std::int64_t>(i)) + "]: not the stage's slot " +
             Num(slots[i]);
  // A stage count below zero is taken as 0, so then nothing may be left of that shape.
  if (d.hazards.size() != stage.hazardIdMap.size()) return "hazards: not the stage's shapes";
  for (std::size_t i = 0; i < d.hazards.size(); ++i)
    if (d.hazards[i].key != stage.hazardIdMap[i].first || d.hazards[i].value < 0 ||
        d.hazards[i].value > std::max(stage.hazardIdMap[i].second, 0))
      return "hazards[" + Num(static_cast<std::int64_t>(i)) + "]: not what shape " +
             Num(stage.hazardIdMap[i].first) + " may have left";

  // The parcels: known shapes and pictures, each once, on a car or on the belt.
  std::map<std::int32_t, const ResumeParcel*> byId;
  std::int64_t onCars = 0;
  for (std::size_t i = 0; i < d.parcels.size(); ++i) {
    const ResumeParcel& p = d.parcels[i];
    const std::string at = "parcels[" + Num(static_cast<std::int64_t>(i)) + "]";
    // An id at or above the counter would be given out again to a later parcel. byId points into
    // d.parcels, which must stay unchanged while it is used.
    if (p.id < 0 || p.id >= d.nextId) return at + ".id: " + Num(p.id) + " was never given";
    if (!byId.emplace(p.id, &p).second) return at + ".id: parcel " + Num(p.id) + " twice";
    const BaseBlockDataItem* shape = BaseBlockDataTools::Instance().GetBaseBlockDataItem(p.shape);
    if (!shape) return at + ".shape: shape " + Num(p.shape) + " is not in the shape table";
    if (p.pic < 0 || static_cast<std::size_t>(p.pic) >= shape->picPaths.size())
      return at + ".pic: shape " + Num(p.shape) + " has no picture " + Num(p.pic);
    // Cars after the current one have not come yet, so no parcel can lie on them; -1 is the belt.
    if (p.car < -1 || p.car > d.car) return at + ".car: " + Num(p.car) + " is no car that came";
    if (p.car >= 0) {
      ++onCars;
      if (!Vec(p.at) || !Vec(p.rest)) return at + ": no place on the car";
    }
  }
  if (onCars != d.loaded)
    return "parcels: " + Num(onCars) + " on the cars where " + Num(d.loaded) + " were loaded";
  std::set<std::int32_t> iconed;
  for (std::size_t i = 0; i < d.icons.size(); ++i) {
    const ResumeIcon& icon = d.icons[i];
    const std::string at = "icons[" + Num(static_cast<std::int64_t>(i)) + "]";
    auto it = byId.find(icon.id);
    if (it == byId.end() || !iconed.insert(icon.id).second || it->second->out)
      return at + ".id: parcel " + Num(icon.id) + " has no ride on the belt";
    // Written as negated comparisons so that a NaN is refused too. A ride equal to moveTime has
    // ended and has no icon.
    if (!(icon.ridden >= 0) || !(icon.ridden < stage.moveTime))
      return at + ".ridden: " + std::to_string(icon.ridden) + " is not within the ride";
  }
  // Every parcel on the belt rides; every ride that ended is counted passed.
  std::int64_t ended = d.spawned - static_cast<std::int64_t>(d.parcels.size());
  // Parcels no longer listed have ended their rides; one on a car without an icon has as well.
  // With 6 spawned and 4 listed, one of them on a car and iconless, ended is 2 + 1 = 3, and passed
  // must be 3.
  for (auto& p : d.parcels) {
    if (p.car < 0 && !iconed.count(p.id)) return "parcels: parcel " + Num(p.id) + " is nowhere";
    if (p.car >= 0 && !iconed.count(p.id)) ++ended;
  }
  if (ended != d.passed)
    return "passed: " + Num(d.passed) + " where " + Num(ended) + " rides have ended";
  return "";
}

// Needs the parcels already registered with the scene and hung under their cars. It marks no cell,
// so a refusal leaves the cars' cells as they were.
std::string StageResume::CheckPlaces(const GameCtl& game) {
  auto* scene = ParveloStageSceneMgr::Instance();
  if (!scene) return "parcels: no scene";
  std::set<std::pair<std::size_t, std::size_t>> taken;  // car, cell
  for (auto& weak : scene->currentBlocks) {
    const ParveloBlockCotroller* c = weak.Get();
    if (!c || !c->isInCar) continue;
    engine::Node* parent = c->GetNode()->Parent();
    for (std::size_t k = 0; k < game.currentStageBoards.size(); ++k) {
      const ParveloCar* car = game.currentStageBoards[k].Get();
      if (!car || parent != car->carBlockContainer.Get()) continue;
      for (const engine::Vec3& p : c->GetBlockPose()) {
        std::optional<std::size_t> on;
        for (std::size_t n = 0; n < car->parveloBlockItems.size(); ++n)
          if (auto* cell = car->parveloBlockItems[n].Get()) {
            // Height is ignored: x and z must each be closer than 0.25, so a parcel cell at 1.2
            // lies on a car cell at 1.0 and one at 1.3 does not. Were two car cells to match, the
            // later would count.
            engine::Vec3 q = cell->GetNode()->Position();
            if (std::fabs(q.x - p.x) < kOnCell && std::fabs(q.z - p.z) < kOnCell) on = n;
          }
        if (!on) return "parcels: parcel " + Num(c->id) + " lies off its car's cells";
        if (!taken.insert({k, *on}).second)
          return "parcels: parcel " + Num(c->id) + " lies on a cell another parcel takes";
      }
    }
  }
  return "";
}

// The player gets the tip whether or not the file could be moved; without screens the log alone
// tells of it.
void StageResume::SetAside(const std::string& reason) {
  const std::string file = FilePath();
  std::string error;
  if (auto moved = IOTools::Instance().MoveAside(file, &error))
    engine::log::Error("StageResume: " + file + ": " + reason +
                       "; the stage cannot be played on and counts as left; the file was kept as " +
                       *moved);
  else
    engine::log::Error("StageResume: " + file + ": " + reason +
                       "; the stage cannot be played on and counts as left; the file cannot be "
                       "moved aside (" +
                       error + ")");
  if (auto* screens = StageScreens::Current())
    screens->ShowTip(StringTools::Instance().Text(text_key::kResumeDamaged));
}

// Nothing in the game is changed until the whole record has passed its tests, so a refused file
// leaves the random source and the parcel counter as they were.
bool StageResume::ResumeAtStart(GameCtl& game) {
  const std::string file = FilePath();
  if (file.empty()) return false;
  std::string error;
  std::string text = IOTools::Instance().ReadFile(file, &error);
  if (!error.empty()) {
    SetAside("cannot be read: " + error);
    return false;
  }
  if (text.empty()) return false;  // no stage was left in play
  std::string parseError;
  auto json = engine::json::Parse(text, &parseError);
  if (!json || !json->is_object()) {
    SetAside(json ? std::string("top level: expected an object")
                  : "not valid JSON (" + parseError + ")");
    return false;
  }
  ResumeData d;
  std::vector<engine::json::Issue> issues;
  engine::json::Reader::ReadValue(*json, d, "", &issues);
  if (!issues.empty()) {
    SetAside((issues.front().where.empty() ? std::string("top level") : issues.front().where) +
             ": " + issues.front().what);
    return false;
  }
  if (d.version != kVersion) {
    SetAside("version: " + Num(d.version) + ": written by another version of the game");
    return false;
  }
  std::string why;
  std::optional<StageItem> stage = StageOf(d, &why);
  // When no stage is found, `why` already holds StageOf's reason; otherwise Check's answer
  // replaces it.
  if (stage) why = Check(d, *stage);
  if (!why.empty()) {
    SetAside(why);
    return false;
  }
  // The words can be read without a test because Check has parsed each of them. The state is set
  // before the stage starts, so what loading draws comes from it.
  engine::Random::State state{};
  for (std::size_t i = 0; i < state.size(); ++i) state[i] = *ReadHex(d.random[i]);
  engine::Rng().SetState(state);
  BlockLoader::Instance().id = d.nextId;
  if (!d.started) {
    // Its first car had not come: the stage loads again, paid for already.
    engine::log::Info("StageResume: stage " + Num(d.stage) + " starts again from " + file);
    if (!game.StartLoadStage(*stage)) return false;
    return true;
  }
  engine::log::Info("StageResume: stage " + Num(d.stage) + " is played on from " + file);
  // Set before StartResumed, so the record is there whenever the cars arrive and FrameEnd holds
  // back its writes meanwhile. `d` is empty of use after the move.
  pending_ = std::move(d);
  game.StartResumed(*stage);
  return true;
}

void StageResume::CarsLoaded(GameCtl& game) {
  if (!pending_) return;
  ResumeData d = std::move(*pending_);
  // Emptied before anything can fail: should clearing the stage below lead to End, it finds
  // nothing kept and leaves the file for SetAside to move.
  pending_.reset();
  auto* scene = ParveloStageSceneMgr::Instance();
  auto* hud = StageHud::Current();
  auto& loader = BlockLoader::Instance();
  auto& shapes = BaseBlockDataTools::Instance();
  std::string why;
  std::map<std::int32_t, std::shared_ptr<ParveloBlock>> made;
  for (auto& p : d.parcels) {
    auto parcel = loader.RemakeBlock(p.id, shapes.GetBaseBlockDataItem(p.shape), p.pic);
    ParveloBlockCotroller* c = parcel ? parcel->blockController.Get() : nullptr;
    if (!c) {
      why = "parcels: parcel " + Num(p.id) + " cannot be made";
      break;
    }
    c->isErrorBlock = p.forbidden;
    c->isOut = p.out;
    // CheckPlaces walks the scene's list, so a parcel has to be in it by then. Adding them in the
    // record's order keeps the order the next Capture writes.
    if (scene) scene->AddParveloBlockCotroller(c);
    if (p.car >= 0) {
      const ParveloCar* car = game.currentStageBoards[static_cast<std::size_t>(p.car)].Get();
      engine::Node* container = car ? car->carBlockContainer.Get() : nullptr;
      if (!container) {
        why = "parcels: car " + Num(p.car) + " has no room for parcels";
        break;
      }
      // The parent comes first, since `at` is a place relative to the car's container. Both places
      // were tested by Check for any parcel with a car.
      c->GetNode()->SetParent(container);
      c->GetNode()->LocalPosition(*Vec(p.at));
      c->restLocal = *Vec(p.at);
      c->savedPosition = *Vec(p.rest);
      c->isInCar = true;
    }
    made[p.id] = std::move(parcel);
  }
  if (why.empty()) why = CheckPlaces(game);
  if (why.empty()) {
    // The car cells under the parcels are taken.
    for (auto& [id, parcel] : made) {
      ParveloBlockCotroller* c = parcel->blockController.Get();
      if (!c->isInCar) continue;
      for (auto& weakCar : game.currentStageBoards)
        if (auto* car = weakCar.Get();
            car && c->GetNode()->Parent() == car->carBlockContainer.Get())
          for (auto& item : car->parveloBlockItems)
            if (auto* cell = item.Get())
              for (const engine::Vec3& p : c->GetBlockPose()) {
                // The same closeness test as in CheckPlaces, so each cell it found under a parcel
                // is marked here.
                engine::Vec3 q = cell->GetNode()->Position();
                if (std::fabs(q.x - p.x) < kOnCell && std::fabs(q.z - p.z) < kOnCell)
                  cell->isUsed = true;
              }
    }
    game.PutBack(d, made);
  }
  // Also guards the uses of `hud` and its animator below.
  if (why.empty() && !(hud && hud->CarAnimator())) why = "the stage has no car to show";
  if (why.empty()) {
    hud->ShowResumed();
    // The animator's state is set after ShowResumed, so nothing the HUD does to the car there can
    // override the recorded motion.
    engine::Animator::State s;
    s.clip = d.carClip;
    s.time = d.carTime;
    s.fresh = d.carFresh;
    s.finished = d.carFinished;
    s.triggers = d.carTriggers;
    if (!hud->CarAnimator()->SetState(s)) why = "carClip: the car is in no known motion";
    if (auto* follow = CarAnimFollow::Instance(); follow && !d.carAt.empty())
      follow->GetNode()->LocalPosition(*Vec(d.carAt));
  }
  if (!why.empty()) {
    game.ContinueGame();  // opened paused; the map runs
    // The half-built stage is cleared and the main menu shown before SetAside, so that its tip
    // comes after the change of screens.
    game.ClearStage();
    if (auto* screens = StageScreens::Current()) screens->ShowMainUI();
    SetAside(why);
    return;
  }
  // Writing starts again just now, with the stage whole. Changes flagged while it was put back are
  // dropped, as the file already holds that state.
  active_ = true;
  dirty_ = false;
}
