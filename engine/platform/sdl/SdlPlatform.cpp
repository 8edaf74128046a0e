#include "SdlPlatform.hpp"

#include "SdlLibraries.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/Log.hpp"

namespace engine {

namespace {
bool g_open = false;  // SDL is process-wide: one window at a time
}

std::filesystem::path DefaultFontFile() {
  if (const char* env = std::getenv("PARVELO_FONT"); env && *env) return env;
  return kSystemCjkFont;
}

SdlPlatform::SdlPlatform(const SdlConfig& config)
    : config_(config), steppedNow_(system_.UtcNow()), steppedSteady_(system_.SteadyNow()) {}

std::unique_ptr<SdlPlatform> SdlPlatform::Create(const SdlConfig& config, std::string* error) {
  if (g_open) {
    if (error) *error = "a window is already open";
    return nullptr;
  }
  std::unique_ptr<SdlPlatform> p(new SdlPlatform(config));
  std::string why;
  if (!p->Open(&why)) {
    p.reset();
    if (error) *error = why;
    return nullptr;
  }
  return p;
}

bool SdlPlatform::Open(std::string* error) {
  g_open = true;
#if defined(__GLIBC__)
  // Pictures, text lines and frame targets are large blocks that come and go
  // with the screens. glibc raises its mmap threshold each time such a block
  // is freed, after which they come from the heap, whose freed pages mostly
  // stay resident; at a fixed threshold each goes back to the system when it
  // is freed (about 4 MB less at the peak of a windowed stage).
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  if (config_.offscreen) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *error = std::string("cannot start the video system: ") + SDL_GetError();
    return false;
  }
  initialised_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  bool offscreen =
      config_.offscreen ||
      (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0));

  Uint32 flags = config_.resizable ? SDL_WINDOW_RESIZABLE : 0;
  if (config_.highDensity) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  int w = std::max(config_.width, 1), h = std::max(config_.height, 1);
  window_ = SDL_CreateWindow(config_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             w, h, flags);
  if (!window_) {
    *error = std::string("cannot open the window: ") + SDL_GetError();
    return false;
  }

  // Accelerated with vsync when there is a display; software otherwise.
  if (!offscreen && !config_.software) {
    Uint32 rf = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (config_.vsync) rf |= SDL_RENDERER_PRESENTVSYNC;
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, rf);
    if (!sdlRenderer_)
      log::Info(std::string("No accelerated renderer (") + SDL_GetError() +
                "), drawing in software");
  }
  if (!sdlRenderer_) {
    // Software drawing keeps the window's pixels in memory; without this SDL
    // may put a GL texture behind the window surface, which costs far more
    // than it saves (offscreen, it runs on a software GL).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!sdlRenderer_) {
    *error = std::string("cannot create a renderer: ") + SDL_GetError();
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(sdlRenderer_, &info);
  rendererName_ = info.name ? info.name : "";
  software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  // The software renderer reports vsync without waiting for the display.
  vsync_ = !software_ && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  SDL_DisplayMode mode{};
  int display = SDL_GetWindowDisplayIndex(window_);
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
    refreshHz_ = mode.refresh_rate;
  frameSeconds_ = 1.0 / refreshHz_;

  // Sound opens once the first frame is shown (see StartAudio).
  audio_ = std::make_unique<SdlAudio>();
  if (!config_.audio) audio_->Open(nullptr);

  int ow = w, oh = h;
  SDL_GetRendererOutputSize(sdlRenderer_, &ow, &oh);
  SdlTextConfig text;
  text.font = config_.font;
  text.boldFont = config_.boldFont;
  text.fontFaces = config_.fontFaces;
  text.cacheFolder = config_.textCacheFolder;
  renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_, ow, oh, text, config_.textureCacheBytes);
  return true;
}

void SdlPlatform::UseStorage(std::shared_ptr<Storage> storage) {
  if (!storage) return;
  if (!config_.rasterCacheFolder.empty())
    renderer_->SetRasterCache(
        std::make_shared<DiskRasterCache>(storage, config_.rasterCacheFolder));
  renderer_->UseStorage(std::move(storage));
}

SdlPlatform::~SdlPlatform() {
  renderer_.reset();
  if (opener_.joinable()) opener_.join();
  audio_.reset();  // frees its chunks while the mixer is still open
  if (audioOpen_) mixer_->Mix_CloseAudio();
  if (mixerReady_) mixer_->Mix_Quit();
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (window_) SDL_DestroyWindow(window_);
  sdl::StopLibraries();
  if (initialised_) SDL_Quit();
  g_open = false;
}

ScreenSize SdlPlatform::Screen() const {
  return {renderer_->Area().w, renderer_->Area().h};
}

std::vector<std::string> SdlPlatform::PreferredLocales() const {
  std::vector<std::string> out;
  SDL_Locale* locales = SDL_GetPreferredLocales();
  if (!locales) return out;
  for (SDL_Locale* l = locales; l->language; ++l)
    out.push_back(std::string(l->language) + (l->country ? "_" + std::string(l->country) : ""));
  SDL_free(locales);
  return out;
}

UtcTime SdlPlatform::UtcNow() const {
  if (config_.fixedStepSeconds > 0) return steppedNow_;
  return system_.UtcNow();
}

SteadyTime SdlPlatform::SteadyNow() const {
  if (config_.fixedStepSeconds > 0) return steppedSteady_;
  return system_.SteadyNow();
}

void SdlPlatform::SyncWindowSize() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
  if (w != renderer_->WindowWidth() || h != renderer_->WindowHeight())
    renderer_->WindowResized(w, h);
}

Vec2 SdlPlatform::ToGame(float windowX, float windowY) const {
  // Events come in window units; drawing is in output pixels (they differ on
  // high-density displays).
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  float sx = ww > 0 ? static_cast<float>(renderer_->WindowWidth()) / static_cast<float>(ww) : 1;
  float sy = wh > 0 ? static_cast<float>(renderer_->WindowHeight()) / static_cast<float>(wh) : 1;
  return sdl::WindowToGame({windowX * sx, windowY * sy}, renderer_->Area());
}

Vec2 SdlPlatform::ToWindow(Vec2 game) const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  Vec2 pixels = sdl::GameToWindow(game, renderer_->Area());
  float sx = renderer_->WindowWidth() > 0
                 ? static_cast<float>(ww) / static_cast<float>(renderer_->WindowWidth())
                 : 1;
  float sy = renderer_->WindowHeight() > 0
                 ? static_cast<float>(wh) / static_cast<float>(renderer_->WindowHeight())
                 : 1;
  return {pixels.x * sx, pixels.y * sy};
}

int SdlPlatform::FingerIndex(std::int64_t finger, bool press) {
  if (auto it = fingers_.find(finger); it != fingers_.end()) return it->second;
  if (!press || !fingers_.empty()) return -1;  // a second finger plays no part
  fingers_[finger] = 0;
  return 0;
}

void SdlPlatform::Translate(const SDL_Event& e, std::vector<PlatformEvent>& out) {
  using T = PlatformEvent::Type;
  auto push = [&](T type, int pointer = 0, Vec2 at = {}) { out.push_back({type, pointer, at}); };
  auto pause = [&](bool p) {
    if (p == paused_) return;
    paused_ = p;
    audio_->SetAppPaused(p);
    push(p ? T::Pause : T::Resume);
  };
  switch (e.type) {
    case SDL_QUIT:
      push(T::Quit);
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      pause(true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      pause(false);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          push(T::Quit);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:  // a browser tab put in the background, too
          pause(true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          renderer_->Repaint();
          pause(false);
          break;
        case SDL_WINDOWEVENT_SHOWN:
          renderer_->Repaint();
          pause(false);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // The window system lost what the window showed: show the last frame again.
          renderer_->Repaint();
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          renderer_->Repaint();
          SyncWindowSize();
          auto& a = renderer_->Area();
          push(T::Resize, 0, {static_cast<float>(a.w), static_cast<float>(a.h)});
          break;
        }
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      renderer_->WindowResized(renderer_->WindowWidth(), renderer_->WindowHeight());
      break;
    case SDL_RENDER_DEVICE_RESET:
      renderer_->DeviceReset();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (e.type == SDL_MOUSEBUTTONUP && !mouseDown_) break;  // pressed outside the window
      mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
      push(mouseDown_ ? T::PointerDown : T::PointerUp, 0,
           ToGame(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
      push(T::PointerMove, 0,
           ToGame(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      // Finger positions are fractions of the window.
      int pointer = FingerIndex(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (pointer < 0) break;
      int ww = 0, wh = 0;
      SDL_GetWindowSize(window_, &ww, &wh);
      Vec2 at = ToGame(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
      T type = e.type == SDL_FINGERDOWN ? T::PointerDown
               : e.type == SDL_FINGERUP ? T::PointerUp
                                        : T::PointerMove;
      if (type == T::PointerUp) fingers_.erase(e.tfinger.fingerId);
      push(type, pointer, at);
      break;
    }
    default:
      break;
  }
}

void SdlPlatform::PollEvents(std::vector<PlatformEvent>& out) {
  if (audioDone_.load(std::memory_order_acquire)) FinishAudio();
  SDL_Event e;
  if (config_.pace && (!busy_ || paused_) && !firstPoll_) {
    // Nothing moves (or the window is minimised): sleep until input arrives,
    // or at most the idle wait. A mouse moving without a press wakes nothing.
    using clock = std::chrono::steady_clock;
    auto wait = std::chrono::duration<double>(std::clamp(config_.idleWaitSeconds, 0.0, 10.0));
    auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(wait);
    while (true) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
      if (left <= 0 || !SDL_WaitEventTimeout(&e, static_cast<int>(left))) break;
      std::size_t before = out.size();
      Translate(e, out);
      if (out.size() > before || e.type != SDL_MOUSEMOTION) break;
    }
  }
  while (SDL_PollEvent(&e)) Translate(e, out);
  auto now = std::chrono::steady_clock::now();
  if (!firstPoll_) frameSeconds_ = std::chrono::duration<double>(now - lastPoll_).count();
  // A stepped run's clock starts at the real time and moves by whole frames.
  if (!firstPoll_) {
    auto step =
        std::chrono::duration_cast<Ticks>(std::chrono::duration<double>(config_.fixedStepSeconds));
    steppedNow_ += step;
    steppedSteady_ += step;
  }
  lastPoll_ = now;
  firstPoll_ = false;
}

namespace {

// For benchmarks: when PARVELO_FIRST_FRAME_MARK names a file, the moment the
// first frame was shown (seconds on the monotonic clock) is written into it,
// so start-up can be told from closing down.
void MarkFirstFrame() {
  const char* file = std::getenv("PARVELO_FIRST_FRAME_MARK");
  if (!file || !*file) return;
  // The moment, and the CPU time the process has used until then.
  timespec t{}, cpu{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  if (std::FILE* f = std::fopen(file, "w")) {
    std::fprintf(f, "%.6f %.6f\n",
                 static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9,
                 static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9);
    std::fclose(f);
  }
}

}  // namespace

void SdlPlatform::Present() {
  const bool first = renderer_->FramesPresented() == 0;
  renderer_->Present();
  if (first && renderer_->FramesPresented() == 1) MarkFirstFrame();
  if (renderer_->FramesPresented() > 0) StartAudio();
  if (!config_.pace || vsync_) return;
  // No vsync: hold to the display's refresh rate (also when a burst of input
  // wakes an idle window many times in a row).
  using clock = std::chrono::steady_clock;
  auto frame =
      std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / refreshHz_));
  auto now = clock::now();
  if (nextPresent_ == clock::time_point{} || now - nextPresent_ > frame) {
    nextPresent_ = now + frame;  // first frame, or fell behind: start over
    return;
  }
  if (now < nextPresent_) {
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextPresent_ - now);
    if (wait.count() > 0) SDL_Delay(static_cast<Uint32>(wait.count()));
  }
  nextPresent_ += frame;
}

// The mixer library, its decoders and the audio device take a while to load and
// open (the device's server may be slow to answer), so they open on a thread of
// their own once the first frame is shown. Until they are there, sounds keep
// time in SdlAudio and start on the device when it opens.
void SdlPlatform::StartAudio() {
  if (!config_.audio || audioStarted_) return;
  audioStarted_ = true;
  auto open = [this] {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      audioError_ =
          std::string("audio: no audio system (") + SDL_GetError() + "); the game runs silent";
    } else if (std::string why; !(mixer_ = sdl::Load(sdl::Library::Mixer, &why))) {
      audioError_ = "audio: " + why + "; the game runs silent";
    } else {
      mixer_->Mix_Init(MIX_INIT_OGG);
      mixerReady_ = true;
      // 2048 frames a buffer (46 ms): the music is mixed in half as many wake-ups as
      // with 1024, which an idle menu notices; a sound still starts within about
      // three frames of its cause.
      if (mixer_->Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) == 0)
        audioOpen_ = true;
      else
        audioError_ = std::string("audio: cannot open the audio device (") + SDL_GetError() +
                      "); the game runs silent";
    }
    audioDone_.store(true, std::memory_order_release);
  };
#ifdef __EMSCRIPTEN__
  open();  // a page has one thread; its audio opens without waiting
#else
  opener_ = std::thread([this, open] {
    open();
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;  // the frame loop may be waiting for input
    SDL_PushEvent(&wake);
    SDL_TLSCleanup();  // SDL's own data for this thread (its error text): not an SDL thread
  });
#endif
}

void SdlPlatform::FinishAudio() {
  if (!audioDone_.load(std::memory_order_acquire) || audioFinished_) return;
  audioFinished_ = true;
  if (opener_.joinable()) opener_.join();
  if (!audioError_.empty()) log::Error(audioError_);
  audio_->Open(audioOpen_ ? mixer_ : nullptr);
}

bool SdlPlatform::WaitForAudio() {
  StartAudio();
  if (opener_.joinable()) opener_.join();
  FinishAudio();
  return audioOpen_;
}

void SdlPlatform::ResizeWindow(int width, int height) {
  SDL_SetWindowSize(window_, std::max(width, 1), std::max(height, 1));
}

void SdlPlatform::PostMouseButton(int windowX, int windowY, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(window_);
  e.button.which = 0;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = windowX;
  e.button.y = windowY;
  SDL_PushEvent(&e);
}

void SdlPlatform::PostFinger(std::int64_t finger, float x, float y, FingerPhase phase) {
  SDL_Event e{};
  e.type = phase == FingerPhase::Down ? SDL_FINGERDOWN
           : phase == FingerPhase::Up ? SDL_FINGERUP
                                      : SDL_FINGERMOTION;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.pressure = phase == FingerPhase::Up ? 0.0f : 1.0f;
  e.tfinger.windowID = SDL_GetWindowID(window_);
  SDL_PushEvent(&e);
}

void SdlPlatform::PostShown(bool shown) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(window_);
  e.window.event = shown ? SDL_WINDOWEVENT_SHOWN : SDL_WINDOWEVENT_HIDDEN;
  SDL_PushEvent(&e);
}

void SdlPlatform::PostExposed() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(window_);
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  SDL_PushEvent(&e);
}

}  // namespace engine
