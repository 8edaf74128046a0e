// Registers the stage's components (scene objects, stage controller, touch
// input, HUD, conveyor icon, UI controller and tips) with the component
// registry, so templates can name them.
#pragma once

void RegisterStageComponents();
