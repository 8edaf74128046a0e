#include "WebHost.hpp"

#include <emscripten.h>

#include <memory>
#include <utility>

// One side of the page's safe area in CSS pixels (0 left, 1 right, 2 top, 3 bottom):
// a fixed, invisible probe padded by the insets gives what the browser reports
// (0px without a notch, or outside viewport-fit=cover).
EM_JS(double, parvelo_safe_inset, (int which), {
  var probe = document.getElementById('parvelo-safe-area');
  if (!probe) {
    probe = document.createElement('div');
    probe.id = 'parvelo-safe-area';
    probe.style.cssText =
        'position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;' +
        'pointer-events:none;padding:env(safe-area-inset-top) env(safe-area-inset-right) ' +
        'env(safe-area-inset-bottom) env(safe-area-inset-left)';
    document.body.appendChild(probe);
  }
  var style = getComputedStyle(probe);
  var names = [ 'paddingLeft', 'paddingRight', 'paddingTop', 'paddingBottom' ];
  var v = parseFloat(style[names[which]]);
  return isFinite(v) && v > 0 ? v : 0;
});

// A browser without the call (or one that refuses it before the first tap) does nothing.
EM_JS(void, parvelo_vibrate, (int milliseconds), {
  try {
    if (typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function')
      navigator.vibrate(milliseconds);
  } catch (e) {
  }
});

// Where the page looks for it as it opens (localStorage may be refused: then the page
// goes by the browser's language).
EM_JS(void, parvelo_remember_language, (const char* language), {
  var text = UTF8ToString(language);
  document.documentElement.lang = text;
  try {
    localStorage.setItem('parvelo-language', text);
  } catch (e) {
  }
});

namespace engine::web {

namespace {

// The loop the browser runs; kept for the page's calls between two frames.
std::function<bool()>* g_frame = nullptr;

void RunOne() {
  if (!g_frame) return;
  if ((*g_frame)()) return;
  emscripten_cancel_main_loop();
  // The last frame may still be on the stack of the loop's callback: leave it alone.
  g_frame = nullptr;
}

std::function<std::string(const std::string&)> g_answer;
std::string g_lastAnswer;

void OnBrowserFrame(void* /*unused*/) {
  RunOne();
}

}  // namespace

void RunFrameLoop(std::function<bool()> frame) {
  g_frame = new std::function<bool()>(std::move(frame));
  emscripten_set_main_loop_arg(OnBrowserFrame, nullptr, 0, 1);
  __builtin_unreachable();
}

void EndRun(int status) {
  emscripten_cancel_main_loop();
  g_frame = nullptr;
  // Through the runtime's own exit, as when main returns: the output is flushed and the
  // page's onExit hears the status.
  emscripten_force_exit(status);
  __builtin_unreachable();
}

SafeInsets PageSafeArea() {
  return {static_cast<float>(parvelo_safe_inset(0)), static_cast<float>(parvelo_safe_inset(1)),
          static_cast<float>(parvelo_safe_inset(2)), static_cast<float>(parvelo_safe_inset(3))};
}

Vec2 PageSize() {
  double w = EM_ASM_DOUBLE({ return Module['canvas'] ? Module['canvas'].clientWidth : 0; });
  double h = EM_ASM_DOUBLE({ return Module['canvas'] ? Module['canvas'].clientHeight : 0; });
  return {static_cast<float>(w), static_cast<float>(h)};
}

void Vibrate(int milliseconds) {
  if (milliseconds > 0) parvelo_vibrate(milliseconds);
}

void RememberPageLanguage(const std::string& language) {
  parvelo_remember_language(language.c_str());
}

void SetQueryHandler(std::function<std::string(const std::string&)> answer) {
  g_answer = std::move(answer);
}

}  // namespace engine::web

extern "C" EMSCRIPTEN_KEEPALIVE const char* parvelo_query(const char* question) {
  using namespace engine::web;
  g_lastAnswer = g_answer && question ? g_answer(question) : std::string();
  return g_lastAnswer.c_str();
}

// The page calls this as soon as it goes out of sight: a hidden page gets no more
// frames, so the frame that pauses the game (and saves what it settles) runs now.
extern "C" EMSCRIPTEN_KEEPALIVE void parvelo_page_hidden() {
  engine::web::RunOne();
}
