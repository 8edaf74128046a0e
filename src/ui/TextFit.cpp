#include "ui/TextFit.hpp"

#include <cmath>

#include "engine/RectTransform.hpp"
#include "engine/Widgets.hpp"

void FitTextOnOneLine(engine::Text& label, float fullSize) {
  label.Wrap(false);
  label.FontSize(fullSize);
  auto* rect = label.GetRect();
  if (!rect || fullSize <= 0) return;
  float room = rect->Size().x;
  float width = label.PreferredSize().x;
  if (room <= 0 || width <= room) return;
  // Widths grow with the font size; a whole pixel less is taken until it fits, in
  // case the font's own spacing does not shrink in proportion.
  float size = std::floor(fullSize * room / width);
  label.FontSize(size);
  while (size > 1 && label.PreferredSize().x > room) label.FontSize(--size);
}
