// A development probe: on start it writes chapter 1's panel item (prefabID)
// to the log, to check that the chapter table was read.
#pragma once

#include "engine/Component.hpp"

class Test : public engine::Component {
 protected:
  void OnStart() override;
};
