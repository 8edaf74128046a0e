// Registers the stage's components (scene objects, stage controller, touch
// input) with the component registry, so templates can name them. The HUD and
// the screens around it are registered by ui/ (RegisterScreenComponents).
#pragma once

void RegisterStageComponents();
