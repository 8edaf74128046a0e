// Ray casts against box colliders: layers, order, the inside-start rule, turned boxes.
#include <gtest/gtest.h>

#include "engine/Node.hpp"
#include "engine/Physics.hpp"
#include "engine/Scene.hpp"
#include "support/HeadlessApp.hpp"

using engine::BoxCollider;
using engine::Node;
using engine::Physics;
using engine::Ray;
using engine::Vec3;
using testing_support::HeadlessApp;

namespace {

class Raycasts : public ::testing::Test {
 protected:
  // The position is the box's middle and the size its full edge lengths: at height 6 with size 2,
  // the top lies at 7.
  BoxCollider* Box(const char* name, Vec3 at, Vec3 size, const char* layer) {
    Node* n = Node::Create(name);
    n->LocalPosition(at);
    n->Layer(engine::layers::NameToLayer(layer));
    auto* c = n->AddComponent<BoxCollider>();
    c->size = size;
    return c;
  }
  // The direction has length 1, so a hit's distance equals the height fallen from the start.
  static Ray Down(float x, float z, float from = 200) { return {{x, from, z}, {0, -1, 0}}; }
  static std::vector<std::string> Names(const std::vector<engine::RaycastHit>& hits) {
    std::vector<std::string> out;
    for (auto& h : hits) out.push_back(h.node->Name());
    return out;
  }

  HeadlessApp t;
  unsigned all = engine::layers::kAll;
};

TEST_F(Raycasts, AllHitsComeNearestFirstAndTheMaskPicksLayers) {
  Box("Ground", {0, 0, 0}, {100, 0, 100}, "TouchPlan");
  Box("Cell", {0, 1, 0}, {2, 2, 2}, "Car");
  Box("Parcel", {0, 6, 0}, {2, 2, 2}, "Ground");
  auto hits = Physics::RaycastAll(Down(0.5f, 0.5f), 1000, all);
  // The reverse of the order of creation, so hits listed as the boxes were made would fail here.
  EXPECT_EQ(Names(hits), (std::vector<std::string>{"Parcel", "Cell", "Ground"}));
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_FLOAT_EQ(hits[0].distance, 200 - 7);
  EXPECT_FLOAT_EQ(hits[0].point.y, 7);
  EXPECT_EQ(hits[0].collider->GetNode(), hits[0].node);

  struct Case {
    std::initializer_list<std::string_view> layers;
    // Several layers in a mask add up, and the hits stay sorted by distance.
    std::vector<std::string> hits;
  } cases[] = {{{"Car"}, {"Cell"}}, {{"Car", "TouchPlan"}, {"Cell", "Ground"}}, {{"UI"}, {}}};
  for (auto& c : cases)
    EXPECT_EQ(Names(Physics::RaycastAll(Down(0.5f, 0.5f), 1000, engine::layers::MaskOf(c.layers))),
              c.hits);

  engine::RaycastHit first;
  ASSERT_TRUE(Physics::Raycast(Down(0.5f, 0.5f), 1000, engine::layers::MaskOf({"Car", "TouchPlan"}),
                               &first));
  EXPECT_EQ(first.node->Name(), "Cell");
  // From 200, a length of 190 ends at height 10, above the highest top at 7.
  EXPECT_FALSE(Physics::Raycast(Down(0.5f, 0.5f), 190, all)) << "beyond the length";
  // Only "Car" is in the mask: the ground is under this ray too, but must not count.
  EXPECT_FALSE(Physics::Raycast(Down(5, 5), 1000, engine::layers::MaskOf({"Car"}))) << "beside";
}

TEST_F(Raycasts, ARayStartingInsideABoxDoesNotReportIt) {
  Box("Cell", {0, 0, 0}, {2, 2, 2}, "Car");
  Box("Below", {0, -10, 0}, {2, 2, 2}, "Car");
  // The start at 0.5 lies within the first box, which spans -1 to 1, so the ray passes on to the
  // next.
  EXPECT_EQ(Names(Physics::RaycastAll(Down(0, 0, 0.5f), 100, all)),
            (std::vector<std::string>{"Below"}));
  // A ray from just above the box's top still reports it, at its top.
  engine::RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Down(0, 0, 1.001f), 100, all, &hit));
  EXPECT_EQ(hit.node->Name(), "Cell");
  EXPECT_NEAR(hit.distance, 0.001, 1e-4);
}

TEST_F(Raycasts, DisabledCollidersAndInactiveNodesAreSkipped) {
  auto* cell = Box("Cell", {0, 0, 0}, {2, 2, 2}, "Car");
  auto* parcel = Box("Parcel", {0, 5, 0}, {2, 2, 2}, "Car");
  // Two ways of switching a collider off: the component itself, and the node it belongs to.
  cell->Enabled(false);
  parcel->GetNode()->SetActive(false);
  EXPECT_FALSE(Physics::Raycast(Down(0, 0), 1000, all));
  cell->Enabled(true);
  EXPECT_EQ(Names(Physics::RaycastAll(Down(0, 0), 1000, all)), (std::vector<std::string>{"Cell"}));
  cell->GetNode()->Destroy();
  t.Frames(1);
  EXPECT_FALSE(Physics::Raycast(Down(0, 0), 1000, all));
  // The inactive parcel still exists at this point, so the count covers only colliders that can be
  // hit.
  EXPECT_EQ(Physics::ColliderCount(), 0u);
}

TEST_F(Raycasts, TurnedAndScaledBoxesAreHitWhereTheyLie) {
  // A long thin box along x, turned a quarter about y: it then lies along z.
  auto* bar = Box("Bar", {10, 0, 0}, {8, 2, 1}, "Car");
  // Shifts the box within its node: along x it spans 7 to 15. The ray at 14.5 would miss without
  // the shift, as the box would end at 14.
  bar->center = {1, 0, 0};
  struct Case {
    float x, z;
    bool hit;
  } flat[] = {{14.5f, 0, true}, {10, 3, false}, {5.5f, 0, false}};
  for (auto& c : flat)
    EXPECT_EQ(Physics::Raycast(Down(c.x, c.z), 1000, all), c.hit) << c.x << "," << c.z;

  bar->GetNode()->LocalEuler({0, 90, 0});  // local +x now points to world -z
  bar->GetNode()->LocalScale({1, 1, 2});   // and local z (now world x) doubles
  // Local x from -3 to 5 becomes world z from 3 to -5, and the doubled depth spans world x from 9
  // to 11. Hence -4.5 hits and 3.5 misses along z, as 10.9 hits and 11.1 misses along x.
  Case turned[] = {{10, -4.5f, true},
                   {10, 3.5f, false},
                   {10.9f, -1, true},
                   {11.1f, -1, false},
                   {14.5f, 0, false}};
  for (auto& c : turned)
    EXPECT_EQ(Physics::Raycast(Down(c.x, c.z), 1000, all), c.hit) << c.x << "," << c.z;

  // A slanted ray enters through the side of a box tipped about z.
  auto* tipped = Box("Tipped", {0, 50, 0}, {2, 2, 2}, "Ground");
  tipped->GetNode()->LocalEuler({0, 0, 45});
  engine::RaycastHit hit;
  // Level with the box's middle, so it meets the corner that the 45 degree tip turns towards it.
  Ray side{{-10, 50, 0}, {1, 0, 0}};
  ASSERT_TRUE(Physics::Raycast(side, 100, engine::layers::MaskOf({"Ground"}), &hit));
  EXPECT_NEAR(hit.point.x, -std::sqrt(2.0f), 1e-4) << "the tipped box's corner";
  // Both results would be the other way round for an upright box. The tipped one reaches 1.41
  // straight up, but only 1 along its diagonals, where {0.9, 0.9} lies 1.27 out.
  EXPECT_TRUE(tipped->Contains({0, 51.3f, 0}));
  EXPECT_FALSE(tipped->Contains({0.9f, 50.9f, 0}));
}

}  // namespace
