// The sound effects. Effect E is the sound resource "Audio/SE/" followed by E's
// name; None plays nothing. The game plays its effects by name ("SE_UI_Button",
// "SE_updown", "baopiHit03", "StageSuccess", "StageFail").
#pragma once

#include <cstdint>
#include <string_view>

namespace net::quillfen {

#define PARVELO_SE_LIST(X) \
  X(None, 0)               \
  X(BossIslandBreak, 1)    \
  X(IslandDown, 2)         \
  X(ElectricAttack, 3)     \
  X(BulletAttack, 4)       \
  X(TankPlaneAttack, 5)    \
  X(BossFireAttack, 6)     \
  X(boss1Attack, 7)        \
  X(BOSS_2attack, 8)       \
  X(Warning, 9)            \
  X(CreateSoldier, 10)     \
  X(Complete, 11)          \
  X(StageSuccess, 12)      \
  X(StageFail, 13)         \
  X(userLevelUp, 14)       \
  X(Herolevelup, 15)       \
  X(GatliAttack, 16)       \
  X(HPcure, 17)            \
  X(ElectricSkill, 18)     \
  X(guide_0, 19)           \
  X(guide_1, 20)           \
  X(guide_2, 21)           \
  X(guide_3, 22)           \
  X(guide_4, 23)           \
  X(guide_5, 24)           \
  X(SE_UI_Button, 25)

enum class SE : std::int32_t {
#define PARVELO_SE_VALUE(name, value) name = value,
  PARVELO_SE_LIST(PARVELO_SE_VALUE)
#undef PARVELO_SE_VALUE
};

// The effect's name as written above; "" for a value that names no effect.
constexpr std::string_view NameOf(SE effect) {
  switch (effect) {
#define PARVELO_SE_NAME(name, value) \
  case SE::name:                     \
    return #name;
    PARVELO_SE_LIST(PARVELO_SE_NAME)
#undef PARVELO_SE_NAME
  }
  return {};
}

// Folder of the effect resources.
inline constexpr std::string_view kSEFolder = "Audio/SE/";

}  // namespace net::quillfen
