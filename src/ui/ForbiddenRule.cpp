/*
 * Resolves a stage's forbidden id in two table lookups, id to shape and shape's block type to
 * rule, then fills or hides the window's text and icon together.
 */
#include "ui/ForbiddenRule.hpp"

#include "data/BaseBlockDataTools.hpp"
#include "data/ForbiddenTools.hpp"
#include "data/SpriteTools.hpp"
#include "data/StringTools.hpp"

void ShowForbiddenRule(net::quillfen::UIBase& window, const StageItem& stage, std::string_view text,
                       std::string_view icon) {
  const auto* shape = BaseBlockDataTools::Instance().GetBaseBlockDataItem(stage.forbiddenID);
  const auto* forbidden =
      shape ? ForbiddenTools::Instance().GetForbiddenItem(shape->blockType) : nullptr;
  // Also reached when the id has no shape row, so an unknown id looks like no ban.
  if (!forbidden) {
    window.HideUI<engine::Text>(text);
    window.HideUI<engine::Image>(icon);
    return;
  }
  // An earlier call on the same window may have hidden both.
  window.ShowUI<engine::Text>(text);
  window.ShowUI<engine::Image>(icon);
  window.SetText(text, StringTools::Instance().Row("forbidden", forbidden->id, forbidden->msg));
  window.ChangeImageSprite(icon,
                           SpriteTools::Instance().GetSpriteByGameItemID(forbidden->iconPath));
}
