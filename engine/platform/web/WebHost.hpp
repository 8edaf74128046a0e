// The browser as host: it owns the frame loop and tells when the page goes out of
// sight (its storage is WebStorage.hpp). Only in the web build.
#pragma once

#include <functional>
#include <string>

#include "engine/Math.hpp"
#include "engine/Platform.hpp"

namespace engine::web {

// Hands the frame loop to the browser, which calls `frame` once for each frame it
// draws until `frame` returns false. Never returns: the browser carries on from here.
[[noreturn]] void RunFrameLoop(std::function<bool()> frame);

// Ends the program with `status` once its run is over (the page shows that it ended).
[[noreturn]] void EndRun(int status);

// Answers the page's questions about the running game (`Module.parveloQuery(text)`):
// the browser tests find buttons and places through it.
void SetQueryHandler(std::function<std::string(const std::string&)> answer);

// The page's safe area as the browser gives it (env(safe-area-inset-*) under
// viewport-fit=cover): how far a notch, rounded corners or a home indicator cover
// the game's canvas on each side, in CSS pixels; zero where nothing does.
SafeInsets PageSafeArea();
// The size of the game's canvas on the page, in CSS pixels.
Vec2 PageSize();
// Vibrates the phone for `milliseconds` where the browser can (the Vibration API);
// nothing where it cannot or will not.
void Vibrate(int milliseconds);
// Keeps the language the player chose ("en", "zh") with the page, so that the page's
// own screens speak it before the game has loaded, next time too.
void RememberPageLanguage(const std::string& language);

}  // namespace engine::web
