#pragma once
// The rule line and icon of a stage's forbidden good, as the stage and daily windows show them.

#include <string_view>

#include "data/StageTools.hpp"
#include "framework/UIBase.hpp"

// Shows the good that `stage` bans in the text `text` and the image `icon` of `window`, or
// hides both when the stage bans nothing.
void ShowForbiddenRule(net::quillfen::UIBase& window, const StageItem& stage, std::string_view text,
                       std::string_view icon);
