// Small helpers shared by the UI tests: a canvas on the headless app, boxes
// placed by their bottom-left corner, injected presses, a handler that writes
// down what it receives.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Input.hpp"
#include "engine/Ui.hpp"
#include "support/HeadlessApp.hpp"

namespace ui_test {

using engine::Node;
using engine::PointerEvent;
using engine::Vec2;

// Takes the pointer kinds it is told to and logs them as "down", "up", ...
struct Probe : engine::Component, engine::PointerHandler {
  unsigned kinds = engine::pointer::kAll;
  std::vector<std::string> log;
  std::vector<PointerEvent> events;
  unsigned PointerKinds() const override { return kinds; }
  void Note(const char* what, const PointerEvent& e) {
    log.push_back(what);
    events.push_back(e);
  }
  void OnPointerDown(const PointerEvent& e) override { Note("down", e); }
  void OnPointerUp(const PointerEvent& e) override { Note("up", e); }
  void OnPointerClick(const PointerEvent& e) override { Note("click", e); }
  void OnDragBegin(const PointerEvent& e) override { Note("dragBegin", e); }
  void OnDrag(const PointerEvent& e) override { Note("drag", e); }
  void OnDragEnd(const PointerEvent& e) override { Note("dragEnd", e); }
  std::string Joined() const {
    std::string s;
    for (auto& l : log) s += (s.empty() ? "" : " ") + l;
    return s;
  }
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::RegisterUiComponents();
    engine::InstallUi(t.App());
    canvas = MakeCanvas("Canvas");
  }

  Node* MakeCanvas(const std::string& name, int sortOrder = 0, bool beforeWorld = false) {
    Node* n = Node::Create(name);
    auto* c = n->AddComponent<engine::Canvas>();
    c->SortOrder(sortOrder);
    c->BeforeWorld(beforeWorld);
    return n;
  }

  // A rect anchored and pivoted at its parent's bottom-left corner, covering
  // `r` of the parent's rect; with an image unless told otherwise.
  Node* Box(const std::string& name, Node* parent, engine::Rect r, bool image = true) {
    Node* n = Node::Create(name, parent);
    auto* rt = n->AddComponent<engine::RectTransform>();
    rt->Anchors({0, 0}, {0, 0});
    rt->Pivot({0, 0});
    rt->SizeDelta({r.w, r.h});
    rt->AnchoredPosition({r.x, r.y});
    if (image) n->AddComponent<engine::Image>();
    return n;
  }

  void Inject(engine::PlatformEvent::Type type, Vec2 p, int pointer = 0) {
    t.Platform().Inject({type, pointer, p});
  }
  void Press(Vec2 p, int pointer = 0) {
    Inject(engine::PlatformEvent::Type::PointerDown, p, pointer);
    t.Frames(1);
  }
  void MoveTo(Vec2 p, int pointer = 0) {
    Inject(engine::PlatformEvent::Type::PointerMove, p, pointer);
    t.Frames(1);
  }
  void Release(Vec2 p, int pointer = 0) {
    Inject(engine::PlatformEvent::Type::PointerUp, p, pointer);
    t.Frames(1);
  }
  void Tap(Vec2 p) {
    Press(p);
    Release(p);
  }

  testing_support::HeadlessApp t;
  Node* canvas = nullptr;
};

}  // namespace ui_test
