// Registers the small view components (press feedback, screen adaptation,
// animation relays, effects) with the component registry, so templates can
// name them. Panels (UIBase subclasses) are registered by their own screens.
#pragma once

void RegisterViewComponents();

// Registers the stage HUD, its conveyor icon and press buttons, the UI
// controller and its tips.
void RegisterScreenComponents();
