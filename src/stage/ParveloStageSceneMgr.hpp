// The stage scene's registry: the containers for parcels and cars, the three
// show positions, and the live parcels, looked up by id.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "stage/ParveloBlockCotroller.hpp"

class ParveloStageSceneMgr : public engine::Component {
 public:
  engine::Weak<engine::Node> BlocksContainer;            // parent of new parcels, out of view
  engine::Weak<engine::Node> CarMapContainer;            // parent of the cars, at the world origin
  std::vector<engine::Weak<engine::Node>> blockShowPos;  // "BlockShowPos1" .. "BlockShowPos3"
  std::vector<engine::Weak<ParveloBlockCotroller>> currentBlocks;  // registration order

  static ParveloStageSceneMgr* Instance() { return instance.Get(); }

  void AddParveloBlockCotroller(ParveloBlockCotroller* cotroller);
  // The first registered parcel with that id, or null.
  ParveloBlockCotroller* GetParveloBlockCotroller(std::int32_t id) const;
  // Unregisters the parcel and destroys its scene object; an unknown id does nothing.
  void RemoveParveloBlockCotroller(std::int32_t id);
  void RemoveParveloBlockCotroller(ParveloBlockCotroller* cotroller);
  void ClearParveloBlockCotrollers();
  // World position of show position `index` (0 to 2).
  engine::Vec3 GetBlockStartPos(std::int32_t index) const;
  // Cells of all parcels resting in a car.
  std::int32_t GetBlockItemNum() const;
  void ShowBlockEffect();

  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnWake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  static inline engine::Weak<ParveloStageSceneMgr> instance;
};
