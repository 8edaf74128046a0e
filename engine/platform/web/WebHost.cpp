#include "WebHost.hpp"

#include <emscripten.h>

#include <memory>
#include <utility>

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
