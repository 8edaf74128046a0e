// The still layer: the calls of a frame that have stood still for a few frames,
// drawn once into a texture of their own. A frame drawn whole that starts from
// it copies the layer and then draws only the other calls, in their order.
//
// The layer need not hold a run of calls from the start of the frame. A still
// call may go into it when no call before it that is drawn over the layer
// reaches any pixel it touches: calls that touch no pixel in common give the
// same pixels in either order, so the layer and the calls over it together
// give what drawing every call in order gives. On a stage that lets the
// heads-up display, the panel under the belt and the buttons stand in the
// layer beside the ground and the car, although the marks on the car change
// and the belt's slats move between them.
//
// Calls are matched between frames by what they draw, allowing a few calls
// more or fewer between the matched ones (a parcel put on the belt or taken
// off it shifts every later call).
#include <algorithm>

#include "SdlInternal.hpp"

namespace engine {

namespace {

// Calls further apart than this between two frames are not matched.
constexpr std::ptrdiff_t kShift = 8;

// For each of `from`'s calls listed in `which` (in order), the index of the
// same call in `to`, or -1. Matches keep their order.
std::vector<std::ptrdiff_t> Match(const DrawList& from, const std::vector<std::size_t>& which,
                                  const DrawList& to) {
  std::vector<std::ptrdiff_t> out(which.size(), -1);
  if (!DrawList::SameBackground(from, to)) return out;
  const auto& a = from.Commands();
  const auto& b = to.Commands();
  const auto n = static_cast<std::ptrdiff_t>(b.size());
  std::ptrdiff_t shift = 0, next = 0;  // where `to` stands against `from`; first free index
  for (std::size_t k = 0; k < which.size(); ++k) {
    const auto i = static_cast<std::ptrdiff_t>(which[k]);
    const std::ptrdiff_t expect = i + shift;
    // Nearest first: the expected place, then one either side, and so on.
    for (std::ptrdiff_t d = 0; d <= kShift; ++d) {
      std::ptrdiff_t found = -1;
      for (std::ptrdiff_t j : {expect + d, expect - d}) {
        if (j < next || j >= n) continue;
        if (DrawList::Same(a[static_cast<std::size_t>(i)], from, b[static_cast<std::size_t>(j)],
                           to)) {
          found = j;
          break;
        }
      }
      if (found >= 0) {
        out[k] = found;
        shift = found - i;
        next = found + 1;
        break;
      }
    }
  }
  return out;
}

}  // namespace

bool SdlRenderer::UseLayer(const DrawList& frame, DrawFacts& facts, std::vector<bool>& skip) {
  // Fewer calls than this are not worth a full-area copy.
  constexpr std::size_t kLeast = 4;
  // A call stands still once it is the same in this many frames in a row.
  constexpr int kStill = 3;
  const auto& calls = frame.Commands();
  const std::size_t n = calls.size();
  const PixelBox everywhere{0, 0, frame.Width(), frame.Height(), false};
  std::vector<PixelBox> bounds(n);
  for (std::size_t i = 0; i < n; ++i)
    if (!BoundsOf(calls[i], frame, facts, &bounds[i])) bounds[i] = everywhere;

  // Given the calls the layer would hold, whether every other call that comes
  // before one of them touches none of its pixels.
  auto apart = [&](const std::vector<bool>& held) {
    std::vector<PixelBox> over;  // calls so far drawn over the layer
    for (std::size_t i = 0; i < n; ++i) {
      if (!held[i]) {
        if (!bounds[i].Empty()) over.push_back(bounds[i]);
        continue;
      }
      for (const PixelBox& b : over)
        if (!b.Apart(bounds[i])) return false;
    }
    return true;
  };

  // Which calls of the layer this frame still draws, and where.
  std::vector<bool> held(n, false);
  std::size_t holds = 0;
  if (layerValid_) {
    for (std::ptrdiff_t j : Match(layerList_, layerCalls_, frame)) {
      if (j < 0) {
        layerValid_ = false;  // a call in it changed or is gone
        break;
      }
      held[static_cast<std::size_t>(j)] = true;
      ++holds;
    }
    layerValid_ = layerValid_ && apart(held);
  }

  // How long each call has stood still, against the last frame drawn whole.
  std::vector<int> stillFor(n, 0);
  if (const DrawList* previous = frames_.Previous();
      previous && stillFor_.size() == previous->Commands().size()) {
    std::vector<std::size_t> all(n);
    for (std::size_t i = 0; i < n; ++i) all[i] = i;
    const auto before = Match(frame, all, *previous);
    for (std::size_t i = 0; i < n; ++i)
      if (before[i] >= 0) stillFor[i] = stillFor_[static_cast<std::size_t>(before[i])] + 1;
  }
  stillFor_ = stillFor;

  // The calls a new layer would hold: those that stood still, less any that a
  // call drawn over the layer before it reaches.
  std::vector<bool> wanted(n, false);
  std::vector<std::size_t> wantedCalls;
  {
    std::vector<PixelBox> over;
    for (std::size_t i = 0; i < n; ++i) {
      bool still = stillFor[i] >= kStill - 1;
      for (std::size_t k = 0; still && k < over.size(); ++k) still = over[k].Apart(bounds[i]);
      if (still) {
        wanted[i] = true;
        wantedCalls.push_back(i);
      } else if (!bounds[i].Empty()) {
        over.push_back(bounds[i]);
      }
    }
  }

  if (wantedCalls.size() >= kLeast && (!layerValid_ || wantedCalls.size() >= holds + kLeast)) {
    if (!layer_) {
      layer_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 area_.w, area_.h);
      if (!layer_) return false;
      SDL_SetTextureBlendMode(layer_, SDL_BLENDMODE_NONE);
    }
    // Drawn as into the frame: the same clear, the same calls in their order,
    // none left out (what hides them now may be gone in a later frame).
    BeginTarget(layer_, frame.Clear());
    SDL_RenderClear(renderer_);
    std::vector<bool> others(n);
    for (std::size_t i = 0; i < n; ++i) others[i] = !wanted[i];
    DrawCalls(frame, 0, n, nullptr, &others);
    SDL_RenderSetClipRect(renderer_, nullptr);
    layerList_ = frame;
    layerCalls_ = std::move(wantedCalls);
    held = std::move(wanted);
    layerValid_ = true;
    ++layersMade_;
  }
  if (!layerValid_) return false;
  skip.resize(n, false);
  for (std::size_t i = 0; i < n; ++i)
    if (held[i]) skip[i] = true;
  return true;
}

}  // namespace engine
