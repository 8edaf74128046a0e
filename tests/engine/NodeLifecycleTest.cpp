/*
 * Runs the engine without a window, one frame at a time, and compares what happened with an exact
 * list of what should have. A Probe component turns its callbacks into strings and pushes them
 * through g_calls into the list of the running Lifecycle fixture; a test acts on the tree,
 * advances frames, then drains that list with Take. The order of those steps matters, since some
 * callbacks come at once from a call and others wait for the next frame or its end. The NodeTree
 * tests at the end need no recording: they check world positions and name lookups directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Application.hpp"
#include "engine/Node.hpp"
#include "engine/Scene.hpp"
#include "support/HeadlessApp.hpp"

using engine::Node;
using testing_support::HeadlessApp;

namespace {

// Null outside a Lifecycle test, in which case a Probe's callbacks record nothing.
std::vector<std::string>* g_calls = nullptr;

// Writes each callback as tag, colon, word: a Probe tagged "c" records "c:wake". Different tags
// let one list show the order between several components.
struct Probe : engine::Component {
  std::string tag;
  explicit Probe(std::string t = "p") : tag(std::move(t)) {}
  void Note(const char* what) {
    if (g_calls) g_calls->push_back(tag + ":" + what);
  }
  void OnWake() override { Note("wake"); }
  void OnEnable() override { Note("enable"); }
  void OnDisable() override { Note("disable"); }
  void OnStart() override { Note("start"); }
  void OnUpdate() override { Note("update"); }
  void OnDestroy() override { Note("destroy"); }
  void OnApplicationPause(bool p) override { Note(p ? "pause" : "resume"); }
  void OnApplicationQuit() override { Note("quit"); }
};

class Lifecycle : public ::testing::Test {
 protected:
  // The recording is set up before the test body and ended after it, so a HeadlessApp local to the
  // body is torn down while its last callbacks can still be recorded.
  void SetUp() override { g_calls = &calls; }
  void TearDown() override { g_calls = nullptr; }
  // Empties the list as it hands it over, so an expectation sees only the calls since the previous
  // Take. Called with its result unused, it discards the noise of the setup.
  std::vector<std::string> Take() {
    auto out = calls;
    calls.clear();
    return out;
  }
  std::vector<std::string> calls;
};

using V = std::vector<std::string>;

TEST_F(Lifecycle, CallsComeInOrderAndWakeOnlyOnce) {
  HeadlessApp t;
  Node* n = Node::Create("n");
  n->AddComponent<Probe>();
  // Wake and enable come from AddComponent itself, before any frame has run; start waits for the
  // first frame.
  EXPECT_EQ(Take(), (V{"p:wake", "p:enable"}));
  t.Frames(2);
  EXPECT_EQ(Take(), (V{"p:start", "p:update", "p:update"}));
  n->SetActive(false);
  // This frame passes with the node off and must add nothing: the single update expected below
  // belongs to the frame after reactivation, and neither wake nor start is repeated.
  t.Frames(1);
  n->SetActive(true);
  t.Frames(1);
  EXPECT_EQ(Take(), (V{"p:disable", "p:enable", "p:update"}));
  n->Destroy();
  EXPECT_TRUE(n->ActiveInHierarchy()) << "destruction waits for the end of the frame";
  t.Frames(1);
  // The node is still active when its last frame begins, so it gets one more update before disable
  // and destroy.
  EXPECT_EQ(Take(), (V{"p:update", "p:disable", "p:destroy"}));
}

TEST_F(Lifecycle, InactiveParentKeepsChildAsleepUntilActivated) {
  HeadlessApp t;
  Node* parent = Node::Create("parent");
  // Has to come before the component is added, because adding one to an active node wakes it at
  // once.
  parent->SetActive(false);
  Node* child = Node::Create("child", parent);
  child->AddComponent<Probe>("c");
  t.Frames(1);
  EXPECT_TRUE(Take().empty());
  parent->SetActive(true);
  t.Frames(1);
  EXPECT_EQ(Take(), (V{"c:wake", "c:enable", "c:start", "c:update"}));
  // A child switched off on its own stays off when the parent comes back.
  child->SetActive(false);
  // Switching the parent off and on adds no calls, since the child's own switch is already off.
  // The one disable expected below is from the child's own SetActive.
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_FALSE(child->ActiveInHierarchy());
  EXPECT_EQ(Take(), (V{"c:disable"}));
}

TEST_F(Lifecycle, DisabledComponentWakesButDoesNotRun) {
  HeadlessApp t;
  Node* n = Node::Create("n");
  auto* p = n->AddComponent<Probe>();
  Take();
  // Disabled before its first frame, so its start is still owed. It comes with the first frame
  // after enabling, ahead of the update.
  p->Enabled(false);
  t.Frames(1);
  EXPECT_EQ(Take(), (V{"p:disable"}));
  p->Enabled(true);
  t.Frames(1);
  EXPECT_EQ(Take(), (V{"p:enable", "p:start", "p:update"}));
}

struct Spawner : engine::Component {
  bool spawned = false;
  void OnUpdate() override {
    // Limits it to one Probe, so the second frame's list holds no further wake or enable.
    if (spawned) return;
    spawned = true;
    Node::Create("late")->AddComponent<Probe>("late");
  }
};

TEST_F(Lifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
  HeadlessApp t;
  Node::Create("s")->AddComponent<Spawner>();
  t.Frames(1);
  // The new Probe wakes inside the running update pass, but does not join that pass: its start and
  // update are held over to the next frame.
  EXPECT_EQ(Take(), (V{"late:wake", "late:enable"}));
  t.Frames(1);
  EXPECT_EQ(Take(), (V{"late:start", "late:update"}));
}

TEST_F(Lifecycle, DestroyedObjectsReadAsNoneThroughWeakHandles) {
  HeadlessApp t;
  Node* parent = Node::Create("parent");
  Node* child = Node::Create("child", parent);
  auto* probe = child->AddComponent<Probe>();
  // Handles to the parent, the child and the child's component: destroying the parent alone has to
  // empty all three.
  engine::Weak<Node> wp(parent), wc(child);
  engine::Weak<Probe> wprobe(probe);
  parent->Destroy();
  EXPECT_TRUE(wc) << "still there until the end of the frame";
  t.Frames(1);
  EXPECT_FALSE(wp);
  EXPECT_FALSE(wc);
  EXPECT_FALSE(wprobe);
  EXPECT_EQ(t.App().GetScene().FindAny("child"), nullptr);
}

// Clears the scene from its update, as a scene change in the middle of a frame does.
struct SceneClearer : engine::Component {
  void OnUpdate() override { GetNode()->GetScene()->Clear(); }
};

// Reads its handle in its own update.
struct HandleReader : engine::Component {
  engine::Weak<Probe> target;
  bool ran = false;
  bool sawTarget = false;
  void OnUpdate() override {
    ran = true;
    sawTarget = target.Get() != nullptr;
  }
};

// A destroyed object may stay in memory for a while (the update pass keeps what it
// destroyed until the pass ends; a caller may hold its own reference). A handle
// reads none all the same, from the moment of destruction on.
TEST_F(Lifecycle, AHandleReadsNoneOnceItsTargetIsDestroyedEvenWhileItStaysInMemory) {
  // Creation order matters in this test: the clearer's node comes first, so the reader's update
  // runs later in the same pass, when the Probe is already destroyed.
  HeadlessApp t;
  Node* doomed = Node::Create("doomed");
  doomed->AddComponent<SceneClearer>();
  auto* probe = doomed->AddComponent<Probe>();
  Node* keeper = Node::Create("keeper");
  // Exempts the reader's node from Clear; otherwise it would be destroyed too and never get to
  // read its handle.
  t.App().GetScene().KeepAcrossScenes(keeper);
  auto* reader = keeper->AddComponent<HandleReader>();
  reader->target = probe;
  t.Frames(1);
  // sawTarget starts out false, so without this check a reader that was never updated would pass
  // as well.
  EXPECT_TRUE(reader->ran);
  EXPECT_FALSE(reader->sawTarget) << "read later in the pass that destroyed it";

  Node* node = Node::Create("held");
  engine::Weak<Probe> weak(node->AddComponent<Probe>());
  // This reference keeps the component's memory alive past its destruction, so the handle can read
  // none only because the target is marked destroyed, not because it was freed.
  std::shared_ptr<engine::Component> held = node->Components().front();
  node->Destroy();
  t.Frames(1);
  ASSERT_TRUE(held->IsDestroyed());
  EXPECT_EQ(weak.Get(), nullptr);
  EXPECT_FALSE(weak);
  EXPECT_EQ(weak.operator->(), nullptr);
}

TEST_F(Lifecycle, DestroyingOneComponentLeavesTheNode) {
  HeadlessApp t;
  Node* n = Node::Create("n");
  auto* a = n->AddComponent<Probe>("a");
  n->AddComponent<Probe>("b");
  t.Frames(1);
  Take();
  engine::Destroy(a);
  // "a" was added first and is still attached until the frame ends, so finding "b" shows that the
  // search skips it.
  EXPECT_EQ(n->GetComponent<Probe>()->tag, "b") << "a pending destruction is no longer found";
  t.Frames(1);
  // Unlike a component whose node is destroyed, one destroyed on its own gets no update in its
  // last frame.
  EXPECT_EQ(Take(), (V{"b:update", "a:disable", "a:destroy"}));
  EXPECT_EQ(n->Components().size(), 1u);
}

TEST_F(Lifecycle, PauseAndQuitReachActiveComponents) {
  Take();
  {
    // The inner scope ends the application before the last expectation, which checks the calls
    // made by its teardown.
    HeadlessApp t;
    Node::Create("n")->AddComponent<Probe>();
    Take();
    t.App().SetPaused(true);
    // Pausing while already paused is no change and must not send a second pause.
    t.App().SetPaused(true);
    t.App().SetPaused(false);
    EXPECT_EQ(Take(), (V{"p:pause", "p:resume"}));
  }
  // Quit comes first, while the component is still enabled; disable and destroy follow.
  EXPECT_EQ(Take(), (V{"p:quit", "p:disable", "p:destroy"}));
}

struct Thrower : engine::Component {
  int updates = 0;
  void OnUpdate() override {
    // Counted before the throw, so that failed updates are counted too.
    ++updates;
    throw std::runtime_error("boom");
  }
};

TEST_F(Lifecycle, AFailingCallbackIsLoggedAndTheFrameGoesOn) {
  HeadlessApp t;
  engine::log::Capture log;
  // Created before "good", so its exception is thrown ahead of the other node's update and would
  // cut the pass short if it were not caught for each component.
  auto* bad = Node::Create("bad")->AddComponent<Thrower>();
  Node::Create("good")->AddComponent<Probe>();
  Take();
  t.Frames(2);
  // A component that throws is not switched off: two frames give two updates and two logged
  // errors.
  EXPECT_EQ(bad->updates, 2);
  EXPECT_EQ(Take(), (V{"p:start", "p:update", "p:update"}));
  EXPECT_EQ(log.Count(engine::log::Level::Error), 2u);
  EXPECT_TRUE(log.Contains("boom"));
}

// Only the update calls of the frame, in order.
std::vector<std::string> UpdatesOf(HeadlessApp& t, std::vector<std::string>& calls) {
  // Drops what the change itself recorded, such as an enable or a wake, before the frame runs.
  calls.clear();
  t.Frames(1);
  std::vector<std::string> out;
  // ":update" has 7 characters. The length test comes first because size() - 7 would wrap around
  // for a shorter string; "a:update" has 8 and is compared from index 1.
  for (auto& c : calls)
    if (c.size() > 7 && c.compare(c.size() - 7, 7, ":update") == 0) out.push_back(c);
  calls.clear();
  return out;
}

TEST_F(Lifecycle, UpdatesFollowEveryChangeOfTheTreeInSceneOrder) {
  HeadlessApp t;
  Node* a = Node::Create("a");
  Node* b = Node::Create("b");
  Node* c = Node::Create("c");
  a->AddComponent<Probe>("a");
  auto* pb = b->AddComponent<Probe>("b");
  c->AddComponent<Probe>("c");
  t.Frames(1);
  struct Step {
    const char* what;
    std::function<void()> change;
    V updates;
  };
  Node* late = nullptr;
  // The steps build on each other, each starting from the tree the last one left. The expected
  // order is depth first with a parent ahead of its children: once "c" is under "b" and "late"
  // under "a", it reads a, late, b, c.
  const Step steps[] = {
      {"nothing", [] {}, {"a:update", "b:update", "c:update"}},
      {"sibling order", [&] { c->SetSiblingIndex(0); }, {"c:update", "a:update", "b:update"}},
      {"node off", [&] { a->SetActive(false); }, {"c:update", "b:update"}},
      {"component off", [&] { pb->Enabled(false); }, {"c:update"}},
      {"both back",
       [&] {
         a->SetActive(true);
         pb->Enabled(true);
       },
       {"c:update", "a:update", "b:update"}},
      {"new parent", [&] { c->SetParent(b); }, {"a:update", "b:update", "c:update"}},
      {"new node",
       [&] {
         late = Node::Create("late", a);
         late->AddComponent<Probe>("late");
       },
       {"a:update", "late:update", "b:update", "c:update"}},
      {"destroyed",
       [&] {
         // Destroying "b" takes its child "c" along. All of them still update in this frame, and
         // the next step finds only "a".
         late->Destroy();
         b->Destroy();
       },
       {"a:update", "late:update", "b:update", "c:update"}},
      {"after destruction", [] {}, {"a:update"}},
  };
  for (auto& step : steps) {
    step.change();
    EXPECT_EQ(UpdatesOf(t, calls), step.updates) << step.what;
  }
}

// Overrides no callback, so its update is the empty one of the base class.
struct Quiet : engine::Component {};

// Clears the scene from inside its own update once armed, then touches a member of its own to show
// that it has not been freed.
struct Clearer : engine::Component {
  bool armed = false;
  int updates = 0;
  void OnUpdate() override {
    if (armed) GetNode()->GetScene()->Clear();
    ++updates;  // still alive: the pass keeps what it destroys until it ends
  }
};

TEST_F(Lifecycle, AComponentWithoutAnUpdateIsLeftOutAndClearingTheSceneMidPassIsSafe) {
  HeadlessApp t;
  auto* quiet = Node::Create("quiet")->AddComponent<Quiet>();
  t.Frames(1);
  // Checked after a frame has run, by which time the component has been recognised as having no
  // update of its own.
  EXPECT_FALSE(quiet->Updates()) << "found to keep the empty update";
  auto* clearer = Node::Create("clear")->AddComponent<Clearer>();
  engine::Weak<Clearer> weak(clearer);
  // Placed behind the clearer, so its turn in the pass is still to come when the scene is cleared.
  // It must then be disabled and destroyed without another update.
  Node::Create("after")->AddComponent<Probe>("after");
  t.Frames(1);
  EXPECT_EQ(Take(), (V{"after:wake", "after:enable", "after:start", "after:update"}));
  clearer->armed = true;
  t.Frames(1);
  EXPECT_FALSE(weak) << "the scene was cleared";
  EXPECT_EQ(Take(), (V{"after:disable", "after:destroy"}))
      << "a destroyed component is passed over";
  // One more frame over the emptied scene, which must not reach anything left from the cleared
  // one.
  t.Frames(1);
}

TEST(NodeTree, AKeptWorldPositionFollowsEveryChangeAbove) {
  HeadlessApp t;
  Node* top = Node::Create("top");
  Node* mid = Node::Create("mid", top);
  Node* leaf = Node::Create("leaf", mid);
  Node* other = Node::Create("other");
  leaf->LocalPosition({1, 2, 3});
  other->LocalPosition({-4, 0, 0});
  // The tree is built outside the scene and owned by this handle until Attach takes it over. The
  // raw pointer taken from it is used before and after the move.
  auto detached = Node::CreateDetached("loose");
  Node* loose = detached.get();
  loose->LocalPosition({0, 1, 0});
  Node* looseChild = Node::Create("child", loose);
  looseChild->LocalPosition({0.5f, 0, 0});
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // Cumulative steps, each altering something above at least one of the nodes checked. The attach
  // step moves the handle away, so it can run only once.
  const Step steps[] = {
      {"first read", [] {}},
      {"parent moves",
       [&] {
         mid->LocalPosition({0.1f, 0, 7});
       }},
      {"top turns",
       [&] {
         top->LocalEuler({10, 33, -5});
       }},
      {"top scales",
       [&] {
         top->LocalScale({2, 0.5f, 3});
       }},
      {"parent placed in the world",
       [&] {
         mid->Position({5, 5, 5});
       }},
      {"parent turned in the world",
       [&] {
         mid->Rotation(engine::Quat::FromEuler({0, 90, 0}));
       }},
      {"new parent", [&] { leaf->SetParent(other); }},
      {"new parent, world kept", [&] { leaf->SetParent(mid, true); }},
      {"a tree attached", [&] { Node::Attach(std::move(detached), leaf); }},
      {"its parent moves",
       [&] {
         leaf->LocalPosition({9, 9, 9});
       }},
  };
  for (auto& step : steps) {
    (void)looseChild->Position();  // known before the change
    step.change();
    // A node without a parent is left out, as "loose" is until it is attached. After that the
    // chain runs from top through mid, leaf and loose to its child.
    for (Node* n : {mid, leaf, loose, looseChild})
      if (n->Parent()) {
        engine::Vec3 expected = n->Parent()->TransformPoint(n->LocalPosition());
        EXPECT_EQ(n->Position(), expected) << step.what << ": " << n->Name();
      }
  }
  auto keep = looseChild->shared_from_this();  // still readable once destroyed
  // Destroying "leaf" destroys the tree below it. The kept node loses its parent, so its world
  // position falls back to its local one, {0.5, 0, 0}.
  leaf->Destroy();
  t.Frames(1);
  EXPECT_EQ(looseChild->Position(), looseChild->LocalPosition()) << "parentless once destroyed";
}

TEST(NodeTree, TransformsCompose) {
  HeadlessApp t;
  Node* parent = Node::Create("parent");
  parent->LocalPosition({10, 0, 0});
  parent->LocalScale({2, 2, 2});
  parent->LocalEuler({0, 90, 0});
  Node* child = Node::Create("child", parent);
  child->LocalPosition({1, 0, 0});
  // Scale, then turn, then move: {1, 0, 0} doubles to {2, 0, 0}, a quarter turn about y takes it
  // to {0, 0, -2}, and the parent's position makes it {10, 0, -2}.
  engine::Vec3 w = child->Position();
  EXPECT_NEAR(w.x, 10, 1e-4);
  EXPECT_NEAR(w.z, -2, 1e-4);
  // Setting a world position runs the parent's transform backwards: {3, 4, 5} becomes the local
  // {-2.5, 2, -3.5}, which must lead to the same place when read again.
  child->Position({3, 4, 5});
  EXPECT_NEAR(child->Position().x, 3, 1e-4);
  EXPECT_NEAR(child->Position().y, 4, 1e-4);
  EXPECT_NEAR(child->Position().z, 5, 1e-4);
  // Re-parenting keeps the world position when asked to.
  child->SetParent(nullptr, true);
  // Without a parent, local and world are the same, so z is 5. Had the local position been kept
  // instead, it would be -3.5.
  EXPECT_NEAR(child->LocalPosition().z, 5, 1e-4);
}

TEST(NodeTree, FindsByPathAndBreadthFirst) {
  HeadlessApp t;
  Node* root = Node::Create("root");
  Node* a = Node::Create("a", root);
  // This "x" lies three levels below the root and the next one only two. As "a" was made before
  // "c", a depth-first search would meet this one first.
  Node* deep = Node::Create("x", Node::Create("b", a));
  Node* shallow = Node::Create("x", Node::Create("c", root));
  EXPECT_EQ(root->Find("a/b/x"), deep);
  EXPECT_EQ(root->Find("a/missing"), nullptr);
  EXPECT_EQ(root->FindDeep("x"), shallow) << "the shallower of two equal names wins";
  // Only the parent is switched off, so the search limited to active nodes must look at the whole
  // chain above "x", not just at its own switch.
  shallow->Parent()->SetActive(false);
  EXPECT_EQ(root->FindDeep("x", true), deep);
  EXPECT_EQ(t.App().GetScene().FindActive("x"), deep);
}

// A path from the scene: its first name anywhere, each further one below the last.
TEST(NodeTree, FindsActiveNodesByPathFromTheScene) {
  HeadlessApp t;
  Node* menu = Node::Create("Menu");
  Node* play = Node::Create("Play", Node::Create("Buttons", menu));
  Node* hidden = Node::Create("Hidden", menu);
  // A second "Play" below "Menu", out of reach because its parent is inactive.
  Node::Create("Play", hidden);
  hidden->SetActive(false);
  Node* other = Node::Create("Play");  // at the top level: found first by name alone
  engine::Scene& scene = t.App().GetScene();
  struct Case {
    const char* path;
    // A name may be any number of levels below the one before it: "Menu/Play" skips "Buttons".
    // Extra slashes at the start, middle or end change nothing, and a path through an inactive
    // node finds nothing.
    Node* found;
  } cases[] = {
      {"Menu/Play", play},           {"Menu/Buttons/Play", play},
      {"/Menu//Play/", play},        {"Play", other},
      {"Menu/Hidden/Play", nullptr}, {"Menu/Nothing", nullptr},
      {"Nothing/Play", nullptr},     {"", nullptr},
  };
  for (auto& c : cases) EXPECT_EQ(scene.FindActivePath(c.path), c.found) << "\"" << c.path << "\"";
}

}  // namespace
