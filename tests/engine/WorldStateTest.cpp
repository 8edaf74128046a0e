// Colliders, cameras and touches belong to one application: a second one in the
// same process starts from nothing and leaves the first as it was.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Camera.hpp"
#include "engine/Input.hpp"
#include "engine/Node.hpp"
#include "engine/Physics.hpp"
#include "engine/Scene.hpp"
#include "engine/World.hpp"
#include "support/HeadlessApp.hpp"

using engine::Node;
using testing_support::HeadlessApp;

namespace {

// Runs two applications in one process and checks that the static queries on physics, cameras and
// input answer for the newer one while it lives, then for the older one again. Nodes also join the
// application that is current when they are created, so the order of construction decides where
// each collider lands. The first application's collider, camera and held press are set up before
// the second exists. The same three are checked again once the second is gone.
TEST(WorldState, TwoApplicationsKeepTheirCollidersCamerasAndTouchesApart) {
  HeadlessApp first;
  Node* ground = Node::Create("Ground");
  ground->AddComponent<engine::BoxCollider>()->size = {100, 0, 100};
  Node* eye = Node::Create("Eye");
  eye->LocalPosition({0, engine::Camera::kDefaultHeight, 0});
  auto* camera = eye->AddComponent<engine::Camera>();
  // An injected press waits until the next frame, so the held state is read after Frames(1).
  first.Platform().Inject({engine::PlatformEvent::Type::PointerDown, 0, {540, 960}});
  first.Frames(1);
  engine::Ray down{{0, 50, 0}, {0, -1, 0}};
  ASSERT_TRUE(engine::Physics::Raycast(down, 100, engine::layers::kAll));
  ASSERT_TRUE(engine::Input::MouseHeld(0));

  // Held by pointer so that it can be destroyed in mid-test, while the first application lives on.
  auto second = std::make_unique<HeadlessApp>();
  EXPECT_EQ(engine::Physics::ColliderCount(), 0u);
  EXPECT_FALSE(engine::Physics::Raycast(down, 100, engine::layers::kAll));
  EXPECT_EQ(engine::Camera::Main(), nullptr);
  EXPECT_FALSE(engine::Input::AnyPressed());
  Node* own = Node::Create("Own");
  own->AddComponent<engine::BoxCollider>();
  second->Frames(2);
  // Each world is asked directly here, because the static count would speak for the second
  // application alone.
  EXPECT_EQ(second->App().GetScene().GetWorld().ColliderCount(), 1u);
  EXPECT_EQ(first.App().GetScene().GetWorld().ColliderCount(), 1u) << "the first keeps its own";
  second.reset();

  EXPECT_EQ(engine::Camera::Main(), camera);
  EXPECT_EQ(engine::Physics::ColliderCount(), 1u);
  EXPECT_TRUE(engine::Input::MouseHeld(0)) << "the press of the first is still held";
  first.Platform().Inject({engine::PlatformEvent::Type::PointerUp, 0, {540, 960}});
  first.Frames(1);
  EXPECT_TRUE(engine::Input::MouseReleased(0));
}

// With no application running there is nothing to find and nothing pressed.
TEST(WorldState, WithoutAnApplicationQueriesFindNothing) {
  EXPECT_EQ(engine::Camera::Main(), nullptr);
  EXPECT_FALSE(engine::Physics::Raycast({{0, 50, 0}, {0, -1, 0}}, 100, engine::layers::kAll));
  EXPECT_EQ(engine::Input::TouchCount(), 0);
  EXPECT_FALSE(engine::Input::MouseHeld(0));
}

}  // namespace
