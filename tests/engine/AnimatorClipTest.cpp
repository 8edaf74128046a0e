// Animator: key frames, events, triggers, restart on re-activation, broken clip files.
#include <gtest/gtest.h>

#include "engine/Animator.hpp"
#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/SpriteRenderer.hpp"
#include "support/HeadlessApp.hpp"

using engine::Animator;
using engine::Node;
using engine::Vec3;
using testing_support::HeadlessApp;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Takes every event itself.
struct Recorder : engine::Component, engine::AnimationEventReceiver {
  // What came in, as "function(arg)", in the order of arrival.
  std::vector<std::string> seen;
  // Refuses the name "Unhandled" alone, which gives a test a way to send an event that neither
  // this component nor the registry takes. The refused event isn't recorded either.
  bool OnAnimationEvent(const std::string& function, const std::string& arg) override {
    if (function == "Unhandled") return false;
    seen.push_back(function + "(" + arg + ")");
    return true;
  }
};

// Exposes one method through the registry instead.
struct Relay : engine::Component {
  std::vector<std::string> keys;
  void AnimationStep(const std::string& key) { keys.push_back(key); }
};

// Enter runs for 0.5 s and hands over to Idle, which loops until something replaces it. The
// trigger click leads to Leave but only out of Idle, while honk uses the short form, a bare clip
// name, and so has no such limit. Leave and Honk name no next clip, so playback stops at their
// end.
const char* kCar = R"({
  "default": "Enter",
  "triggers": {"click": {"to": "Leave", "from": ["Idle"]}, "honk": "Honk"},
  "clips": {
    "Enter": {
      "duration": 0.5, "next": "Idle",
      "tracks": {"": {"position": [[0, [0, 0, -40]], [0.5, [0, 0, 0]]]}},
      "events": [{"time": 0, "function": "Mark", "arg": "in"}]
    },
    "Idle": {"duration": 1, "loop": true,
             "events": [{"time": 0.25, "function": "Mark", "arg": "bump"}]},
    "Leave": {
      "duration": 0.5,
      "tracks": {"": {"position": [[0, [0, 0, 0]], [0.5, [0, 0, 60]]]}},
      "events": [{"time": 0.5, "function": "AnimationStep", "arg": "CarLeaveFinished"}]
    },
    "Honk": {"duration": 0.1}
  }
})";

// SetUp doesn't start the app: a test first writes its own clip files if it has any, then calls
// Start, and only then creates nodes.
class Animating : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::EventMethods::Register<Relay>("AnimationStep", &Relay::AnimationStep);
    WriteFile(assets.Path(), "Anim/Car.anim.json", kCar);
  }
  // Needs a started app. The clips are set last, when both event takers are already on the node,
  // because the default clip begins to play at once. Each call points recorder and relay at the
  // new node's components, so after a second call the first node's are reachable only through the
  // node itself.
  Animator* Make(const std::string& clips, const char* name = "CarAnim") {
    Node* n = Node::Create(name);
    recorder = n->AddComponent<Recorder>();
    relay = n->AddComponent<Relay>();
    auto* a = n->AddComponent<Animator>();
    a->ClipsPath(clips);
    return a;
  }
  TempDir assets;
  // Declared after assets, so it is destroyed first: the app goes while the directory object it
  // got its path from still exists.
  std::unique_ptr<HeadlessApp> t;
  Recorder* recorder = nullptr;
  Relay* relay = nullptr;
  void Start() { t = std::make_unique<HeadlessApp>(assets.Path()); }
};

// A track is named by the path from the animator's node: "" is that node, "Body/Flag" a
// grandchild. A property with a component in front, such as SpriteRenderer.order, animates a field
// of that component.
TEST_F(Animating, KeyFramesInterpolateOnTheNodeAndItsChildren) {
  WriteFile(assets.Path(), "Anim/Pop.anim.json", R"({"clips": {"Pop": {"duration": 1, "tracks": {
    "": {"position": [[0, [0, 0, 0]], [1, [10, 0, -20]]]},
    "Body": {"scale": [[0, [1, 1]], [1, [3, 3]]], "alpha": [[0, 1], [1, 0]],
             "SpriteRenderer.order": [[0, 0], [1, 10]], "SpriteRenderer.color": [[0, [1, 0, 0, 1]]]},
    "Body/Flag": {"active": [[0, false], [0.5, true]]}
  }}}})");
  Start();
  Node* root = Node::Create("Pop");
  Node* body = Node::Create("Body", root);
  Node* flag = Node::Create("Flag", body);
  auto* sprite = body->AddComponent<engine::SpriteRenderer>();
  auto* a = root->AddComponent<Animator>();
  a->ClipsPath("Anim/Pop");
  EXPECT_FALSE(flag->ActiveSelf()) << "the first pose is applied when the animator starts";
  // A frame lasts 1/60 s, so this is 0.25 s, before Flag's switch at 0.5. The next 15 frames reach
  // 0.5, half of the clip, where each linear track shows the middle of its two keys: x from 0 to
  // 10 gives 5, order from 0 to 10 gives 5.
  t->Frames(15);
  EXPECT_FALSE(flag->ActiveSelf());
  t->Frames(15);
  EXPECT_NEAR(root->LocalPosition().x, 5, 1e-3);
  EXPECT_NEAR(root->LocalPosition().z, -10, 1e-3);
  EXPECT_NEAR(body->LocalScale().x, 2, 1e-3);
  EXPECT_EQ(body->LocalScale().z, 1) << "two numbers: z stays 1";
  EXPECT_NEAR(sprite->AnimatedAlpha(), 0.5, 1e-3);
  EXPECT_EQ(sprite->order, 5);
  EXPECT_EQ(sprite->color, (engine::Color{1, 0, 0, 1}));
  EXPECT_TRUE(a->IsPlaying("Pop"));
  // 70 frames in all, 1.17 s, is past the clip's length of 1. The pose must then be exactly the
  // last key's, not carried on beyond it.
  t->Frames(40);
  EXPECT_TRUE(flag->ActiveSelf());
  EXPECT_EQ(root->LocalPosition(), (Vec3{10, 0, -20}));
  EXPECT_FALSE(a->IsPlaying("Pop"));
  EXPECT_FLOAT_EQ(a->ClipLength("Pop"), 1);
  EXPECT_FLOAT_EQ(a->ClipLength("Nope"), -1);
  root->LocalPosition({1, 1, 1});
  t->Frames(2);
  EXPECT_EQ(root->LocalPosition(), (Vec3{1, 1, 1})) << "a finished clip lets go of the node";
}

TEST_F(Animating, EventsFireOnceWhenPlaybackCrossesThem) {
  Start();
  auto* a = Make("Anim/Car");
  t->Frames(1);
  // By the end of the first frame the clock stands at 1/60, so time 0 has to count as crossed by
  // the frame that starts there.
  EXPECT_EQ(recorder->seen, (std::vector<std::string>{"Mark(in)"})) << "an event at 0";
  // Enter ends at 0.5, then Idle loops: bumps at 0.75, 1.75, 2.75.
  t->Frames(179);
  EXPECT_EQ(recorder->seen,
            (std::vector<std::string>{"Mark(in)", "Mark(bump)", "Mark(bump)", "Mark(bump)"}));
  EXPECT_TRUE(a->IsPlaying("Idle"));

  // One long frame crosses Enter's start, its hand-over to Idle and two loops of it.
  recorder->seen.clear();
  a->Play("Enter");
  a->GetNode()->LocalPosition({9, 9, 9});
  // The limit is raised to 10 so that the clamp on long frames can't cut the 2.6 s set next.
  t->App().MaxDelta(10);
  t->Platform().FrameLength(2.6);
  t->Frames(1);
  EXPECT_EQ(recorder->seen, (std::vector<std::string>{"Mark(in)", "Mark(bump)", "Mark(bump)"}));
  // Enter uses up 0.5 of the 2.6 s, which leaves 2.1 for Idle: two full loops and 0.1. Bumps fall
  // at 0.25 and 1.25 of that stretch, and the third, at 2.25, isn't reached.
  EXPECT_NEAR(a->ClipTime(), 0.1, 1e-4);
  EXPECT_EQ(a->GetNode()->LocalPosition(), (Vec3{0, 0, 0}))
      << "Enter's end pose, though Idle took over";
}

TEST_F(Animating, TriggersWaitForAClipThatTakesThemAndEndEventsArrive) {
  Start();
  auto* a = Make("Anim/Car");
  t->Frames(6);
  // Set 0.1 s into Enter, which click may not leave. The trigger stays set until a clip that
  // allows it is playing, and taking it clears it.
  a->SetTrigger("click");
  t->Frames(6);
  EXPECT_TRUE(a->IsPlaying("Enter")) << "click is taken from Idle only";
  EXPECT_TRUE(a->IsTriggerSet("click"));
  t->Frames(20);  // Enter is over: Idle takes the trigger
  EXPECT_TRUE(a->IsPlaying("Leave"));
  EXPECT_FALSE(a->IsTriggerSet("click"));
  EXPECT_TRUE(relay->keys.empty());
  t->Frames(30);
  // The event lies exactly at the end of Leave and must not be lost when the clip finishes.
  // Recorder accepts this event too, yet Relay still gets it: a receiver that returns true doesn't
  // keep the event from a registered method.
  EXPECT_EQ(relay->keys, (std::vector<std::string>{"CarLeaveFinished"})) << "on the last frame";
  EXPECT_FALSE(a->IsPlaying("Leave"));
  EXPECT_NEAR(a->GetNode()->LocalPosition().z, 60, 1e-4);
  t->Frames(60);
  // A finished clip stands still, so another second brings no second end event.
  EXPECT_EQ(relay->keys.size(), 1u);

  a->SetTrigger("honk");  // from any clip, a finished one too
  t->Frames(1);
  EXPECT_TRUE(a->IsPlaying("Honk"));

  engine::log::Capture log;
  a->SetTrigger("nope");
  a->SetTrigger("nope");
  // Two calls with the same unknown name give one error, which keeps a call made each frame from
  // flooding the log.
  EXPECT_EQ(log.Count(engine::log::Level::Error), 1u);
  EXPECT_TRUE(log.Contains("no trigger \"nope\""));
  EXPECT_TRUE(log.Contains("Car.anim.json"));
}

TEST_F(Animating, ReactivationRestartsTheDefaultClipFromItsStart) {
  Start();
  auto* a = Make("Anim/Car");
  // 40 frames, 0.67 s, bring the car into Idle, so click is taken without waiting. The next 40 are
  // enough for Leave's 0.5 s, and the end event proves that it ran out.
  t->Frames(40);
  a->SetTrigger("click");
  t->Frames(40);
  ASSERT_EQ(relay->keys.size(), 1u);
  Node* n = a->GetNode();
  recorder->seen.clear();
  // What the HUD does when the car has left: off and on again, in one frame.
  n->SetActive(false);
  n->SetActive(true);
  // No frame has run since the switch, so clip, time and pose are all set by the activation
  // itself. The event at 0 shows up after the next frame.
  EXPECT_TRUE(a->IsPlaying("Enter"));
  EXPECT_EQ(a->ClipTime(), 0);
  EXPECT_EQ(n->LocalPosition(), (Vec3{0, 0, -40})) << "the car is back at its start at once";
  t->Frames(1);
  EXPECT_EQ(recorder->seen, (std::vector<std::string>{"Mark(in)"}));
  t->Frames(40);
  EXPECT_TRUE(a->IsPlaying("Idle"));
  EXPECT_EQ(relay->keys.size(), 1u);
}

TEST_F(Animating, TimeScaleAndSpeedRuleTheClock) {
  Start();
  auto* a = Make("Anim/Car");
  t->Frames(3);
  t->App().TimeScale(0);
  t->Frames(100);
  // The 100 frames at time scale 0 add nothing to the first three.
  EXPECT_NEAR(a->ClipTime(), 3.0 / 60, 1e-5);
  t->App().TimeScale(1);
  a->speed = 2;
  t->Frames(6);
  // Six frames at speed 2 add 12/60 to the 3/60 already played. The sum, 0.25 s, is still inside
  // Enter, so ClipTime hasn't started again from 0 in Idle.
  EXPECT_NEAR(a->ClipTime(), 15.0 / 60, 1e-5);
}

TEST_F(Animating, BrokenClipFilesAreReportedWithFileAndPlace) {
  WriteFile(assets.Path(), "Anim/Broken.anim.json", R"({
    "default": "Missing",
    "triggers": {"click": "Gone"},
    "clips": {
      "Walk": {
        "duration": 1, "loop": true,
        "tracks": {
          "": {"rotation": [[0, 1]], "position": [[0.5, [1, 0, 0]], [0.2, [2, 0, 0]], [1, [3, 0, 0]]]},
          "Body": {"alpha": [[0, "full"]]}
        },
        "events": [{"time": 0.5}, {"time": 3, "function": "Late"}]
      },
      "Bad": 7
    }
  })");
  WriteFile(assets.Path(), "Anim/NotJson.anim.json", "{\"clips\": ");
  Start();
  // Must exist before Make, since the file is read and its faults are logged as soon as the path
  // is set, with no frame in between.
  engine::log::Capture log;
  auto* a = Make("Anim/Broken");
  std::string all;
  for (auto& l : log.Lines()) all += l.text + "\n";
  // Each message leads to the faulty value by its path in the JSON: member names, a track's node
  // path in quotes, and zero-based indices for keys and events.
  for (const char* place :
       {"Anim/Broken.anim.json default: no clip \"Missing\"", "triggers.click: no clip \"Gone\"",
        "clips.Walk.tracks[\"\"].rotation: unknown property",
        "clips.Walk.tracks[\"\"].position[1]: keys must be in time order",
        "clips.Walk.tracks[\"Body\"].alpha[0]: expected a number",
        "clips.Walk.events[0]: an event needs a \"function\"",
        "clips.Walk.events[1]: the event lies after the clip's end",
        "clips.Bad: expected an object"})
    EXPECT_NE(all.find(place), std::string::npos) << place << "\nin:\n" << all;
  // What could be read still plays.
  EXPECT_TRUE(a->IsPlaying("Walk"));
  // 0.75 s. The key at 0.2 came after the one at 0.5 and is left out, so x runs from 1 at 0.5 to 3
  // at 1 and is 2 halfway.
  t->Frames(45);
  EXPECT_NEAR(a->GetNode()->LocalPosition().x, 2, 1e-3) << "between the keys in order";

  log.Clear();
  Make("Anim/NotJson", "Other");
  Make("Anim/NoSuchFile", "Third");
  t->Frames(2);
  EXPECT_TRUE(log.Contains("NotJson.anim.json")) << "unreadable JSON names its file";
  EXPECT_TRUE(log.Contains("Third: Animator.clips: no animation \"Anim/NoSuchFile\""));
}

TEST_F(Animating, UnhandledEventsAndMissingChildrenAreReportedOnce) {
  WriteFile(assets.Path(), "Anim/Odd.anim.json",
            R"({"clips": {"Odd": {"duration": 0.2, "loop": true,
    "tracks": {"Wheel": {"position": [[0, [0, 0, 0]]]}},
    "events": [{"time": 0.1, "function": "Unhandled"}]}}})");
  Start();
  engine::log::Capture log;
  Make("Anim/Odd", "Odd");
  t->Frames(60);
  // 60 frames make five loops of 0.2 s, so the event comes round five times and the track lacks
  // its node throughout. Still there is one error for each of the two faults.
  EXPECT_EQ(log.Count(engine::log::Level::Error), 2u);
  EXPECT_TRUE(
      log.Contains("Odd: animation event \"Unhandled\" of clip \"Odd\" in Anim/Odd.anim.json"));
  EXPECT_TRUE(log.Contains("no node \"Wheel\""));
}

}  // namespace
