// A development probe: on start it writes chapter 1's panel item (prefabID)
// to the log, to check that the chapter table was read. Scene files name it
// "Test", the name it was registered under from the start.
#pragma once

#include "engine/Component.hpp"

class ChapterTableProbe : public engine::Component {
 protected:
  void OnStart() override;
};
