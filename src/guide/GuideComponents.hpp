// Registers the tutorial's template components by type name.
#pragma once

void RegisterGuideComponents();
