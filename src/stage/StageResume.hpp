// A stage in play survives the game being closed. Its state is kept in Datas/Resume.json,
// written through the same safe writes as the saves at the end of every frame that
// changed it (a parcel spawned, a drop, a parcel passed, a car sent or arriving) and at
// once when the game goes to the background or closes. The next start plays it on from
// there, paused: the cars and what rests on them, the cars to come, hearts, counts, the
// parcels on the belt and how far they have ridden, the spawn timer, the parcel counter
// and the random source, so that it plays out as going on would have. A parcel in the
// hand is kept where a missed drop puts it: back on the belt, or on the car it was
// taken from (one whose ride ended in the hand has passed).
//
// One file, for the attempt in play: made when a stage starts (before its first car
// comes, the next start loads the stage again, without paying), replacing any before
// it, and removed as soon as the attempt ends (won, lost, left), before its result is
// saved, so that an attempt whose result is known is never played again. A stage whose
// tutorial runs is not kept. A file that cannot be played on (cut short, not the
// game's, from another version of the game or of its tables, or holding what the stage
// cannot hold) is moved aside as "Resume.json.damaged-N", the error names the file and
// the place, the player is told, and the attempt counts as left.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/StageTools.hpp"

class GameCtl;

// One parcel of the stage: on a car (`car` is the car's index; `at` its place on the
// car, `rest` where it rests in the world) or on the belt (`car` -1).
struct ResumeParcel {
  std::int32_t id = 0;
  std::int32_t shape = 0;
  std::int32_t pic = 0;
  bool forbidden = false;
  std::int32_t car = -1;
  bool out = false;  // its ride on the belt has ended
  std::vector<float> at;
  std::vector<float> rest;

  template <class V>
  void Fields(V& v) {
    v("id", id);
    v("shape", shape);
    v("pic", pic);
    v("forbidden", forbidden);
    v("car", car);
    v("out", out);
    v("at", at);
    v("rest", rest);
  }
};

// A belt icon: whose it is, and the seconds of its ride gone by.
struct ResumeIcon {
  std::int32_t id = 0;
  double ridden = 0;

  template <class V>
  void Fields(V& v) {
    v("id", id);
    v("ridden", ridden);
  }
};

// A key and its value of one of the forbidden-parcel schedule's maps.
struct ResumePair {
  std::int32_t key = 0;
  std::int32_t value = 0;

  template <class V>
  void Fields(V& v) {
    v("key", key);
    v("value", value);
  }
};

struct ResumeData {
  std::int32_t version = 0;
  std::int32_t stage = 0;
  std::string day;             // the daily delivery's day, "" for a stage of the table
  std::int32_t candidate = 0;  // and which of that day's stages it is
  std::string check;           // what the stage was made of (StageResume::Fingerprint)
  bool started = false;        // its first car has come
  std::vector<std::string> random;  // the random source, four words in hexadecimal
  std::int32_t nextId = 0;          // the parcel counter
  std::int32_t car = 0;
  std::int32_t spawned = 0;
  std::int32_t loaded = 0;
  std::int32_t passed = 0;
  std::int32_t hearts = 0;
  bool spawning = true;
  float spawnIn = 0;
  std::int32_t step = 0;
  std::vector<ResumePair> slots;    // forbidden-parcel slot -> produced (0 or 1)
  std::vector<ResumePair> hazards;  // forbidden shape -> still to come
  std::string carClip;
  float carTime = 0;
  bool carFresh = true;
  bool carFinished = false;
  std::vector<std::string> carTriggers;
  std::vector<float> carAt;  // where the car's motion has carried the cars
  std::vector<ResumeParcel> parcels;  // in the order they were registered
  std::vector<ResumeIcon> icons;      // in the order they were made

  template <class V>
  void Fields(V& v) {
    v("version", version);
    v("stage", stage);
    v("day", day);
    v("candidate", candidate);
    v("check", check);
    v("started", started);
    v("random", random);
    v("nextId", nextId);
    v("car", car);
    v("spawned", spawned);
    v("loaded", loaded);
    v("passed", passed);
    v("hearts", hearts);
    v("spawning", spawning);
    v("spawnIn", spawnIn);
    v("step", step);
    v("slots", slots);
    v("hazards", hazards);
    v("carClip", carClip);
    v("carTime", carTime);
    v("carFresh", carFresh);
    v("carFinished", carFinished);
    v("carTriggers", carTriggers);
    v("carAt", carAt);
    v("parcels", parcels);
    v("icons", icons);
  }
};

class StageResume {
 public:
  static constexpr const char* kFileName = "Resume.json";
  static constexpr std::int32_t kVersion = 1;

  // The attempt in play changed: the file is written at the end of the frame.
  void Changed() { dirty_ = true; }
  // A stage starts loading: the file of the new attempt replaces any before it.
  void Begin(GameCtl& game);
  // The attempt ends (won, lost, left): its file is removed.
  void End();
  // The attempt is not kept (a tutorial runs): its file is removed, none is written.
  void Drop() { End(); }
  // The end of a frame: the file is written when the attempt changed in it.
  void FrameEnd(GameCtl& game);
  // The game goes to the background or closes: the file is written now.
  void WriteNow(GameCtl& game);
  // Whether an attempt is kept now.
  bool Active() const { return active_; }
  // A resumed stage is waiting for its cars.
  bool Pending() const { return pending_.has_value(); }

  // At the start of the game: plays on the stage of the file there, if any (its cars
  // come in a later frame). False when there is none, or it is set aside.
  bool ResumeAtStart(GameCtl& game);
  // The cars of a resumed stage exist: the stage is put back as it stood.
  void CarsLoaded(GameCtl& game);

  // What the stage is made of: its record, the cars' cells and the shapes it deals.
  static std::string Fingerprint(const StageItem& stage);
  // The state of the attempt in play, as the file keeps it.
  static ResumeData Capture(const GameCtl& game);
  // Why `data` cannot be played on as `stage`; "" when it can. Checks what the tables
  // tell (the counts, the schedule, the shapes, the icons); the parcels' places on the
  // cars are checked once the cars exist.
  static std::string Check(const ResumeData& data, const StageItem& stage);

  // The file's path; "" without a data directory.
  static std::string FilePath();

 private:
  void Write(GameCtl& game);
  // Moves the file aside, logs why, and tells the player.
  void SetAside(const std::string& reason);
  // The stage the file is for, or nothing (with `reason`).
  static std::optional<StageItem> StageOf(const ResumeData& data, std::string* reason);
  // Why the parcels cannot rest where the file puts them; "" when they can.
  static std::string CheckPlaces(const GameCtl& game);

  bool active_ = false;
  bool dirty_ = false;
  std::optional<ResumeData> pending_;
};
