// The browser as host: it owns the frame loop and tells when the page goes out of
// sight (its storage is WebStorage.hpp). Only in the web build.
#pragma once

#include <functional>
#include <string>

namespace engine::web {

// Hands the frame loop to the browser, which calls `frame` once for each frame it
// draws until `frame` returns false. Never returns: the browser carries on from here.
[[noreturn]] void RunFrameLoop(std::function<bool()> frame);

// Answers the page's questions about the running game (`Module.parveloQuery(text)`):
// the browser tests find buttons and places through it.
void SetQueryHandler(std::function<std::string(const std::string&)> answer);

}  // namespace engine::web
