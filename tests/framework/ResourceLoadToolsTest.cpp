/*
 * Exercises the resource loader against a throwaway asset directory holding one template and one
 * JSON table, inside an application whose frames advance only when a test asks. Blocking loads are
 * checked on their return value, which is a fresh node for a template and one shared object for a
 * text asset. Asynchronous loads are checked by letting callbacks write into locals, then running
 * frames and looking at what arrived. Missing resources and a vanished parent must still end in a
 * null result.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/Resources.hpp"
#include "framework/ResourceLoadTools.hpp"
#include "support/TestApp.hpp"

using net::quillfen::ResourceLoadTools;

namespace {

class ResourceLoadToolsTest : public ::testing::Test {
 protected:
  // Both files are on disk before the application receives the directory. Tests then ask for them
  // without extension: "Prefab/Crate" finds Crate.prefab.json and "Json/Table" finds Table.json.
  ResourceLoadToolsTest() {
    testing_support::WriteFile(assets.Path(), "Prefab/Crate.prefab.json",
                               R"({"name": "Crate", "children": [{"name": "Lid"}]})");
    testing_support::WriteFile(assets.Path(), "Json/Table.json", R"([{"id": 1}])");
    app = std::make_unique<testing_support::TestApp>(assets.Path());
  }
  ResourceLoadTools& Tools() { return ResourceLoadTools::Instance(); }
  std::int64_t Frame() { return app->App().Time().frame; }

  // Declared before app, so it is destroyed after it and the directory outlasts the application
  // that reads from it.
  testing_support::TempDir assets;
  std::unique_ptr<testing_support::TestApp> app;
};

TEST_F(ResourceLoadToolsTest, LoadOfATemplateGivesANewLiveCopyEachTime) {
  engine::Node* first = Tools().Load<engine::Node>("Prefab/Crate");
  engine::Node* second = Tools().Load<engine::Node>("Prefab/Crate");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Both copies are alive here, so differing addresses prove two separate instances.
  EXPECT_NE(first, second);
  EXPECT_EQ(first->Name(), "Crate");
  EXPECT_EQ(first->Parent(), app->App().GetScene().Root());
  EXPECT_NE(first->Find("Lid"), nullptr);

  engine::Node* parent = engine::Node::Create("Parent");
  engine::Node* child = Tools().Load<engine::Node>("Prefab/Crate", parent);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Parent(), parent);
}

TEST_F(ResourceLoadToolsTest, LoadOfOtherKindsGivesTheSharedResource) {
  auto a = Tools().Load<engine::TextAsset>("Json/Table");
  auto b = Tools().Load<engine::TextAsset>("Json/Table");
  ASSERT_NE(a, nullptr);
  // Compares the pointers, not the texts: two equal but separately loaded assets would fail.
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->Text(), R"([{"id": 1}])");
}

TEST_F(ResourceLoadToolsTest, AMissingResourceGivesNullAndLogsNothing) {
  engine::log::Capture log;
  EXPECT_EQ(Tools().Load<engine::Node>("Prefab/Nothing"), nullptr);
  EXPECT_EQ(Tools().Load<engine::TextAsset>("Json/Nothing"), nullptr);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ResourceLoadToolsTest, LoadAsyncNeverCallsBackBeforeItReturns) {
  app->Frames(1);
  std::int64_t started = Frame();
  int calls = 0;
  std::int64_t calledAt = 0;
  std::shared_ptr<engine::TextAsset> got;
  Tools().LoadAsync<engine::TextAsset>("Json/Table", [&](std::shared_ptr<engine::TextAsset> t) {
    ++calls;
    calledAt = Frame();
    got = std::move(t);
  });
  EXPECT_EQ(calls, 0);
  app->Frames(3);
  EXPECT_EQ(calls, 1);
  // Strictly greater: a callback later in the requesting frame would fail too, not just one made
  // inside the call.
  EXPECT_GT(calledAt, started);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->Text(), R"([{"id": 1}])");
}

TEST_F(ResourceLoadToolsTest, LoadAsyncOfATemplateGivesALiveCopyUnderTheParent) {
  engine::Node* parent = engine::Node::Create("Parent");
  std::vector<engine::Node*> copies;
  Tools().LoadPrefabAsync(
      "Prefab/Crate", [&](engine::Node* n) { copies.push_back(n); }, parent);
  Tools().LoadPrefabAsync("Prefab/Crate", [&](engine::Node* n) { copies.push_back(n); });
  EXPECT_TRUE(copies.empty());
  app->Frames(2);
  // The checks by index below also need the callbacks to come in the order of the requests, the
  // one with a parent first.
  ASSERT_EQ(copies.size(), 2u);
  ASSERT_NE(copies[0], nullptr);
  ASSERT_NE(copies[1], nullptr);
  EXPECT_EQ(copies[0]->Parent(), parent);
  EXPECT_EQ(copies[1]->Parent(), app->App().GetScene().Root());
  EXPECT_NE(copies[0], copies[1]);
}

TEST_F(ResourceLoadToolsTest, LoadAsyncOfAMissingResourceCallsBackOnceWithNull) {
  int calls = 0;
  bool wasNull = false;
  Tools().LoadAsync<engine::SoundClip>("Audio/SE/none", [&](std::shared_ptr<engine::SoundClip> c) {
    ++calls;
    wasNull = c == nullptr;
  });
  int prefabCalls = 0;
  Tools().LoadPrefabAsync("Prefab/None", [&](engine::Node* n) {
    // The null check sits inside the callback and would pass unnoticed if it never ran, so the
    // calls are counted as well.
    ++prefabCalls;
    EXPECT_EQ(n, nullptr);
  });
  app->Frames(4);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(wasNull);
  EXPECT_EQ(prefabCalls, 1);
}

TEST_F(ResourceLoadToolsTest, LoadAsyncMakesNoCopyWhenItsParentIsGone) {
  // The parent goes with a scene change before the load completes.
  engine::Node* parent = engine::Node::Create("Parent");
  int calls = 0;
  Tools().LoadPrefabAsync(
      "Prefab/Crate",
      [&](engine::Node* n) {
        ++calls;
        EXPECT_EQ(n, nullptr);
      },
      parent);
  // Clearing comes after the request but before any frame runs, so the load completes with its
  // parent already gone. The raw parent pointer must not be used from here on.
  app->App().GetScene().Clear();
  app->Frames(3);
  EXPECT_EQ(calls, 1);
  // Searches the whole scene, so a copy that fell back to the root would be caught too.
  EXPECT_EQ(app->App().GetScene().FindAny("Crate"), nullptr);
}

TEST_F(ResourceLoadToolsTest, UntypedLoadLogsWhenTheResultIsNotATemplate) {
  engine::log::Capture log;
  EXPECT_NE(Tools().Load("Json/Table", engine::ResourceKind::Text), nullptr);
  // A successful text load still logs one line, and the missing one below logs as well, unlike the
  // typed Load. Clearing the capture between calls keeps each check to its own load.
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains("同步加载了"));
  log.Clear();
  EXPECT_EQ(Tools().Load("Json/Missing", engine::ResourceKind::Text), nullptr);
  EXPECT_TRUE(log.Contains("同步加载了"));
  log.Clear();
  EXPECT_NE(Tools().Load("Prefab/Crate", engine::ResourceKind::Template), nullptr);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ResourceLoadToolsTest, ReadResourceFileGivesTheTextOrNothing) {
  EXPECT_EQ(Tools().ReadResourceFile("Json/Table"), R"([{"id": 1}])");
  EXPECT_EQ(Tools().ReadResourceFile("Json/Missing"), "");
}

}  // namespace
