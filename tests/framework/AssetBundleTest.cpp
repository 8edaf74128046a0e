// Asset bundles: the packer, the bundle and manifest formats, AssetBundleTools
// and the sound player's bundle operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SoundFixtures.hpp"
#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/Ui.hpp"
#include "engine/Widgets.hpp"
#include "framework/AssetBundle.hpp"
#include "framework/AssetBundleTools.hpp"
#include "framework/AudioTools.hpp"
#include "framework/ResourceLoadTools.hpp"
#include "support/TestApp.hpp"

namespace fs = std::filesystem;
using net::quillfen::AssetBundle;
using net::quillfen::AssetBundleManifest;
using net::quillfen::AssetBundleTools;
using net::quillfen::AudioTools;
using net::quillfen::BundleAsset;
using net::quillfen::PackBundles;

namespace {

// Bundle "b" (a badge template, a text and a sound) depends on bundle "c" (the
// star template and the picture the badge uses); "solo" depends on nothing.
// The resource folder has its own, different "Json/Info".
class AssetBundleTest : public ::testing::Test {
 protected:
  // The resource folder is filled before the application opens on it. Packing comes after that,
  // because the target folder is known only through the application. Packer errors become test
  // failures here, and `packed` keeps the outcome for the tests.
  AssetBundleTest() {
    using testing_support::WriteFile;
    const fs::path src = source.Path();
    WriteFile(src, "b/Prefab/Badge.prefab.json",
              R"({"name": "Badge", "children": [{"template": "Prefab/Star", "name": "Star"}]})");
    WriteFile(src, "b/Json/Info.json", R"({"from": "bundle"})");
    WriteFile(src, "b/Audio/SE/Ding.wav", sound_fixtures::Wav(0.2));
    WriteFile(src, "b/Audio/BGM/Theme.wav", sound_fixtures::Wav(1.0));
    WriteFile(
        src, "c/Prefab/Star.prefab.json",
        R"({"name": "Star", "components": [{"type": "RectTransform"}, {"type": "Image", "sprite": "Texture/Star"}]})");
    WriteFile(src, "c/Texture/Star.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"></svg>)");
    WriteFile(src, "solo/Json/Alone.json", "[]");
    // Gives the dependencies by bundle name. Without this entry b would not bring in c, and the
    // badge's nested star would not be found.
    WriteFile(src, "bundles.json", R"({"b": ["c"]})");
    WriteFile(assets.Path(), "Json/Info.json", R"({"from": "folder"})");
    app = std::make_unique<testing_support::TestApp>(assets.Path());
    engine::RegisterUiComponents();
    std::vector<std::string> errors;
    // "Android" is both the target folder and the name of the main bundle, the file that holds the
    // manifest.
    packed = PackBundles(src, Dir(), "Android", &errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
  }
  fs::path Dir() const { return app->App().StreamingAssetsDir() / "Android"; }
  AssetBundleTools& Ab() { return AssetBundleTools::Instance(); }
  std::string Path() { return Ab().GetABPath(); }
  // Lists the opened files by name, in order and with repeats, so a test can tell a second opening
  // from a reuse. Clear does not empty this record.
  std::vector<std::string> Opened() {
    std::vector<std::string> names;
    for (const auto& f : Ab().OpenedFiles()) names.push_back(fs::path(f).filename().string());
    return names;
  }
  using Names = std::vector<std::string>;

  // Members are destroyed in reverse order, so the application goes before the folders it reads
  // from.
  testing_support::TempDir source, assets;
  std::unique_ptr<testing_support::TestApp> app;
  bool packed = false;
};

TEST_F(AssetBundleTest, TwoResourcesFromABundleWithADependencyOpenEachFileOnce) {
  ASSERT_TRUE(packed);
  EXPECT_EQ(Path(), app->App().StreamingAssetsDir().generic_string() + "/Android/");
  EXPECT_EQ(Ab().LoadAssetBundleText(Path(), "b", "Json/Info"), R"({"from": "bundle"})");
  auto clip = Ab().LoadAssetBundle<engine::SoundClip>(Path(), "b", "Ding");  // by its last part
  ASSERT_NE(clip, nullptr);
  EXPECT_NEAR(clip->Seconds(), 0.2, 1e-3);
  // The first load opens the main bundle for its manifest, then the dependency, then the bundle
  // asked for. The second load finds all three open and adds nothing.
  EXPECT_EQ(Opened(), (Names{"Android", "c", "b"}));
  EXPECT_TRUE(Ab().mainManifest.has_value());
  // The map holds b and c; the main bundle is kept in its own field.
  EXPECT_EQ(Ab().assetBundleMap.size(), 2u);

  // After an unload of b, b is opened again, but not its dependency.
  Ab().UnloadAssetBundle("b");
  EXPECT_EQ(Ab().assetBundleMap.count("b"), 0u);
  // Unloading is not passed on to dependencies, so c stays open for the next load of b.
  EXPECT_EQ(Ab().assetBundleMap.count("c"), 1u);
  auto again = Ab().LoadAssetBundle<engine::SoundClip>(Path(), "b", "Audio/SE/Ding");
  ASSERT_NE(again, nullptr);
  // `clip` is still held at this point, so the new object cannot have the old one's address by
  // chance.
  EXPECT_NE(again, clip);  // read anew from the bundle, not from the cache
  EXPECT_EQ(Opened(), (Names{"Android", "c", "b", "b"}));
  // Unloading a name that is not open does nothing.
  Ab().UnloadAssetBundle("nothing open by that name");

  // After Clear the main bundle and the manifest are read again.
  Ab().Clear();
  EXPECT_TRUE(Ab().assetBundleMap.empty());
  EXPECT_EQ(Ab().mainAssetBundle, nullptr);
  EXPECT_FALSE(Ab().mainManifest.has_value());
  EXPECT_EQ(Ab().LoadAssetBundleText(Path(), "solo", "Alone"), "[]");
  // The record goes on after Clear. The manifest is opened a second time, and c is not, since solo
  // has no dependencies.
  EXPECT_EQ(Opened(), (Names{"Android", "c", "b", "b", "Android", "solo"}));
}

TEST_F(AssetBundleTest, ATemplateComesOutAsANewLiveCopyBuiltFromItsDependencies) {
  // Asking for a Node gives the live copy itself. The untyped call below returns a BundleAsset
  // with both the shared template and a copy of its own.
  engine::Node* first = Ab().LoadAssetBundle<engine::Node>(Path(), "b", "Badge");
  BundleAsset second = Ab().LoadAssetBundle(Path(), "b", "Prefab/Badge");  // untyped
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second.instance, nullptr);
  EXPECT_NE(first, second.instance);
  EXPECT_NE(dynamic_cast<engine::Template*>(second.resource.get()), nullptr);
  // Copies are placed directly under the scene's root.
  EXPECT_EQ(first->Parent(), app->App().GetScene().Root());
  // The nested template and its picture come from bundle c.
  engine::Node* star = first->Find("Star");
  ASSERT_NE(star, nullptr);
  auto* image = star->GetComponent<engine::Image>();
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->GetSprite(), nullptr);
  // The width of 40 comes from the picture in c, which shows that the sprite was resolved across
  // bundles.
  EXPECT_EQ(image->GetSprite()->Width(), 40);

  // Anything else comes back as it is; a kind that does not match gives nothing.
  BundleAsset text = Ab().LoadAssetBundle(Path(), "b", "Info", engine::ResourceKind::Text);
  EXPECT_EQ(text.instance, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<engine::TextAsset>(text.resource), nullptr);
  // A text asked for as a sprite gives null, and a missing text gives an empty string, so callers
  // of the text form cannot tell missing from empty.
  EXPECT_EQ(Ab().LoadAssetBundle<engine::Sprite>(Path(), "b", "Info"), nullptr);
  EXPECT_EQ(Ab().LoadAssetBundleText(Path(), "b", "Missing"), "");
}

TEST_F(AssetBundleTest, WhileABundleIsOpenItsResourcesLoadByTheirPlainPaths) {
  auto& res = net::quillfen::ResourceLoadTools::Instance();
  EXPECT_EQ(res.ReadResourceFile("Json/Info"), R"({"from": "folder"})");
  // Opening the bundle is enough for its files to take precedence over the folder's; nothing has
  // to be loaded from it first.
  ASSERT_TRUE(Ab().LoadAB(Path(), "b"));
  EXPECT_EQ(res.ReadResourceFile("Json/Info"), R"({"from": "bundle"})");
  EXPECT_NE(res.Load<engine::Sprite>("Texture/Star"), nullptr);  // from c, opened with b
  Ab().UnloadAssetBundle("b");
  // With b closed the folder's file shows through again, so the bundle's text must not linger in a
  // cache. c is still open at this point.
  EXPECT_EQ(res.ReadResourceFile("Json/Info"), R"({"from": "folder"})");
  Ab().Clear();
  // Clear closes c as well, and the folder has no such picture.
  EXPECT_EQ(res.Load<engine::Sprite>("Texture/Star"), nullptr);
}

TEST_F(AssetBundleTest, AnAsynchronousLoadCallsBackOnceInALaterFrame) {
  std::vector<engine::Node*> copies;
  int textCalls = 0, missingCalls = 0;
  Ab().LoadAssetBundleAsync<engine::Node>(Path(), "b", "Badge",
                                          [&](engine::Node* n) { copies.push_back(n); });
  Ab().LoadAssetBundleAsync(Path(), "b", "Info", [&](BundleAsset a) {
    ++textCalls;
    EXPECT_NE(std::dynamic_pointer_cast<engine::TextAsset>(a.resource), nullptr);
  });
  Ab().LoadAssetBundleAsync(Path(), "b", "Nothing", engine::ResourceKind::Sound,
                            [&](BundleAsset a) {
                              ++missingCalls;
                              EXPECT_EQ(a.resource, nullptr);
                            });
  // The files are opened inside the call and only the results wait for a later frame. The three
  // requests share one opening of each file.
  EXPECT_EQ(Opened(), (Names{"Android", "c", "b"}));  // opened at once
  EXPECT_TRUE(copies.empty());
  EXPECT_EQ(textCalls + missingCalls, 0);
  // More frames than one delivery needs, so a callback that fired twice would show in the counts.
  app->Frames(3);
  ASSERT_EQ(copies.size(), 1u);
  ASSERT_NE(copies[0], nullptr);
  EXPECT_EQ(copies[0]->Name(), "Badge");
  EXPECT_NE(copies[0]->Find("Star"), nullptr);
  EXPECT_EQ(textCalls, 1);
  // A missing resource still calls back, with an empty asset, so a caller waiting for the answer
  // is not left hanging.
  EXPECT_EQ(missingCalls, 1);
  EXPECT_EQ(app->App().GetScene().Root()->ChildCount(), 1u);  // one copy only: the badge
}

TEST_F(AssetBundleTest, MissingOrDamagedBundlesAreReportedAndGiveNothing) {
  // Each case damages a fresh copy of the packed folder.
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;
    // A piece of text looked for in the first error line.
    const char* file;  // named in the error
  } cases[] = {
      {"no main bundle", [](const fs::path& d) { fs::remove(d / "Android"); }, "Android"},
      {"a dependency is missing", [](const fs::path& d) { fs::remove(d / "c"); }, "/c"},
      {"not a bundle",
       [](const fs::path& d) { std::ofstream(d / "b", std::ios::trunc) << "hello"; }, "/b"},
      {"index cut short", [](const fs::path& d) { fs::resize_file(d / "b", 20); }, "/b"},
      {"a resource's bytes changed",  // the badge's bytes come last in the file
       [](const fs::path& d) {
         // Opened for reading and writing, which changes the file in place; output mode alone
         // would empty it. One byte near the end is replaced and the length stays the same, so the
         // fault lies in the content and not in the layout.
         std::fstream f(d / "b", std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(-3, std::ios::end);
         f.put('!');
       },
       "b > Prefab/Badge.prefab.json: damaged"},
      {"bytes past the end",
       [](const fs::path& d) { fs::resize_file(d / "b", fs::file_size(d / "b") - 10); }, "/b"},
  };
  for (const auto& c : cases) {
    fs::path dir = source.Path() / "broken";
    // Removes the damage of the previous case, so each case starts from a complete copy.
    fs::remove_all(dir);
    fs::copy(Dir(), dir);
    c.damage(dir);
    // Closes what the previous case opened. Otherwise bundles that are still open would be used
    // and the new damage never read.
    Ab().Clear();
    engine::log::Capture log;
    std::string path = dir.generic_string() + "/";
    EXPECT_EQ(Ab().LoadAssetBundle<engine::Node>(path, "b", "Badge"), nullptr) << c.what;
    // Stops the test if nothing was logged, since the next check reads the first line.
    ASSERT_GE(log.Count(engine::log::Level::Error), 1u) << c.what;
    EXPECT_NE(log.Lines()[0].text.find(c.file), std::string::npos)
        << c.what << ": " << log.Lines()[0].text;
  }
  // A name that would leave the bundle folder is refused.
  engine::log::Capture log;
  EXPECT_FALSE(Ab().LoadAB(Path(), "../b"));
  EXPECT_TRUE(log.Contains("refused"));
}

TEST_F(AssetBundleTest, TheSoundPlayerPlaysFromBundles) {
  AudioTools& tools = AudioTools::Instance();
  engine::SoundSource* effect = nullptr;
  tools.PlaySoundFromABPackage(Path(), "b", "Ding", false,
                               [&](engine::SoundSource* s) { effect = s; });
  tools.PlayBackgroundMusicFromABPackage(Path(), "b", "Theme");
  // Both calls return before the clip is there, so the source can be had only through the
  // callback.
  EXPECT_EQ(effect, nullptr);  // the clips arrive in a later frame
  app->Frames(2);
  ASSERT_NE(effect, nullptr);
  EXPECT_TRUE(effect->IsPlaying());
  EXPECT_EQ(tools.soundList.size(), 1u);
  ASSERT_NE(tools.bgMusicAudioSource.Get(), nullptr);
  EXPECT_TRUE(tools.bgMusicAudioSource->IsPlaying());
  EXPECT_TRUE(tools.bgMusicAudioSource->Loop());
  // Longer than the 0.2-second effect, which leaves the list by itself. The music is a loop and
  // plays on.
  app->Seconds(0.3);
  EXPECT_TRUE(tools.soundList.empty());
  EXPECT_TRUE(tools.bgMusicAudioSource->IsPlaying());

  // A clip the bundle does not hold plays nothing.
  bool called = false;
  tools.PlaySoundFromABPackage(Path(), "b", "Nope", false,
                               [&](engine::SoundSource*) { called = true; });
  app->Frames(2);
  // Unlike the bundle loader's own callback, this one is not called when the clip is missing.
  EXPECT_FALSE(called);
  EXPECT_TRUE(tools.soundList.empty());
}

// ---- the manifest and the packer ----

TEST(AssetBundleManifestTest, AllDependenciesComeInTheManifestsOrder) {
  AssetBundleManifest m;
  m.Add("ui", {"fonts", "icons"});
  m.Add("fonts", {});
  m.Add("base", {});
  m.Add("icons", {"base", "ui"});  // a cycle back to ui
  m.Add("audio", {"ghost"});       // a name the manifest does not list
  // Goes through JSON and back, so the order of the entries has to survive writing and reading.
  // The error pointer may be null.
  auto read = AssetBundleManifest::Parse(m.ToJson(), nullptr);
  ASSERT_TRUE(read.has_value());
  using Names = std::vector<std::string>;
  // The dependencies are collected through all levels and then listed in the manifest's order.
  // "ui" reaches fonts, icons and, through icons, base; the cycle back to "ui" itself is left out.
  // For "icons" the same rule puts ui first, although its own entry names base first.
  EXPECT_EQ(read->GetAllDependencies("ui"), (Names{"fonts", "base", "icons"}));
  EXPECT_EQ(read->GetAllDependencies("icons"), (Names{"ui", "fonts", "base"}));
  // A name that is not listed is still returned, so the gap shows up when that bundle is opened.
  EXPECT_EQ(read->GetAllDependencies("audio"), (Names{"ghost"}));
  EXPECT_TRUE(read->GetAllDependencies("unknown").empty());
  EXPECT_EQ(read->GetAllAssetBundles(), (Names{"ui", "fonts", "base", "icons", "audio"}));

  std::string error;
  // Names that differ only in case count as the same bundle. The error gives the place of the
  // second one, counted from zero.
  EXPECT_FALSE(
      AssetBundleManifest::Parse(R"({"bundles": [{"name": "a"}, {"name": "A"}]})", &error));
  EXPECT_NE(error.find("bundles[1].name"), std::string::npos) << error;
  // Dependencies must be a list; a single string is not taken as a list of one.
  EXPECT_FALSE(
      AssetBundleManifest::Parse(R"({"bundles": [{"name": "a", "dependencies": "b"}]})", &error));
  EXPECT_NE(error.find("bundles[0].dependencies"), std::string::npos) << error;
}

TEST(BundlePackerTest, BadSourceFoldersAreReportedAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    const char* error;
  } cases[] = {
      {"the same resource twice",
       {{"a/Json/X.json", "1"}, {"b/Json/X.json", "2"}},
       "is in bundle \"a\" already"},
      {"an unknown dependency",
       {{"a/Json/X.json", "1"}, {"bundles.json", R"({"a": ["zz"]})"}},
       "\"zz\""},
      {"depends on itself",
       {{"a/Json/X.json", "1"}, {"bundles.json", R"({"a": ["a"]})"}},
       "itself"},
      {"broken bundles.json",
       {{"a/Json/X.json", "1"}, {"bundles.json", R"({"a": [)"}},
       "bundles.json"},
      {"named like the main bundle", {{"Android/Json/X.json", "1"}}, "main bundle"},
      {"no bundle folders", {{"loose.json", "1"}}, "no bundle folders"},
  };
  for (const auto& c : cases) {
    testing_support::TempDir src, out;
    for (const auto& [path, text] : c.files) testing_support::WriteFile(src.Path(), path, text);
    std::vector<std::string> errors;
    // The target is a subfolder that does not exist yet, so its absence afterwards shows that the
    // sources were checked before anything was written.
    EXPECT_FALSE(PackBundles(src.Path(), out.Path() / "packed", "Android", &errors)) << c.what;
    ASSERT_FALSE(errors.empty()) << c.what;
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << c.what << ": " << errors[0];
    EXPECT_FALSE(fs::exists(out.Path() / "packed")) << c.what;
  }
}

TEST(BundlePackerTest, FilesTheGameCannotLoadAreLeftOutWithANote) {
  testing_support::TempDir src, out;
  testing_support::WriteFile(src.Path(), "a/Json/X.json", "1");
  testing_support::WriteFile(src.Path(), "a/notes.md", "# not a resource");
  testing_support::WriteFile(src.Path(), "a/.hidden.json", "{}");
  std::vector<std::string> errors, notes;
  // Files left out are told in `notes` and do not make packing fail; `errors` is for what does.
  ASSERT_TRUE(PackBundles(src.Path(), out.Path(), "Main", &errors, &notes));
  std::string error;
  auto bundle = AssetBundle::Open(out.Path() / "a", &error);
  ASSERT_NE(bundle, nullptr) << error;
  // Only the JSON resource remains: both the note file and the file whose name starts with a dot
  // are left out.
  ASSERT_EQ(bundle->Entries().size(), 1u);
  // The name is the path within the bundle's folder without its extension, which is stored
  // separately.
  EXPECT_EQ(bundle->Entries()[0].name, "Json/X");
  EXPECT_EQ(bundle->Entries()[0].extension, ".json");
  EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                          [](auto& n) { return n.find("notes.md") != std::string::npos; }));
  // The main bundle is written under the name passed in and opens like any other bundle.
  EXPECT_NE(AssetBundle::Open(out.Path() / "Main", &error), nullptr) << error;
}

}  // namespace
