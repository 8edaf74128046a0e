/*
 * Checks how named events are delivered: listeners register under a name, a trigger calls them
 * with or without a payload, and a removal finds its listener by equality. Handlers write to the
 * fixture's journal, so one comparison shows who ran and in what order. A publication walks a
 * snapshot of the list, which is why changes made by a listener show from the next trigger on. A
 * name's first listener fixes its payload kind until ClearEvent, and a mismatch throws. Later
 * tests cover listeners that fail, that are plain functions or whose component is destroyed.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"
#include "support/TestApp.hpp"

using net::quillfen::EventCenter;
using net::quillfen::EventInfo;
using net::quillfen::EventKey;
using net::quillfen::EventKindError;
using net::quillfen::Listener;

namespace {

// Writes "<name>.<handler>[:<value>]" into a shared journal.
struct Receiver {
  std::string name;
  std::vector<std::string>* journal;
  void OnEvent() { journal->push_back(name + ".OnEvent"); }
  void OnOther() { journal->push_back(name + ".OnOther"); }
  void OnValue(int v) { journal->push_back(name + ".OnValue:" + std::to_string(v)); }
};

// Derived inherits Handle unchanged, so &Derived::Handle and &Base::Handle are the same member
// pointer, reached through two receiver types.
struct Base {
  std::vector<std::string>* journal;
  void Handle() { journal->push_back("Base.Handle"); }
};
struct Derived : Base {};

// Keeps its value between tests, so a test has to reset it before counting.
int g_freeCalls = 0;
void FreeHandler() {
  ++g_freeCalls;
}

EventCenter& Events() {
  return EventCenter::Instance();
}

class EventCenterTest : public ::testing::Test {
 protected:
  // Comes before the receivers, which store its address, and before app, which is therefore
  // destroyed while the journal still exists.
  std::vector<std::string> journal;
  Receiver a{"a", &journal};
  Receiver b{"b", &journal};
  testing_support::TestApp app;
};

TEST_F(EventCenterTest, ListenersAreCalledInOrderOfAddition) {
  Events().AddListener("E", Listener(&a, &Receiver::OnEvent));
  Events().AddListener("E", Listener(&b, &Receiver::OnEvent));
  Events().EventTrigger("E");
  EXPECT_EQ(journal, (std::vector<std::string>{"a.OnEvent", "b.OnEvent"}));
}

TEST_F(EventCenterTest, ListenerIdentityIsReceiverAndHandler) {
  EXPECT_EQ(Listener(&a, &Receiver::OnEvent), Listener(&a, &Receiver::OnEvent));
  EXPECT_FALSE(Listener(&a, &Receiver::OnEvent) == Listener(&b, &Receiver::OnEvent));
  EXPECT_FALSE(Listener(&a, &Receiver::OnEvent) == Listener(&a, &Receiver::OnOther));
  // A handler of a base class, bound through the derived object or the base.
  Derived d;
  d.journal = &journal;
  EXPECT_EQ(Listener(&d, &Derived::Handle), Listener(static_cast<Base*>(&d), &Base::Handle));
  EXPECT_EQ(Listener(&FreeHandler), Listener(&FreeHandler));
  // Callables: identity key together with the lambda.
  auto make = [&](const void* key) {
    // Both listeners come from this one lambda expression and so share its closure type; what
    // differs between make(&a) and make(&b) is the key.
    return Listener<>(key, [this] { journal.push_back("lambda"); });
  };
  EXPECT_EQ(make(&a), make(&a));
  EXPECT_FALSE(make(&a) == make(&b));
}

TEST_F(EventCenterTest, RemovalWithANewListenerRemovesTheRegisteredOne) {
  Events().AddListener("E", Listener(&a, &Receiver::OnEvent));
  Events().RemoveListener("E", Listener(&b, &Receiver::OnEvent));  // other receiver: nothing
  Events().EventTrigger("E");
  // A freshly built listener is enough to remove the first one, since the match is by receiver and
  // handler, not by object. Callers need not keep what they added.
  Events().RemoveListener("E", Listener(&a, &Receiver::OnEvent));
  Events().EventTrigger("E");
  EXPECT_EQ(journal, (std::vector<std::string>{"a.OnEvent"}));
}

TEST_F(EventCenterTest, DuplicatesAreCalledOncePerAddition) {
  Events().AddListener("E", Listener(&a, &Receiver::OnEvent));
  // An equal listener is not merged with the first: it becomes a second entry, and one removal
  // takes out one entry.
  Events().AddListener("E", Listener(&a, &Receiver::OnEvent));
  Events().EventTrigger("E");
  EXPECT_EQ(journal.size(), 2u);
  Events().RemoveListener("E", Listener(&a, &Receiver::OnEvent));
  journal.clear();
  Events().EventTrigger("E");
  EXPECT_EQ(journal, (std::vector<std::string>{"a.OnEvent"}));
}

TEST_F(EventCenterTest, RemovalTakesOutTheMostRecentlyAddedEqualListener) {
  Events().AddListener("E", Listener(&a, &Receiver::OnEvent));
  Events().AddListener("E", Listener(&b, &Receiver::OnEvent));
  Events().AddListener("E", Listener(&a, &Receiver::OnEvent));
  // The list is a, b, a. Taking out the last a leaves a, b; taking out the first would leave b, a
  // and so change the calling order.
  Events().RemoveListener("E", Listener(&a, &Receiver::OnEvent));
  Events().EventTrigger("E");
  EXPECT_EQ(journal, (std::vector<std::string>{"a.OnEvent", "b.OnEvent"}));
}

TEST_F(EventCenterTest, UnknownAndEmptiedNamesDoNothing) {
  Events().EventTrigger("Nobody");
  // Triggers and removals on an unused name create no record, as the null from Find shows, so they
  // do not fix its kind either.
  Events().EventTrigger("Nobody", 3);
  Events().RemoveListener("Nobody", Listener(&a, &Receiver::OnEvent));
  EXPECT_EQ(Events().Find("Nobody"), nullptr);

  Events().AddListener("E", Listener(&a, &Receiver::OnEvent));
  Events().RemoveListener("E", Listener(&a, &Receiver::OnEvent));
  ASSERT_NE(Events().Find("E"), nullptr);  // the record stays
  Events().EventTrigger("E");
  EXPECT_TRUE(journal.empty());
}

TEST_F(EventCenterTest, NamesAreCaseSensitive) {
  Events().AddListener("Touchup", Listener(&a, &Receiver::OnEvent));
  Events().EventTrigger(EventKey::TouchUp);
  EXPECT_TRUE(journal.empty());
}

TEST_F(EventCenterTest, IntegerPayloadReachesIntegerListeners) {
  Events().AddListener(EventKey::SelBlock, Listener(&a, &Receiver::OnValue));
  Events().AddListener<int>(EventKey::SelBlock, Listener(&b, &Receiver::OnValue));
  Events().EventTrigger(EventKey::SelBlock, 42);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.OnValue:42", "b.OnValue:42"}));
  Events().RemoveListener(EventKey::SelBlock, Listener(&a, &Receiver::OnValue));
  journal.clear();
  Events().EventTrigger(EventKey::SelBlock, 7);
  EXPECT_EQ(journal, (std::vector<std::string>{"b.OnValue:7"}));
}

TEST_F(EventCenterTest, IntegerPayloadIsDroppedForListenersWithoutArgument) {
  Events().AddListener(EventKey::ClearStage, Listener(&a, &Receiver::OnEvent));
  // The reverse is refused: a trigger without payload on a name with integer listeners throws, as
  // KindMismatchesThrowAndChangeNothing checks.
  Events().EventTrigger(EventKey::ClearStage, 5);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.OnEvent"}));
}

TEST_F(EventCenterTest, SnapshotSelfRemovalDuringPublication) {
  // The middle listener removes itself: it still runs now, the ones after it too,
  // and it is gone at the next publication.
  struct SelfRemover {
    std::vector<std::string>* journal;
    void Handle() {
      journal->push_back("self");
      // The trigger is still walking its listeners here. The removal changes the stored list, not
      // the snapshot in use, so b is not skipped.
      EventCenter::Instance().RemoveListener("E", Listener(this, &SelfRemover::Handle));
    }
  } self{&journal};
  Events().AddListener("E", Listener(&a, &Receiver::OnEvent));
  Events().AddListener("E", Listener(&self, &SelfRemover::Handle));
  Events().AddListener("E", Listener(&b, &Receiver::OnEvent));
  Events().EventTrigger("E");
  EXPECT_EQ(journal, (std::vector<std::string>{"a.OnEvent", "self", "b.OnEvent"}));
  journal.clear();
  Events().EventTrigger("E");
  EXPECT_EQ(journal, (std::vector<std::string>{"a.OnEvent", "b.OnEvent"}));
}

TEST_F(EventCenterTest, SnapshotRemovalOfALaterListenerDuringPublication) {
  Receiver* target = &b;
  auto removeB = [target] {
    EventCenter::Instance().RemoveListener("E", Listener(target, &Receiver::OnEvent));
  };
  Events().AddListener("E", Listener<>(&a, removeB));
  Events().AddListener("E", Listener(&b, &Receiver::OnEvent));
  // A removed listener can still be called once, so whatever it refers to has to stay valid until
  // the running trigger returns.
  Events().EventTrigger("E");
  EXPECT_EQ(journal, (std::vector<std::string>{"b.OnEvent"}));  // still in this snapshot
  journal.clear();
  Events().EventTrigger("E");
  EXPECT_TRUE(journal.empty());
}

TEST_F(EventCenterTest, SnapshotAdditionDuringPublicationRunsFromTheNextOne) {
  Receiver* late = &b;
  int added = 0;
  auto addB = [late, &added] {
    // The counter lets the first run alone add b; otherwise the second trigger would register it
    // again.
    if (added++ == 0) EventCenter::Instance().AddListener("E", Listener(late, &Receiver::OnEvent));
  };
  Events().AddListener("E", Listener<>(&a, addB));
  Events().EventTrigger("E");
  EXPECT_TRUE(journal.empty());
  Events().EventTrigger("E");
  EXPECT_EQ(journal, (std::vector<std::string>{"b.OnEvent"}));
}

TEST_F(EventCenterTest, ReentrantPublicationsKeepTheirOwnSnapshots) {
  // A listener of "Outer" publishes "Inner" and "Outer" again (once).
  int depth = 0;
  auto nested = [&] {
    journal.push_back("outer" + std::to_string(depth));
    // depth is 0 just in the outermost call, so the recursion ends after one level. The order is
    // outer0, then Inner's a.OnOther, then the nested Outer with outer1 and b, and last the b
    // still waiting in the first snapshot.
    if (depth++ == 0) {
      EventCenter::Instance().EventTrigger("Inner");
      EventCenter::Instance().EventTrigger("Outer");
    }
  };
  Events().AddListener("Outer", Listener<>(&a, nested));
  Events().AddListener("Outer", Listener(&b, &Receiver::OnEvent));
  Events().AddListener("Inner", Listener(&a, &Receiver::OnOther));
  Events().EventTrigger("Outer");
  EXPECT_EQ(journal,
            (std::vector<std::string>{"outer0", "a.OnOther", "outer1", "b.OnEvent", "b.OnEvent"}));
}

TEST_F(EventCenterTest, ClearEventDuringPublicationFinishesTheSnapshot) {
  // Drops the record while it is being published: the trigger still has to reach b from its
  // snapshot, though Find no longer knows the name.
  auto clear = [] { EventCenter::Instance().ClearEvent(); };
  Events().AddListener("E", Listener<>(&a, clear));
  Events().AddListener("E", Listener(&b, &Receiver::OnEvent));
  Events().EventTrigger("E");
  EXPECT_EQ(journal, (std::vector<std::string>{"b.OnEvent"}));
  EXPECT_EQ(Events().Find("E"), nullptr);
}

TEST_F(EventCenterTest, KindStaysFixedAfterAllListenersAreRemoved) {
  Events().AddListener(EventKey::SelBlock, Listener(&a, &Receiver::OnValue));
  Events().RemoveListener(EventKey::SelBlock, Listener(&a, &Receiver::OnValue));
  // The emptied record is still there with its int kind, so a handler without argument is refused.
  // Removing the listeners is not enough to give a name another payload type.
  EXPECT_THROW(Events().AddListener(EventKey::SelBlock, Listener(&a, &Receiver::OnEvent)),
               EventKindError);
  // After ClearEvent the name is free to take the other kind.
  Events().ClearEvent();
  Events().AddListener(EventKey::SelBlock, Listener(&a, &Receiver::OnEvent));
  Events().EventTrigger(EventKey::SelBlock);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.OnEvent"}));
}

TEST_F(EventCenterTest, KindMismatchesThrowAndChangeNothing) {
  Events().AddListener("Int", Listener(&a, &Receiver::OnValue));
  Events().AddListener("None", Listener(&a, &Receiver::OnEvent));

  // Int now has an EventInfo<int> record and None an EventInfo<> one. Adding, removing and
  // triggering all compare kinds, and a mismatch throws before a listener is called or a list
  // changed. Triggering None with an integer is not among the cases, because that payload is
  // simply dropped.
  EXPECT_THROW(Events().AddListener("Int", Listener(&b, &Receiver::OnEvent)), EventKindError);
  EXPECT_THROW(Events().RemoveListener("Int", Listener(&a, &Receiver::OnEvent)), EventKindError);
  EXPECT_THROW(Events().EventTrigger("Int"), EventKindError);
  EXPECT_THROW(Events().EventTrigger("Int", 1.5), EventKindError);  // EventInfo<double> expected
  EXPECT_THROW(Events().AddListener<double>("Int", Listener<double>(&b, [](double) {})),
               EventKindError);
  EXPECT_THROW(Events().AddListener("None", Listener(&b, &Receiver::OnValue)), EventKindError);
  EXPECT_THROW(Events().RemoveListener("None", Listener(&a, &Receiver::OnValue)), EventKindError);
  EXPECT_TRUE(journal.empty());

  // The cast yields null unless the record is of this kind, so it checks the kind as well as
  // giving access to the list.
  auto* ints = dynamic_cast<const EventInfo<int>*>(Events().Find("Int"));
  ASSERT_NE(ints, nullptr);
  EXPECT_EQ(ints->actions.Size(), 1u);
  auto* none = dynamic_cast<const EventInfo<>*>(Events().Find("None"));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->actions.Size(), 1u);

  try {
    Events().EventTrigger("Int");
    FAIL() << "no error";
  } catch (const EventKindError& e) {
    EXPECT_EQ(e.EventKey(), "Int");
  }
}

TEST_F(EventCenterTest, AFailingListenerStopsThePublicationAndPropagates) {
  auto fail = [] { throw std::runtime_error("listener broke"); };
  Events().AddListener("E", Listener(&a, &Receiver::OnEvent));
  Events().AddListener("E", Listener<>(&a, fail));
  Events().AddListener("E", Listener(&b, &Receiver::OnEvent));
  // The exception leaves through EventTrigger, so the caller gets it, and b, which comes after the
  // failing listener, is not called.
  EXPECT_THROW(Events().EventTrigger("E"), std::runtime_error);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.OnEvent"}));
  // Nothing of the failed publication is left behind.
  EXPECT_EQ(dynamic_cast<const EventInfo<>*>(Events().Find("E"))->actions.Size(), 3u);
}

// A scene component that publishes "Tick" every frame.
struct TickPublisher : engine::Component {
 protected:
  // A listener's exception passes from EventTrigger through this method into the engine's frame
  // handling, which logs it instead of letting it out of Frames.
  void OnUpdate() override { EventCenter::Instance().EventTrigger("Tick"); }
};

TEST_F(EventCenterTest, AFailureInsideAFrameIsLoggedAndTheNextFrameRunsNormally) {
  int frame = 0;
  auto failOnFirst = [&frame] {
    if (++frame == 1) throw std::runtime_error("first frame breaks");
  };
  Events().AddListener("Tick", Listener(&a, &Receiver::OnEvent));
  Events().AddListener("Tick", Listener<>(&b, failOnFirst));
  Events().AddListener("Tick", Listener(&b, &Receiver::OnEvent));
  engine::Node::Create("Publisher")->AddComponent<TickPublisher>();

  engine::log::Capture log;
  app.Frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.OnEvent"}));
  EXPECT_EQ(log.Count(engine::log::Level::Error), 1u);
  EXPECT_TRUE(log.Contains("first frame breaks"));

  journal.clear();
  log.Clear();
  app.Frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.OnEvent", "b.OnEvent"}));
  EXPECT_EQ(log.Count(engine::log::Level::Error), 0u);
}

// A receiver that is a scene component: once destroyed its listener reads as gone.
struct ComponentReceiver : engine::Component {
  int calls = 0;
  void OnEvent() { ++calls; }
};

TEST_F(EventCenterTest, ListenersOfDestroyedComponentsAreSkipped) {
  auto* node = engine::Node::Create("Receiver");
  auto* receiver = node->AddComponent<ComponentReceiver>();
  Listener<> listener(receiver, &ComponentReceiver::OnEvent);
  Events().AddListener("E", listener);
  Events().EventTrigger("E");
  EXPECT_EQ(receiver->calls, 1);
  node->Destroy();
  app.Frames(1);  // destruction happens at the end of the frame
  EXPECT_FALSE(listener.IsAlive());
  Events().EventTrigger("E");  // must not touch the destroyed receiver
  // Identity holds after the receiver is gone: the removal finds it.
  Events().RemoveListener("E", Listener(receiver, &ComponentReceiver::OnEvent));
  EXPECT_TRUE(dynamic_cast<const EventInfo<>*>(Events().Find("E"))->actions.Empty());
}

// Destroyed but still in memory (here a reference held by hand, as a walk over a
// node's components holds one): the listener reads as gone all the same.
TEST_F(EventCenterTest, AListenerOfADestroyedComponentStillInMemoryIsNotCalled) {
  auto* node = engine::Node::Create("Receiver");
  auto* receiver = node->AddComponent<ComponentReceiver>();
  // This shared pointer keeps the component's memory after the engine has let go of it, so a
  // listener that merely asked whether the object still exists would wrongly call it. It also
  // keeps the read of receiver->calls at the end valid.
  std::shared_ptr<engine::Component> held = node->Components().front();
  Listener<> listener(receiver, &ComponentReceiver::OnEvent);
  Events().AddListener("E", listener);
  node->Destroy();
  app.Frames(1);
  ASSERT_TRUE(held->IsDestroyed());
  EXPECT_FALSE(listener.IsAlive());
  // Called directly, without EventCenter, the listener makes the same check.
  listener();
  Events().EventTrigger("E");
  EXPECT_EQ(receiver->calls, 0);
}

TEST_F(EventCenterTest, FreeFunctionListeners) {
  g_freeCalls = 0;
  Events().AddListener("E", Listener(&FreeHandler));
  Events().EventTrigger("E");
  Events().RemoveListener("E", Listener(&FreeHandler));
  Events().EventTrigger("E");
  EXPECT_EQ(g_freeCalls, 1);
}

TEST(EventKeyTest, EachConstantsNameIsItsText) {
// The # operator gives the identifier's spelling as text, so CHECK_KEY(SelBlock) compares
// EventKey::SelBlock with "SelBlock". A constant renamed without its text, or the reverse, fails
// here; a new constant needs its own line.
#define CHECK_KEY(name) EXPECT_EQ(EventKey::name, #name)
  CHECK_KEY(StartStage);
  CHECK_KEY(SelBlock);
  CHECK_KEY(ParveloAddNewBlock);
  CHECK_KEY(BlockToInitPos);
  CHECK_KEY(TouchUp);
  CHECK_KEY(PassNewStage);
  CHECK_KEY(ReFlashTimeReword);
  CHECK_KEY(CarLeaveFinished);
  CHECK_KEY(ClearStage);
  CHECK_KEY(ReflashCar);
#undef CHECK_KEY
}

}  // namespace
