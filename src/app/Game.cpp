#include "app/Game.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <random>
#include <sstream>
#include <string_view>

#include "HeadlessPlatform.hpp"
#include "ads/AdsCtl.hpp"
#include "ads/AdsSdkProvider.hpp"
#include "app/Autoplay.hpp"
#include "app/InputScript.hpp"
#include "app/NodeLookup.hpp"
#include "app/PackingSolver.hpp"
#include "app/StageModel.hpp"
#include "data/Constances.hpp"
#include "data/DataValidator.hpp"
#include "data/DebugTools.hpp"
#include "data/StringTools.hpp"
#include "engine/Application.hpp"
#include "engine/Camera.hpp"
#include "engine/Log.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Ui.hpp"
#include "engine/Widgets.hpp"
#include "framework/AudioSettings.hpp"
#include "framework/DebugLog.hpp"
#include "framework/IOTools.hpp"
#include "guide/GuideComponents.hpp"
#include "progress/DailyDelivery.hpp"
#include "progress/ProgressComponents.hpp"
#include "stage/StageComponents.hpp"
#include "ui/HintTools.hpp"
#include "ui/SettingsWindow.hpp"
#include "ui/ViewComponents.hpp"
#ifdef PARVELO_HAVE_SDL
#include "SdlPlatform.hpp"
#endif
#ifdef PARVELO_HAVE_WEB
#include "WebHost.hpp"
#include "WebStorage.hpp"
#include "app/WebBridge.hpp"
#endif

namespace app {

namespace {
constexpr std::string_view kScenePath = Constances::MainScenePath;
#ifdef PARVELO_HAVE_WEB
constexpr bool kSavesOnAThread = false;
#else
constexpr bool kSavesOnAThread = true;
#endif
}  // namespace

std::vector<std::string> RequiredTemplates() {
  std::vector<std::string> paths;
  for (std::string_view path :
       {kScenePath, Constances::StageSlotPrefabPath, Constances::StageWindowPrefabPath,
        Constances::AdsWindowPrefabPath, Constances::PauseWindowPrefabPath,
        Constances::TimeRewardWindowPrefabPath, Constances::WindowBase_TipsWindowPrefabPath,
        Constances::ReportWindowPrefabPath, Constances::ParveloIsland_ParveloSceneBlockPrefabPath,
        Constances::ParveloIsland_ParveloBlockItemPrefabPath,
        Constances::ParveloIsland_ParveloCarItemPrefabPath})
    paths.emplace_back(path);
  return paths;
}

void WireDebugLog() {
  net::quillfen::debuglog::SetErrorWriter(
      [](std::string_view line) { DebugTools::Instance().LogError(line); });
}

void RegisterComponents() {
  engine::RegisterUiComponents();
  engine::RegisterWorldComponents();
  RegisterViewComponents();
  RegisterAdsComponents();
  RegisterStageComponents();
  RegisterScreenComponents();
  RegisterSettingsComponents();
  RegisterProgressComponents();
  RegisterGuideComponents();
}

namespace {

// The language of the texts: the run's own (--lang), else the one saved with
// the settings, else, at the first start, the system's preferred one (saved).
void ChooseLanguage(const std::string& forRun, const engine::Platform& platform) {
  auto& settings = net::quillfen::AudioSettings::Instance();
  std::string language = forRun;
  if (language.empty()) language = settings.Language();
  if (language.empty()) {
    language = StringTools::PickLanguage(platform.PreferredLocales());
    settings.Language(language);
  }
  StringTools::Instance().SetLanguage(language);
}

engine::AppConfig MakeConfig(const Options& o) {
  engine::AppConfig config;
  config.assets = o.assets.empty() ? DefaultAssets() : o.assets;
  config.dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
  config.seed = o.seed ? *o.seed : std::random_device{}();
  return config;
}

std::unique_ptr<engine::Platform> MakePlatform(const Options& o, std::ostream& err) {
  // The bot always plays headless, as fast as the machine allows.
  if (o.headless || o.autoplay) {
    // Nobody sees a headless run's frames: simulate without drawing them.
    // The virtual clock starts at the real time, so saves written by a headless
    // run carry sensible dates.
    engine::SystemClock clock;
    auto headless = std::make_unique<engine::HeadlessPlatform>(clock.UtcNow(), clock.LocalOffset());
    headless->Recorder().SetRecording(false);
    if (o.windowWidth > 0) headless->SetScreen({o.windowWidth, o.windowHeight});
    return headless;
  }
#ifdef PARVELO_HAVE_SDL
  engine::SdlConfig sdl;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  sdl.offscreen = driver && std::string(driver) == "offscreen";
#ifdef PARVELO_HAVE_WEB
  // The browser paces the frames and sizes the canvas; the window follows the page.
  sdl.pace = false;
  sdl.highDensity = true;
#endif
  if (sdl.offscreen) {
    // Nobody watches an offscreen run in real time: step the game by whole
    // frames as fast as drawing allows, so scripts and screenshots repeat exactly.
    sdl.pace = false;
    sdl.fixedStepSeconds = 1.0 / 60.0;
  }
  if (o.windowWidth > 0) {
    sdl.width = o.windowWidth;
    sdl.height = o.windowHeight;
  }
  // Rasters of the pictures kept between runs, so a start need not draw them anew. Not
  // in a browser: its files live in memory and go with the page, and writing them there
  // only delays the first frame.
#ifndef PARVELO_HAVE_WEB
  if (auto folder = engine::DiskRasterCache::DefaultFolder(); !folder.empty()) {
    sdl.rasterCacheFolder = folder;
    // And beside them, what the font engine told: measures and drawn lines of text.
    sdl.textCacheFolder = folder.parent_path();
  }
#endif
  std::string error;
  auto platform = engine::SdlPlatform::Create(sdl, &error);
  if (!platform) err << "parvelo: cannot open the game window: " << error << "\n";
  // A phone's safe area, to try screens with a notch on the desktop:
  // PARVELO_SAFE_AREA="LEFT,TOP,RIGHT,BOTTOM" in pixels.
  if (const char* safe = std::getenv("PARVELO_SAFE_AREA"); platform && safe) {
    engine::SafeInsets insets;
    if (std::sscanf(safe, "%f,%f,%f,%f", &insets.left, &insets.top, &insets.right,
                    &insets.bottom) == 4)
      platform->SetSafeArea(insets);
    else
      err << "parvelo: PARVELO_SAFE_AREA needs LEFT,TOP,RIGHT,BOTTOM in pixels\n";
  }
  return platform;
#else
  err << "parvelo: this build has no window; run with --headless\n";
  return nullptr;
#endif
}

// The daily delivery's candidates are proven by the bot, on the stage model.
void ProveDailyWithBot() {
  DailyDelivery::Instance().SetProver(
      [](const StageItem& stage, std::uint64_t seed) { return PlayStageModel(stage, seed).win; });
}

}  // namespace

namespace {

// Removes the bot's own data folder when the run ends.
struct RemoveBotData {
  std::filesystem::path dir;
  ~RemoveBotData() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

// One run of the game, from opening the platform to the last frame. Everything the
// frame loop needs between frames lives here, on the heap, so that a host that owns the
// frame loop itself (a browser) can keep the run going between its frames.
class GameRun {
 public:
  GameRun(const Options& options, std::ostream& out, std::ostream& err)
      : options_(options), out_(out), err_(err) {}

  // Opens the platform and loads the game; an exit status when the run cannot start.
  std::optional<int> Start(std::optional<std::vector<ScriptCommand>> script,
                           std::unique_ptr<engine::Storage> storage);
  // Runs one turn of the loop; false once the run should end.
  bool Step();
  // After the last frame: the screenshot and the exit status.
  int Finish();
  // A player's run: no bot, no script, no frame or time limit, a window.
  bool Interactive() const {
    return !headless_ && !bot_ && !runner_ && options_.frames <= 0 && options_.seconds <= 0;
  }
  engine::Application& App() { return *application_; }

 private:
  bool StartBot(const std::string& range, double mistakes, std::string* error) {
    auto stages = ParseStageRange(range, error);
    if (!stages) return false;
    bot_ = std::make_unique<Autoplay>(*application_, std::move(*stages), out_, mistakes);
    return true;
  }

  Options options_;
  std::ostream& out_;
  std::ostream& err_;
  engine::AppConfig config_;
  RemoveBotData removeBotData_;
  bool headless_ = false;
  std::unique_ptr<engine::Application> application_;
  std::unique_ptr<net::quillfen::BackgroundSaves> backgroundSaves_;
  std::unique_ptr<Autoplay> bot_;
  // A bot started by a script plays at a quarter of its pace, so that the
  // script's pictures catch each step.
  bool botWatched_ = false;
  bool botDone_ = false;
  std::unique_ptr<ScriptRunner> runner_;
  std::int64_t startFrame_ = 0;
  std::optional<int> failed_;  // the run stopped on an error with this status
};

std::optional<int> GameRun::Start(std::optional<std::vector<ScriptCommand>> script,
                                  std::unique_ptr<engine::Storage> storage) {
  config_ = MakeConfig(options_);
  // The bot plays on a fresh save of its own unless a data folder is given.
  if (options_.autoplay && options_.dataDir.empty()) {
    removeBotData_.dir = std::filesystem::temp_directory_path() /
                         ("parvelo-autoplay-" + std::to_string(std::random_device{}()));
    std::error_code ec;
    std::filesystem::create_directories(removeBotData_.dir, ec);
    config_.dataDir = removeBotData_.dir;
  }
  auto platform = MakePlatform(options_, err_);
  if (!platform) return 1;
  headless_ = platform->IsHeadless();
  application_ =
      std::make_unique<engine::Application>(std::move(platform), config_, std::move(storage));
  engine::Application& application = *application_;
  // Saves wait for the disk on a thread of their own, not in the middle of a frame;
  // the last ones are on the disk before the application closes. Where there are no
  // threads, they are written at once: there a write is a copy in memory.
  if (kSavesOnAThread) backgroundSaves_ = std::make_unique<net::quillfen::BackgroundSaves>();
  RegisterComponents();
  WireDebugLog();
  engine::InstallUi(application);
  // The services with more than one kind are chosen here, beside the platform.
  AdsSdkProvider::Instance().Sdk(AdsSdkProvider::MakeDefaultSdk(headless_));
  ProveDailyWithBot();
  HintTools::Instance().SetSolver(BestPlaceOnCar);

  // The game cannot run without its tables: report what is wrong and stop.
  engine::log::SetStderr(false);
  DataValidationResult data = DataValidator::Validate(false, RequiredTemplates());
  engine::log::SetStderr(true);
  if (data.HasError()) {
    for (auto& line : data.lines)
      if (line.find(": error: ") != std::string::npos) err_ << line << "\n";
    err_ << "parvelo: the game data under " << config_.assets.string()
         << " has errors; run with --validate-data for the full list\n";
    return 1;
  }

  ChooseLanguage(options_.language, application.GetPlatform());

  if (!application.Resources().Instantiate(kScenePath)) {
    err_ << "parvelo: the scene " << kScenePath << " is missing or broken (see the log above)\n";
    return 1;
  }

  if (options_.autoplay) {
    std::string error;
    if (!StartBot(options_.autoplayStages, options_.botMistakes, &error)) {
      err_ << "parvelo: " << error << "\n";
      return 2;
    }
  }

  if (script) {
    ScriptWorld world;
    world.nodeCentre = [this](const std::string& path) { return NodeCentre(*application_, path); };
    world.canvasToScreen = [](engine::Vec2 p) { return engine::CanvasToScreen(p); };
    world.inject = [this](const engine::PlatformEvent& e) { application_->InjectEvent(e); };
    world.screenshot = [this](const std::string& file) {
      return application_->GetPlatform().GetRenderer().SaveScreenshot(file);
    };
    world.quit = [this] { application_->Quit(); };
    world.autoplay = [this](const std::string& range, std::string* error) {
      if (bot_) {
        *error = "a bot is already playing";
        return false;
      }
      if (!StartBot(range, 0, error)) return false;
      botWatched_ = true;
      return true;
    };
    world.botPlaying = [this] { return bot_ && !botDone_; };
    world.nodeText = [this](const std::string& path) -> std::optional<std::string> {
      engine::Node* node = FindActiveNode(*application_, path);
      if (!node) return std::nullopt;
      auto* label = node->GetComponent<engine::Text>();
      if (!label || !label->IsActiveAndEnabled())
        label = node->GetComponentInChildren<engine::Text>();
      return label ? label->GetText() : std::string();
    };
    runner_ = std::make_unique<ScriptRunner>(std::move(*script), std::move(world));
  }
  startFrame_ = application.Time().frame;
  return std::nullopt;
}

bool GameRun::Step() {
  engine::Application& application = *application_;
  if (application.QuitRequested()) return false;
  const auto& t = application.Time();
  if (options_.frames > 0 && t.frame - startFrame_ >= options_.frames) return false;
  if (options_.seconds > 0 && t.time >= options_.seconds - 1e-9) return false;
  if (runner_) {
    if (!runner_->BeforeFrame()) {
      err_ << "parvelo: " << runner_->Error()->Describe(options_.script.string()) << "\n";
      failed_ = 2;
      return false;
    }
    if (runner_->Finished()) return false;
  }
  const bool botTurn = !botWatched_ || t.frame % 4 == 0;
  if (bot_ && !botDone_ && botTurn && !bot_->BeforeFrame()) {
    botDone_ = true;
    if (!botWatched_) return false;  // a script's bot: the script says when the run ends
  }
  return application.Frame();
}

int GameRun::Finish() {
  if (failed_) return *failed_;
  engine::Application& application = *application_;
  if (!options_.screenshot.empty() &&
      !application.GetPlatform().GetRenderer().SaveScreenshot(options_.screenshot)) {
    err_ << "parvelo: cannot write the screenshot " << options_.screenshot.string()
         << (headless_ ? " (a headless run draws no pictures)" : "") << "\n";
    return 1;
  }
  // The bot's status for `--autoplay`; a script that started a bot ended normally.
  if (bot_ && !botWatched_) return bot_->ExitStatus();
  if (headless_) {
    const auto& t = application.Time();
    out_ << "parvelo: ran " << t.frame << " frames, " << std::fixed << std::setprecision(2)
         << t.time << " s of game time, headless (seed " << config_.seed << ")\n";
  }
  return 0;
}

}  // namespace

int RunGame(const Options& options, std::ostream& out, std::ostream& err) {
  engine::log::SetVerbose(options.verbose);
  if (!options.daily.empty()) {
    engine::AppConfig config = MakeConfig(options);
    config.dataDir.clear();  // the verdict writes nothing
    engine::log::SetStderr(false);
    engine::Application application(std::make_unique<engine::HeadlessPlatform>(), config);
    DataValidationResult data = DataValidator::Validate();
    engine::log::SetStderr(true);
    if (data.HasError()) {
      err << "parvelo: the game data under " << config.assets.string()
          << " has errors; run with --validate-data for the full list\n";
      return 1;
    }
    ProveDailyWithBot();
    out << DailyDelivery::VerdictJson(
               DailyDelivery::Instance().Prove(*LocalDay::Parse(options.daily)))
        << "\n";
    return 0;
  }
  if (options.validateData) {
    engine::AppConfig config = MakeConfig(options);
    config.dataDir.clear();  // checking the tables writes nothing
    engine::log::SetStderr(false);
    engine::Application application(std::make_unique<engine::HeadlessPlatform>(), config);
    RegisterComponents();  // so that the templates' components can be told from typos
    int status = RunDataValidation(out);
    engine::log::SetStderr(true);
    return status;
  }

  // The files of the data folder, the script and the screenshot go through the storage:
  // the browser's own in the web build.
#ifdef PARVELO_HAVE_WEB
  std::unique_ptr<engine::Storage> storage = engine::web::MakeWebStorage();
#else
  std::unique_ptr<engine::Storage> storage = engine::MakePosixStorage();
#endif

  // A screenshot replaces only a regular file or makes a new one: never a device, a
  // pipe, a folder or what a link points to.
  if (!options.screenshot.empty()) {
    std::error_code ec;
    auto status = std::filesystem::symlink_status(options.screenshot, ec);
    if (!ec && status.type() != std::filesystem::file_type::not_found &&
        status.type() != std::filesystem::file_type::regular) {
      err << "parvelo: refusing to write the screenshot " << options.screenshot.string()
          << ": it is not a regular file\n";
      return 2;
    }
  }

  // Read the script first: a broken one stops the run before anything opens.
  std::optional<std::vector<ScriptCommand>> script;
  if (!options.script.empty()) {
    std::string why;
    auto text =
        storage->ReadFile(options.script.string(), engine::Storage::kDefaultReadLimit, &why);
    if (!text) {
      err << "parvelo: cannot read the script " << options.script.string() << ": "
          << (why.empty() ? "no such file" : why) << "\n";
      return 2;
    }
    ScriptError error;
    script = ParseScript(*text, &error);
    if (!script) {
      err << "parvelo: " << error.Describe(options.script.string()) << "\n";
      return 2;
    }
  }

  auto run = std::make_unique<GameRun>(options, out, err);
  if (auto status = run->Start(std::move(script), std::move(storage))) return *status;
#ifdef PARVELO_HAVE_WEB
  // The browser owns the frame loop: it calls for each frame, and this call never comes
  // back. A player's run takes one turn a frame; a headless one (the bot) as many as fit
  // in a slice of each frame, so that the page stays alive and the browser's storage
  // answers between the slices (a slice ends early while the storage is taking a
  // write). The run's end (its saves written) ends the program with its status, which
  // the page shows.
  const bool headless = run->App().GetPlatform().IsHeadless();
  if (!headless) InstallWebBridge(run->App());
  GameRun* kept = run.release();
  engine::web::RunFrameLoop([kept, headless] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(12);
    do {
      if (!kept->Step()) {
        const int status = kept->Finish();
        delete kept;
        engine::web::EndRun(status);
      }
    } while (headless && std::chrono::steady_clock::now() < end &&
             kept->App().GetStorage().WritesKept(nullptr) != engine::Storage::Kept::kWaiting);
    return true;
  });
#endif
  while (run->Step()) {
  }
  return run->Finish();
}

}  // namespace app
