// Registers the components of the progress screens (main menu, stage map, stage
// window, report, pause, timed reward) so that templates can name them.
#pragma once

void RegisterProgressComponents();
