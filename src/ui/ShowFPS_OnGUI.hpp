// A frame-rate readout for development: "FPS: " and the frames per second
// measured over the last `fpsMeasuringDelta` seconds, in orange, at the top of
// the screen just left of its middle, over everything else.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.hpp"
#include "engine/Node.hpp"
#include "engine/Object.hpp"

class ShowFPS_OnGUI : public engine::Component {
 public:
  float fpsMeasuringDelta = 2.0f;  // editor field, seconds
  float timePassed = 0;
  std::int32_t m_FrameCount = 0;
  float m_FPS = 0;

  // The readout's text: "FPS: " and m_FPS in the shortest form that reads back.
  std::string Label() const;
  // The overlay node (top level, with its own canvas drawn last); none before the start.
  engine::Node* Overlay() const { return overlay_.Get(); }

  void Fields(engine::FieldVisitor& v) override;

  static constexpr int kSortOrder = 32767;

 protected:
  void OnStart() override;
  void OnUpdate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void BuildOverlay();
  void DrawOverlay();

  engine::Weak<engine::Node> overlay_;
  engine::Weak<engine::Node> label_;
};
