// The desktop's advertising SDK: loads answer after a delay (or fail at a
// rate), and a shown video is a full-screen overlay in front of every canvas.
#include <cmath>
#include <string>
#include <utility>

#include "AdsDispatch.hpp"
#include "engine/AdsSdk.hpp"
#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "engine/Random.hpp"
#include "engine/Ui.hpp"

namespace engine::ads {

namespace {

constexpr int kOverlaySortOrder = 32000;  // in front of every game canvas
// Counted from the moment the loaded video is handed over, not from the request. With a load delay
// of 1 second the cached callback is due no sooner than 1.3 seconds after the load was asked for.
constexpr double kCachedAfterSeconds = 0.3;
constexpr std::int64_t kDownloadBytes = 24 * 1024 * 1024;

// Colours of the overlay (the SDK's own look, not the game's).
constexpr Color kBackdrop{0.04f, 0.05f, 0.07f, 0.96f};
constexpr Color kFrame{0.11f, 0.16f, 0.21f, 1};
constexpr Color kSky{0.53f, 0.73f, 0.85f, 1};
constexpr Color kGround{0.36f, 0.65f, 0.36f, 1};
constexpr Color kSun{0.96f, 0.68f, 0.18f, 1};
constexpr Color kBoxColours[3] = {
    {0.95f, 0.39f, 0.10f, 1}, {0.20f, 0.40f, 0.54f, 1}, {0.96f, 0.68f, 0.18f, 1}};
constexpr Color kPill{0, 0, 0, 0.55f};
constexpr Color kBarColour{0.95f, 0.39f, 0.10f, 1};
constexpr Color kWhite{1, 1, 1, 1};

// One loaded video of either kind.
class SimVideo final : public RewardVideo,
                       public FullScreenVideo,
                       public std::enable_shared_from_this<SimVideo> {
 public:
  // Options are copied, so a video keeps the settings it was loaded with. The dispatcher is held
  // strongly, which lets a video go on posting callbacks after the SDK and its loader have been
  // released.
  SimVideo(VideoKind kind, AdSlot slot, const SimulatedAdsOptions& options,
           std::shared_ptr<Dispatcher> dispatcher)
      : kind_(kind),
        slot_(std::move(slot)),
        options_(options),
        dispatcher_(std::move(dispatcher)) {}

  // One object implements both video interfaces, so each setter fills its own slot and leaves the
  // other null. A listener set here only hears callbacks posted afterwards, because Post copies
  // the pointers when it queues a call.
  void SetInteractionListener(std::shared_ptr<RewardVideoInteractionListener> l) override {
    reward_ = std::move(l);
  }
  void SetInteractionListener(std::shared_ptr<FullScreenVideoInteractionListener> l) override {
    fullScreen_ = std::move(l);
  }
  void SetDownloadListener(std::shared_ptr<DownloadListener> l) override {
    download_ = std::move(l);
  }
  void Show() override;
  // Only Show reads this flag, so disposing prevents a later showing but does not take down an
  // overlay that is already open.
  void Dispose() override { disposed_ = true; }

  VideoKind Kind() const { return kind_; }
  const AdSlot& Slot() const { return slot_; }
  // Zero and negative lengths both become 0, and the overlay then finishes during its very first
  // OnUpdate.
  double Seconds() const { return options_.videoSeconds > 0 ? options_.videoSeconds : 0; }
  // The texts are fetched when an overlay is built rather than when the video is loaded, so they
  // reflect the moment of showing. Without a callback the default texts are used.
  SimulatedAdsTexts Texts() const {
    return options_.texts ? options_.texts() : SimulatedAdsTexts{};
  }
  bool CloseWhenFinished() const { return options_.closeWhenFinished; }

  // What the overlay reports.
  void Skipped() {
    Post([](auto& l) { l.OnSkippedVideo(); });
  }
  // A full view is the one route to the reward. Skipped posts no verification, so a rewarded video
  // cut short earns nothing. Amount and name are copied into the closure, which therefore does not
  // need the video to live until it runs.
  void Completed() {
    Post([](auto& l) { l.OnVideoComplete(); });
    if (kind_ == VideoKind::Reward)
      dispatcher_->Post(0,
                        [r = reward_, amount = options_.rewardAmount, name = options_.rewardName] {
                          if (r) r->OnRewardVerify(true, amount, name);
                        });
  }
  void BarClicked();
  void Closed() {
    Post([](auto& l) { l.OnAdClose(); });
  }

 private:
  // Runs `call` on whichever interaction listener the video has, in a later frame.
  template <class Call>
  void Post(Call call) {
    // Captures the listeners instead of `this`: they stay alive until the call is made, even if
    // the video is gone by then. `call` is a generic lambda because the two listener types differ.
    dispatcher_->Post(0, [r = reward_, f = fullScreen_, call] {
      if (r) call(*r);
      if (f) call(*f);
    });
  }

  VideoKind kind_;
  AdSlot slot_;
  SimulatedAdsOptions options_;
  std::shared_ptr<Dispatcher> dispatcher_;
  std::shared_ptr<RewardVideoInteractionListener> reward_;
  std::shared_ptr<FullScreenVideoInteractionListener> fullScreen_;
  std::shared_ptr<DownloadListener> download_;
  bool shown_ = false;
  bool disposed_ = false;
  // Set by the first bar click that finds a download listener and never cleared, so one video
  // plays its download sequence at most once.
  bool downloading_ = false;
};

// "{0}" of the pattern replaced by the seconds (the pattern alone when it has none).
std::string SecondsText(const std::string& pattern, int seconds) {
  // Only the first placeholder is replaced, and 3 is its length. "{0} s" with 5 seconds gives "5
  // s".
  std::string out = pattern;
  if (auto at = out.find("{0}"); at != std::string::npos)
    out.replace(at, 3, std::to_string(seconds));
  return out;
}

// ---- the overlay ----

RectTransform* AddRect(Node* node, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 size,
                       Vec2 anchored) {
  auto* rt = node->AddComponent<RectTransform>();
  rt->Anchors(anchorMin, anchorMax);
  rt->Pivot(pivot);
  rt->SizeDelta(size);
  rt->AnchoredPosition(anchored);
  return rt;
}

// Anchors are fractions of the parent and the size is added to the span between them: anchors {0,
// 0} to {1, 1} with size {0, 0} cover the parent, while two equal anchors make the size absolute.
// Panels ignore presses unless `raycast` is set, as it is for the backdrop and the buttons.
Node* Panel(const char* name, Node* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 size,
            Vec2 anchored, Color colour, bool raycast = false) {
  Node* n = Node::Create(name, parent);
  AddRect(n, anchorMin, anchorMax, pivot, size, anchored);
  auto* image = n->AddComponent<Image>();
  image->SetColor(colour);
  image->RaycastTarget(raycast);
  return n;
}

// The label fills its parent, so it would cover a button completely. Turning its raycast off lets
// the press reach the button beneath.
Text* Label(const char* name, Node* parent, const std::string& text, float size,
            Color colour = kWhite) {
  Node* n = Node::Create(name, parent);
  n->AddComponent<RectTransform>()->FillParent();
  auto* t = n->AddComponent<Text>();
  t->SetText(text);
  t->FontSize(size);
  t->SetColor(colour);
  t->RaycastTarget(false);
  return t;
}

// Drives the overlay of one shown video: the countdown, the little advert's
// motion, and the buttons.
class OverlayView final : public Component {
 public:
  // Shared ownership keeps the video alive while it is on screen, even if the game drops its own
  // reference. It must be set before Build, which reads it at once.
  std::shared_ptr<SimVideo> video;

  static void Open(std::shared_ptr<SimVideo> video);

 protected:
  void OnUpdate() override;

 private:
  void Build();
  void Finish(bool skipped);
  void Close();

  double elapsed_ = 0;
  // Set when the countdown ends, by skipping or by running out. The overlay then stays up as an
  // end card until Close, which has its own guard in `closing_`.
  bool finished_ = false;
  bool closing_ = false;
  // Weak handles, because the scene owns these nodes. Each use tests the result of Get() first.
  Weak<Node> skip_, close_, countdownPill_, result_, sun_;
  Weak<Text> countdown_, resultText_;
  Weak<Image> progress_;
  Weak<Node> boxes_[3];
  float boxBaseY_ = 0;
  SimulatedAdsTexts texts_;
};

// The overlay survives a scene change while the video plays. Build comes last, since it needs the
// video, and nothing here may use `view` after it: a zero-length video with closeWhenFinished is
// already closed by the time Build returns.
void OverlayView::Open(std::shared_ptr<SimVideo> video) {
  if (!Application::HasCurrent()) return;
  InstallUi(Application::Current());
  Node* root = Node::Create(overlay::kRoot);
  Application::Current().GetScene().KeepAcrossScenes(root);
  root->Layer(layers::NameToLayer("UI"));
  auto* canvas = root->AddComponent<Canvas>();
  canvas->SortOrder(kOverlaySortOrder);
  auto* view = root->AddComponent<OverlayView>();
  view->video = std::move(video);
  view->Build();
}

void OverlayView::Build() {
  Node* root = GetNode();
  texts_ = video->Texts();
  const bool horizontal = video->Slot().orientation == Orientation::Horizontal;

  // The dark screen takes every press, so nothing behind the video gets one.
  Panel("ads_Backdrop", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, kBackdrop, true);

  // The advert itself: a sky, a hill, a sun turning and three parcels hopping.
  const Vec2 frameSize = horizontal ? Vec2{1000, 563} : Vec2{900, 1200};
  Node* frame = Panel("ads_Frame", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, frameSize,
                      {0, 60}, kFrame);
  // Leaves room under the picture for the headline. Horizontal gives 960 x 413 and vertical 860 x
  // 940. With the 20 units above the scene, 130 or 240 remain below it, enough for a headline 110
  // or 200 high that starts 10 from the bottom.
  const Vec2 sceneSize{frameSize.x - 40, frameSize.y - (horizontal ? 150 : 260)};
  Node* scene =
      Panel("ads_Scene", frame, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, sceneSize, {0, -20}, kSky);
  Panel("ads_Ground", scene, {0, 0}, {1, 0}, {0.5f, 0}, {0, sceneSize.y * 0.28f}, {0, 0}, kGround);
  sun_ = Weak<Node>(
      Panel("ads_Sun", scene, {1, 1}, {1, 1}, {0.5f, 0.5f}, {110, 110}, {-120, -190}, kSun));
  const float boxSize = horizontal ? 90 : 130;
  // Equal to the height of the ground panel, so parcels, whose pivot is at their foot, rest on its
  // top edge: about 116 in the horizontal layout and 263 in the vertical.
  boxBaseY_ = sceneSize.y * 0.28f;
  for (int i = 0; i < 3; ++i) {
    // Centres the row on the middle parcel. With a box of 90 the offsets are -144, 0 and 144; with
    // 130 they are -208, 0 and 208.
    float x = (static_cast<float>(i) - 1) * boxSize * 1.6f;
    Node* box = Panel("ads_Parcel", scene, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {boxSize, boxSize},
                      {x, boxBaseY_}, kBoxColours[i]);
    Panel("ads_Tape", box, {0.5f, 0}, {0.5f, 1}, {0.5f, 0.5f}, {boxSize * 0.18f, 0}, {0, 0},
          {1, 1, 1, 0.8f});
    boxes_[i] = Weak<Node>(box);
  }
  // How much of the video is left, along the foot of the picture.
  Node* track = Panel("ads_Track", scene, {0, 0}, {1, 0}, {0.5f, 0}, {0, 12}, {0, 0}, kPill);
  Node* bar = Panel("ads_Progress", track, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, kSun);
  progress_ = Weak<Image>(bar->GetComponent<Image>());
  progress_->Fill(FillMethod::Horizontal);
  // The end card: the picture dims and the outcome is written over it.
  Node* result =
      Panel("ads_Result", scene, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 0, 0.6f});
  resultText_ = Weak<Text>(Label("ads_ResultText", result, "", 56));
  // Hidden until Finish has chosen the text.
  result->SetActive(false);
  result_ = Weak<Node>(result);

  Node* headline = Node::Create("ads_Headline", frame);
  // The anchors span the frame's width, so -40 makes the headline 40 narrower than the frame, 20
  // on each side.
  AddRect(headline, {0, 0}, {1, 0}, {0.5f, 0}, {-40, horizontal ? 110.0f : 200.0f}, {0, 10});
  Label("ads_HeadlineText", headline, horizontal ? texts_.headlineWide : texts_.headline, 48);
  Node* tag = Panel("ads_Tag", frame, {0, 1}, {0, 1}, {0, 1}, {90, 46}, {30, -30}, kPill);
  Label("ads_TagText", tag, texts_.tag, 28);

  // The countdown and the skip button on top, the close button once it ends.
  Node* pill =
      Panel("ads_CountdownPill", root, {0, 1}, {0, 1}, {0, 1}, {200, 90}, {40, -60}, kPill);
  countdownPill_ = Weak<Node>(pill);
  countdown_ = Weak<Text>(Label(overlay::kCountdown, pill, "", 44));

  auto makeButton = [&](Node* parent, const char* name, const std::string& text, Vec2 anchor,
                        Vec2 pivot, Vec2 size, Vec2 pos, Color colour, float fontSize) {
    Node* b = Panel(name, parent, anchor, anchor, pivot, size, pos, colour, true);
    b->AddComponent<Button>();
    // A fingertip's height to press, whatever the drawing's (136 canvas pixels:
    // 48 CSS pixels on a 390-pixel-wide phone).
    if (auto* image = b->GetComponent<Image>()) image->HitSize({0, 136});
    Label("Text", b, text, fontSize);
    return b;
  };
  // The click listeners hold the view weakly, so a press handled after the overlay is gone finds
  // null and does nothing.
  Weak<OverlayView> self(this);
  // Skip and close sit in the picture's corner, clear of whatever the screen
  // behind shows along its top edge (a game's counters, a notch).
  Node* skip = makeButton(frame, overlay::kSkip, texts_.skip, {1, 1}, {1, 1}, {200, 90}, {-20, -20},
                          kPill, 40);
  skip->GetComponent<Button>()->OnClick().AddListener([self] {
    if (auto* v = self.Get()) v->Finish(true);
  });
  skip_ = Weak<Node>(skip);
  Node* close = makeButton(frame, overlay::kClose, texts_.close, {1, 1}, {1, 1}, {200, 90},
                           {-20, -20}, kPill, 40);
  close->GetComponent<Button>()->OnClick().AddListener([self] {
    if (auto* v = self.Get()) v->Close();
  });
  // Close occupies the same corner as skip, so only one of them may be active. Finish swaps them.
  close->SetActive(false);
  close_ = Weak<Node>(close);

  // Attached to the root rather than the frame, and left active by Finish, so it can still be
  // pressed on the end card.
  Node* action = makeButton(root, overlay::kBar, texts_.learnMore, {0.5f, 0}, {0.5f, 0}, {640, 120},
                            {0, 150}, kBarColour, 48);
  action->GetComponent<Button>()->OnClick().AddListener([self] {
    if (auto* v = self.Get()) v->video->BarClicked();
  });

  OnUpdate();  // first countdown text and positions before the first drawing
}

void OverlayView::OnUpdate() {
  auto& app = Application::Current();
  app.KeepBusy();  // the advert moves: full-rate frames
  // Build calls this method directly, and until the component has started no time is counted.
  // Unscaled time keeps the video running when the game has slowed or paused its own clock.
  const double dt = HasStarted() ? app.Time().unscaledDelta : 0;
  elapsed_ += dt;
  const auto t = static_cast<float>(elapsed_);
  if (auto* sun = sun_.Get()) sun->LocalEuler({0, 0, t * 40});
  for (int i = 0; i < 3; ++i) {
    Node* box = boxes_[i].Get();
    if (!box) continue;
    // The absolute sine runs from 0 to 1 and back about once a second, and the 0.9 phase step
    // makes the parcels hop one after another. A hop lifts a parcel by up to 70 and tilts it from
    // -8 at the ground to 8 at the top.
    float hop = std::fabs(std::sin(t * 3.2f + static_cast<float>(i) * 0.9f));
    if (auto* rt = box->GetComponent<RectTransform>()) {
      Vec2 p = rt->AnchoredPosition();
      rt->AnchoredPosition({p.x, boxBaseY_ + hop * 70});
    }
    box->LocalEuler({0, 0, (hop - 0.5f) * 16});
  }
  // The motion above continues behind the end card; only the countdown stops here.
  if (finished_) return;
  // With a 15 second video and 3.75 elapsed, 11.25 are left: the bar is filled to 0.75 and the
  // countdown, rounded up, reads 12. Rounding up means it never shows 0.
  double left = video->Seconds() - elapsed_;
  if (auto* p = progress_.Get())
    p->FillAmount(video->Seconds() > 0 ? static_cast<float>(left / video->Seconds()) : 0);
  if (left <= 0) {
    // Finish has to come before Close, because Close reports a video that has not finished as
    // skipped.
    Finish(false);
    if (video->CloseWhenFinished()) Close();
    return;
  }
  if (auto* c = countdown_.Get())
    c->SetText(SecondsText(texts_.seconds, static_cast<int>(std::ceil(left))));
}

// The first outcome wins: once `finished_` is set, a later call returns at once, so a video
// reports either skipped or completed, never both.
void OverlayView::Finish(bool skipped) {
  if (finished_) return;
  finished_ = true;
  if (skipped)
    video->Skipped();
  else
    video->Completed();
  if (auto* n = skip_.Get()) n->SetActive(false);
  if (auto* n = countdownPill_.Get()) n->SetActive(false);
  if (auto* p = progress_.Get()) p->FillAmount(0);
  if (auto* n = close_.Get()) n->SetActive(true);
  if (auto* text = resultText_.Get()) {
    const bool rewarded = video->Kind() == VideoKind::Reward;
    if (skipped)
      text->SetText(rewarded ? texts_.skippedNoReward : texts_.skipped);
    else
      text->SetText(rewarded ? texts_.rewarded : texts_.finished);
  }
  if (auto* n = result_.Get()) n->SetActive(true);
}

// Closing an unfinished video counts as skipping it, so an outcome is always posted before the
// close callback. The guard keeps a second call from reporting the close again.
void OverlayView::Close() {
  if (closing_) return;
  closing_ = true;
  if (!finished_) Finish(true);
  video->Closed();
  GetNode()->Destroy();
}

// ---- videos ----

void SimVideo::Show() {
  // Each video can be shown once. A refused showing opens no overlay and reports the error through
  // the dispatcher, like the other callbacks.
  if (shown_ || disposed_) {
    log::Error(std::string("simulated adverts: the video of slot ") + slot_.codeId +
               (disposed_ ? " was disposed" : " was shown already"));
    Post([](auto& l) { l.OnVideoError(); });
    return;
  }
  shown_ = true;
  // shared_from_this needs the video to be owned by a shared_ptr, which is why the loaders create
  // it with make_shared.
  OverlayView::Open(shared_from_this());
  Post([](auto& l) { l.OnAdShow(); });
}

void SimVideo::BarClicked() {
  // Every click is reported, but the simulated download needs a listener and starts only once.
  Post([](auto& l) { l.OnAdVideoBarClick(); });
  if (!download_ || downloading_) return;
  // The advertised app downloads and installs itself, in steps.
  downloading_ = true;
  // The steps keep their own copy of the listener, so replacing it midway does not redirect them.
  // All delays count from the click: 0 bytes at once, half at 0.6 seconds, finished at 1.2 and
  // installed at 1.8.
  auto d = download_;
  const std::string file = "demo-app.apk", app = "Demo App";
  dispatcher_->Post(0, [d, file, app] { d->OnDownloadActive(kDownloadBytes, 0, file, app); });
  dispatcher_->Post(
      0.6, [d, file, app] { d->OnDownloadActive(kDownloadBytes, kDownloadBytes / 2, file, app); });
  dispatcher_->Post(1.2, [d, file, app] { d->OnDownloadFinished(kDownloadBytes, file, app); });
  dispatcher_->Post(1.8, [d, file, app] { d->OnInstalled(file, app); });
}

// ---- the SDK ----

class SimulatedSdk final : public AdsSdk, public std::enable_shared_from_this<SimulatedSdk> {
 public:
  explicit SimulatedSdk(const SimulatedAdsOptions& options)
      : options_(options), random_(options.seed), dispatcher_(std::make_shared<Dispatcher>()) {}

  void Init(const std::string& appId, InitDone done) override {
    // Held weakly so that a pending answer does not keep the SDK alive. If the SDK is released
    // first, `done` is never called.
    std::weak_ptr<SimulatedSdk> weak = weak_from_this();
    dispatcher_->Post(options_.initDelaySeconds, [weak, appId, done = std::move(done)] {
      auto self = weak.lock();
      if (!self || !done) return;
      if (appId.empty()) {
        done(false, "no application id");
        return;
      }
      // Set before `done` runs, so the callback can start loading straight away. An empty
      // application id leaves the SDK uninitialised, and loads keep being refused.
      self->initialised_ = true;
      done(true, "simulated adverts ready for application " + appId);
    });
  }

  std::shared_ptr<AdLoader> CreateAdLoader() override;
  void RequestPermissionIfNecessary() override {}

  // A load: the result after the delay, or an error.
  template <class Deliver, class Fail>
  void Load(const AdSlot& slot, Deliver deliver, Fail fail) {
    // Even an immediate refusal goes through the dispatcher, so a listener is never called from
    // inside its own load request. Refused requests return before the counter and do not use up
    // failFirstLoads.
    if (!initialised_) {
      dispatcher_->Post(0, [fail] { fail(errors::kNotInitialised, "the SDK is not initialised"); });
      return;
    }
    if (slot.codeId.empty()) {
      dispatcher_->Post(0, [fail] { fail(errors::kBadSlot, "no slot identifier"); });
      return;
    }
    // With failFirstLoads at 2, the loads numbered 0 and 1 fail and the third is the first to
    // depend on the failure rate.
    const bool outage = loadsMade_ < options_.failFirstLoads;
    ++loadsMade_;
    // The generator is consulted only outside the outage and with a positive rate, so changing
    // either option also shifts which later loads fail for a given seed. At a rate of 0.25 a load
    // fails when the draw is below 0.25.
    const bool failed =
        outage || (options_.failureRate > 0 && random_.Value() < options_.failureRate);
    if (failed) {
      dispatcher_->Post(options_.loadDelaySeconds,
                        [fail] { fail(errors::kNetwork, "network error (simulated)"); });
      return;
    }
    dispatcher_->Post(options_.loadDelaySeconds, std::move(deliver));
  }

  const SimulatedAdsOptions& Options() const { return options_; }
  const std::shared_ptr<Dispatcher>& GetDispatcher() const { return dispatcher_; }

 private:
  SimulatedAdsOptions options_;
  Random random_;
  std::shared_ptr<Dispatcher> dispatcher_;
  bool initialised_ = false;
  int loadsMade_ = 0;
};

// What the dispatcher keeps for later holds the dispatcher weakly, so that
// pending answers never keep the SDK alive.
std::weak_ptr<Dispatcher> Weakly(const std::shared_ptr<Dispatcher>& d) {
  return d;
}

// Holds the SDK strongly: a caller that keeps only the loader still has a working SDK and
// dispatcher behind it.
class SimulatedLoader final : public AdLoader {
 public:
  explicit SimulatedLoader(std::shared_ptr<SimulatedSdk> sdk) : sdk_(std::move(sdk)) {}

  void LoadRewardVideoAd(const AdSlot& slot,
                         std::shared_ptr<RewardVideoLoadListener> listener) override {
    // Without a listener there is nobody to answer, so the request is dropped before it counts as
    // a load.
    if (!listener) return;
    sdk_->Load(
        slot,
        [d = Weakly(sdk_->GetDispatcher()), o = sdk_->Options(), slot, listener] {
          auto dispatcher = d.lock();
          if (!dispatcher) return;
          listener->OnRewardVideoAdLoad(
              std::make_shared<SimVideo>(VideoKind::Reward, slot, o, dispatcher));
          // Posted only after the load callback has returned, so the listener has received the
          // video before it hears that it is cached.
          dispatcher->Post(kCachedAfterSeconds, [listener] { listener->OnRewardVideoCached(); });
        },
        [listener](std::int32_t code, const std::string& message) {
          listener->OnError(code, message);
        });
  }

  void LoadFullScreenVideoAd(const AdSlot& slot,
                             std::shared_ptr<FullScreenVideoLoadListener> listener) override {
    // Follows the same path as the rewarded load, including the shared failure counter; only the
    // video kind and the listener type differ.
    if (!listener) return;
    sdk_->Load(
        slot,
        [d = Weakly(sdk_->GetDispatcher()), o = sdk_->Options(), slot, listener] {
          auto dispatcher = d.lock();
          if (!dispatcher) return;
          listener->OnFullScreenVideoAdLoad(
              std::make_shared<SimVideo>(VideoKind::FullScreen, slot, o, dispatcher));
          dispatcher->Post(kCachedAfterSeconds,
                           [listener] { listener->OnFullScreenVideoCached(); });
        },
        [listener](std::int32_t code, const std::string& message) {
          listener->OnError(code, message);
        });
  }

 private:
  std::shared_ptr<SimulatedSdk> sdk_;
};

std::shared_ptr<AdLoader> SimulatedSdk::CreateAdLoader() {
  // Requires the SDK itself to be owned by a shared_ptr, as MakeSimulatedAdsSdk ensures.
  return std::make_shared<SimulatedLoader>(shared_from_this());
}

}  // namespace

// The returned SDK refuses loads until Init has been called and its delayed answer has reported
// success.
std::shared_ptr<AdsSdk> MakeSimulatedAdsSdk(const SimulatedAdsOptions& options) {
  return std::make_shared<SimulatedSdk>(options);
}

}  // namespace engine::ads
