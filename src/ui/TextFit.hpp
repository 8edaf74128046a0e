// Keeps a label on one line: the font shrinks, from the size the label was made
// with, until the text fits the label's width.
#pragma once

namespace engine {
class Text;
}

// `fullSize` is the font size the label has when the text fits as it is.
void FitTextOnOneLine(engine::Text& label, float fullSize);
