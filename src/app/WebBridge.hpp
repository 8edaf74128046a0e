// What the web build adds around a player's run: the page's safe area
// (env(safe-area-inset-*)) given to the platform, and answers to the page's
// questions about the screen.
#pragma once

#include "engine/Application.hpp"

namespace app {

// Wires the page's safe area and its questions. The questions, one a call:
//   "node PATH"           -> "X Y": the centre of the active UI node at PATH
//                            ("A/B/C", as in scripts) in page pixels; "" if none
//   "drop X Y Z"          -> "DX DY": how far, in page pixels, the parcel in the
//                            hand is from where it would rest lifted over the
//                            ground point X Y Z; "" when no parcel is held
//   "time"                -> "FRAME SECONDS": the frame count and game time
//   "stage"               -> "ID HEARTS LOADED SPAWNED PASSED SCALE": the stage in
//                            play and the time scale (0 while paused); "" if none
//   "safe"                -> "L R T B": the safe-area insets the game keeps to,
//                            game pixels
void InstallWebBridge(engine::Application& app);

}  // namespace app
