/*
 * Checks the services that outlive a scene change and the per-frame work hung on them. The first
 * tests cover how plain and component singletons are created, registered and replaced. The fixture
 * then reaches the MonoController through MonoTools, registers update, quit or destroy callbacks
 * or starts routines, and steps the application by frames. Counters tell how often something ran.
 */
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/Routine.hpp"
#include "framework/MonoController.hpp"
#include "framework/MonoTools.hpp"
#include "framework/TimerTools.hpp"
#include "support/TestApp.hpp"

using net::quillfen::Listener;
using net::quillfen::MonoController;
using net::quillfen::MonoTools;
using net::quillfen::SingletonBase;
using net::quillfen::TimerTools;

namespace {

struct Counter {
  int calls = 0;
  void Tick() { ++calls; }
  void Other() { ++calls; }
};

// ---- singletons ----

// Records the order of its construction steps.
struct Service : SingletonBase<Service> {
  // Member initialisers run before the hooks, so this entry marks the point where the object's
  // fields are set and Init has not yet run.
  std::vector<std::string> steps{"defaults"};

 protected:
  void Init() override { steps.push_back("Init"); }
  void Constructed() override { steps.push_back("constructed"); }
};

TEST(SingletonBaseTest, CreatedOnFirstUseWithInitOnce) {
  testing_support::TestApp app;
  EXPECT_FALSE(Service::HasInstance());
  Service& s = Service::Instance();
  EXPECT_EQ(&s, &Service::Instance());
  EXPECT_EQ(s.steps, (std::vector<std::string>{"defaults", "Init", "constructed"}));
}

TEST(ComponentSingletonBaseTest, InstanceLivesOnAPersistentNodeNamedAfterTheType) {
  testing_support::TestApp app;
  TimerTools& first = TimerTools::Instance();
  EXPECT_EQ(&first, &TimerTools::Instance());
  engine::Node* node = first.GetNode();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Name(), "net.quillfen.TimerTools");
  EXPECT_TRUE(node->IsChildOf(app.App().GetScene().PersistentRoot()));
  EXPECT_NE(first.timer, nullptr);  // Init has run before Instance returned
}

TEST(ComponentSingletonBaseTest, ASecondComponentIsNeitherRegisteredNorDestroyed) {
  testing_support::TestApp app;
  TimerTools& first = TimerTools::Instance();
  // The first instance is already registered, so this one stays an idle component: no Init, hence
  // a null timer, but no destruction either.
  auto* other = engine::Node::Create("Other")->AddComponent<TimerTools>();
  app.Frames(2);
  EXPECT_EQ(&TimerTools::Instance(), &first);
  EXPECT_EQ(other->timer, nullptr);  // its Init never ran
  EXPECT_FALSE(other->IsDestroyPending());
}

TEST(ComponentSingletonBaseTest, AComponentPlacedByHandRegistersItself) {
  testing_support::TestApp app;
  auto* node = engine::Node::Create("ByHand");
  // No instance exists yet, so adding the component makes it the instance and runs its Init. Its
  // node stays where it was put, unlike one made by Instance, which goes under the persistent
  // root.
  auto* placed = node->AddComponent<TimerTools>();
  EXPECT_EQ(&TimerTools::Instance(), placed);
  EXPECT_NE(placed->timer, nullptr);
  EXPECT_FALSE(node->IsChildOf(app.App().GetScene().PersistentRoot()));
}

TEST(ComponentSingletonBaseTest, ADestroyedInstanceCountsAsNothing) {
  testing_support::TestApp app;
  TimerTools* first = &TimerTools::Instance();
  first->GetNode()->Destroy();
  app.Frames(1);
  // first is gone by now and its address may even have been reused, so the test looks at the state
  // of second instead of comparing pointers.
  TimerTools* second = &TimerTools::Instance();
  EXPECT_TRUE(second->GetNode() != nullptr && !second->IsDestroyed());
  EXPECT_EQ(second->GetNode()->Name(), "net.quillfen.TimerTools");
}

// ---- MonoController ----

class MonoToolsTest : public ::testing::Test {
 protected:
  Counter counter;  // outlives the application, whose shutdown runs the quit callbacks
  // Optional so that a test can quit the application with reset and then still look at the
  // counter.
  std::optional<testing_support::TestApp> app{std::in_place};
  // Needs a live controller: after its destruction the handle reads as false and must not be
  // dereferenced.
  MonoController& Controller() { return *MonoTools::Instance().controller; }
};

TEST_F(MonoToolsTest, ControllerLivesOnItsNodeAndSurvivesSceneChanges) {
  MonoController& c = Controller();
  EXPECT_EQ(c.GetNode()->Name(), "MonoController");
  app->App().GetScene().Clear();  // even before its first frame
  EXPECT_FALSE(c.IsDestroyPending());
  app->Frames(1);
  EXPECT_TRUE(c.GetNode()->IsChildOf(app->App().GetScene().PersistentRoot()));
  app->App().GetScene().Clear();
  EXPECT_FALSE(c.IsDestroyPending());
}

TEST_F(MonoToolsTest, AControllerPlacedByHandSurvivesSceneChangesFromItsFirstFrame) {
  auto* node = engine::Node::Create("Placed");
  node->AddComponent<MonoController>();
  EXPECT_FALSE(node->IsChildOf(app->App().GetScene().PersistentRoot()));
  // The move to the persistent root happens in the controller's first frame; until then the node
  // is outside it.
  app->Frames(1);
  EXPECT_TRUE(node->IsChildOf(app->App().GetScene().PersistentRoot()));
}

TEST_F(MonoToolsTest, UpdateCallbacksRunEveryFramePerRegistration) {
  MonoTools::Instance().AddUpdateEventListener(Listener(&counter, &Counter::Tick));
  MonoTools::Instance().AddUpdateEventListener(Listener(&counter, &Counter::Tick));
  app->Frames(3);
  EXPECT_EQ(counter.calls, 6);
  MonoTools::Instance().RemoveUpdateEventListener(Listener(&counter, &Counter::Tick));
  counter.calls = 0;
  app->Frames(3);
  EXPECT_EQ(counter.calls, 3);
  MonoTools::Instance().RemoveUpdateEventListener(
      Listener(&counter, &Counter::Other));  // not there
  EXPECT_EQ(Controller().updateEvent.Size(), 1u);
}

TEST_F(MonoToolsTest, ChangesDuringAnUpdateRunTakeEffectNextFrame) {
  Counter late;
  bool added = false;
  MonoTools::Instance().AddUpdateEventListener(Listener<>(&counter, [&] {
    ++counter.calls;
    if (!added) {
      added = true;
      MonoTools::Instance().AddUpdateEventListener(Listener(&late, &Counter::Tick));
    }
  }));
  app->Frames(1);
  EXPECT_EQ(late.calls, 0);
  app->Frames(1);
  EXPECT_EQ(late.calls, 1);
  // late is a local and dies before the fixture's application, so its listener is taken out while
  // it still exists.
  MonoTools::Instance().RemoveUpdateEventListener(Listener(&late, &Counter::Tick));
}

TEST_F(MonoToolsTest, AFailingUpdateCallbackStopsThatRunAndIsLogged) {
  int frame = 0;
  MonoTools::Instance().AddUpdateEventListener(Listener<>(&counter, [&] {
    if (++frame == 1) throw std::runtime_error("update broke");
  }));
  MonoTools::Instance().AddUpdateEventListener(Listener(&counter, &Counter::Tick));
  engine::log::Capture log;
  app->Frames(1);
  // The second callback stood behind the failing one and missed this frame, but it stays
  // registered and runs in the next.
  EXPECT_EQ(counter.calls, 0);
  EXPECT_TRUE(log.Contains("update broke"));
  app->Frames(1);
  EXPECT_EQ(counter.calls, 1);
}

TEST_F(MonoToolsTest, PauseRunsTheQuitCallbacksResumeRunsNothingQuitRunsThemAgain) {
  MonoTools::Instance().AddApplicationQuitEventListener(Listener(&counter, &Counter::Tick));
  app->Frames(1);  // the controller has started
  app->App().SetPaused(true);
  // Pausing runs the quit callbacks too, so a callback can run several times in one session and
  // has to bear repetition.
  EXPECT_EQ(counter.calls, 1);
  app->App().SetPaused(false);
  EXPECT_EQ(counter.calls, 1);
  app.reset();  // quitting the application
  EXPECT_EQ(counter.calls, 2);
}

TEST_F(MonoToolsTest, RemovedQuitCallbacksDoNotRun) {
  MonoTools::Instance().AddApplicationQuitEventListener(Listener(&counter, &Counter::Tick));
  MonoTools::Instance().RemoveApplicationQuitEventListener(Listener(&counter, &Counter::Tick));
  app->Frames(1);
  app->App().SetPaused(true);
  app.reset();
  EXPECT_EQ(counter.calls, 0);
}

TEST_F(MonoToolsTest, DestroyCallbacksRunOnceWhenTheControllerIsDestroyed) {
  Controller().AddDestoryEventListener(Listener(&counter, &Counter::Tick));
  Controller().GetNode()->Destroy();
  // Destroy does not act at once; the callbacks run when the next frame carries it out.
  EXPECT_EQ(counter.calls, 0);
  app->Frames(1);
  EXPECT_EQ(counter.calls, 1);
  EXPECT_FALSE(MonoTools::Instance().controller);
  app.reset();
  EXPECT_EQ(counter.calls, 1);
}

// ---- routines ----

engine::Routine Steps(int* step) {
  *step = 1;
  co_await engine::NextFrame{};
  *step = 2;
  co_await engine::NextFrame{};
  *step = 3;
}

// Runs until it is stopped. Each resume writes through count, so the variable has to exist as long
// as the routine may be resumed.
engine::Routine Forever(int* count) {
  for (;;) {
    ++*count;
    co_await engine::NextFrame{};
  }
}

engine::Routine UntilFlag(const bool* flag, int* step) {
  // The condition holds a copy of the pointer and reads the flag afresh at each check, so setting
  // it later releases the wait.
  co_await engine::WaitUntil{[flag] { return *flag; }};
  *step = 1;
}

TEST_F(MonoToolsTest, ARoutinesFirstStepRunsInsideStartCoroutine) {
  int step = 0;
  auto handle = MonoTools::Instance().StartCoroutine(Steps(&step));
  EXPECT_EQ(step, 1);
  EXPECT_TRUE(handle.Running());
  app->Frames(1);
  EXPECT_EQ(step, 2);
  app->Frames(1);
  EXPECT_EQ(step, 3);
  // The body reached its end in the frame before; the test leaves open in which of the two frames
  // Running turns false.
  app->Frames(1);
  EXPECT_FALSE(handle.Running());
}

TEST_F(MonoToolsTest, RoutinesWaitForTheirCondition) {
  bool flag = false;
  int step = 0;
  MonoTools::Instance().StartCoroutine(UntilFlag(&flag, &step));
  app->Frames(3);
  EXPECT_EQ(step, 0);
  flag = true;
  app->Frames(1);
  EXPECT_EQ(step, 1);
}

TEST_F(MonoToolsTest, StopCoroutineEndsTheRoutine) {
  int count = 0;
  auto handle = MonoTools::Instance().StartCoroutine(Forever(&count));
  app->Frames(2);
  // One step inside StartCoroutine plus one for each of two frames.
  EXPECT_EQ(count, 3);
  MonoTools::Instance().StopCoroutine(handle);
  EXPECT_FALSE(handle.Running());
  app->Frames(2);
  EXPECT_EQ(count, 3);
}

TEST_F(MonoToolsTest, RoutinesOutliveSceneChanges) {
  int count = 0;
  MonoTools::Instance().StartCoroutine(Forever(&count));
  app->Frames(1);
  app->App().GetScene().Clear();
  app->Frames(2);
  // One step at the start, one in the frame before Clear and two after it: the scene change costs
  // the routine no step.
  EXPECT_EQ(count, 4);
}

}  // namespace
